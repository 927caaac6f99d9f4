// Character, paragraph and text-frame properties of ODF styles. Each reader
// looks only at the element it is given (body properties also at the style's
// own paragraph properties, and through the chain for autofit); callers merge
// parents, list levels and paragraph styles.
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odf_units.h"
#include "formats/xml/xml_tree.h"

#include "model/text/body_props.h"
#include "model/text/font_ref.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"
#include "model/text/text_spacing.h"

#include <algorithm>
#include <cmath>

namespace pellavo::formats {

using model::TextSpacing;

namespace {

// Shared attribute lookup for the readers below. The result is optional, so an attribute that is
// missing stays distinct from one that is present with an empty value.
std::optional<QString> odfTextAttr(const XElement* element, const QString& namespaceUri, QStringView localName)
{
    return odfAttrOf(element, namespaceUri, localName);
}

// "none" for the line style, single or double by the line type.
template <class Style>
std::optional<Style> odfLineStyle(const XElement* element, QStringView styleName, QStringView typeName)
{
    // The style attribute decides whether there is a line at all, and the type only matters after
    // that. A missing style means unset, so a parent can still supply the line, while "none" is an
    // explicit value that overrides one. Other styles, such as dotted or wave, all come out as
    // single unless the type is "double".
    const std::optional<QString> style = odfTextAttr(element, kOdfStyleNs, styleName);
    if (!style)
        return std::nullopt;
    if (*style == u"none")
        return Style::none;
    return odfTextAttr(element, kOdfStyleNs, typeName) == u"double" ? Style::double_ : Style::single;
}

// Joins language and country into one tag: "en" with "US" gives "en-US", and "en" with a country
// of "none" or without one gives "en". The language values "none" and "zxx" (no linguistic
// content) count as unset, whatever the country says.
std::optional<QString> odfLanguage(const XElement* element)
{
    const std::optional<QString> language = odfTextAttr(element, kOdfFoNs, u"language");
    if (!language || *language == u"none" || *language == u"zxx")
        return std::nullopt;
    const std::optional<QString> country = odfTextAttr(element, kOdfFoNs, u"country");
    if (country && *country != u"none")
        return *language + u'-' + *country;
    return language;
}

} // namespace

// Picks a font in falling order of precedence: theme slot (Latin only), literal family, then font
// face name. Unset is returned only when none of them yields something, which leaves the font to
// the caller's merging.
std::optional<model::FontRef> OdfStyleSheet::fontRef(const XElement* textProperties, OdfFontScript script) const
{
    if (!textProperties)
        return std::nullopt;
    if (script == OdfFontScript::latin) {
        // Checked before the family because a theme reference and a literal family can stand on
        // the same element. With "heading" here and a font-family of "Arial", the result is the
        // heading slot, not Arial. Any other value falls through to the ordinary attributes.
        const std::optional<QString> own = textProperties->odfAttr(kOdfOwnNs, u"font");
        if (own == u"heading")
            return model::FontRef(model::ThemeFont{model::ThemeFontSlot::heading});
        if (own == u"body")
            return model::FontRef(model::ThemeFont{model::ThemeFontSlot::body});
    }
    // The Latin family is an fo attribute, while its Asian and complex counterparts belong to the
    // style namespace. The font-name variants below are all in the style namespace, so only the
    // family lookup needs this switch.
    const QString& familyNs = script == OdfFontScript::latin ? kOdfFoNs : kOdfStyleNs;
    const QStringView familyAttr = script == OdfFontScript::latin  ? u"font-family"
                                   : script == OdfFontScript::asian ? u"font-family-asian"
                                                                    : u"font-family-complex";
    const QStringView nameAttr = script == OdfFontScript::latin  ? u"font-name"
                                 : script == OdfFontScript::asian ? u"font-name-asian"
                                                                  : u"font-name-complex";
    // A family of nothing but spaces is treated as missing, so the font name still gets its
    // chance.
    const std::optional<QString> family = textProperties->odfAttr(familyNs, familyAttr);
    if (family && !family->trimmed().isEmpty())
        return model::FontRef(model::NamedFont{familyName(*family)});
    const std::optional<QString> name = textProperties->odfAttr(kOdfStyleNs, nameAttr);
    if (!name || name->isEmpty())
        return std::nullopt;
    // The name is a key into the declared font faces. If no face is declared under it, the name
    // itself serves as the family.
    const QString* face = m_fontFaces.find(*name);
    return model::FontRef(model::NamedFont{face ? *face : *name});
}

// Font size in hundredths of a point. A point is 12700 EMU, so dividing by 127 gives the unit
// directly: 12pt is 152400 EMU and becomes 1200.
std::optional<int> OdfStyleSheet::fontSize(const XElement* textProperties)
{
    const std::optional<QString> text = odfTextAttr(textProperties, kOdfFoNs, u"font-size");
    // A percentage is relative to a parent size that is not known here, so it is reported as unset
    // instead of being turned into a wrong absolute size.
    if (!text || text->trimmed().endsWith(u'%'))
        return std::nullopt;
    const std::optional<double> emu = OdfUnits::lengthEmu(odfView(text));
    if (!emu || !std::isfinite(*emu))
        return std::nullopt;
    const double hundredths = std::round(*emu / 127);
    // Must come before the cast, since converting a double outside the range of int is undefined
    // behaviour. The finite check above keeps NaN out, which would pass this comparison.
    if (std::abs(hundredths) > 2e9)
        return std::nullopt;
    return int(hundredths);
}

std::optional<int> OdfStyleSheet::letterSpacing(const XElement* textProperties)
{
    const std::optional<QString> text = odfTextAttr(textProperties, kOdfFoNs, u"letter-spacing");
    if (!text)
        return std::nullopt;
    // "normal" is an explicit zero, not unset, so it can cancel spacing inherited from a parent.
    if (text->trimmed() == u"normal")
        return 0;
    const std::optional<int64_t> emu = OdfUnits::emu(odfView(text));
    if (!emu)
        return std::nullopt;
    // Limited to 4000 points either way, and clamped while still 64 bits wide so that the
    // narrowing to int cannot overflow.
    return int(std::clamp<int64_t>(OdfUnits::hundredthsOfPoint(*emu), -400000, 400000));
}

// Merges two ODF attributes into one value, with uppercase winning over small caps. An explicit
// "none" or "normal" is tested last: small-caps beside a transform of "none" still gives small
// caps. A transform without a counterpart here, such as "lowercase" on its own, stays unset.
std::optional<model::TextCaps> OdfStyleSheet::textCaps(const XElement* textProperties)
{
    const std::optional<QString> transform = odfTextAttr(textProperties, kOdfFoNs, u"text-transform");
    const std::optional<QString> variant = odfTextAttr(textProperties, kOdfFoNs, u"font-variant");
    if (transform == u"uppercase")
        return model::TextCaps::all;
    if (variant == u"small-caps")
        return model::TextCaps::small;
    if (transform == u"none" || variant == u"normal")
        return model::TextCaps::none;
    return std::nullopt;
}

// Reads only the first word of a text position. In "super 58%" that is "super", giving 33000; in
// "-20% 58%" it is "-20%", read as a signed share of 100000. The second word, the relative glyph
// size, is dropped.
std::optional<int> OdfStyleSheet::baseline(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    const QStringView trimmed = text->trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace())
        ++end;
    const QStringView word = trimmed.left(end);
    if (word == u"super")
        return 33000;
    if (word == u"sub")
        return -33000;
    const std::optional<double> fraction = OdfUnits::percent(word);
    if (!fraction)
        return std::nullopt;
    return clampToInt(OdfUnits::per100k(*fraction));
}

