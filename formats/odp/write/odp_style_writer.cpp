/*
 * Turns the difference between two states of model formatting, an earlier b and a wanted v, into
 * attributes and child elements in the property groups of a StyleSpec. The text, paragraph, body
 * and appearance writers share a pattern: return early when there is nothing to write, fetch the
 * group, then clear a changed property's old attributes and set the new ones. A value unset in v
 * leaves its attribute out and so inherited, while an explicit none or zero is written out to
 * override. Colours and fonts are resolved through the callbacks in m_env; gradients, dashes,
 * markers and fill images go to m_defs, and the style carries the name it gives back. A theme
 * colour or a spacing relative to the font size is written twice, as a plain value and in an
 * extension that keeps its origin.
 */
#include "formats/odp/write/odp_style_writer.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_named_defs.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"
#include "model/text/body_props.h"
#include "model/text/bullet.h"
#include "model/text/paragraph_props.h"
#include "model/text/font_ref.h"
#include "model/text/run_props.h"
#include "model/theme/deck_theme.h"

#include <QRegularExpression>

#include <cmath>

namespace pellavo::formats {

namespace {

bool swColorEquals(const model::Ref<model::ColorValue>& a, const model::Ref<model::ColorValue>& b)
{
    return model::colorEquals(a, b);
}

// Compares by value, with null standing for an unset fill: two nulls are equal, and a null differs
// from a NoFill, which is an explicit setting.
bool swFillEquals(const model::Ref<model::Fill>& a, const model::Ref<model::Fill>& b)
{
    // Must come before the dereference below, which needs both sides to be set.
    if (!a || !b)
        return !a && !b;
    return a == b || *a == *b;
}

// The same null rule as swFillEquals for other referenced values; T needs an operator==. The
// pointer test first spares a deep comparison when both states share one object.
template <class T>
bool swRefEquals(const model::Ref<T>& a, const model::Ref<T>& b)
{
    if (!a || !b)
        return !a && !b;
    return a == b || *a == *b;
}

// The loext:type of a transformation is the model's name of the adjustment in lower case, so
// renaming a kind in the model would change what is written to files.
QString swAdjustmentName(model::ColorAdjustmentKind kind)
{
    return model::colorAdjustmentKindName(kind).toLower();
}

// Gives the hyphenated spelling for the one slot whose file name differs from its model name; the
// other slots go out under the model name.
QString swSlotFileName(model::ThemeSlot slot)
{
    return slot == model::ThemeSlot::followedHyperlink ? QStringLiteral("followed-hyperlink")
                                                       : model::themeSlotName(slot);
}

} // namespace

// Makes a family name fit for a font-family value: letters, digits, underscores and hyphens pass
// as they are, anything else is put in single quotes. Liberation Sans has a space and becomes
// 'Liberation Sans', while Arial stays bare. An empty name fails the pattern too and becomes a
// pair of quotes.
QString OdpStyleWriter::quoteFamily(const QString& family)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_\\-]+$"));
    if (plain.match(family).hasMatch())
        return family;
    // An apostrophe inside the name would end the quoted text early, so it is dropped rather than
    // escaped.
    QString out = family;
    out.remove(u'\'');
    return u'\'' + out + u'\'';
}

// Appends the number format of a list level to attrs without looking for attributes already there,
// so the caller passes a list that does not hold them yet.
void OdpStyleWriter::numbering(OdfNames& names, const model::NumberBullet& number, OdfNames::Attributes& attrs)
{
    // Indexed by the value of number.format, so the entries must stand in the order of that enum,
    // and a new format needs an entry here or the read runs past the end.
    static const char16_t* const formats[] = {u"1", u"a", u"A", u"i", u"I"};
    attrs.emplace_back(names.styleName(u"num-format"), QString::fromUtf16(formats[size_t(number.format)]));
    // The bracket before the number is written here and the one after it by the last branch below:
    // parenBoth gives (1), period gives 1., plain gives 1, and what remains gives 1).
    if (number.decoration == model::ListNumberDecoration::parenBoth)
        attrs.emplace_back(names.styleName(u"num-prefix"), QStringLiteral("("));
    if (number.decoration == model::ListNumberDecoration::period)
        attrs.emplace_back(names.styleName(u"num-suffix"), QStringLiteral("."));
    else if (number.decoration != model::ListNumberDecoration::plain)
        attrs.emplace_back(names.styleName(u"num-suffix"), QStringLiteral(")"));
    // Lists start at 1 by default, so that value is left out.
    if (number.startAt != 1)
        attrs.emplace_back(names.textName(u"start-value"), QString::number(number.startAt));
}

// A percentage wins over points. Percentages are held in thousandths of a percent, so 90000
// becomes the fraction 0.9 and is written as 90%; points are in hundredths, so 1200 is 12 pt,
// written in centimetres. With neither set the result is a zero length.
QString OdpStyleWriter::lineHeight(const model::TextSpacing& spacing)
{
    if (spacing.percent)
        return OdfUnits::percentText(*spacing.percent / 100000.0);
    return OdfUnits::cm(OdfUnits::hundredthsPtToEmu(spacing.points.value_or(0)));
}

// Finds the family name behind a font reference. A missing theme and a theme that lacks the font
// are told apart: the first falls back to a fixed family, the second gives no name, as does a
// reference that is neither named nor themed.
std::optional<QString> odpFamilyName(const model::FontRef& font, const model::DeckTheme* theme)
{
    if (const auto* named = font.find<model::NamedFont>())
        return named->name;
    if (const auto* themed = font.find<model::ThemeFont>()) {
        if (!theme)
            return QStringLiteral("Liberation Sans");
        const auto& spec = themed->slot == model::ThemeFontSlot::heading ? theme->headingFont() : theme->bodyFont();
        return spec ? std::optional<QString>(spec->latin) : std::nullopt;
    }
    return std::nullopt;
}

