/*
 * Turns the model's run, paragraph, bullet, list level and text body properties into DrawingML
 * attributes and elements. Attributes and children are built by separate methods, which runProps,
 * levelStyle and bodyProperties join into one element. Properties that are unset are left out so
 * that the reader inherits them, while an explicit "off" is written. Child elements are added in
 * the schema's order, and helpers that have nothing valid to write return null, which their
 * callers skip. Links also depend on m_refs, which supplies the relationship ids they need.
 */
#include "formats/pptx/write/pptx_write.h"

#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_text_values.h"
#include "formats/pptx/pptx_write_refs.h"

#include "model/base/text_form.h"
#include "model/entity/link_action.h"
#include "model/text/autofit.h"
#include "model/text/body_props.h"
#include "model/text/bullet.h"
#include "model/text/font_ref.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_levels.h"
#include "model/text/text_spacing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace pellavo::formats {

using model::Autofit;
using model::AutofitMode;
using model::BodyProps;
using model::Bullet;
using model::CharBullet;
using model::FontRef;
using model::LinkAction;
using model::ListNumberDecoration;
using model::ListNumberFormat;
using model::NoBullet;
using model::NumberBullet;
using model::ParagraphProps;
using model::PictureBullet;
using model::RelativeSlide;
using model::RelativeSlideLink;
using model::RunProps;
using model::SlideLink;
using model::TextLevels;
using model::TextLevelStyle;
using model::TextSpacing;
using model::ThemeFont;
using model::ThemeFontSlot;
using model::UrlLink;

namespace {

// Bounds of the DrawingML schema for the values this section clamps.
constexpr int64_t kTextMaxSize = 400000;        // hundredths of a point
// Margins are held between 0 and this value, the first-line indent between its negative and
// positive.
constexpr int64_t kTextMaxMargin = 51206400;    // EMU
constexpr int64_t kTextMaxStartAt = 32767;
constexpr int64_t kTextMaxColumns = 16;
// Levels count from 0 to 8 in the model and appear as lvl1pPr to lvl9pPr in the file.
constexpr int kTextLevelCount = 9;

// Stands in for a picture bullet and for a character bullet whose character is empty.
constexpr QChar kDefaultBulletChar = u'\u2022';

// Values out of range are moved to the nearest bound without notice: a font size of 50 with bounds
// 100 and 400000 is written as "100". The low bound must not exceed the high one.
QString textInt(int64_t value, int64_t low, int64_t high)
{
    return model::intText(std::clamp(value, low, high));
}

QString textBool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// The written name of a value the shared table lists; the tables cover every
// value of their enumeration, which the tests hold them to.
template <class T, size_t N>
QString textTableName(const std::array<PptxNamedValue<T>, N>& table, T value)
{
    // A value missing from the table gives an empty string, and the callers would write it as an
    // empty attribute. A new enumerator therefore needs its table entry too.
    const auto name = pptxNameOf(table, value);
    return name ? name->toString() : QString();
}

// The switch has no default, so a compiler that checks for it can point out an enumerator without
// a case. The return at the end serves values outside the enumeration.
QString underlineText(model::UnderlineStyle style)
{
    switch (style) {
    case model::UnderlineStyle::none:
        return QStringLiteral("none");
    case model::UnderlineStyle::single:
        return QStringLiteral("sng");
    case model::UnderlineStyle::double_:
        return QStringLiteral("dbl");
    }
    return QStringLiteral("sng");
}

QString strikeText(model::StrikeStyle style)
{
    switch (style) {
    case model::StrikeStyle::none:
        return QStringLiteral("noStrike");
    case model::StrikeStyle::single:
        return QStringLiteral("sngStrike");
    case model::StrikeStyle::double_:
        return QStringLiteral("dblStrike");
    }
    return QStringLiteral("sngStrike");
}

// An unknown value falls back to no capitals here, whereas underline and strike fall back to a
// single line.
QString capsText(model::TextCaps caps)
{
    switch (caps) {
    case model::TextCaps::none:
        return QStringLiteral("none");
    case model::TextCaps::all:
        return QStringLiteral("all");
    case model::TextCaps::small:
        return QStringLiteral("small");
    }
    return QStringLiteral("none");
}

// A theme font is written as the theme's reference for the element's script
// ("+mj-lt", "+mn-ea" ...), a named font as its family.
QString typefaceText(const FontRef& font, QStringView script)
{
    if (const auto* theme = font.find<ThemeFont>()) {
        // A slot other than heading is written as the body font, "+mn-".
        QString typeface = theme->slot == ThemeFontSlot::heading ? QStringLiteral("+mj-") : QStringLiteral("+mn-");
        return typeface.append(script);
    }
    // A font that isn't a theme font has to be a NamedFont, since this access isn't tested.
    return font.as<model::NamedFont>().name;
}

// These words form the end of the show jump action that hyperlink() writes, so their spelling is
// fixed by the file format.
QString relativeJumpWord(RelativeSlide target)
{
    switch (target) {
    case RelativeSlide::first:
        return QStringLiteral("firstslide");
    case RelativeSlide::last:
        return QStringLiteral("lastslide");
    case RelativeSlide::next:
        return QStringLiteral("nextslide");
    case RelativeSlide::previous:
        return QStringLiteral("previousslide");
    }
    return QStringLiteral("nextslide");
}

// Both counts rely on romanUpper and plain being the last enumerators. One added after them would
// lie outside the table, and numberingScheme would use a fallback for it.
constexpr size_t kNumberFormatCount = size_t(ListNumberFormat::romanUpper) + 1;
constexpr size_t kNumberDecorationCount = size_t(ListNumberDecoration::plain) + 1;
using NumberingTable = std::array<std::array<QStringView, kNumberDecorationCount>, kNumberFormatCount>;

// The reader's scheme table turned around: (format, decoration) to scheme,
// empty where a pair has no scheme of its own.
const NumberingTable& textNumberings()
{
    // Built once, on first use. The slots are views of the names in kPptxAutoNumbers and not
    // copies.
    static const NumberingTable table = [] {
        NumberingTable inverted{};
        for (const auto& entry : kPptxAutoNumbers) {
            QStringView& slot = inverted[size_t(entry.value.first)][size_t(entry.value.second)];
            // If several schemes map to the same pair, the first one listed wins, so the order of
            // kPptxAutoNumbers decides which is written.
            if (slot.isEmpty())
                slot = entry.name;
        }
        return inverted;
    }();
    return table;
}

} // namespace