model::Ref<model::RunProps> OdfStyleSheet::runProps(const XElement* textProperties,
                                                    const OdfStyleContext& context) const
{
    if (!textProperties)
        return model::RunProps::empty();
    const XElement* e = textProperties;
    model::RunProps props;
    props.latinFont = fontRef(e, OdfFontScript::latin);
    props.eastAsianFont = fontRef(e, OdfFontScript::asian);
    props.complexFont = fontRef(e, OdfFontScript::complex);
    props.size = fontSize(e);
    if (const std::optional<QString> weight = e->odfAttr(kOdfFoNs, u"font-weight")) {
        const std::optional<int64_t> number = *weight == u"bold" ? std::nullopt : OdfUnits::integer(*weight);
        // Once the attribute is present, bold is always set to true or false, so a normal weight
        // overrides a bold parent. Numeric weights count as bold from 600 up: 600 is bold, 500 is
        // not.
        props.bold = *weight == u"bold" || (number && *number > 599);
    }
    const std::optional<QString> fontStyle = e->odfAttr(kOdfFoNs, u"font-style");
    if (fontStyle == u"italic" || fontStyle == u"oblique")
        props.italic = true;
    else if (fontStyle == u"normal")
        props.italic = false;
    props.underline =
        odfLineStyle<model::UnderlineStyle>(e, u"text-underline-style", u"text-underline-type");
    props.strike =
        odfLineStyle<model::StrikeStyle>(e, u"text-line-through-style", u"text-line-through-type");
    props.color = textColor(e, context);
    // The temporary string behind the view lives until the end of this statement, long enough for
    // the call. Keeping the view in a variable of its own would leave it dangling.
    props.baseline = baseline(odfView(e->odfAttr(kOdfStyleNs, u"text-position")));
    props.lang = odfLanguage(e);
    const std::optional<QString> kerning = e->odfAttr(kOdfStyleNs, u"letter-kerning");
    if (kerning == u"true") {
        // The size kerning starts from, kept beside ODF's flag; only while the
        // flag still says to kern.
        const std::optional<int64_t> from = OdfUnits::integer(odfView(e->odfAttr(kOdfOwnNs, u"letter-kerning")));
        // Three states share one number: a positive value is the size kerning starts from, 0 is
        // kerning without a usable starting size, and -1 is kerning explicitly off. Without the
        // flag the property stays unset.
        props.kerning = from && *from > 0 ? clampToInt(*from) : 0;
    } else if (kerning == u"false") {
        props.kerning = -1;
    }
    props.letterSpacing = letterSpacing(e);
    props.caps = textCaps(e);
    if (props.isEmpty())
        return model::RunProps::empty();
    return model::makeRef<model::RunProps>(std::move(props));
}