// ODF keeps separate values for western, Asian and complex scripts, while the model has one size,
// weight and slant for all three. Writing font-size therefore sets fo:font-size,
// style:font-size-asian and style:font-size-complex alike, and an empty value clears the three
// together.
void OdpStyleWriter::triple(StyleGroup& group, QStringView name, const std::optional<QString>& value)
{
    group.set(m_names->foName(name), value);
    group.set(m_names->styleName(name.toString() + QStringLiteral("-asian")), value);
    group.set(m_names->styleName(name.toString() + QStringLiteral("-complex")), value);
}

// Builds the element that records which theme colour, with which adjustments, lies behind a fixed
// colour. Null for a colour that does not come from the theme; the hex value that the callers
// write beside it then stands alone.
XElementPtr OdpStyleWriter::themeColor(QStringView localName, const model::Ref<model::ColorValue>& color)
{
    if (!color || !color->is<model::ThemeColor>())
        return nullptr;
    const auto& theme = color->as<model::ThemeColor>();
    std::vector<model::ColorAdjustment> adjustments = theme.adjustments;
    // The callers write the resolved alpha as an opacity attribute, so a closing alpha adjustment
    // would state it twice. An alpha earlier in the list stays, since the order of the adjustments
    // matters to the ones after it.
    if (!adjustments.empty() && adjustments.back().kind == model::ColorAdjustmentKind::alpha)
        adjustments.pop_back();
    // A role reaches its slot through the colour mapping of the environment, or through the
    // model's default mapping when none is given.
    const model::ThemeSlot slot = m_env.slotOf ? m_env.slotOf(theme.role) : model::defaultSlot(theme.role);
    OdfNames::Attributes attrs;
    attrs.emplace_back(m_names->loextName(u"theme-type"), swSlotFileName(slot));
    attrs.emplace_back(m_names->loextName(u"color-type"), QStringLiteral("theme"));
    // The slot alone does not tell the role when the two have different names, so the role is kept
    // in an extension attribute. The comparison uses the model's slot name, not the hyphenated
    // file spelling, which would make a matching role look different.
    if (model::themeColorRoleName(theme.role) != model::themeSlotName(slot))
        attrs.emplace_back(m_names->extensionName(u"role"), model::themeColorRoleName(theme.role));
    std::vector<XNodePtr> children;
    for (const model::ColorAdjustment& adjustment : adjustments) {
        QString type;
        QString value;
        // An adjustment the model does not know goes out with the name and raw value it was held
        // with, without any change of unit.
        if (adjustment.kind == model::ColorAdjustmentKind::unknown) {
            type = adjustment.name;
            value = adjustment.rawValue;
        } else {
            type = swAdjustmentName(adjustment.kind);
            const bool hue = adjustment.kind == model::ColorAdjustmentKind::hue ||
                             adjustment.kind == model::ColorAdjustmentKind::hueOff;
            // Hues and hue offsets keep their number; other adjustments are divided by ten and
            // rounded, so 75000 is written as 7500.
            value = QString::number(hue ? int64_t(adjustment.value)
                                        : int64_t(std::round(adjustment.value / 10.0)));
        }
        children.push_back(m_names->element(kOdfLoextNs, u"transformation",
                                            {{m_names->loextName(u"type"), type},
                                             {m_names->loextName(u"value"), value}}));
    }
    return m_names->element(kOdfLoextNs, localName, std::move(attrs), std::move(children));
}

