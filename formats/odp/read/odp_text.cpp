// Text bodies: paragraphs, lists, spans, links and fields of an ODF text
// container.
#include "formats/odp/read/odp_reader.h"

#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/read/odp_reader_state.h"
#include "formats/odp/odp_xml.h"
#include "model/base/safe_file_name.h"
#include "model/text/text_body.h"
#include "model/text/text_ops.h"

#include <algorithm>

namespace pellavo::formats {

namespace {

// Lists nest at most this deep; spans and links at most this deep.
constexpr int kOdpMaxListDepth = 16;
constexpr int kOdpMaxInlineDepth = 32;
// Upper bound on the spaces a single text:s element may produce, whatever count it asks for.
constexpr int kOdpMaxSpaces = 4096;
const QString kOdpTextLimitFeature = QStringLiteral("textLimit");
// A span's style and up to 31 ancestors count.
constexpr int kOdpMaxSpanChain = 32;
// Highest level index, so paragraphs use levels 0 to 8; deeper list nesting stays at level 8.
constexpr int kOdpMaxLevel = 8;
// The list level of a list without a usable list style (EMU, 1/100000).
constexpr int64_t kOdpDefaultLabelWidth = 216000;
// In 1/100000 units, so 45000 draws the fallback bullet at 45 percent of the text size.
constexpr int kOdpDefaultBulletSize = 45000;

// Stands in for a field or for an element without text, because put() drops empty text and the
// properties riding on it would be lost.
const QChar kOdpObjectReplacement(0xFFFC);
// Written for text:line-break, so the break stays inside its paragraph.
const QChar kOdpLineSeparator(0x2028);

// The pointer test is a shortcut; otherwise the values are compared, so equal properties held in
// separate objects still share a run. Unless both are the same pointer, neither may be null.
bool odpTextSameProps(const model::Ref<model::RunProps>& a, const model::Ref<model::RunProps>& b)
{
    return a == b || *a == *b;
}

// Keeps the element's name and its full XML, so the element can travel with the run that stands
// for it.
model::Extras odpTextInline(const XElement& element)
{
    return model::Extras(model::SourceFormat::odp,
                         {model::ExtraItem{QStringLiteral("inline"), element.name(), element.toXmlString()}});
}

} // namespace

// Collects one container's paragraphs in document order. It holds references to the reader, page
// and text context, so it must not outlive the textBody() call that creates it.
struct OdpReader::TextWalk {
    OdpReader& reader;
    const OdpPageContext& page;
    const OdpTextContext& text;
    model::TextContent::ParagraphList paragraphs;
    // Paragraph key to source element. These are bare pointers into the XML tree, so the tree must
    // stay alive as long as the map is used.
    std::map<int, const XElement*> anchors;
    // Last key handed out. Keys run from 1 without gaps and only kept paragraphs get one, which
    // the loop over keys in textBody() relies on.
    int key = 0;
    // UTF-16 units used so far by the whole container, counted against kMaxCharacters.
    qsizetype placed = 0;
    bool cut = false;
    // Keys of paragraphs whose style states the setting outright, true here and false in the next
    // list. A paragraph whose style says nothing is in neither.
    std::vector<int> fontIndependentKeys;
    std::vector<int> fontDependentKeys;

    // Recurses through lists. depth is 0 outside any list and grows by one per list, while levels
    // start at 0, so a paragraph in a first-level list has depth 1 and level 0. Elements other
    // than paragraphs, headings and lists are passed over.
    void block(const XElement& element, int depth, bool listItem, const XElement* listStyle)
    {
        for (const XNodePtr& node : element.childNodes()) {
            const XElement* child = node->tryAs<XElement>();
            if (!child || child->namespaceUri() != kOdfTextNs)
                continue;
            const QStringView name = child->localName();
            if (name == u"p" || name == u"h") {
                paragraph(*child, depth == 0 ? 0 : depth - 1, depth > 0, listItem, listStyle);
            } else if (name == u"list" && depth <= kOdpMaxListDepth) {
                // A nested list without a style name, or with one that is not found, goes on using
                // the style of the list around it.
                const XElement* style = listStyle;
                if (const auto styleName = textAttr(child, u"style-name"); styleName && !styleName->isEmpty())
                    if (const XElement* found = reader.listStyleElement(*styleName, page))
                        style = found;
                for (const XNodePtr& itemNode : child->childNodes()) {
                    const XElement* item = itemNode->tryAs<XElement>();
                    if (!item || item->namespaceUri() != kOdfTextNs)
                        continue;
                    // Both kinds indent as list content, but only paragraphs under a list-item get
                    // a bullet.
                    if (item->localName() == u"list-item")
                        block(*item, depth + 1, true, style);
                    else if (item->localName() == u"list-header")
                        block(*item, depth + 1, false, style);
                }
            }
        }
    }

