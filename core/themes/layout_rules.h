// Where the placeholders of each layout kind go on a 12-column grid, with
// their text styles, and the master's footer placeholders ("pellavo-leiautes").
#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::model {
enum class LayoutRole : uint8_t;
enum class PlaceholderRole : uint8_t;
enum class ParagraphAlign : uint8_t;
enum class TextAnchor : uint8_t;
enum class ThemeColorRole : uint8_t;
} // namespace pellavo::model

namespace pellavo::core {

// Order fixed; the keys are "titulo", "tituloDoLeiaute", "tituloMenor", "secao",
// "subtitulo", "apoio", "corpo", "rotulo", "legenda", "destaque", "imagem".
enum class PlaceholderTextStyle : uint8_t {
    title,
    layoutTitle,
    smallTitle,
    section,
    subtitle,
    support,
    body,
    label,
    caption,
    statement,
    picture,
};

struct PlaceholderRule {
    model::PlaceholderRole role{};
    int index = 0;
    int firstColumn = 0; // grid lines, 0 <= first < end <= 12
    int endColumn = 12;
    double top = 0;      // fractions of the safe area's height
    double height = 0;
    PlaceholderTextStyle style{};
    std::optional<model::ParagraphAlign> align;
    std::optional<model::TextAnchor> anchor;

    bool operator==(const PlaceholderRule&) const = default;

    [[nodiscard]] static PlaceholderRule fromJson(const nlohmann::ordered_json& value, const QString& source,
                                                  const QString& path);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

struct LayoutRule {
    std::vector<PlaceholderRule> placeholders;     // document order
    std::optional<model::ThemeColorRole> background; // the layout's own solid fill
    bool showMasterElements = true;

    bool operator==(const LayoutRule&) const = default;

    // Read with the path leiautes.NAME of `role`.
    [[nodiscard]] static LayoutRule fromJson(model::LayoutRole role, const nlohmann::ordered_json& value,
                                             const QString& source);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

struct LayoutRules {
    std::map<model::LayoutRole, LayoutRule> rules; // all nine kinds, never other
    PlaceholderRule footer;
    PlaceholderRule date;
    PlaceholderRule slideNumber;

    bool operator==(const LayoutRules&) const = default;

    static constexpr const char* kSource = "leiautes.json";

    // "formato" and "versao" are the caller's to check (checkFormat).
    [[nodiscard]] static LayoutRules fromJson(const nlohmann::ordered_json& document);
    // Throws with the path formato unless the document is "pellavo-leiautes" 2.
    static void checkFormat(const nlohmann::ordered_json& document);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

} // namespace pellavo::core