// Writes the character properties in which v differs from b, touching no attribute of the
// unchanged ones.
void OdpStyleWriter::textProperties(StyleSpec& spec, const model::RunProps& b, const model::RunProps& v)
{
    // Lists exactly the fields handled below, so that a run differing in something else does not
    // open a text-properties group. A field newly written below must be added here too, or a
    // change in it alone is skipped.
    const bool same = b.latinFont == v.latinFont && b.eastAsianFont == v.eastAsianFont &&
                      b.complexFont == v.complexFont && b.size == v.size && b.bold == v.bold &&
                      b.italic == v.italic && b.underline == v.underline && b.strike == v.strike &&
                      swColorEquals(b.color, v.color) && b.baseline == v.baseline && b.lang == v.lang &&
                      b.kerning == v.kerning && b.letterSpacing == v.letterSpacing && b.caps == v.caps;
    if (same)
        return;
    StyleGroup& g = spec.group(u"text-properties", *m_names);
    if (b.kerning != v.kerning) {
        // Both attributes go together: an old starting size left in the extension would contradict
        // the new setting.
        g.removeAll({m_names->styleName(u"letter-kerning"), m_names->extensionName(u"letter-kerning")});
        if (v.kerning) {
            // -1 stands for kerning switched off. 0 is written as true with no size beside it, and
            // 1200 as true with 1200 in the extension.
            g.set(m_names->styleName(u"letter-kerning"),
                  *v.kerning == -1 ? QStringLiteral("false") : QStringLiteral("true"));
            // ODF kerns at every size or never; the size kerning starts from
            // is the program's own.
            if (*v.kerning > 0)
                g.set(m_names->extensionName(u"letter-kerning"), QString::number(*v.kerning));
        }
    }
    // Zero is an explicit value and is written as normal, which overrides inherited spacing; an
    // unset value leaves the attribute out. Other values are hundredths of a point, so 150 is the
    // length of 1.5 pt in centimetres.
    if (b.letterSpacing != v.letterSpacing) {
        g.set(m_names->foName(u"letter-spacing"), std::nullopt);
        if (v.letterSpacing)
            g.set(m_names->foName(u"letter-spacing"), *v.letterSpacing == 0
                                                         ? QStringLiteral("normal")
                                                         : OdfUnits::cm(OdfUnits::hundredthsPtToEmu(*v.letterSpacing)));
    }
    if (b.caps != v.caps) {
        // Removing both attributes first lets the two calls to set below decide their order,
        // whatever the style held before.
        g.removeAll({m_names->foName(u"text-transform"), m_names->foName(u"font-variant")});
        if (v.caps) {
            const bool all = *v.caps == model::TextCaps::all;
            const bool small = *v.caps == model::TextCaps::small;
            // Other readers keep one case of the two, the later one's: the one that carries the caps goes last.
            const QString transform = m_names->foName(u"text-transform");
            const QString variant = m_names->foName(u"font-variant");
            // The attribute that does not carry the caps gets its neutral value, so that an
            // inherited one cannot add to the result: small gives none then small-caps, all gives
            // normal then uppercase, and no caps gives normal then none.
            g.set(small ? transform : variant, small ? QStringLiteral("none") : QStringLiteral("normal"));
            g.set(small ? variant : transform,
                  small ? QStringLiteral("small-caps") : all ? QStringLiteral("uppercase") : QStringLiteral("none"));
        }
    }
    // Gives no value when the environment has no lookup or the lookup finds no name; the attribute
    // set from it is then left out instead of being written empty.
    const auto family = [this](const model::FontRef& font) -> std::optional<QString> {
        const auto name = m_env.familyName ? m_env.familyName(font) : std::nullopt;
        return name ? std::optional<QString>(quoteFamily(*name)) : std::nullopt;
    };
    if (b.latinFont != v.latinFont) {
        // style:font-name points to a declared font face and would compete with the family written
        // here, so it is removed along with the old family and theme slot.
        g.removeAll({m_names->styleName(u"font-name"), m_names->extensionName(u"font"), m_names->foName(u"font-family")});
        if (v.latinFont) {
            g.set(m_names->foName(u"font-family"), family(*v.latinFont));
            // The family name alone would lose the tie to the theme, so the slot is kept beside
            // it. A theme font whose family cannot be found still leaves its slot here.
            if (const auto* theme = v.latinFont->find<model::ThemeFont>())
                g.set(m_names->extensionName(u"font"), theme->slot == model::ThemeFontSlot::heading
                                                           ? QStringLiteral("heading")
                                                           : QStringLiteral("body"));
        }
    }
    // For Asian and complex fonts just the resolved family is written; the theme slot is recorded
    // for the latin font alone.
    if (b.eastAsianFont != v.eastAsianFont) {
        g.removeAll({m_names->styleName(u"font-name-asian"), m_names->styleName(u"font-family-asian")});
        if (v.eastAsianFont)
            g.set(m_names->styleName(u"font-family-asian"), family(*v.eastAsianFont));
    }
    if (b.complexFont != v.complexFont) {
        g.removeAll({m_names->styleName(u"font-name-complex"), m_names->styleName(u"font-family-complex")});
        if (v.complexFont)
            g.set(m_names->styleName(u"font-family-complex"), family(*v.complexFont));
    }
    // Size, weight and slant go through triple, so the three scripts change together and are
    // cleared together when v leaves the property unset.
    if (b.size != v.size)
        triple(g, u"font-size", v.size ? std::optional<QString>(OdfUnits::pt(*v.size)) : std::nullopt);
    if (b.bold != v.bold)
        triple(g, u"font-weight",
               v.bold ? std::optional<QString>(*v.bold ? QStringLiteral("bold") : QStringLiteral("normal"))
                      : std::nullopt);
    if (b.italic != v.italic)
        triple(g, u"font-style",
               v.italic ? std::optional<QString>(*v.italic ? QStringLiteral("italic") : QStringLiteral("normal"))
                        : std::nullopt);
    if (b.underline != v.underline) {
        // The four underline attributes describe one line, so they are replaced as a set; a type
        // left over from a double underline would otherwise turn a new single one double.
        g.removeAll({m_names->styleName(u"text-underline-style"), m_names->styleName(u"text-underline-type"),
                     m_names->styleName(u"text-underline-width"), m_names->styleName(u"text-underline-color")});
        if (v.underline) {
            // Written out to switch off an underline that the parent style brings, which an absent
            // attribute would let through.
            if (*v.underline == model::UnderlineStyle::none) {
                g.set(m_names->styleName(u"text-underline-style"), QStringLiteral("none"));
            } else {
                g.set(m_names->styleName(u"text-underline-style"), QStringLiteral("solid"));
                if (*v.underline == model::UnderlineStyle::double_)
                    g.set(m_names->styleName(u"text-underline-type"), QStringLiteral("double"));
                g.set(m_names->styleName(u"text-underline-width"), QStringLiteral("auto"));
                g.set(m_names->styleName(u"text-underline-color"), QStringLiteral("font-color"));
            }
        }
    }
    // Follows the underline's rule: none is stated to stop an inherited line, and an unset value
    // writes nothing. A double line needs its type beside the solid style.
    if (b.strike != v.strike) {
        g.removeAll({m_names->styleName(u"text-line-through-style"), m_names->styleName(u"text-line-through-type")});
        if (v.strike) {
            g.set(m_names->styleName(u"text-line-through-style"),
                  *v.strike == model::StrikeStyle::none ? QStringLiteral("none") : QStringLiteral("solid"));
            if (*v.strike == model::StrikeStyle::double_)
                g.set(m_names->styleName(u"text-line-through-type"), QStringLiteral("double"));
        }
    }
    if (!swColorEquals(b.color, v.color)) {
        // style:use-window-font-color makes readers pick a colour by the background, so it must
        // not stay beside an explicit fo:color. The old opacity and theme element belong to the
        // old colour and go too.
        g.removeAll({m_names->foName(u"color"), m_names->styleName(u"use-window-font-color"),
                     m_names->loextName(u"opacity")});
        g.removeChildren(kOdfLoextNs, u"char-complex-color");
        if (v.color) {
            // This callback is called without a check, unlike slotOf, familyName and imageHref, so
            // the environment must provide it, and it must give a colour for a set reference.
            const auto fixed = m_env.resolveColor(v.color);
            g.set(m_names->foName(u"color"), OdfUnits::hexColor(uint32_t(fixed->rgb)));
            if (fixed->alpha < 1)
                g.set(m_names->loextName(u"opacity"), OdfUnits::percentText(fixed->alpha));
            // Readers that know the extension can follow the theme; others take the resolved value
            // in fo:color.
            g.putChild(kOdfLoextNs, u"char-complex-color", themeColor(u"char-complex-color", v.color));
        }
    }
    if (b.baseline != v.baseline) {
        g.set(m_names->styleName(u"text-position"), std::nullopt);
        // The first percentage is the shift and the second the glyph height. A baseline of 30000
        // raises the text by 30% and a negative one lowers it, both at 58% height; 0 is written in
        // full to undo an inherited shift.
        if (v.baseline)
            g.set(m_names->styleName(u"text-position"),
                  *v.baseline == 0 ? QStringLiteral("0% 100%")
                                   : OdfUnits::fixed(3, *v.baseline / 1000.0) + QStringLiteral("% 58%"));
    }
    if (b.lang != v.lang) {
        g.removeAll({m_names->foName(u"language"), m_names->foName(u"country")});
        if (v.lang) {
            // Splitting gives at least one part even for an empty text, so parts[0] exists. en-US
            // becomes en and US; de has no country and gets none, which keeps an inherited country
            // from joining the new language.
            const QStringList parts = v.lang->split(u'-');
            g.set(m_names->foName(u"language"), parts[0]);
            g.set(m_names->foName(u"country"), parts.size() > 1 ? parts[1] : QStringLiteral("none"));
        }
    }
}

