/*
 * Reads DrawingML text bodies into the immutable text model. Properties of body, list levels,
 * paragraphs and runs are read separately, and a value the markup leaves out stays unset rather
 * than getting a default. A paragraph's children first become inline items, which are then joined
 * into runs, so that neighbours with equal properties share one. The body reader drives these
 * steps, holds the total to the model's limits and reports what it dropped or what is kept but not
 * drawn. Properties that need no document context can be worked out beforehand and passed in.
 */
#include "formats/pptx/pptx_text.h"

#include "formats/pptx/pptx_color.h"
#include "formats/pptx/pptx_text_values.h"
#include "formats/pptx/pptx_values.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/entity/model_limits.h"
#include "model/text/text_ops.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace pellavo::formats {

using namespace pellavo::model;

namespace {

constexpr char16_t kLineSeparator = u'\u2028';
constexpr char16_t kObjectReplacement = u'\uFFFC';

// Model fields are int; a value the file states beyond int's range is clamped
// rather than wrapped.
std::optional<int> toInt(std::optional<int64_t> value, int64_t lo = std::numeric_limits<int>::min(),
                         int64_t hi = std::numeric_limits<int>::max())
{
    if (!value)
        return std::nullopt;
    // The bounds lie within int at each call here, so the cast loses nothing. With bounds 1 and
    // 16, 0 becomes 1 and 40 becomes 16; with the default bounds 3000000000 becomes 2147483647.
    return static_cast<int>(std::clamp(*value, lo, hi));
}

// Looks up an attribute and hands it to a value reader that takes optional text.
template <class F>
auto readAttr(const XElement* element, QStringView name, F&& reader)
{
    // A null element and a missing attribute look the same to the reader, so callers can pass the
    // result of a child lookup without testing it.
    return reader(element ? element->attrView(name) : std::nullopt);
}

std::optional<int64_t> looseIntAttr(const XElement* element, QStringView name)
{
    return readAttr(element, name, [](std::optional<QStringView> t) { return parseLooseInt(t); });
}

std::optional<int64_t> percentAttr(const XElement* element, QStringView name)
{
    return readAttr(element, name, [](std::optional<QStringView> t) { return parsePercent(t); });
}

std::optional<int64_t> coordinateAttr(const XElement* element, QStringView name)
{
    return readAttr(element, name, [](std::optional<QStringView> t) { return PptxUnits::coordinate(t); });
}

std::optional<bool> onOffAttr(const XElement* element, QStringView name)
{
    return readAttr(element, name, [](std::optional<QStringView> t) { return onOffValue(t); });
}

using NumberStyle = PptxNumberStyle;

// An absent attribute stays unset without a table search.
template <class T, size_t N>
std::optional<T> lookup(const std::array<PptxNamedValue<T>, N>& table, const std::optional<QString>& name)
{
    if (!name)
        return std::nullopt;
    return pptxValueNamed(table, *name);
}

// The fills run properties may hold besides a:solidFill.
constexpr std::array<QStringView, 5> kOtherFills{u"noFill", u"gradFill", u"blipFill", u"pattFill", u"grpFill"};

// Unset and none differ: a missing attribute gives no value, while none states that there is no
// underline. Any other name, such as wavy, is reduced to a single line.
std::optional<UnderlineStyle> underlineOf(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    if (*value == u"none")
        return UnderlineStyle::none;
    if (*value == u"dbl")
        return UnderlineStyle::double_;
    return UnderlineStyle::single;
}

// Follows the same pattern as underlineOf: sngStrike and unknown names both give a single strike.
std::optional<StrikeStyle> strikeOf(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    if (*value == u"noStrike")
        return StrikeStyle::none;
    if (*value == u"dblStrike")
        return StrikeStyle::double_;
    return StrikeStyle::single;
}

// Unlike underline and strike, an unknown name falls to none here, so odd input does not change
// the letters.
std::optional<TextCaps> capsOf(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    if (*value == u"all")
        return TextCaps::all;
    if (*value == u"small")
        return TextCaps::small;
    return TextCaps::none;
}

std::optional<FontRef> fontOf(const XElement* element)
{
    return fontRefOfTypeface(element ? element->attrView(u"typeface") : std::nullopt);
}

// Text of a run or an unknown field: cleaned, line feeds as line breaks.
QString runText(const XElement* t)
{
    if (!t)
        return {};
    QString text = TextOps::clean(t->text());
    // Keeps a line feed inside a run in the same form as an a:br element, so the rest of the model
    // meets one kind of line break.
    text.replace(u'\n', kLineSeparator);
    return text;
}

template <class T>
Ref<T> sharedOrEmpty(T value)
{
    // Properties that set nothing are replaced by T::empty(), so no object is made for each bare
    // element.
    if (value.isEmpty())
        return T::empty();
    return makeRef<T>(std::move(value));
}

} // namespace