// The caller picks the element name, because the same content serves runs and the defaults of a
// list level. With withLink false a link in the properties is ignored.
XElementPtr PptxWrite::runProps(QStringView name, const RunProps& props, bool withLink)
{
    return m_names.a(name, runAttributes(props), runChildren(props, withLink));
}

// An unset field gives no attribute and is inherited. Bold set to false is written as "0", which
// switches off an inherited bold, so the two cases must stay apart.
XElement::AttributeList PptxWrite::runAttributes(const RunProps& props)
{
    XElement::AttributeList out;
    if (props.kerning) {
        // The file's kern is the smallest kerned size with 0 for never; the
        // model's 0 kerns at every size and a negative value never.
        const int kerning = *props.kerning;
        // A kerning of -5 is written as "0", 0 as "1" and 1200 as "1200". The "1" is a hundredth
        // of a point, below the smallest size written here, so it kerns at every size.
        out.emplace_back(QStringLiteral("kern"), kerning < 0    ? QStringLiteral("0")
                                                 : kerning == 0 ? QStringLiteral("1")
                                                                : textInt(kerning, 1, kTextMaxSize));
    }
    if (props.lang)
        out.emplace_back(QStringLiteral("lang"), *props.lang);
    // Sizes are hundredths of a point, so the bounds are 1 and 4000 points.
    if (props.size)
        out.emplace_back(QStringLiteral("sz"), textInt(*props.size, 100, kTextMaxSize));
    if (props.bold)
        out.emplace_back(QStringLiteral("b"), textBool(*props.bold));
    if (props.italic)
        out.emplace_back(QStringLiteral("i"), textBool(*props.italic));
    if (props.underline)
        out.emplace_back(QStringLiteral("u"), underlineText(*props.underline));
    if (props.strike)
        out.emplace_back(QStringLiteral("strike"), strikeText(*props.strike));
    if (props.caps)
        out.emplace_back(QStringLiteral("cap"), capsText(*props.caps));
    // Negative spacing is allowed and draws the letters closer together, hence the symmetric
    // bounds.
    if (props.letterSpacing)
        out.emplace_back(QStringLiteral("spc"), textInt(*props.letterSpacing, -kTextMaxSize, kTextMaxSize));
    if (props.baseline)
        out.emplace_back(QStringLiteral("baseline"), model::intText(*props.baseline));
    return out;
}