// Writes the space above or below a paragraph. A percentage in an ODF margin refers to the parent
// style's margin, not to the font, so where the font size is known a percentage is turned into a
// length.
void OdpStyleWriter::spacing(StyleGroup& group, QStringView name, const std::optional<model::TextSpacing>& value,
                             std::optional<int> fontSize)
{
    const QString fo = m_names->foName(name);
    const QString own = m_names->extensionName(name);
    // The extension attribute is cleared with the margin, since a later length in points would
    // otherwise keep the old percentage beside it.
    group.removeAll({fo, own});
    if (!value)
        return;
    if (value->percent && fontSize && *fontSize > 0) {
        // Font size and result are in hundredths of a point: 20% (20000) of 18 pt (1800) is 360,
        // that is 3.6 pt or 0.127 cm.
        const int64_t hundredths = int64_t(std::round(double(*fontSize) * *value->percent / 100000.0));
        const QString cm = OdfUnits::cm(OdfUnits::hundredthsPtToEmu(hundredths));
        group.set(fo, cm);
        // Keeps the percentage together with the length derived from it, so that the pair can be
        // matched against the margin actually in the style.
        group.set(own, OdfUnits::percentText(*value->percent / 100000.0) + u' ' + cm);
        return;
    }
    // Reached by spacing in points, and by a percentage without a usable font size, which is then
    // written as a percentage.
    group.set(fo, lineHeight(*value));
}