// Tries a percentage first, then a length: "120%" becomes a relative spacing, "14pt" an absolute
// one in hundredths of a point. Text that parses as neither is unset.
std::optional<TextSpacing> OdfStyleSheet::lineSpacing(std::optional<QStringView> text)
{
    if (const std::optional<double> fraction = OdfUnits::percent(text))
        return TextSpacing::ofPercent(clampToInt(OdfUnits::per100k(*fraction)));
    if (const std::optional<int64_t> emu = OdfUnits::emu(text))
        return TextSpacing::ofPoints(clampToInt(OdfUnits::hundredthsOfPoint(*emu)));
    return std::nullopt;
}

std::optional<TextSpacing> OdfStyleSheet::paragraphSpacing(const XElement* paragraphProperties,
                                                           QStringView localName)
{
    const std::optional<QString> fo = odfTextAttr(paragraphProperties, kOdfFoNs, localName);
    const std::optional<QString> own = odfTextAttr(paragraphProperties, kOdfOwnNs, localName);
    // ODF margins are stored as lengths, so a relative spacing is kept in the own attribute as a
    // pair: the percentage, then the margin it was written with. The percentage counts only while
    // that second part still equals the fo value. With "50% 0.2cm" beside a margin of "0.2cm" the
    // result is 50%; once the margin has been changed to "0.3cm", the pair is stale and the new
    // margin is used.
    if (fo && own) {
        const QStringList parts = own->trimmed().split(u' ');
        if (parts.size() == 2 && parts[1] == fo->trimmed()) {
            if (const std::optional<double> fraction = OdfUnits::percent(parts[0]))
                return TextSpacing::ofPercent(clampToInt(OdfUnits::per100k(*fraction)));
        }
    }
    return lineSpacing(odfView(fo));
}