Ref<BodyProps> readBodyProps(const XElement* bodyPr)
{
    if (!bodyPr)
        return BodyProps::empty();
    BodyProps props;
    // The first autofit child found decides, in this order. With none of the three, autofit stays
    // unset, which is not the same as the explicit mode none.
    if (const XElement* norm = aChild(bodyPr, u"normAutofit")) {
        props.autofit = Autofit{AutofitMode::shrinkText, toInt(percentAttr(norm, u"fontScale")),
                                toInt(percentAttr(norm, u"lnSpcReduction"))};
    } else if (aChild(bodyPr, u"spAutoFit")) {
        props.autofit = Autofit{AutofitMode::growShape, std::nullopt, std::nullopt};
    } else if (aChild(bodyPr, u"noAutofit")) {
        props.autofit = Autofit{AutofitMode::none, std::nullopt, std::nullopt};
    }
    props.anchor = lookup(kPptxTextAnchor, bodyPr->attr(u"anchor"));
    props.insetLeft = coordinateAttr(bodyPr, u"lIns");
    props.insetTop = coordinateAttr(bodyPr, u"tIns");
    props.insetRight = coordinateAttr(bodyPr, u"rIns");
    props.insetBottom = coordinateAttr(bodyPr, u"bIns");
    // A wrap value other than none or square leaves the field unset instead of being taken for
    // either.
    if (const auto wrap = bodyPr->attr(u"wrap")) {
        if (*wrap == u"none")
            props.wrap = false;
        else if (*wrap == u"square")
            props.wrap = true;
    }
    // Brought into 1 to 16, so a stated 0 becomes one column; a missing attribute remains unset.
    props.columns = toInt(looseIntAttr(bodyPr, u"numCol"), 1, 16);
    if (const auto spacing = coordinateAttr(bodyPr, u"spcCol"))
        props.columnSpacing = std::clamp<int64_t>(*spacing, 0, 50000000);
    props.vertical = lookup(kPptxTextVertical, bodyPr->attr(u"vert"));
    return sharedOrEmpty(std::move(props));
}

std::optional<TextSpacing> readSpacing(const XElement* spacing)
{
    if (!spacing)
        return std::nullopt;
    // The percentage wins if both children are present. Either value is clamped rather than
    // refused: points of 200000 become 158400, and a negative value becomes 0.
    if (const XElement* pct = aChild(spacing, u"spcPct")) {
        // A percentage that cannot be read does not fall back to the points.
        const auto value = toInt(percentAttr(pct, u"val"), 0, 13200000);
        if (!value)
            return std::nullopt;
        return TextSpacing::ofPercent(*value);
    }
    if (const XElement* pts = aChild(spacing, u"spcPts")) {
        const auto value = toInt(looseIntAttr(pts, u"val"), 0, 158400);
        if (!value)
            return std::nullopt;
        return TextSpacing::ofPoints(*value);
    }
    return std::nullopt;
}