// Writes the paragraph properties in which v differs from b. The left margin and first-line indent
// are the exception: they come from rawMargin and rawIndent, and writeMargins decides about them,
// not a comparison.
void OdpStyleWriter::paragraphProperties(StyleSpec& spec, const model::ParagraphProps& b,
                                         const model::ParagraphProps& v, std::optional<int> fontSize,
                                         std::optional<int64_t> rawIndent, std::optional<int64_t> rawMargin,
                                         bool writeMargins)
{
    // Equal properties are no reason to stop when margins are asked for, because those do not come
    // from b and v.
    if (b == v && !writeMargins)
        return;
    StyleGroup& g = spec.group(u"paragraph-properties", *m_names);
    if (b.alignment != v.alignment) {
        std::optional<QString> align;
        if (v.alignment)
            switch (*v.alignment) {
            case model::ParagraphAlign::left: align = QStringLiteral("start"); break;
            case model::ParagraphAlign::right: align = QStringLiteral("end"); break;
            case model::ParagraphAlign::center: align = QStringLiteral("center"); break;
            case model::ParagraphAlign::justify: align = QStringLiteral("justify"); break;
            }
        g.set(m_names->foName(u"text-align"), std::nullopt);
        g.set(m_names->foName(u"text-align"), align);
    }
    if (b.spaceBefore != v.spaceBefore)
        spacing(g, u"margin-top", v.spaceBefore, fontSize);
    if (b.spaceAfter != v.spaceAfter)
        spacing(g, u"margin-bottom", v.spaceAfter, fontSize);
    // Unlike the space around a paragraph, a line height may stay a percentage, so it needs no
    // font size.
    if (b.lineSpacing != v.lineSpacing) {
        g.set(m_names->foName(u"line-height"), std::nullopt);
        if (v.lineSpacing)
            g.set(m_names->foName(u"line-height"), lineHeight(*v.lineSpacing));
    }
    if (b.marginRight != v.marginRight) {
        g.set(m_names->foName(u"margin-right"), std::nullopt);
        if (v.marginRight)
            g.set(m_names->foName(u"margin-right"), OdfUnits::cm(*v.marginRight));
    }
    if (b.rtl != v.rtl) {
        g.set(m_names->styleName(u"writing-mode"), std::nullopt);
        if (v.rtl)
            g.set(m_names->styleName(u"writing-mode"), *v.rtl ? QStringLiteral("rl-tb") : QStringLiteral("lr-tb"));
    }
    // Both attributes are replaced as a pair. With writeMargins set and a value missing, that
    // attribute is removed and the inherited one applies.
    if (writeMargins) {
        g.removeAll({m_names->foName(u"margin-left"), m_names->foName(u"text-indent")});
        if (rawMargin)
            g.set(m_names->foName(u"margin-left"), OdfUnits::cm(*rawMargin));
        if (rawIndent)
            g.set(m_names->foName(u"text-indent"), OdfUnits::cm(*rawIndent));
    }
}

// Sets the inset of one side, or clears it when value is empty, without disturbing the other
// sides.
void OdpStyleWriter::inset(StyleGroup& group, QStringView side, const std::optional<int64_t>& value)
{
    const QString shorthand = m_names->foName(u"padding");
    // The fo:padding shorthand covers all four sides and would conflict with a single one, so it
    // is first spread over the sides that have no value of their own. With padding 0.2cm and a new
    // left inset of 0.5cm, the result is 0.5cm left and 0.2cm on the other three.
    if (const auto all = group.get(shorthand)) {
        group.set(shorthand, std::nullopt);
        for (const char16_t* each : {u"padding-left", u"padding-top", u"padding-right", u"padding-bottom"})
            if (!group.get(m_names->foName(QStringView(each))))
                group.set(m_names->foName(QStringView(each)), *all);
    }
    const QString name = m_names->foName(QStringLiteral("padding-") + side.toString());
    // Comes after the spreading, which has just given this side the shorthand's value; an empty
    // inset must not keep it.
    group.set(name, std::nullopt);
    if (value)
        group.set(name, OdfUnits::cm(*value));
}

// Writes the changed settings of a text area into the graphic properties. frame adds the automatic
// width, which follows from the wrapping.
void OdpStyleWriter::bodyProperties(StyleSpec& spec, const model::BodyProps& b, const model::BodyProps& v,
                                    bool frame)
{
    if (b == v)
        return;
    StyleGroup& g = spec.group(u"graphic-properties", *m_names);
    if (b.anchor != v.anchor) {
        std::optional<QString> anchor;
        if (v.anchor)
            anchor = *v.anchor == model::TextAnchor::top      ? QStringLiteral("top")
                     : *v.anchor == model::TextAnchor::middle ? QStringLiteral("middle")
                                                              : QStringLiteral("bottom");
        g.set(m_names->drawName(u"textarea-vertical-align"), std::nullopt);
        g.set(m_names->drawName(u"textarea-vertical-align"), anchor);
    }
    if (b.insetLeft != v.insetLeft)
        inset(g, u"left", v.insetLeft);
    if (b.insetTop != v.insetTop)
        inset(g, u"top", v.insetTop);
    if (b.insetRight != v.insetRight)
        inset(g, u"right", v.insetRight);
    if (b.insetBottom != v.insetBottom)
        inset(g, u"bottom", v.insetBottom);
    if (b.wrap != v.wrap) {
        g.set(m_names->foName(u"wrap-option"), std::nullopt);
        if (v.wrap)
            g.set(m_names->foName(u"wrap-option"), *v.wrap ? QStringLiteral("wrap") : QStringLiteral("no-wrap"));
        // Text that does not wrap needs a frame that widens with it, so auto-grow-width is the
        // opposite of wrap. An unset wrap clears both.
        if (frame) {
            g.set(m_names->drawName(u"auto-grow-width"), std::nullopt);
            if (v.wrap)
                g.set(m_names->drawName(u"auto-grow-width"), *v.wrap ? QStringLiteral("false") : QStringLiteral("true"));
        }
    }
    // The rotated and horizontal directions are written in the loext attribute; East Asian
    // vertical text uses the standard style:writing-mode instead.
    if (b.vertical != v.vertical) {
        const QString loext = m_names->loextName(u"writing-mode");
        g.set(loext, std::nullopt);
        if (v.vertical) {
            if (*v.vertical == model::TextVertical::rotated90)
                g.set(loext, QStringLiteral("tb-rl90"));
            else if (*v.vertical == model::TextVertical::rotated270)
                g.set(loext, QStringLiteral("bt-lr"));
            else if (*v.vertical == model::TextVertical::horizontal)
                g.set(loext, QStringLiteral("lr-tb"));
        }
        const bool eastNow = v.vertical == model::TextVertical::eastAsian;
        const bool eastBefore = b.vertical == model::TextVertical::eastAsian;
        // Runs when text becomes East Asian vertical and also when it stops being so: going from
        // there to rotated90 writes tb-rl90 above and must clear tb-rl in both groups here, or the
        // two directions would contradict each other.
        if (eastNow || eastBefore) {
            const std::optional<QString> mode = eastNow ? std::optional<QString>(QStringLiteral("tb-rl")) : std::nullopt;
            g.set(m_names->styleName(u"writing-mode"), mode);
            spec.group(u"paragraph-properties", *m_names).set(m_names->styleName(u"writing-mode"), mode);
        }
    }
    // Looked up again because asking for the paragraph group above may add a group to the spec,
    // after which the reference g might no longer hold. The group exists, as it was requested at
    // the start, so the pointer is not tested.
    StyleGroup& graphics = *spec.groupNamed(u"graphic-properties");
    if (b.columns != v.columns || b.columnSpacing != v.columnSpacing) {
        XElementPtr columns;
        if (v.columns || v.columnSpacing) {
            // The element needs a count even when just the gap is set, and one column is what an
            // unset count means.
            OdfNames::Attributes attrs{{m_names->foName(u"column-count"), QString::number(v.columns.value_or(1))}};
            if (v.columnSpacing)
                attrs.emplace_back(m_names->foName(u"column-gap"), OdfUnits::cm(*v.columnSpacing));
            columns = m_names->element(kOdfStyleNs, u"columns", std::move(attrs));
        }
        // With neither a count nor a gap in v, a null element is passed on, meaning that the style
        // has no columns of its own.
        graphics.putChild(kOdfStyleNs, u"columns", std::move(columns));
    }
    if (b.autofit != v.autofit) {
        // The three attributes together express one mode and are replaced as a set: growShape
        // gives true, false, false in the order written below, shrinkText gives false, false,
        // true, and another mode gives false throughout.
        graphics.removeAll({m_names->drawName(u"auto-grow-height"), m_names->drawName(u"fit-to-size"),
                            m_names->styleName(u"shrink-to-fit")});
        if (v.autofit) {
            graphics.set(m_names->drawName(u"auto-grow-height"),
                         v.autofit->mode == model::AutofitMode::growShape ? QStringLiteral("true") : QStringLiteral("false"));
            graphics.set(m_names->drawName(u"fit-to-size"), QStringLiteral("false"));
            graphics.set(m_names->styleName(u"shrink-to-fit"), v.autofit->mode == model::AutofitMode::shrinkText
                                                                   ? QStringLiteral("true")
                                                                   : QStringLiteral("false"));
        }
    }
}