model::Ref<model::ParagraphProps> OdfStyleSheet::paragraphProps(const XElement* paragraphProperties)
{
    if (!paragraphProperties)
        return model::ParagraphProps::empty();
    const XElement* e = paragraphProperties;
    model::ParagraphProps props;
    const std::optional<QString> align = e->odfAttr(kOdfFoNs, u"text-align");
    if (align == u"start" || align == u"left")
        props.alignment = model::ParagraphAlign::left;
    else if (align == u"end" || align == u"right")
        props.alignment = model::ParagraphAlign::right;
    else if (align == u"center")
        props.alignment = model::ParagraphAlign::center;
    else if (align == u"justify")
        props.alignment = model::ParagraphAlign::justify;
    props.spaceBefore = paragraphSpacing(e, u"margin-top");
    props.spaceAfter = paragraphSpacing(e, u"margin-bottom");
    props.lineSpacing = lineSpacing(odfView(e->odfAttr(kOdfFoNs, u"line-height")));
    props.marginLeft = OdfUnits::emu(odfView(e->odfAttr(kOdfFoNs, u"margin-left")));
    props.marginRight = OdfUnits::emu(odfView(e->odfAttr(kOdfFoNs, u"margin-right")));
    props.indent = OdfUnits::emu(odfView(e->odfAttr(kOdfFoNs, u"text-indent")));
    // Only horizontal modes decide the direction. Vertical ones leave it unset here and are
    // handled by textVertical, which bodyProps feeds from the same attribute.
    const std::optional<QString> mode = e->odfAttr(kOdfStyleNs, u"writing-mode");
    if (mode == u"rl-tb" || mode == u"rl")
        props.rtl = true;
    else if (mode == u"lr-tb" || mode == u"lr")
        props.rtl = false;
    if (props.isEmpty())
        return model::ParagraphProps::empty();
    return model::makeRef<model::ParagraphProps>(std::move(props));
}

std::optional<model::TextVertical> OdfStyleSheet::textVertical(const std::optional<QString>& loextMode,
                                                               const std::optional<QString>& styleMode)
{
    // The extension value takes precedence only if it names a vertical mode. "bt-lr" beside a
    // style mode of "lr-tb" gives rotated270, but an extension value of "lr-tb" does not hide a
    // style mode of "tb-rl", which gives eastAsian. With neither present, the empty string matches
    // nothing and the result is unset.
    const bool loextVertical = loextMode && (loextMode->startsWith(u"tb") || loextMode->startsWith(u"bt"));
    const QString mode = loextVertical ? *loextMode : styleMode.value_or(QString());
    if (mode == u"tb-rl90")
        return model::TextVertical::rotated90;
    if (mode == u"bt-lr")
        return model::TextVertical::rotated270;
    if (mode == u"tb-rl" || mode == u"tb" || mode == u"tb-lr")
        return model::TextVertical::eastAsian;
    return std::nullopt;
}