// Also used for the list levels, whose lvl1pPr to lvl9pPr elements are read with the same child
// and attribute names as a:pPr.
Ref<ParagraphProps> readParagraphProps(const XElement* pPr)
{
    if (!pPr)
        return ParagraphProps::empty();
    ParagraphProps props;
    // The first bullet child in this order wins. With none present the bullet stays unset, while
    // buNone stores an explicit absence of a bullet.
    if (aChild(pPr, u"buNone")) {
        props.bullet = Bullet(NoBullet{});
    } else if (const XElement* buChar = aChild(pPr, u"buChar")) {
        props.bullet = Bullet(CharBullet{buChar->attr(u"char").value_or(QStringLiteral("\u2022"))});
    } else if (const XElement* autoNum = aChild(pPr, u"buAutoNum")) {
        // An unknown or missing numbering type still gives a numbered list, in the form 1. 2. 3.,
        // rather than losing the bullet.
        const NumberStyle style = lookup(kPptxAutoNumbers, autoNum->attr(u"type"))
                                      .value_or(NumberStyle{ListNumberFormat::arabic, ListNumberDecoration::period});
        // A missing start and a start of 0 both give 1, the first through value_or and the second
        // through the clamp.
        const int startAt = toInt(looseIntAttr(autoNum, u"startAt"), 1, 32767).value_or(1);
        props.bullet = Bullet(NumberBullet{style.first, style.second, startAt});
    } else if (aChild(pPr, u"buBlip")) {
        props.bullet = Bullet(PictureBullet{});
    }
    props.alignment = lookup(kPptxParagraphAlign, pPr->attr(u"algn"));
    props.spaceBefore = readSpacing(aChild(pPr, u"spcBef"));
    props.spaceAfter = readSpacing(aChild(pPr, u"spcAft"));
    props.lineSpacing = readSpacing(aChild(pPr, u"lnSpc"));
    props.marginLeft = coordinateAttr(pPr, u"marL");
    props.marginRight = coordinateAttr(pPr, u"marR");
    props.indent = coordinateAttr(pPr, u"indent");
    props.bulletColor = colorOf(aChild(pPr, u"buClr"));
    // buSzTx says that the bullet follows the text size, which is stored as 100 percent, that is
    // 100000.
    if (const XElement* pct = aChild(pPr, u"buSzPct"))
        props.bulletSize = toInt(percentAttr(pct, u"val"));
    else if (aChild(pPr, u"buSzTx"))
        props.bulletSize = 100000;
    props.bulletFont = fontOf(aChild(pPr, u"buFont"));
    props.rtl = onOffAttr(pPr, u"rtl");
    return sharedOrEmpty(std::move(props));
}

std::optional<FontRef> fontRefOfTypeface(std::optional<QStringView> typeface)
{
    if (!typeface || typeface->isEmpty())
        return std::nullopt;
    // Theme references have the form +mj-lt or +mn-ea. Just the heading or body part is kept; the
    // script suffix is dropped, since the field that holds the font (latin, east Asian or complex)
    // already tells the script.
    if (typeface->startsWith(u"+mj-"))
        return FontRef(ThemeFont{ThemeFontSlot::heading});
    if (typeface->startsWith(u"+mn-"))
        return FontRef(ThemeFont{ThemeFontSlot::body});
    return FontRef(NamedFont{typeface->toString()});
}

// Both members of refs may be null: without links no link is read, and without fills a run painted
// with anything but a:solidFill leaves its color unset.
Ref<RunProps> readRunProps(const XElement* rPr, const PptxRunRefs& refs)
{
    if (!rPr)
        return RunProps::empty();
    RunProps props;
    props.latinFont = fontOf(aChild(rPr, u"latin"));
    props.eastAsianFont = fontOf(aChild(rPr, u"ea"));
    props.complexFont = fontOf(aChild(rPr, u"cs"));
    props.size = toInt(looseIntAttr(rPr, u"sz"), 100, 400000);
    props.bold = onOffAttr(rPr, u"b");
    props.italic = onOffAttr(rPr, u"i");
    props.underline = underlineOf(rPr->attr(u"u"));
    props.strike = strikeOf(rPr->attr(u"strike"));
    props.caps = capsOf(rPr->attr(u"cap"));
    // a:solidFill is read directly and takes precedence. The other fills go through refs.fills,
    // and the first one present ends the search, whatever color comes back.
    if (const XElement* solid = aChild(rPr, u"solidFill")) {
        props.color = colorOf(solid);
    } else if (refs.fills) {
        for (QStringView name : kOtherFills) {
            if (const XElement* fill = aChild(rPr, name)) {
                props.color = refs.fills->textColorOf(*fill);
                break;
            }
        }
    }
    props.baseline = toInt(percentAttr(rPr, u"baseline"));
    props.lang = rPr->attr(u"lang");
    if (refs.links) {
        if (const XElement* click = aChild(rPr, u"hlinkClick"))
            props.link = refs.links->linkOf(*click);
    }
    // The file's kern is the smallest kerned size with 0 meaning never; the
    // model's 0 means always and -1 never.
    if (const auto kern = looseIntAttr(rPr, u"kern")) {
        // With the two scales above, 0 becomes -1, 1 becomes 0, and 1200 stays 1200.
        if (*kern <= 0)
            props.kerning = -1;
        else if (*kern == 1)
            props.kerning = 0;
        else
            props.kerning = toInt(kern);
    }
    props.letterSpacing = toInt(looseIntAttr(rPr, u"spc"), -400000, 400000);
    return sharedOrEmpty(std::move(props));
}