// Replaces the whole fill of the group, with no comparison of its own. k is an opacity laid over
// the fill's alpha by multiplication; 1 leaves the alpha as it is.
void OdpStyleWriter::fill(StyleGroup& g, const model::Ref<model::Fill>& fill, double k)
{
    // Each kind of fill uses some of these attributes, so all go first; a gradient name or opacity
    // of the former fill would otherwise remain beside the new one.
    g.removeAll({m_names->drawName(u"fill"), m_names->drawName(u"fill-color"), m_names->drawName(u"fill-gradient-name"),
                 m_names->drawName(u"fill-image-name"), m_names->drawName(u"opacity"),
                 m_names->drawName(u"opacity-name"), m_names->drawName(u"fill-hatch-name"),
                 m_names->styleName(u"repeat")});
    g.removeChildren(kOdfLoextNs, u"fill-complex-color");
    // No fill set means that the parent's fill shows, in contrast to noFill below, which states
    // that there is none.
    if (!fill)
        return;
    switch (fill->kind()) {
    case model::Fill::Kind::noFill:
        g.set(m_names->drawName(u"fill"), QStringLiteral("none"));
        break;
    case model::Fill::Kind::color: {
        const auto& color = fill->as<model::ColorFill>().color;
        const auto fixed = m_env.resolveColor(color);
        g.set(m_names->drawName(u"fill"), QStringLiteral("solid"));
        g.set(m_names->drawName(u"fill-color"), OdfUnits::hexColor(uint32_t(fixed->rgb)));
        // Full opacity is left out. An alpha of 0.5 under a k of 0.5 gives 0.25, written as 25%.
        if (fixed->alpha * k != 1)
            g.set(m_names->drawName(u"opacity"), OdfUnits::percentText(fixed->alpha * k));
        g.putChild(kOdfLoextNs, u"fill-complex-color", themeColor(u"fill-complex-color", color));
        break;
    }
    case model::Fill::Kind::gradient: {
        const auto& gradient = fill->as<model::GradientFill>();
        // The stops are resolved to fixed colours before the gradient is registered, so the named
        // definition holds no theme reference.
        std::vector<model::ColorStop> stops;
        for (const auto& stop : gradient.stops)
            stops.push_back(model::ColorStop{stop.position, m_env.resolveColor(stop.color)});
        const model::GradientFill resolved(gradient.gradientKind, stops, gradient.angle, gradient.centerX,
                                           gradient.centerY, gradient.elliptical);
        const auto name = m_defs->gradient(resolved);
        // The colour and opacity a reader without the gradient paints are those of its start.
        const OdfGradientForm form = OdfGradientForm::of(resolved);
        const model::FixedColor white(0xFFFFFF);
        // Without stops the start and end of the form are not read, and white stands in for both.
        const model::FixedColor* first = stops.empty() ? &white : &form.start.color->as<model::FixedColor>();
        const model::FixedColor* last = stops.empty() ? first : &form.end.color->as<model::FixedColor>();
        std::optional<QString> opacityName;
        // ODF keeps transparency that varies along a gradient in a definition of its own. It is
        // made when the alphas at the two ends differ by more than 0.0005, as 1 and 0.2 do; it
        // receives k directly, so k is not applied again here.
        if (name && std::abs(first->alpha - last->alpha) > 0.0005)
            opacityName = m_defs->transparency(resolved, k);
        // Without a name for the gradient, the object is painted solid in the start colour.
        g.set(m_names->drawName(u"fill"), name ? QStringLiteral("gradient") : QStringLiteral("solid"));
        g.set(m_names->drawName(u"fill-color"), OdfUnits::hexColor(uint32_t(first->rgb)));
        g.set(m_names->drawName(u"fill-gradient-name"), name);
        g.set(m_names->drawName(u"opacity-name"), opacityName);
        // The uniform opacity is an alternative to the named transparency and is not written
        // beside it: two ends at 0.5 with k at 1 give a plain 50%.
        if (!opacityName && first->alpha * k != 1)
            g.set(m_names->drawName(u"opacity"), OdfUnits::percentText(first->alpha * k));
        break;
    }
    case model::Fill::Kind::picture: {
        const auto& picture = fill->as<model::PictureFill>();
        // A picture whose file or definition cannot be named falls back to no fill, since a bitmap
        // fill without an image name would point at nothing.
        const auto href = m_env.imageHref ? m_env.imageHref(picture.mediaId) : std::nullopt;
        const auto name = href ? m_defs->fillImage(*href) : std::nullopt;
        g.set(m_names->drawName(u"fill"), name ? QStringLiteral("bitmap") : QStringLiteral("none"));
        if (name) {
            g.set(m_names->drawName(u"fill-image-name"), *name);
            g.set(m_names->styleName(u"repeat"), picture.mode == model::PictureFillMode::stretch
                                                     ? QStringLiteral("stretch")
                                                     : QStringLiteral("repeat"));
        }
        if (picture.alpha * k != 1)
            g.set(m_names->drawName(u"opacity"), OdfUnits::percentText(picture.alpha * k));
        break;
    }
    }
}