    // Builds one paragraph from three layers: its own style, the list level when it is in a list,
    // and the inherited level style. The result holds only what differs from the inherited level
    // in margin, indent and bullet.
    void paragraph(const XElement& element, int depth, bool inList, bool listItem, const XElement* listStyle)
    {
        // Past the limit no key is taken and no text is read; cut makes textBody() record the loss
        // once for the container.
        if (paragraphs.size() >= size_t(kMaxParagraphs)) {
            cut = true;
            return;
        }
        const OdpParagraphStyle style = reader.paragraphStyle(element, page);
        const int level = std::clamp(depth, 0, kOdpMaxLevel);
        // This local reference must stay in scope, since inherited below points into the level
        // style it holds.
        const model::Ref<model::TextLevelStyle> levelStyle =
            (text.levels ? text.levels : model::TextLevels::empty())->styleAt(level);
        const model::ParagraphProps& own = *style.props;
        const model::ParagraphProps& inherited = *levelStyle->paragraph;

        model::ParagraphProps props;
        props.alignment = own.alignment;
        props.spaceBefore = own.spaceBefore;
        props.spaceAfter = own.spaceAfter;
        props.lineSpacing = own.lineSpacing;
        props.marginRight = own.marginRight;
        props.rtl = own.rtl;
        props.marginLeft = own.marginLeft;
        props.indent = own.indent;

        // The class default at this level; an unset function and a missing value both count as 0.
        const auto classValue = [level](const std::function<std::optional<int64_t>(int)>& at) {
            return at ? at(level).value_or(0) : 0;
        };
        // The paragraph's own value wins, then the class default. Both numbers are needed even
        // when unset, because the list arithmetic below adds to them.
        const int64_t margin = own.marginLeft.value_or(classValue(text.marginAt));
        const int64_t indent = own.indent.value_or(classValue(text.indentAt));
        if (inList) {
            // Without a usable list level the fallback is a round bullet indented by one label
            // width per level. At level 1 with zero margin and indent, marginLeft becomes 216000 +
            // 0 + 216000 = 432000 and indent -216000, so the bullet stands at 216000 and the text
            // at 432000.
            OdfListLevel list = reader.listLevel(listStyle, level, page).value_or(OdfListLevel{
                model::CharBullet{QString(QChar(0x25CF))}, kOdpDefaultBulletSize, nullptr, std::nullopt,
                level * kOdpDefaultLabelWidth, kOdpDefaultLabelWidth});
            props.marginLeft = list.spaceBefore + margin + list.minLabelWidth;
            // The negative part pulls the first line back by the label width to make room for the
            // bullet. A header has no bullet, so its first line is not pulled back.
            props.indent = listItem ? indent - list.minLabelWidth : indent;
            if (listItem) {
                props.bullet = list.bullet;
                props.bulletSize = list.bulletSize;
                props.bulletColor = list.bulletColor;
                props.bulletFont = list.bulletFont;
            }
        } else if (inherited.marginLeft || inherited.indent) {
            props.marginLeft = margin;
            props.indent = indent;
        }
        // A paragraph that is no list item must switch an inherited bullet off explicitly, since
        // leaving it unset would let the level style's bullet show.
        if (!listItem && inherited.bullet && !inherited.bullet->is<model::NoBullet>())
            props.bullet = model::NoBullet{};

        // What the level style already gives is not repeated.
        if (props.marginLeft == inherited.marginLeft)
            props.marginLeft.reset();
        if (props.indent == inherited.indent)
            props.indent.reset();
        if (props.bullet == inherited.bullet)
            props.bullet.reset();
        if (props.bulletSize == inherited.bulletSize)
            props.bulletSize.reset();
        if (props.bulletFont == inherited.bulletFont)
            props.bulletFont.reset();
        // Colours are held by reference, so equal colours in different objects need the value
        // comparison; it runs only when both are set.
        const bool sameColor = props.bulletColor == inherited.bulletColor
            || (props.bulletColor && inherited.bulletColor && *props.bulletColor == *inherited.bulletColor);
        if (sameColor)
            props.bulletColor = nullptr;

        bool over = false;
        // Each paragraph gets what earlier ones left. Once the budget is spent, later paragraphs
        // are still created but come out with no runs.
        model::Paragraph::RunList runs = reader.runs(element, page, kMaxCharacters - placed, over);
        for (const auto& run : runs)
            placed += run->text.size();
        // A cut spends the whole budget, also the unit a split pair left over.
        if (over) {
            cut = true;
            placed = kMaxCharacters;
        }
        model::Ref<model::RunProps> runDefaults = style.runDefaults;
        // With no run to carry character formatting, the paragraph's defaults are the only place
        // left for it.
        if (runs.empty())
            runDefaults = reader.emptyParagraphDefaults(element, page, runDefaults);

        ++key;
        anchors[key] = &element;
        model::ParagraphAttrs attrs;
        attrs.level = level;
        attrs.props = props.isEmpty() ? model::ParagraphProps::empty() : model::makeRef<model::ParagraphProps>(props);
        attrs.runDefaults = runDefaults;
        attrs.styleId = style.styleId;
        attrs.key = key;
        // The setting has three states: true, false and unstated. Only the first two are filed
        // here; textBody() decides the third.
        if (style.fontIndependent)
            (*style.fontIndependent ? fontIndependentKeys : fontDependentKeys).push_back(key);
        paragraphs.push_back(model::Paragraph::make(model::makeRef<model::ParagraphAttrs>(std::move(attrs)),
                                                    std::move(runs)));
    }
};

// Runs of one paragraph: characters collected into runs of equal properties,
// white space collapsed across text nodes and element boundaries.
struct OdpReader::RunWalk {
    OdpReader& reader;
    const OdpPageContext& page;
    // Units this paragraph may still place; runs() makes sure it is not negative.
    qsizetype budget;
    qsizetype placed = 0;
    bool cut = false;
    bool space = true; // set, so that leading white space disappears
    QString buffer{};
    // Properties of the text waiting in buffer, null until the first text arrives.
    model::Ref<model::RunProps> current{};
    model::Paragraph::RunList runs{};

