/*
 * Builds a complete a:theme tree from an optional deck theme. The name, colours and both font sets
 * are first resolved to the theme's values or to defaults, so the assembly below them handles no
 * missing input. The tree then grows from the inside out: small lambdas make fills, lines and font
 * collections, these fill the three schemes, and the schemes go into a:themeElements under the
 * root. One local names object supplies the prefix for the elements and for the namespace
 * declaration on the root, which keeps the two in agreement.
 */
#include "formats/pptx/write/pptx_theme_part.h"

#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_write.h"

#include "model/style/color.h"
#include "model/style/theme_colors.h"
#include "model/theme/deck_theme.h"
#include "model/theme/theme_font_spec.h"

#include <array>
#include <cstdint>

namespace pellavo::formats {

namespace {

const QString kThemeDefaultName = QStringLiteral("Pellavo");
const QString kThemeDefaultMajorLatin = QStringLiteral("Calibri Light");
const QString kThemeDefaultMinorLatin = QStringLiteral("Calibri");


// The theme's font set, or the default one; a set without a Latin typeface
// would read back as the default anyway, so it is written as such.
model::ThemeFontSpec themeFontOrDefault(const std::optional<model::ThemeFontSpec>& font, const QString& latin)
{
    if (!font)
        return model::ThemeFontSpec{latin};
    // Only an empty Latin typeface is replaced. A set with no Latin but an East Asian typeface
    // comes out with the default Latin and keeps its East Asian one.
    model::ThemeFontSpec result = *font;
    if (result.latin.isEmpty())
        result.latin = latin;
    return result;
}

} // namespace

XElementPtr PptxThemePart::themeElement(const model::DeckTheme* theme)
{
    PptxNames names;

    const QString name = theme && !theme->name().isEmpty() ? theme->name() : kThemeDefaultName;
    const model::ThemeColors& colors = theme ? theme->colorsOrOffice() : model::ThemeColors::office();
    const model::ThemeFontSpec major =
        themeFontOrDefault(theme ? theme->headingFont() : std::nullopt, kThemeDefaultMajorLatin);
    const model::ThemeFontSpec minor =
        themeFontOrDefault(theme ? theme->bodyFont() : std::nullopt, kThemeDefaultMinorLatin);

    // phClr stands for the colour that a shape's style reference supplies, so these styles take on
    // the colour of whatever uses them.
    const auto placeholderFill = [&names] {
        return names.a(u"solidFill", {}, {names.a(u"schemeClr", {{QStringLiteral("val"), QStringLiteral("phClr")}})});
    };
    const auto line = [&](int64_t width) {
        return names.a(u"ln",
                       {{QStringLiteral("w"), QString::number(width)},
                        {QStringLiteral("cap"), QStringLiteral("flat")},
                        {QStringLiteral("cmpd"), QStringLiteral("sng")},
                        {QStringLiteral("algn"), QStringLiteral("ctr")}},
                       {placeholderFill(), names.a(u"prstDash", {{QStringLiteral("val"), QStringLiteral("solid")}}),
                        names.a(u"miter", {{QStringLiteral("lim"), QStringLiteral("800000")}})});
    };
    // All three children are written even when the spec has no East Asian or complex script
    // typeface, because the schema requires latin, ea and cs in this order.
    const auto font = [&names](QStringView element, const model::ThemeFontSpec& spec) {
        return names.a(element, {},
                       {names.a(u"latin", {{QStringLiteral("typeface"), spec.latin}}),
                        names.a(u"ea", {{QStringLiteral("typeface"), spec.eastAsian.value_or(QString())}}),
                        names.a(u"cs", {{QStringLiteral("typeface"), spec.complexScript.value_or(QString())}})});
    };
    // Calls make three times instead of repeating one result, so each list entry is an element of
    // its own. The schema asks for at least three entries in each style list.
    const auto threeTimes = [](const auto& make) { return std::vector<XNodePtr>{make(), make(), make()}; };

    std::vector<XNodePtr> schemeColors;
    // The colour scheme's children in schema order, which is slot order.
    for (int i = 0; i < model::kThemeSlotCount; ++i) {
        const auto slot = model::ThemeSlot(i);
        const QString rgb = PptxWrite::hexColor(colors[slot]);
        schemeColors.push_back(names.a(PptxColorNames::slotNames(slot), {},
                                       {names.a(u"srgbClr", {{QStringLiteral("val"), rgb}})}));
    }
    // The schema requires a name on each of the three schemes; all of them carry the theme's name.
    const auto named = XElement::AttributeList{{QStringLiteral("name"), name}};

    auto clrScheme = names.a(u"clrScheme", named, std::move(schemeColors));
    auto fontScheme = names.a(u"fontScheme", named, {font(u"majorFont", major), font(u"minorFont", minor)});
    // Line widths are in EMU, 12700 to the point, so the three lines are 0.5, 1 and 1.5 points
    // wide. The effect styles hold an empty effect list, which means no effect.
    auto fmtScheme = names.a(
        u"fmtScheme", named,
        {names.a(u"fillStyleLst", {}, threeTimes(placeholderFill)),
         names.a(u"lnStyleLst", {}, {line(6350), line(12700), line(19050)}),
         names.a(u"effectStyleLst", {},
                 threeTimes([&names] { return names.a(u"effectStyle", {}, {names.a(u"effectLst")}); })),
         names.a(u"bgFillStyleLst", {}, threeTimes(placeholderFill))});

    return names.a(u"theme",
                   {{QStringLiteral("xmlns:") + names.prefixOf(PptxNamespaces::a), PptxNamespaces::a},
                    {QStringLiteral("name"), name}},
                   {names.a(u"themeElements", {},
                            {std::move(clrScheme), std::move(fontScheme), std::move(fmtScheme)})});
}

} // namespace pellavo::formats