// Writes fill, line, arrows and shadow where v differs from b. Both must have a stroke, which is
// dereferenced untested. image selects how opacity and corner radius are written, and strokeWidth
// is the line width to scale arrows by when v's own width does not tell it.
void OdpStyleWriter::appearance(StyleSpec& spec, const model::AppearanceProps& b, const model::AppearanceProps& v,
                                bool image, std::optional<int64_t> strokeWidth)
{
    if (b == v)
        return;
    StyleGroup& g = spec.group(u"graphic-properties", *m_names);
    // A picture has an opacity attribute of its own, so nothing is multiplied in for it. For other
    // objects the opacity goes into the alpha of fill, line and shadow.
    const double factor = image ? 1.0 : v.opacity.value_or(1.0);
    const bool opacityChanged = !image && b.opacity != v.opacity;
    // Keeps the object's opacity apart from the products: with opacity 0.5 and a fill alpha of
    // 0.8, draw:opacity is 40% and this attribute 50%, from which the 0.8 can be worked back.
    if (opacityChanged)
        g.set(m_names->extensionName(u"opacity"),
              factor == 1 ? std::nullopt : std::optional<QString>(OdfUnits::percentText(factor)));
    // A new opacity changes the written alpha of an unchanged fill as well, so the fill is
    // rewritten; line and shadow below follow the same rule.
    if (!swFillEquals(b.fill, v.fill) || opacityChanged)
        fill(g, v.fill, factor);
    const model::StrokeProps& bs = *b.stroke;
    const model::StrokeProps& vs = *v.stroke;
    // draw:stroke says at once whether there is a line and whether it is dashed, so a change of
    // colour or of dash rewrites the whole set.
    if (!swFillEquals(bs.fill, vs.fill) || bs.dash != vs.dash || opacityChanged) {
        g.removeAll({m_names->drawName(u"stroke"), m_names->svgName(u"stroke-color"),
                     m_names->svgName(u"stroke-opacity"), m_names->drawName(u"stroke-dash")});
        g.removeChildren(kOdfLoextNs, u"stroke-complex-color");
        std::optional<QString> dashName;
        // A solid preset without a custom pattern is no dash at all and gets no definition.
        if (vs.dash && !(vs.dash->preset == model::DashPreset::solid && !vs.dash->isCustom()))
            dashName = m_defs->dash(*vs.dash);
        const QString kind = dashName ? QStringLiteral("dash") : QStringLiteral("solid");
        if (vs.fill && vs.fill->is<model::NoFill>()) {
            g.set(m_names->drawName(u"stroke"), QStringLiteral("none"));
        } else if (vs.fill) {
            // A line here is painted in one colour; a fill of another kind, such as a gradient, is
            // written as black.
            const model::Ref<model::ColorValue> color = vs.fill->is<model::ColorFill>()
                                                            ? vs.fill->as<model::ColorFill>().color
                                                            : model::FixedColor::make(0);
            const auto fixed = m_env.resolveColor(color);
            g.set(m_names->drawName(u"stroke"), kind);
            g.set(m_names->svgName(u"stroke-color"), OdfUnits::hexColor(uint32_t(fixed->rgb)));
            if (fixed->alpha * factor != 1)
                g.set(m_names->svgName(u"stroke-opacity"), OdfUnits::percentText(fixed->alpha * factor));
            g.putChild(kOdfLoextNs, u"stroke-complex-color", themeColor(u"stroke-complex-color", color));
        } else if (vs.dash) {
            // A dash without a colour sets the line's kind alone and leaves the colour to the
            // parent style.
            g.set(m_names->drawName(u"stroke"), kind);
        }
        g.set(m_names->drawName(u"stroke-dash"), dashName);
    }
    // Remembered for the arrows below, whose written size depends on the line width.
    const bool widthChanged = bs.width != vs.width;
    if (widthChanged) {
        g.set(m_names->svgName(u"stroke-width"), std::nullopt);
        if (vs.width)
            g.set(m_names->svgName(u"stroke-width"), OdfUnits::cm(*vs.width));
    }
    if (bs.cap != vs.cap) {
        g.set(m_names->svgName(u"stroke-linecap"), std::nullopt);
        if (vs.cap)
            g.set(m_names->svgName(u"stroke-linecap"), *vs.cap == model::LineCap::flat    ? QStringLiteral("butt")
                                                       : *vs.cap == model::LineCap::round ? QStringLiteral("round")
                                                                                          : QStringLiteral("square"));
    }
    if (bs.join != vs.join) {
        g.set(m_names->drawName(u"stroke-linejoin"), std::nullopt);
        if (vs.join)
            g.set(m_names->drawName(u"stroke-linejoin"), model::lineJoinName(*vs.join));
    }
    // Arrow widths are multiples of the line width, with a floor of 25200 EMU (0.07 cm) so that
    // arrows on hair lines stay visible. strokeWidth wins over the width in v.
    const int64_t arrowBase = std::max<int64_t>(strokeWidth.value_or(vs.width.value_or(0)), 25200);
    const auto arrow = [&](QStringView name, const std::optional<model::ArrowHead>& before,
                           const std::optional<model::ArrowHead>& now) {
        // An unchanged arrow still needs its width rewritten when the line width changed, unless
        // there is no arrow to draw.
        if (before == now && (!widthChanged || !now || now->type == model::ArrowType::none))
            return;
        const QString marker = m_names->drawName(name);
        const QString width = m_names->drawName(name.toString() + QStringLiteral("-width"));
        g.removeAll({marker, width});
        if (!now)
            return;
        if (now->type == model::ArrowType::none) {
            // An empty marker name is written to switch off an arrow inherited from the parent;
            // leaving the attribute out would let that arrow show.
            g.set(marker, QString());
            return;
        }
        g.set(marker, m_defs->marker(*now).value_or(QString()));
        const int factorOfSize = now->width == model::ArrowSize::small ? 2 : now->width == model::ArrowSize::medium ? 3 : 5;
        // A medium arrow on a 12700 EMU line uses the floor: 25200 times 3 is 75600 EMU, or 0.21
        // cm. A large one on 38100 EMU gives 190500 EMU, about 0.53 cm.
        g.set(width, OdfUnits::cm(arrowBase * factorOfSize));
    };
    // The model's head end is the start of the line in ODF, and its tail end is the end.
    arrow(u"marker-start", bs.headEnd, vs.headEnd);
    arrow(u"marker-end", bs.tailEnd, vs.tailEnd);
    // Written for pictures alone; for other objects a change of corner radius is not expressed in
    // this group.
    if (image && b.cornerRadius != v.cornerRadius) {
        g.set(m_names->drawName(u"corner-radius"), std::nullopt);
        if (v.cornerRadius)
            g.set(m_names->drawName(u"corner-radius"), OdfUnits::cm(*v.cornerRadius));
    }
    // The shadow is replaced as a whole, and again when the opacity changed, because its alpha
    // includes that factor. Both spellings of the blur are removed, though just the loext one is
    // written.
    if (!swRefEquals(b.shadow, v.shadow) || opacityChanged) {
        g.removeAll({m_names->drawName(u"shadow"), m_names->drawName(u"shadow-offset-x"),
                     m_names->drawName(u"shadow-offset-y"), m_names->drawName(u"shadow-color"),
                     m_names->drawName(u"shadow-opacity"), m_names->drawName(u"shadow-blur"),
                     m_names->loextName(u"shadow-blur")});
        if (v.shadow) {
            // A shadow that is present but not visible is stated as hidden, which overrides the
            // parent's; an unset shadow writes nothing and inherits.
            if (!v.shadow->visible) {
                g.set(m_names->drawName(u"shadow"), QStringLiteral("hidden"));
            } else {
                const auto fixed = m_env.resolveColor(v.shadow->color ? v.shadow->color : model::FixedColor::make(0));
                g.set(m_names->drawName(u"shadow"), QStringLiteral("visible"));
                g.set(m_names->drawName(u"shadow-offset-x"), OdfUnits::cm(v.shadow->dx));
                g.set(m_names->drawName(u"shadow-offset-y"), OdfUnits::cm(v.shadow->dy));
                g.set(m_names->drawName(u"shadow-color"), OdfUnits::hexColor(uint32_t(fixed->rgb)));
                g.set(m_names->drawName(u"shadow-opacity"), OdfUnits::percentText(fixed->alpha * factor));
                g.set(m_names->loextName(u"shadow-blur"), OdfUnits::cm(v.shadow->blur));
            }
        }
    }
    // The counterpart of the multiplied factor above: a picture's opacity is written as it is,
    // including 100%, so that it can override a lower inherited value.
    if (image && b.opacity != v.opacity) {
        g.set(m_names->drawName(u"image-opacity"), std::nullopt);
        if (v.opacity)
            g.set(m_names->drawName(u"image-opacity"), OdfUnits::percentText(*v.opacity));
    }
}

} // namespace pellavo::formats