    // The one place where text enters the buffer and the budget is charged. Text with equal
    // properties is appended, so neighbouring spans that look the same end up in one run.
    void put(const QString& text, const model::Ref<model::RunProps>& props)
    {
        if (text.isEmpty())
            return;
        // Reached only with text still to place, so a paragraph that fills its budget exactly is
        // not reported as cut.
        if (placed >= budget) {
            cut = true;
            return;
        }
        // A cut never splits a surrogate pair, and it spends the whole budget.
        const bool over = text.size() > budget - placed;
        cut = cut || over;
        const QString cut = over ? model::cutText(text, budget - placed) : text;
        // With budget 5 and 3 already placed, a four-unit text is cut to at most 2 and placed
        // becomes 5, even if the cut had to stop one unit earlier.
        placed = over ? budget : placed + cut.size();
        // The buffer belongs to the old properties and must be flushed before current changes. The
        // null test comes first because the comparison would dereference current.
        if (!current || !odpTextSameProps(current, props)) {
            flush();
            current = props;
        }
        buffer += cut;
    }

    // Collapses white space with a flag that outlives the call: "Hello " followed by a span
    // holding " world" gives "Hello world", since the second space finds the flag already set.
    void emitText(QStringView text, const model::Ref<model::RunProps>& props)
    {
        QString collapsed;
        collapsed.reserve(text.size());
        for (const QChar c : text) {
            if (c == u'\t' || c == u'\n' || c == u'\r' || c == u' ') {
                if (!space)
                    collapsed += u' ';
                space = true;
            } else {
                collapsed += c;
                space = false;
            }
        }
        put(model::TextOps::clean(collapsed), props);
    }

    // For characters that must survive as they are, such as the spaces of text:s. Clearing the
    // flag means an ordinary space after the mark is kept as well.
    void emitMark(const QString& text, const model::Ref<model::RunProps>& props)
    {
        put(text, props);
        space = false;
    }

    // Turns the buffered text into a run. It must also be called once after the last text, as
    // runs() does, or the final run is lost.
    void flush()
    {
        if (!buffer.isEmpty()) {
            runs.push_back(model::TextRun::make(buffer, current));
            buffer.clear();
        }
    }

    // A field or a kept inline element: its own extras over the enclosing
    // character properties and link.
    [[nodiscard]] static model::Ref<model::RunProps> kept(const XElement& element, std::optional<model::FieldKind> field,
                                                          const model::Ref<model::RunProps>& enclosing)
    {
        model::RunProps own;
        own.field = field;
        own.extras = odpTextInline(element);
        // The new field and extras take precedence, the enclosing properties fill in the rest, and
        // the link is set again explicitly so that a field inside a link stays linked.
        return model::RunProps::withLink(model::RunProps::inherit(model::makeRef<model::RunProps>(std::move(own)),
                                                                  *enclosing),
                                         enclosing->link);
    }