// The order of fill, latin, ea, cs and link is the one the schema requires.
std::vector<XNodePtr> PptxWrite::runChildren(const RunProps& props, bool withLink)
{
    std::vector<XNodePtr> out;
    if (props.color)
        if (auto value = color(*props.color))
            out.push_back(m_names.a(u"solidFill", {}, {std::move(value)}));
    // The script matters only for theme fonts: the heading font in all three places gives
    // "+mj-lt", "+mj-ea" and "+mj-cs". A named font is written as it is.
    const auto font = [&](QStringView element, const std::optional<FontRef>& ref, QStringView script) {
        if (ref)
            out.push_back(m_names.a(element, {{QStringLiteral("typeface"), typefaceText(*ref, script)}}));
    };
    font(u"latin", props.latinFont, u"lt");
    font(u"ea", props.eastAsianFont, u"ea");
    font(u"cs", props.complexFont, u"cs");
    // If no link element can be made, the run keeps its other properties and is written without a
    // link.
    if (withLink && props.link)
        if (auto link = hyperlink(*props.link))
            out.push_back(std::move(link));
    return out;
}

// Null means that the link can't be written, either because m_refs has no relationship id for its
// target or because the kind of link isn't handled here.
XElementPtr PptxWrite::hyperlink(const LinkAction& link)
{
    if (const auto* url = link.find<UrlLink>()) {
        // The element holds only the relationship id; the address itself is handed to m_refs.
        // Without an id there is nothing the element could point to.
        const auto id = m_refs.hyperlink(url->url);
        if (!id)
            return nullptr;
        return m_names.a(u"hlinkClick", {{m_names.r(u"id"), *id}});
    }
    if (const auto* relative = link.find<RelativeSlideLink>()) {
        // A show jump needs no relationship, yet the schema wants the id.
        return m_names.a(u"hlinkClick",
                         {{m_names.r(u"id"), QString()},
                          {QStringLiteral("action"),
                           QStringLiteral("ppaction://hlinkshowjump?jump=") + relativeJumpWord(relative->target)}});
    }
    // The id leads to the target slide, and the action marks the link as a jump within the
    // presentation.
    if (const auto* slide = link.find<SlideLink>()) {
        const auto id = m_refs.slide(slide->slideId);
        if (!id)
            return nullptr;
        return m_names.a(u"hlinkClick", {{m_names.r(u"id"), *id},
                                         {QStringLiteral("action"), QStringLiteral("ppaction://hlinksldjump")}});
    }
    return nullptr;
}

// The level is a separate argument because a list style has it in its element name and passes
// none. Level 0 is the default and isn't written; a level of 12 is written as "8".
XElement::AttributeList PptxWrite::paragraphAttributes(const ParagraphProps& props, std::optional<int> level)
{
    XElement::AttributeList out;
    if (props.marginLeft)
        out.emplace_back(QStringLiteral("marL"), textInt(*props.marginLeft, 0, kTextMaxMargin));
    if (props.marginRight)
        out.emplace_back(QStringLiteral("marR"), textInt(*props.marginRight, 0, kTextMaxMargin));
    // The schema has nine levels; a level beyond them reads back as the last.
    if (level && *level > 0)
        out.emplace_back(QStringLiteral("lvl"), textInt(*level, 0, kTextLevelCount - 1));
    // A negative indent makes a hanging first line, the usual form for bullets, so the lower bound
    // is negative.
    if (props.indent)
        out.emplace_back(QStringLiteral("indent"), textInt(*props.indent, -kTextMaxMargin, kTextMaxMargin));
    if (props.alignment)
        out.emplace_back(QStringLiteral("algn"), textTableName(kPptxParagraphAlign, *props.alignment));
    if (props.rtl)
        out.emplace_back(QStringLiteral("rtl"), textBool(*props.rtl));
    return out;
}

// The schema fixes the order: line spacing, space before and after, then bullet colour, size, font
// and finally the bullet itself.
std::vector<XNodePtr> PptxWrite::paragraphChildren(const ParagraphProps& props)
{
    std::vector<XNodePtr> out;
    // Skips null, which spacing() returns when it has neither a percentage nor points.
    const auto add = [&](XElementPtr element) {
        if (element)
            out.push_back(std::move(element));
    };
    if (props.lineSpacing)
        add(spacing(u"lnSpc", *props.lineSpacing));
    if (props.spaceBefore)
        add(spacing(u"spcBef", *props.spaceBefore));
    if (props.spaceAfter)
        add(spacing(u"spcAft", *props.spaceAfter));
    if (props.bulletColor)
        if (auto value = color(*props.bulletColor))
            add(m_names.a(u"buClr", {}, {std::move(value)}));
    // The value counts thousandths of a percent, so the bounds are 25 and 400 percent. A size of
    // 10000 is raised to 25000.
    if (props.bulletSize)
        add(m_names.a(u"buSzPct", {{QStringLiteral("val"), textInt(*props.bulletSize, 25000, 400000)}}));
    if (props.bulletFont)
        add(m_names.a(u"buFont", {{QStringLiteral("typeface"), typefaceText(*props.bulletFont, u"lt")}}));
    if (props.bullet)
        add(bullet(*props.bullet));
    return out;
}