Ref<TextLevels> readTextLevels(const XElement* levels)
{
    if (!levels)
        return TextLevels::empty();
    // The position in the vector is the level, so a missing level in the middle needs an empty
    // entry. With just lvl1pPr and lvl3pPr set, the result has three entries and the second is
    // empty; the six after them are removed below.
    std::vector<Ref<TextLevelStyle>> styles;
    styles.reserve(9);
    static constexpr std::array<QStringView, 9> kLevelNames{u"lvl1pPr", u"lvl2pPr", u"lvl3pPr", u"lvl4pPr", u"lvl5pPr",
                                                           u"lvl6pPr", u"lvl7pPr", u"lvl8pPr", u"lvl9pPr"};
    for (const QStringView name : kLevelNames) {
        const XElement* level = aChild(levels, name);
        if (!level) {
            styles.push_back(TextLevelStyle::empty());
            continue;
        }
        styles.push_back(makeRef<TextLevelStyle>(
            TextLevelStyle{readParagraphProps(level), readRunProps(aChild(level, u"defRPr"))}));
    }
    // Trailing levels that set nothing are dropped; a link, field or extras
    // alone does not keep a level.
    while (!styles.empty() && styles.back()->paragraph->isEmpty() && !styles.back()->run->hasInheritableFields())
        styles.pop_back();
    if (styles.empty())
        return TextLevels::empty();
    TextLevels result;
    result.levels = std::move(styles);
    return makeRef<TextLevels>(std::move(result));
}

namespace {

// The field kind of an "a:fld" the model draws itself; none for any other.
std::optional<FieldKind> fieldKindOf(const XElement& field)
{
    // A missing type is read as an empty string and so matches no kind. The prefix test takes in
    // numbered forms such as datetime1.
    const QString type = field.attr(u"type").value_or(QString());
    if (type == u"slidenum")
        return FieldKind::slideNumber;
    if (type.startsWith(u"datetime"))
        return FieldKind::dateTime;
    return std::nullopt;
}

// Whether a paragraph's child is one of its runs as readInlines reads them.
bool isRunChild(const XElement* child)
{
    // Callers pass null for nodes that are not elements, so this depends on isA answering false
    // for null.
    return isA(child, u"r") || isA(child, u"br") || isA(child, u"fld");
}

// The text a run child of a paragraph contributes.
QString inlineText(const XElement& child)
{
    if (isA(&child, u"br"))
        return QString(kLineSeparator);
    // A field the model draws itself takes one placeholder character, and the text stored in the
    // file for it is ignored. Any other field falls through and contributes its stored text like a
    // plain run.
    if (isA(&child, u"fld") && fieldKindOf(child))
        return QString(kObjectReplacement);
    return runText(aChild(&child, u"t"));
}

// The length of the text readInlines gives the paragraph, without reading
// any run's properties: a paragraph past the character limit keeps no runs,
// and a million of them would otherwise each be read only to be dropped.
int64_t inlineTextLength(const XElement& paragraph)
{
    int64_t length = 0;
    for (const XNodePtr& node : paragraph.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        // Has to go through inlineText, as readInlines does, so that both agree on the length. The
        // count is in UTF-16 units: a run of abc, a break and a slide number make 5.
        if (isRunChild(child))
            length += inlineText(*child).size();
    }
    return length;
}

// What reading a dropped paragraph's runs would have told the document:
// links are looked up, so one the program refuses is still noted.
void noteDroppedRunLinks(const XElement& paragraph, const PptxRunRefs& refs)
{
    if (!refs.links)
        return;
    for (const XNodePtr& node : paragraph.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!isRunChild(child))
            continue;
        // Called for its side effect, so the result is discarded. A child without a:rPr passes
        // null to the outer aChild and is skipped.
        if (const XElement* click = aChild(aChild(child, u"rPr"), u"hlinkClick"))
            (void)refs.links->linkOf(*click);
    }
}

} // namespace