model::Ref<model::BodyProps> OdfStyleSheet::bodyProps(const OdfStyle& style) const
{
    // Without graphic properties the result is empty, even if the paragraph properties carry a
    // writing mode.
    const XElement* g = style.graphicProperties();
    if (!g)
        return model::BodyProps::empty();
    model::BodyProps props;
    const std::optional<QString> anchor = g->odfAttr(kOdfDrawNs, u"textarea-vertical-align");
    if (anchor == u"top" || anchor == u"justify")
        props.anchor = model::TextAnchor::top;
    else if (anchor == u"middle")
        props.anchor = model::TextAnchor::middle;
    else if (anchor == u"bottom")
        props.anchor = model::TextAnchor::bottom;
    const std::optional<int64_t> padding = OdfUnits::emu(odfView(g->odfAttr(kOdfFoNs, u"padding")));
    // A side's own padding beats the shorthand, and a side that is missing or does not parse falls
    // back to it. With padding 0.1cm and padding-left 0.3cm, left gets 0.3cm and the other three
    // 0.1cm.
    const auto inset = [&](QStringView side) {
        const std::optional<int64_t> own = OdfUnits::emu(odfView(g->odfAttr(kOdfFoNs, side)));
        return own ? own : padding;
    };
    props.insetLeft = inset(u"padding-left");
    props.insetTop = inset(u"padding-top");
    props.insetRight = inset(u"padding-right");
    props.insetBottom = inset(u"padding-bottom");
    const std::optional<QString> wrap = g->odfAttr(kOdfFoNs, u"wrap-option");
    if (wrap == u"no-wrap")
        props.wrap = false;
    else if (wrap == u"wrap")
        props.wrap = true;
    // Autofit is one model value built from three ODF attributes. It is set only if this style
    // itself carries at least one of them; otherwise it stays unset and a parent's value can show
    // through.
    if (odfHasAttr(g, kOdfDrawNs, u"auto-grow-height") || odfHasAttr(g, kOdfDrawNs, u"fit-to-size")
        || odfHasAttr(g, kOdfStyleNs, u"shrink-to-fit")) {
        // The values are looked up through the style chain, because a style may override just one
        // of the three. If this style sets auto-grow-height to "true" and its parent fit-to-size
        // to "shrink-to-fit", the mode is shrinkText, as shrinking is tested first.
        const auto eff = [&](const QString& ns, QStringView local) {
            return inherited(&style, u"graphic-properties", ns, local);
        };
        model::Autofit autofit;
        if (eff(kOdfDrawNs, u"fit-to-size") == u"shrink-to-fit" || eff(kOdfStyleNs, u"shrink-to-fit") == u"true")
            autofit.mode = model::AutofitMode::shrinkText;
        else if (eff(kOdfDrawNs, u"auto-grow-height") == u"true")
            autofit.mode = model::AutofitMode::growShape;
        // Stored even if neither branch matched, so that a style which turns autofit off overrides
        // a parent that turns it on.
        props.autofit = autofit;
    }
    if (const XElement* columns = g->element(kOdfStyleNs, u"columns")) {
        // Held between 1 and 16, so 0 becomes 1 and 40 becomes 16. The gap below is read whether
        // or not a count was found.
        if (const std::optional<int64_t> count = OdfUnits::integer(odfView(columns->odfAttr(kOdfFoNs, u"column-count"))))
            props.columns = int(std::clamp<int64_t>(*count, 1, 16));
        props.columnSpacing = OdfUnits::emu(odfView(columns->odfAttr(kOdfFoNs, u"column-gap")));
    }
    const XElement* paragraph = style.paragraphProperties();
    // The extension mode may stand on the graphic or the paragraph properties, and the graphic one
    // wins. The standard mode is read from the paragraph properties alone.
    std::optional<QString> loextMode = g->odfAttr(kOdfLoextNs, u"writing-mode");
    if (!loextMode)
        loextMode = odfAttrOf(paragraph, kOdfLoextNs, u"writing-mode");
    props.vertical = textVertical(loextMode, odfAttrOf(paragraph, kOdfStyleNs, u"writing-mode"));
    if (props.isEmpty())
        return model::BodyProps::empty();
    return model::makeRef<model::BodyProps>(std::move(props));
}

// Pairs the paragraph and run properties of one style. Either element may be missing, since both
// readers answer null with empty properties, so the level always holds two valid references.
model::Ref<model::TextLevelStyle> OdfStyleSheet::textLevelStyle(const OdfStyle& style,
                                                                const OdfStyleContext& context) const
{
    model::TextLevelStyle level;
    level.paragraph = paragraphProps(style.paragraphProperties());
    level.run = runProps(style.textProperties(), context);
    return model::makeRef<model::TextLevelStyle>(std::move(level));
}

} // namespace pellavo::formats