// If both a percentage and points are set, the percentage wins, since the schema allows just one
// of them.
XElementPtr PptxWrite::spacing(QStringView name, const TextSpacing& spacing)
{
    XElementPtr amount;
    if (spacing.percent)
        amount = m_names.a(u"spcPct", {{QStringLiteral("val"), model::intText(*spacing.percent)}});
    else if (spacing.points)
        amount = m_names.a(u"spcPts", {{QStringLiteral("val"), model::intText(*spacing.points)}});
    else
        return nullptr; // an empty a:lnSpc breaks the schema and says nothing
    return m_names.a(name, {}, {std::move(amount)});
}

// NoBullet is written as an explicit buNone, which removes an inherited bullet. A paragraph whose
// bullet is unset never gets here and keeps the inherited one.
XElementPtr PptxWrite::bullet(const Bullet& bullet)
{
    if (bullet.is<NoBullet>())
        return m_names.a(u"buNone");
    if (const auto* number = bullet.find<NumberBullet>()) {
        XElement::AttributeList attributes{{QStringLiteral("type"), numberingScheme(*number)}};
        // Numbering starts at 1 by default, so that value is left out. A start of 0 is written as
        // "1", one of 40000 as "32767".
        if (number->startAt != 1)
            attributes.emplace_back(QStringLiteral("startAt"), textInt(number->startAt, 1, kTextMaxStartAt));
        return m_names.a(u"buAutoNum", std::move(attributes));
    }
    // The model keeps no picture, so a picture bullet is written as the usual character.
    QString character(kDefaultBulletChar);
    // An empty character leaves the default in place, so the char attribute isn't written empty.
    if (const auto* charBullet = bullet.find<CharBullet>(); charBullet && !charBullet->character.isEmpty())
        character = charBullet->character;
    return m_names.a(u"buChar", {{QStringLiteral("char"), character}});
}

// Looks up the scheme by format and decoration and falls back in two steps: an unknown format
// gives arabicPeriod, while an unknown or unlisted decoration keeps the format and uses its period
// scheme.
QString PptxWrite::numberingScheme(const NumberBullet& bullet)
{
    const auto& table = textNumberings();
    const auto format = size_t(bullet.format);
    const auto decoration = size_t(bullet.decoration);
    if (format >= table.size())
        return QStringLiteral("arabicPeriod");
    // The decoration is compared with the count before it is used as an index, as the format was
    // above.
    QStringView scheme = decoration < kNumberDecorationCount ? table[format][decoration] : QStringView();
    // For this fallback to give a name, kPptxAutoNumbers must list a period scheme for each
    // format.
    if (scheme.isEmpty())
        scheme = table[format][size_t(ListNumberDecoration::period)];
    return scheme.toString();
}

// Writes a list style by merging each level with the default level. The file has no default of
// this kind in the result, so its values are repeated in the levels.
std::vector<XNodePtr> PptxWrite::levelStyles(const TextLevels& levels)
{
    const TextLevelStyle& defaultLevel = *levels.defaultLevel;
    // A default level that isn't empty applies to all nine levels, so all are written even if the
    // model lists two. With an empty default only the listed levels count, at most nine.
    const size_t count = std::min<size_t>(defaultLevel.isEmpty() ? levels.levels.size() : kTextLevelCount,
                                          kTextLevelCount);
    std::vector<XNodePtr> out;
    for (size_t i = 0; i < count; ++i) {
        const model::Ref<TextLevelStyle> effective =
            i < levels.levels.size() ? TextLevelStyle::inherit(levels.levels[i], defaultLevel) : levels.defaultLevel;
        // Empty levels are skipped without shifting the others, because the number comes from i:
        // content in levels 0 and 2 gives lvl1pPr and lvl3pPr.
        if (effective->isEmpty())
            continue;
        out.push_back(levelStyle(int(i), *effective));
    }
    return out;
}

