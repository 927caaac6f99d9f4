// A theme of the built-in library as its document "pellavo-tema" gives it:
// fonts, colour sets for the light and dark variants, sizes, backgrounds,
// shared master elements and layout overrides. Readers refuse rather than
// repair; writers keep one fixed key order.
#pragma once

#include "core/themes/layout_rules.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::core {

// Keys "claro" and "escuro".
enum class ThemeVariant : uint8_t { light, dark };

[[nodiscard]] const char* themeVariantKey(ThemeVariant variant);
[[nodiscard]] std::optional<ThemeVariant> themeVariantFromKey(const QString& key);

// Colours are 24-bit RGB.
struct ThemeVariantSpec {
    uint32_t background = 0;
    uint32_t text = 0;
    std::optional<uint32_t> background2;
    std::optional<uint32_t> text2;
    std::array<uint32_t, 6> accents{};
    std::optional<uint32_t> hyperlink;
    std::optional<uint32_t> followedHyperlink;

    bool operator==(const ThemeVariantSpec&) const = default;

    [[nodiscard]] static ThemeVariantSpec fromJson(const nlohmann::ordered_json& value, const QString& source,
                                                   const QString& path);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// Points.
struct TypeScaleSpec {
    double title = 36;
    double layoutTitle = 54;
    std::optional<double> section;
    double subtitle = 24;
    std::vector<double> body{24, 20, 18}; // by outline level; the last serves deeper ones
    double caption = 14;
    double statement = 96;

    bool operator==(const TypeScaleSpec&) const = default;

    // A null `value` is the whole default scale.
    [[nodiscard]] static TypeScaleSpec fromJson(const nlohmann::ordered_json* value, const QString& source);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

struct ThemeTextSpec {
    model::ThemeColorRole titleColor;
    bool boldTitles = true;
    model::ThemeColorRole statementColor;
    model::ThemeColorRole subtitleColor;
    model::ThemeColorRole bulletColor;
    int bodyLineSpacing = 100; // percent, 50 to 200
    int titleLineSpacing = 90;

    ThemeTextSpec(); // title and statement in text, subtitle in text2, bullets in accent 1
    bool operator==(const ThemeTextSpec&) const = default;

    // A null `value` is the whole default look.
    [[nodiscard]] static ThemeTextSpec fromJson(const nlohmann::ordered_json* value, const QString& source);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// Solid without an end colour; otherwise a linear gradient from `color`.
struct BackgroundSpec {
    model::ThemeColorRole color{};
    std::optional<model::ThemeColorRole> endColor;
    double angle = 0;

    bool operator==(const BackgroundSpec&) const = default;

    [[nodiscard]] static BackgroundSpec fromJson(const nlohmann::ordered_json& value, const QString& source,
                                                 const QString& path);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// A coloured rectangle on the master; fractions of the slide's size.
struct SharedElementSpec {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    model::ThemeColorRole color{};
    std::vector<model::LayoutRole> hiddenOn; // in the order read

    bool operator==(const SharedElementSpec&) const = default;

    [[nodiscard]] static SharedElementSpec fromJson(const nlohmann::ordered_json& value, const QString& source,
                                                    const QString& path);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

struct ThemeSpec {
    QString id;
    QString name;
    QString headingFont;
    QString bodyFont;
    double cornerRadius = 6; // points
    TypeScaleSpec scale;
    ThemeTextSpec text;
    std::array<ThemeVariantSpec, 2> variants; // by ThemeVariant
    std::vector<BackgroundSpec> backgrounds;  // at least one
    std::vector<SharedElementSpec> elements;
    std::map<model::LayoutRole, LayoutRule> layoutOverrides; // whole rules replacing the library's

    bool operator==(const ThemeSpec&) const = default;

    [[nodiscard]] const ThemeVariantSpec& variant(ThemeVariant v) const { return variants[std::size_t(v)]; }

    // `document` is a decoded JSON object; `source` names it in errors.
    [[nodiscard]] static ThemeSpec fromJson(const nlohmann::ordered_json& document, const QString& source);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

} // namespace pellavo::core