// The items point into the XML tree and are valid only as long as it lives. Their order is that of
// the markup, including elements that are not runs.
std::vector<PptxInline> readInlines(const XElement& paragraph, const PptxRunRefs& refs)
{
    std::vector<PptxInline> out;
    for (const XNodePtr& node : paragraph.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!child)
            continue;
        // These two describe the paragraph and its end mark; readTextBody reads them itself.
        if (isA(child, u"pPr") || isA(child, u"endParaRPr"))
            continue;
        if (!isRunChild(child)) {
            // An unknown element is kept as a non-run item without text, so a caller walking the
            // items can see its place. joinRuns drops it for its empty text.
            out.push_back({child, QString(), RunProps::empty(), false});
            continue;
        }
        Ref<RunProps> props = readRunProps(aChild(child, u"rPr"), refs);
        if (isA(child, u"fld")) {
            // Adds the kind to the properties, because the placeholder character in the text does
            // not tell a date from a slide number.
            if (const auto kind = fieldKindOf(*child))
                props = RunProps::withField(props, kind);
        }
        out.push_back({child, inlineText(*child), std::move(props), true});
    }
    return out;
}

std::vector<Ref<TextRun>> joinRuns(const std::vector<PptxInline>& inlines)
{
    std::vector<Ref<TextRun>> runs;
    QString text;
    Ref<RunProps> props;
    // A null props means that no run is open, which makes the first flush harmless. Text and props
    // are reset after being moved from, so the next run starts fresh.
    const auto flush = [&] {
        if (props)
            runs.push_back(TextRun::make(std::move(text), std::move(props)));
        text = QString();
        props = nullptr;
    };
    for (const PptxInline& item : inlines) {
        // Skipped before the comparison, so an empty item does not split its neighbours: a bold
        // ab, an empty italic run and a bold cd give one bold run abcd.
        if (item.text.isEmpty())
            continue;
        // Compares the values, not the pointers, since each run of the markup was read into its
        // own properties.
        if (props && *props == *item.props) {
            text += item.text;
            continue;
        }
        flush();
        text = item.text;
        props = item.props;
    }
    flush();
    return runs;
}

namespace {

// The text details of a body (see noteTextDetail), each once, in the order met.
std::vector<PptxPreparedText::Detail> textDetailsOf(const XElement& body)
{
    std::vector<PptxPreparedText::Detail> details;
    bool tabs = false;
    bool highlight = false;
    for (const XElement* element : body.descendants()) {
        // An empty tabLst sets no tab stops and is not reported.
        if (!tabs && isA(element, u"tabLst") && element->firstElement()) {
            details.push_back(PptxPreparedText::Detail::tabs);
            tabs = true;
        } else if (!highlight && isA(element, u"highlight")) {
            details.push_back(PptxPreparedText::Detail::highlight);
            highlight = true;
        }
        // Once both are found nothing more can be added, so the rest of a long body is not walked.
        if (tabs && highlight)
            break;
    }
    return details;
}

// The most paragraphs of one body whose properties are worked out ahead.
constexpr size_t kMostPreparedParagraphs = 1024;

} // namespace

// Takes nothing but the body, so it can run before a reader context exists. Entry i of
// paragraphProps belongs to the i-th a:p child; readTextBody relies on that order.
PptxPreparedText PptxPreparedText::of(const XElement& body)
{
    PptxPreparedText prepared;
    prepared.bodyProps = readBodyProps(aChild(&body, u"bodyPr"));
    prepared.levels = readTextLevels(aChild(&body, u"lstStyle"));
    for (const XElement* p : aChildren(&body, u"p")) {
        // Paragraphs past the cap are not lost. In a body of 1500, readTextBody takes the first
        // 1024 from here and reads the other 476 itself.
        if (prepared.paragraphProps.size() >= kMostPreparedParagraphs)
            break;
        prepared.paragraphProps.push_back(readParagraphProps(aChild(p, u"pPr")));
    }
    prepared.details = textDetailsOf(body);
    return prepared;
}