XElementPtr PptxWrite::levelStyle(int index, const TextLevelStyle& style)
{
    // An index outside the range would produce an element name the schema doesn't know, so it is
    // refused with an exception and not clamped.
    if (index < 0 || index >= kTextLevelCount)
        throw std::invalid_argument("a list style has levels 0 to 8");
    std::vector<XNodePtr> children = paragraphChildren(*style.paragraph);
    // The run defaults must follow the paragraph's children. They are written without a link,
    // since a level style describes formatting only.
    if (style.run->hasInheritableFields())
        children.push_back(runProps(u"defRPr", *style.run, false));
    // The name counts from 1, so index 0 gives lvl1pPr and index 8 gives lvl9pPr.
    return m_names.a(QStringLiteral("lvl%1pPr").arg(index + 1), paragraphAttributes(*style.paragraph),
                     std::move(children));
}

// An unset autofit writes no child and leaves the choice to inheritance, unlike mode none, which
// is written as noAutofit.
XElementPtr PptxWrite::bodyProperties(const BodyProps& props)
{
    std::vector<XNodePtr> children;
    if (props.autofit)
        children.push_back(autofit(*props.autofit));
    return m_names.a(u"bodyPr", bodyAttributes(props), std::move(children));
}

XElement::AttributeList PptxWrite::bodyAttributes(const BodyProps& props)
{
    XElement::AttributeList out;
    // False is a value of its own and is written as "none"; only an unset wrap leaves the
    // attribute out.
    if (props.wrap)
        out.emplace_back(QStringLiteral("wrap"), *props.wrap ? QStringLiteral("square") : QStringLiteral("none"));
    // Lengths are written as they are, without bounds, unlike the paragraph margins.
    const auto length = [&](const char16_t* name, const std::optional<int64_t>& value) {
        if (value)
            out.emplace_back(QString::fromUtf16(name), model::intText(*value));
    };
    length(u"lIns", props.insetLeft);
    length(u"tIns", props.insetTop);
    length(u"rIns", props.insetRight);
    length(u"bIns", props.insetBottom);
    if (props.anchor)
        out.emplace_back(QStringLiteral("anchor"), textTableName(kPptxTextAnchor, *props.anchor));
    if (props.vertical)
        out.emplace_back(QStringLiteral("vert"), textTableName(kPptxTextVertical, *props.vertical));
    // A column count of 0 is written as "1", one of 20 as "16".
    if (props.columns)
        out.emplace_back(QStringLiteral("numCol"), textInt(*props.columns, 1, kTextMaxColumns));
    length(u"spcCol", props.columnSpacing);
    return out;
}

// Only shrinkText carries values, so it leaves the switch to gather them. The other modes return
// an element without attributes.
XElementPtr PptxWrite::autofit(const Autofit& autofit)
{
    switch (autofit.mode) {
    case AutofitMode::none:
        return m_names.a(u"noAutofit");
    case AutofitMode::growShape:
        return m_names.a(u"spAutoFit");
    case AutofitMode::shrinkText:
        break;
    }
    XElement::AttributeList attributes;
    // Scale and reduction are written only when known; without them the element still says that
    // the text is to shrink.
    if (autofit.fontScale)
        attributes.emplace_back(QStringLiteral("fontScale"), model::intText(*autofit.fontScale));
    if (autofit.lineSpacingReduction)
        attributes.emplace_back(QStringLiteral("lnSpcReduction"), model::intText(*autofit.lineSpacingReduction));
    return m_names.a(u"normAutofit", std::move(attributes));
}

// Writes the insets that bodyAttributes gives as lIns to bIns under the names a table cell uses.
// Wrap, direction and columns are not written here. The marL here is a cell margin and has nothing
// to do with the marL of a paragraph.
XElement::AttributeList PptxWrite::cellMargins(const BodyProps& props)
{
    XElement::AttributeList out;
    const auto length = [&](const char16_t* name, const std::optional<int64_t>& value) {
        if (value)
            out.emplace_back(QString::fromUtf16(name), model::intText(*value));
    };
    length(u"marL", props.insetLeft);
    length(u"marR", props.insetRight);
    length(u"marT", props.insetTop);
    length(u"marB", props.insetBottom);
    if (props.anchor)
        out.emplace_back(QStringLiteral("anchor"), textTableName(kPptxTextAnchor, *props.anchor));
    return out;
}

} // namespace pellavo::formats
