// Model properties into the attributes of automatic styles.
//
// Every operation writes against a baseline: it touches only what differs
// between the baseline and the wanted value, removing the attributes of a
// differing property before writing the new ones. The generator passes empty
// baselines, so a fresh style carries exactly what is set.
#pragma once

#include "formats/odp/auto_style_pool.h"
#include "model/base/ref.h"

#include <QString>

#include <functional>
#include <optional>

namespace pellavo::model {
class ColorValue;
class DeckTheme;
class FixedColor;
class Fill;
class FontRef;
struct AppearanceProps;
struct BodyProps;
struct NumberBullet;
struct ParagraphProps;
struct RunProps;
struct TextSpacing;
enum class ThemeColorRole : uint8_t;
enum class ThemeSlot : uint8_t;
} // namespace pellavo::model

namespace pellavo::formats {

class OdpNamedDefs;

// The family a style names for font: a named font's own, a theme font's latin
// face in theme (the default face when there is no theme); none for any other.
[[nodiscard]] std::optional<QString> odpFamilyName(const model::FontRef& font, const model::DeckTheme* theme);

// The owner's view of colours, fonts and pictures.
struct OdpStyleEnvironment {
    std::function<model::Ref<model::FixedColor>(const model::Ref<model::ColorValue>&)> resolveColor;
    std::function<model::ThemeSlot(model::ThemeColorRole)> slotOf;
    std::function<std::optional<QString>(const model::FontRef&)> familyName;
    std::function<std::optional<QString>(const QString&)> imageHref;
};

class OdpStyleWriter {
public:
    OdpStyleWriter(OdfNames& names, OdpNamedDefs& defs, OdpStyleEnvironment environment)
        : m_names(&names), m_defs(&defs), m_env(std::move(environment))
    {
    }

    void textProperties(StyleSpec& spec, const model::RunProps& baseline, const model::RunProps& value);
    void paragraphProperties(StyleSpec& spec, const model::ParagraphProps& baseline,
                             const model::ParagraphProps& value, std::optional<int> fontSize = std::nullopt,
                             std::optional<int64_t> rawIndent = std::nullopt,
                             std::optional<int64_t> rawMargin = std::nullopt, bool writeMargins = false);
    void bodyProperties(StyleSpec& spec, const model::BodyProps& baseline, const model::BodyProps& value,
                        bool frame = false);
    void appearance(StyleSpec& spec, const model::AppearanceProps& baseline, const model::AppearanceProps& value,
                    bool image = false, std::optional<int64_t> strokeWidth = std::nullopt);
    void fill(StyleGroup& group, const model::Ref<model::Fill>& fill, double k = 1);
    // fo:padding-<side> set to the value or removed; a fo:padding shorthand
    // is first spread over the sides that lack their own.
    void inset(StyleGroup& group, QStringView side, const std::optional<int64_t>& value);
    // loext:<localName> for a theme colour; null for any other colour.
    [[nodiscard]] XElementPtr themeColor(QStringView localName, const model::Ref<model::ColorValue>& color);

    [[nodiscard]] static QString quoteFamily(const QString& family);
    // The attributes of a list level numbered as `number`: its format, the
    // parenthesis before and the point or parenthesis after, its first number.
    static void numbering(OdfNames& names, const model::NumberBullet& number, OdfNames::Attributes& attrs);
    [[nodiscard]] static QString lineHeight(const model::TextSpacing& spacing);

    [[nodiscard]] OdfNames& names() const { return *m_names; }
    [[nodiscard]] OdpNamedDefs& defs() const { return *m_defs; }
    [[nodiscard]] const OdpStyleEnvironment& environment() const { return m_env; }

private:
    void triple(StyleGroup& group, QStringView name, const std::optional<QString>& value);
    void spacing(StyleGroup& group, QStringView name, const std::optional<model::TextSpacing>& value,
                 std::optional<int> fontSize);

    OdfNames* m_names;
    OdpNamedDefs* m_defs;
    OdpStyleEnvironment m_env;
};

} // namespace pellavo::formats