PptxTextReader::Result PptxTextReader::readTextBody(const XElement& body) const
{
    // Prepared data must come from this same body, as paragraphs are matched to it by position
    // alone.
    const PptxPreparedText* prepared = m_context.prepared;
    if (prepared)
        noteDetails(prepared->details);
    else
        noteTextDetail(&body);

    const int64_t maxParagraphs = ModelLimits::textParagraphs.max;
    const int64_t maxCharacters = ModelLimits::textCharacters.max;

    Result result;
    std::vector<Ref<Paragraph>> paragraphs;
    int64_t characters = 0;
    bool cut = false;
    for (const XElement* p : aChildren(&body, u"p")) {
        // Tested before a paragraph is added, so a body with exactly the maximum number is
        // complete and not marked as cut.
        if (static_cast<int64_t>(paragraphs.size()) >= maxParagraphs) {
            cut = true;
            break;
        }
        // No text is longer than the markup it is read from: only a paragraph
        // whose markup would pass the limit is measured before its runs are read.
        const bool mayPass = p->start() < 0 || characters + (p->end() - p->start()) > maxCharacters;
        // The value -1 marks a length that was not measured and is summed from the runs further
        // down. A dropped paragraph adds nothing to characters, which is what leaves room for
        // later ones.
        int64_t length = mayPass ? inlineTextLength(*p) : -1;
        std::vector<Ref<TextRun>> runs;
        if (mayPass && characters + length > maxCharacters) {
            // The paragraph stays, empty, so later shorter ones keep their place.
            noteDroppedRunLinks(*p, m_context.refs);
            cut = true;
        } else {
            runs = joinRuns(readInlines(*p, m_context.refs));
            if (length < 0) {
                length = 0;
                for (const auto& run : runs)
                    length += run->text.size();
            }
            characters += length;
        }

        const XElement* pPr = aChild(p, u"pPr");
        // The nine levels are numbered from 0, matching the positions in readTextLevels: lvl 2
        // uses the entry of lvl3pPr. Larger values are held at 8.
        const int level = toInt(looseIntAttr(pPr, u"lvl"), 0, 8).value_or(0);
        // The end mark only shapes empty lines.
        Ref<RunProps> endProps = runs.empty() ? readRunProps(aChild(p, u"endParaRPr")) : RunProps::empty();
        // Keys start at 1 and follow paragraph order. The same key goes into the attributes and
        // into result.paragraphs, which ties the model paragraph to its element.
        const int key = static_cast<int>(paragraphs.size()) + 1;
        // Uses the size before push_back as this paragraph's index, so this must stay ahead of the
        // push below.
        Ref<ParagraphProps> props = prepared && paragraphs.size() < prepared->paragraphProps.size()
            ? prepared->paragraphProps[paragraphs.size()]
            : readParagraphProps(pPr);
        auto attrs = makeRef<ParagraphAttrs>(ParagraphAttrs{level, std::move(props), std::move(endProps),
                                                            std::nullopt, key});
        paragraphs.push_back(Paragraph::make(std::move(attrs), std::move(runs)));
        result.paragraphs.emplace_back(key, p);
    }

    // After a cut the model no longer holds all the text of the markup, so the links from keys to
    // elements are withdrawn and the body is marked as not anchorable. The note is given once,
    // however many paragraphs were affected.
    if (cut) {
        result.anchorable = false;
        result.paragraphs.clear();
        note(PptxTextFeatures::textLimit, CompatLevel::visible);
    }
    result.body = makeRef<TextBody>(TextBody{prepared ? prepared->bodyProps : readBodyProps(aChild(&body, u"bodyPr")),
                                             prepared ? prepared->levels : readTextLevels(aChild(&body, u"lstStyle")),
                                             TextContent::make(std::move(paragraphs))});
    return result;
}

void PptxTextReader::noteTextDetail(const XElement* body) const
{
    if (body)
        noteDetails(textDetailsOf(*body));
}

void PptxTextReader::noteDetails(const std::vector<PptxPreparedText::Detail>& details) const
{
    for (const PptxPreparedText::Detail detail : details) {
        if (detail == PptxPreparedText::Detail::tabs)
            note(CompatFeatures::textDetail, CompatLevel::preserved);
        else // kept in the file, not drawn: a copy in another format loses it
            note(CompatFeatures::textHighlight, CompatLevel::preserved);
    }
}

void PptxTextReader::note(const QString& feature, CompatLevel level) const
{
    // Notes are optional: without a collector the text is read just the same.
    if (m_context.notes)
        m_context.notes->note(CompatItem{level, feature, m_context.slideId, m_context.entityId});
}

// Line breaks and field placeholders are characters too, so a body holding just one of them counts
// as having text. A null body has none, but a body that is present must have its content set.
bool hasRunText(const Ref<TextBody>& body)
{
    if (!body)
        return false;
    for (const auto& paragraph : body->content->paragraphs)
        for (const auto& run : paragraph->runs)
            if (!run->text.isEmpty())
                return true;
    return false;
}

} // namespace pellavo::formats