    // Visits text and elements in document order. props is what applies at this point; spans and
    // links recurse with derived properties, so the caller's own are in force again on return.
    void walk(const XElement& element, const model::Ref<model::RunProps>& props, int depth)
    {
        for (const XNodePtr& node : element.children()) {
            if (const XText* text = node->tryAs<XText>()) {
                emitText(text->value(), props);
                continue;
            }
            const XElement* child = node->tryAs<XElement>();
            if (!child)
                continue;
            const QString& ns = child->namespaceUri();
            const QStringView name = child->localName();
            std::optional<model::FieldKind> field;
            if (ns == kOdfTextNs) {
                if (name == u"s") {
                    // A missing or unreadable count means one space. The clamp turns 0 into 1 and
                    // 10000 into 4096.
                    const auto count = OdfUnits::integer(odfView(textAttr(child, u"c")));
                    emitMark(QString(int(std::clamp<int64_t>(count.value_or(1), 1, kOdpMaxSpaces)), u' '), props);
                    continue;
                }
                if (name == u"tab") {
                    emitMark(QStringLiteral("\t"), props);
                    continue;
                }
                if (name == u"line-break") {
                    emitMark(QString(kOdpLineSeparator), props);
                    continue;
                }
                if (name == u"span") {
                    // The limit bounds the recursion; a span nested beyond it is left out together
                    // with its text.
                    if (depth <= kOdpMaxInlineDepth)
                        walk(*child, reader.spanProps(*child, props, page), depth + 1);
                    continue;
                }
                if (name == u"a") {
                    if (depth <= kOdpMaxInlineDepth)
                        walk(*child, reader.linkProps(*child, props, page), depth + 1);
                    continue;
                }
                // These have no text of their own. They leave the white space flag alone, so
                // spaces on either side of a bookmark still collapse into one.
                if (name == u"soft-page-break" || name == u"bookmark" || name == u"bookmark-start"
                    || name == u"bookmark-end")
                    continue;
                if (name == u"page-number")
                    field = model::FieldKind::slideNumber;
                else if (name == u"date" || name == u"time")
                    field = model::FieldKind::dateTime;
            } else if (ns == kOdfPresentationNs) {
                if (name == u"footer")
                    field = model::FieldKind::footer;
                else if (name == u"date-time")
                    field = model::FieldKind::dateTime;
            } else if (ns == kOdfOfficeNs && name == u"annotation") {
                // Must be caught before the fallback below, which would put the comment's words
                // into the paragraph.
                continue;
            }
            if (field) {
                // The run holds a single placeholder; the field's text as written in the file
                // survives only within the XML kept in the extras.
                emitMark(QString(kOdpObjectReplacement), kept(*child, field, props));
                continue;
            }
            // Anything else rides on its run, kept whole.
            const QString text = model::TextOps::clean(child->text());
            emitMark(text.isEmpty() ? QString(kOdpObjectReplacement) : text, kept(*child, std::nullopt, props));
        }
    }
};

model::Paragraph::RunList OdpReader::runs(const XElement& paragraph, const OdpPageContext& page, qsizetype budget,
                                          bool& cut)
{
    // A negative budget becomes 0, under which the first non-empty text is reported as cut.
    RunWalk walk{.reader = *this, .page = page, .budget = std::max<qsizetype>(0, budget)};
    walk.walk(paragraph, model::RunProps::empty(), 0);
    walk.flush();
    // Only ever raises the caller's flag, so an earlier cut is not forgotten.
    cut = cut || walk.cut;
    return std::move(walk.runs);
}

// Gives nothing for a null style and for one that has no registered id.
std::optional<QString> OdpReader::namedStyleId(const OdfStyle* style) const
{
    if (!style)
        return std::nullopt;
    const auto found = m->styleIds.constFind(OdfStyleSheet::key(style->family, style->name));
    return found == m->styleIds.cend() ? std::nullopt : std::optional<QString>(*found);
}

// The parent is looked up in the child's own family. Callers that follow the chain must bound
// their steps, since the names come from the file and could form a loop.
const OdfStyle* OdpReader::parentOf(const OdfStyle* style) const
{
    return style && style->parentName ? m->sheet->style(style->family, style->parentName) : nullptr;
}

// Splits a style into direct properties and a style reference. An automatic style P1 whose parent
// is Title gives P1's own properties plus Title's id; a paragraph that names Title directly gives
// only the id. With no style found the default result is returned, and paragraph() dereferences
// its props.
OdpParagraphStyle OdpReader::paragraphStyle(const XElement& paragraph, const OdpPageContext& page) const
{
    OdpParagraphStyle result;
    const OdfStyle* style = m->sheet->styleOf(u"paragraph", textAttr(&paragraph, u"style-name"), page.inContent);
    if (!style)
        return result;
    const bool automatic = style->scope != OdfStyleScope::named;
    // Common styles reach a paragraph only through its style id.
    const OdfStyle* reference = automatic ? parentOf(style) : style;
    if (automatic) {
        result.props = OdfStyleSheet::paragraphProps(style->paragraphProperties());
        result.runDefaults = m->sheet->runProps(style->textProperties(), page.styleContext);
    }
    // Asked of the style itself, whether automatic or named, not of the reference.
    result.fontIndependent = m->sheet->fontIndependentLines(style);
    // A parent from another family leaves the style id unset.
    if (reference
        && (reference->family == u"graphic" || reference->family == u"presentation"
            || reference->family == u"paragraph"))
        result.styleId = namedStyleId(reference);
    return result;
}

const XElement* OdpReader::listStyleElement(const QString& name, const OdpPageContext& page) const
{
    return m->sheet->listStyleOf(name, page.inContent);
}

// level indexes the result directly and so must lie within 0 to kOdpMaxLevel; paragraph() clamps
// it before calling.
std::optional<OdfListLevel> OdpReader::listLevel(const XElement* listStyle, int level,
                                                 const OdpPageContext& page) const
{
    if (!listStyle)
        return std::nullopt;
    return readListLevels(*m->sheet, listStyle, page.styleContext)[size_t(level)];
}

// Works out the properties for text inside a span. A span whose style is not found changes
// nothing.
model::Ref<model::RunProps> OdpReader::spanProps(const XElement& span, const model::Ref<model::RunProps>& enclosing,
                                                 const OdpPageContext& page) const
{
    const OdfStyle* style = m->sheet->styleOf(u"text", textAttr(&span, u"style-name"), page.inContent);
    if (!style)
        return enclosing;
    model::Ref<model::RunProps> flat = model::RunProps::empty();
    // Goes from the nearest style outward, each ancestor filling only what is still unset. The
    // step limit also ends a chain of parents that loops.
    for (int i = 0; style && i < kOdpMaxSpanChain; ++i, style = parentOf(style))
        flat = model::RunProps::inherit(flat, *m->sheet->runProps(style->textProperties(), page.styleContext));
    // Character properties from the span, the run's own link, field and extras
    // from where it stands.
    model::Ref<model::RunProps> merged = model::RunProps::inherit(flat, *enclosing);
    merged = model::RunProps::withFieldAndLink(merged, enclosing->field, enclosing->link);
    return model::RunProps::withExtras(merged, enclosing->extras);
}

model::Ref<model::RunProps> OdpReader::emptyParagraphDefaults(const XElement& paragraph, const OdpPageContext& page,
                                                              const model::Ref<model::RunProps>& runDefaults) const
{
    // The first span of an empty paragraph keeps its character formatting.
    const XElement* span = paragraph.element(kOdfTextNs, u"span");
    const OdfStyle* style = span ? m->sheet->styleOf(u"text", textAttr(span, u"style-name"), page.inContent) : nullptr;
    // Only an automatic style's own properties are taken over; a named style leaves the defaults
    // as they are.
    if (!style || style->scope == OdfStyleScope::named)
        return runDefaults;
    return model::RunProps::inherit(m->sheet->runProps(style->textProperties(), page.styleContext), *runDefaults);
}

// Tries the targets in order: a known page, a followable address, then a preserved action.
// Formatting stays as it was; only the link changes.
model::Ref<model::RunProps> OdpReader::linkProps(const XElement& link, const model::Ref<model::RunProps>& props,
                                                 const OdpPageContext& page)
{
    const std::optional<QString> target = link.attribute(kOdfXlinkNs, u"href");
    if (!target)
        return props;
    if (target->startsWith(u'#')) {
        // The lookup drops the leading #, so "#page2" is searched as "page2". An unknown page
        // falls through to the checks below.
        if (const auto found = m->pageIds.constFind(target->mid(1)); found != m->pageIds.cend())
            return model::RunProps::withFieldAndLink(props, props->field, model::SlideLink{*found});
    }
    // An empty or overlong target adds no link, but the text and any link already in props remain.
    if (target->isEmpty() || target->size() > kMaxLinkLength)
        return props;
    if (isFollowableHref(*target))
        return model::RunProps::withFieldAndLink(props, props->field, model::UrlLink{*target});
    // Kept for writing back, never followed: a page that is not there, or a
    // scheme other than the web's and mail's.
    const bool toPage = target->startsWith(u'#');
    // Only a target that is not a page reference is recorded as refused; a missing page is
    // preserved without a record.
    if (!toPage)
        record(CompatLevel::refused, CompatFeatures::action, page.slideId);
    model::Extras extras(model::SourceFormat::odp, {model::ExtraItem{QStringLiteral("link"), QStringLiteral("target"), *target}});
    return model::RunProps::withFieldAndLink(
        props, props->field,
        model::PreservedAction{toPage ? QStringLiteral("slide") : QStringLiteral("unsafeLink"), std::move(extras)});
}

// Reports whether a span, paragraph or heading has a background colour behind its text. The
// nearest style in the chain that sets one decides, and the first colour found ends the search.
bool OdpReader::highlights(const XElement& container, const OdpPageContext& page) const
{
    for (const XElement* element : container.descendants()) {
        if (element->namespaceUri() != kOdfTextNs)
            continue;
        const QStringView name = element->localName();
        const QStringView family = name == u"span" ? u"text" : (name == u"p" || name == u"h") ? u"paragraph" : u"";
        // Every other text element is skipped, lists included; their paragraphs are met as
        // descendants in their own right.
        if (family.isEmpty())
            continue;
        const OdfStyle* style = m->sheet->styleOf(family, textAttr(element, u"style-name"), page.inContent);
        for (int i = 0; style && i < kOdpMaxSpanChain; ++i, style = parentOf(style)) {
            const std::optional<QString> color = odfAttrOf(style->textProperties(), kOdfFoNs, u"background-color");
            if (color) {
                if (*color != u"transparent")
                    return true;
                break; // a nearer style's "transparent" hides what its parents set
            }
        }
    }
    return false;
}

// Reads a whole container: walks it, files the side results under bodyKey and owner, records what
// was cut or cannot be shown, and then builds the body from the walked paragraphs.
model::Ref<model::TextBody> OdpReader::textBody(const XElement& container, const QString& bodyKey,
                                                const OdpTextContext& text, const OdpPageContext& page,
                                                const std::optional<QString>& owner, bool independentByDefault)
{
    // The values are matched to the fields of TextWalk by position, so a change in the field order
    // must be repeated here.
    TextWalk walk{*this, page, text, {}, {}, 0, 0, false, {}, {}};
    walk.block(container, 0, false, nullptr);
    // Gives unstated paragraphs the default. With key 1 true, key 2 false and key 3 unstated, the
    // list becomes 1 and 3. Defaults are appended after the stated keys, so the list need not be
    // in ascending order.
    if (independentByDefault)
        for (int k = 1; k <= walk.key; ++k)
            if (std::find(walk.fontDependentKeys.begin(), walk.fontDependentKeys.end(), k) == walk.fontDependentKeys.end()
                && std::find(walk.fontIndependentKeys.begin(), walk.fontIndependentKeys.end(), k)
                    == walk.fontIndependentKeys.end())
                walk.fontIndependentKeys.push_back(k);
    // Without an owner there is nothing to file the keys under, and an empty list leaves no entry.
    if (owner && !walk.fontIndependentKeys.empty())
        m->fontIndependentParagraphs[*owner][bodyKey] = walk.fontIndependentKeys;
    // One record per body, however many paragraphs were shortened or dropped.
    if (walk.cut)
        record(CompatLevel::visible, kOdpTextLimitFeature, page.slideId, owner);
    if (highlights(container, page))
        // The model holds no colour behind words: drawn without it, and a copy in another format loses it.
        record(CompatLevel::preserved, CompatFeatures::textHighlight, page.slideId, owner);
    // Hands over the link from paragraph keys to source elements; walk.anchors must not be used
    // after this move.
    m->anchors->paragraphs.put(bodyKey, std::move(walk.anchors));
    model::TextBody body;
    body.content = model::makeRef<model::TextContent>(model::TextContent{std::move(walk.paragraphs)});
    return model::makeRef<model::TextBody>(std::move(body));
}

} // namespace pellavo::formats
