// Text bodies of changed objects: paragraphs matched by key, so that an
// unchanged paragraph keeps its element byte for byte and a changed one keeps
// its element, getting a new paragraph style or new runs written over the
// spans it already holds; list wrappers are rebuilt only when the order,
// the count or the list formatting of the paragraphs changed. A new paragraph
// asking for the list formatting of the one before it goes on in that list.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/xml/xml_tree.h"
#include "model/base/invariant.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/resolve/object_resolution.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/style/color.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"
#include "model/text/text_body.h"
#include "model/text/text_levels.h"

#include <unordered_map>

namespace pellavo::formats {

namespace {

// Bounds the walk up a text style's parents in ParaSpanWalk, so that a chain that loops back on
// itself ends after 32 steps.
constexpr int kParaPatchSpanChain = 32;

// An element whose prefix has no namespace bound is still recognised by the literal prefix text;
// one bound to a different URI is not.
bool ppIsText(const XElement& element, QStringView localName)
{
    if (element.namespaceUri() == kOdfTextNs)
        return element.localName() == localName;
    return element.namespaceUri().isEmpty() && element.prefix() == u"text" && element.localName() == localName;
}

bool ppIsParagraphOrList(const XNode& node)
{
    const XElement* element = node.tryAs<XElement>();
    return element && (ppIsText(*element, u"p") || ppIsText(*element, u"h") || ppIsText(*element, u"list"));
}

// Where an existing paragraph element sits in its container's lists.
struct ParaListContext {
    bool inList = false;
    bool isItem = false;
    std::optional<QString> listStyle;
};

// Climbs from the paragraph to the container. The innermost list-item or list-header decides
// isItem, while each named list on the way overwrites listStyle, so the outermost name wins. For
// list L1 > list-item > unnamed list > list-header > paragraph the result is inList true, isItem
// false and listStyle L1.
ParaListContext ppListContext(const XElement& paragraph, const XElement& container)
{
    ParaListContext out;
    bool decided = false;
    for (XParent* up = paragraph.parent(); up && up != &container; up = up->parent()) {
        const XElement* element = up->tryAs<XElement>();
        if (!element)
            break;
        if (!decided && (ppIsText(*element, u"list-item") || ppIsText(*element, u"list-header"))) {
            out.isItem = ppIsText(*element, u"list-item");
            decided = true;
        }
        if (ppIsText(*element, u"list")) {
            out.inList = true;
            if (const auto name = element->odfAttr(kOdfTextNs, u"style-name"))
                out.listStyle = name;
        }
    }
    return out;
}

// Compares what the two paragraphs set themselves, not what they inherit; a change that arrives by
// inheritance is found by ppSameSettledListing instead.
bool ppListFormattingDiffers(const model::ParagraphAttrs& a, const model::ParagraphAttrs& b)
{
    const model::ParagraphProps& p = *a.props;
    const model::ParagraphProps& q = *b.props;
    return a.level != b.level || p.bullet != q.bullet || !model::colorEquals(p.bulletColor, q.bulletColor)
        || p.bulletSize != q.bulletSize || p.bulletFont != q.bulletFont || p.marginLeft != q.marginLeft
        || p.indent != q.indent;
}

// Two settled paragraphs show the same label at the same place.
bool ppSameSettledListing(const model::ResolvedParagraphProps& a, const model::ResolvedParagraphProps& b)
{
    const bool sameColor = (!a.bulletColor && !b.bulletColor)
        || (a.bulletColor && b.bulletColor && a.bulletColor->rgb == b.bulletColor->rgb
            && a.bulletColor->alpha == b.bulletColor->alpha);
    return a.bullet == b.bullet && a.bulletSize == b.bulletSize && sameColor && a.bulletFont == b.bulletFont
        && a.marginLeft == b.marginLeft && a.indent == b.indent;
}

// The paragraph sets no list formatting of its own.
bool ppSetsNoListFormatting(const model::Paragraph& paragraph, bool hasBullet)
{
    // An explicit bullet setting counts against the paragraph just when a bullet is shown: a
    // paragraph at level 1 that sets "no bullet" and nothing else still passes, and may keep the
    // list style around it.
    const model::ParagraphProps& p = *paragraph.props->props;
    return !p.marginLeft && !p.indent && !p.bulletColor && !p.bulletSize && !p.bulletFont
        && !(hasBullet && p.bullet);
}

bool ppSameRuns(const model::Paragraph& a, const model::Paragraph& b)
{
    if (a.runs.size() != b.runs.size())
        return false;
    for (size_t i = 0; i < a.runs.size(); ++i)
        if (a.runs[i] != b.runs[i] && !(*a.runs[i] == *b.runs[i]))
            return false;
    return true;
}

// Same texts, same character properties, run by run: the element's inline
// content can stay.
bool ppSameRunFormatting(const model::Paragraph& a, const model::Paragraph& b)
{
    if (a.runs.size() != b.runs.size())
        return false;
    // Unlike ppSameRuns this looks at text and character properties alone; runs that differ in
    // something else leave the element's children untouched.
    for (size_t i = 0; i < a.runs.size(); ++i)
        if (a.runs[i]->text != b.runs[i]->text
            || !(*model::RunProps::fromOverrides(a.runs[i]->props) == *model::RunProps::fromOverrides(b.runs[i]->props)))
            return false;
    return true;
}

// A span of an existing paragraph, as the runs written over it may reuse it.
struct ParaSpanRecord {
    model::Ref<model::RunProps> props;
    XElement::AttributeList attributes;
    // Set for an automatic style, the kind that may be copied and released; null for a span with a
    // common style or none.
    const XElement* autoStyle = nullptr;
    bool used = false;
};

class ParaSpanWalk {
public:
    ParaSpanWalk(const OdfStyleSheet& sheet, bool inContent, const OdfStyleContext& context)
        : m_sheet(sheet), m_inContent(inContent), m_context(context)
    {
    }

    // Records spans in document order, looking inside links as well. A span that directly holds
    // another span is passed over together with the inner one, since a record describes a single
    // style chain and could not express the mix of both.
    void walk(const XElement& element)
    {
        for (const XNodePtr& node : element.childNodes()) {
            const XElement* child = node->tryAs<XElement>();
            if (!child || child->namespaceUri() != kOdfTextNs)
                continue;
            if (child->localName() == u"a") {
                walk(*child);
            } else if (child->localName() == u"span") {
                bool nested = false;
                for (const XNodePtr& grand : child->childNodes())
                    if (const XElement* e = grand->tryAs<XElement>(); e && ppIsText(*e, u"span"))
                        nested = true;
                if (!nested)
                    collect(*child);
            }
        }
    }

    std::vector<ParaSpanRecord> records;

private:
    void collect(const XElement& span)
    {
        ParaSpanRecord record;
        const std::optional<QString> name = span.odfAttr(kOdfTextNs, u"style-name");
        const OdfStyle* style = m_sheet.styleOf(u"text", name, m_inContent);
        if (style && style->scope != OdfStyleScope::named)
            record.autoStyle = style->element;
        model::Ref<model::RunProps> flat = model::RunProps::empty();
        // Starts at the span's own style and folds in one parent per step. The loop moves style
        // along, which is why its scope is read above. A span without a known style yields the
        // empty properties.
        for (int i = 0; style && i < kParaPatchSpanChain; ++i) {
            flat = model::RunProps::inherit(flat, *m_sheet.runProps(style->textProperties(), m_context));
            style = style->parentName ? m_sheet.style(style->family, style->parentName) : nullptr;
        }
        record.props = model::RunProps::fromOverrides(flat);
        // Namespace declarations stay out, as the list is later written onto new spans.
        for (const XAttribute& attribute : span.attributes())
            if (!attribute.isNamespaceDeclaration())
                record.attributes.emplace_back(attribute.name(), attribute.currentValue().toString());
        records.push_back(std::move(record));
    }

    const OdfStyleSheet& m_sheet;
    bool m_inContent;
    const OdfStyleContext& m_context;
};

// How many of the nine compared character values two property sets share
// (highlight, which the model does not carry, always counts as shared).
int ppCloseness(const model::RunProps& a, const model::RunProps& b)
{
    int same = 1;
    same += a.latinFont == b.latinFont;
    same += a.size == b.size;
    same += a.bold == b.bold;
    same += a.italic == b.italic;
    same += a.underline == b.underline;
    same += a.strike == b.strike;
    same += model::colorEquals(a.color, b.color);
    same += a.baseline == b.baseline;
    return same;
}

// xml:id and text:id, which must stay unique when a span is copied.
bool ppIsIdAttribute(const QString& qualifiedName, const XElement& context)
{
    // A name without a prefix is not taken as an id. The prefix xml is reserved and needs no
    // lookup; another prefix is resolved from context, and an unbound one counts when it reads
    // text.
    const qsizetype colon = qualifiedName.indexOf(u':');
    if (colon < 0 || QStringView(qualifiedName).mid(colon + 1) != u"id")
        return false;
    const QStringView prefix = QStringView(qualifiedName).left(colon);
    if (prefix == u"xml")
        return true;
    const QString uri = context.namespaceOf(prefix);
    return uri == kOdfTextNs || (uri.isEmpty() && prefix == u"text");
}

} // namespace

// One text body's paragraphs saved in place: the state the steps of a patch share,
// paragraph by paragraph, and the container's lists rebuilt at the end when needed.
class OdpPatcher::ParagraphPatch {
public:
    ParagraphPatch(OdpPatcher& patcher, const QString& objectId, XElement& container, const model::TextBody* oldBody,
                   const model::TextBody& newBody, const model::ResolvedBody& resolved, OdpPartWriter& writer,
                   AutoStylePool& pool, const std::set<int>& relist);

    // Meant for a single call, as it moves m_fresh and the placements out. It patches paragraphs
    // in body order, since what was placed last influences where a new one goes, then rebuilds the
    // lists if a step asked for it.
    void run();

private:
    using Margins = std::pair<std::optional<int64_t>, std::optional<int64_t>>;
    // The paragraph placed last: a new paragraph asking for the same list
    // formatting goes on in its list (a list of its own would start again:
    // numbers from 1, and apart from the items before it).
    struct Placed {
        const model::Paragraph* paragraph = nullptr;
        const model::ResolvedParagraph* resolved = nullptr;
        bool inList = false;
        bool isItem = false;
        std::optional<QString> listStyle;
        Margins margins;
    };

    static const std::vector<model::Ref<model::Paragraph>>& paragraphsOf(const model::TextBody* body);
    bool shapeSetsLinesByFontSize() const;
    std::optional<QString> firstListStyle() const;
    model::Ref<model::TextLevels> spelledLevelsOf() const;

    void setByFaces(StyleSpec& spec, const OdfStyle* current) const;
    OdpParagraphListing pooledListing(const model::Paragraph& paragraph, const model::ResolvedParagraph& rp,
                                      const std::optional<QString>& keep);
    Margins ownMargins(const std::optional<QString>& styleName) const;
    std::optional<OdpParagraphListing> joining(const model::Paragraph& paragraph, const model::ResolvedParagraph& rp,
                                               bool hasBullet) const;
    void place(XElementPtr paragraph, int level, const OdpParagraphListing& listing);

    void patchParagraph(size_t i);
    void writeNew(const model::Paragraph& paragraph, const model::ResolvedParagraph& rp);
    OdpParagraphListing restyle(const model::Paragraph& old, const model::Paragraph& paragraph,
                                const model::ResolvedParagraph& rp, XElement& element, const ParaListContext& context,
                                bool relisted);
    void rewriteRuns(const model::Paragraph& paragraph, XElement& element);
    void rebuildLists();

    // The arguments are held by reference and must outlive this object; patchParagraphs builds it
    // and runs it in one expression.
    OdpPatcher& m_patcher;
    const QString& m_objectId;
    XElement& m_container;
    const model::TextBody& m_newBody;
    const model::ResolvedBody& m_resolved;
    OdpPartWriter& m_writer;
    AutoStylePool& m_pool;
    const std::set<int>& m_relist;
    OdfNames& m_names;
    const OdfStyleSheet& m_sheet;
    const bool m_inContent;
    OdfStyleContext m_styleContext;
    bool m_shapeSetsByFontSize = false;
    // Paragraph elements by key, as anchoring or the previous patch left them. This is a copy, so
    // that the entry in the anchors can be replaced at the end of run.
    std::map<int, const XElement*> m_map;
    const std::vector<model::Ref<model::Paragraph>>& m_oldParagraphs;
    std::unordered_map<int, const model::Paragraph*> m_oldByKey;
    // The list style a new paragraph without list formatting of its own joins.
    std::optional<QString> m_bodyListStyle;
    // New paragraphs of a foreign file's shape spell out the level style their
    // text falls back on; other programs may fall back on other defaults.
    model::Ref<model::TextLevels> m_spelledLevels;

    std::optional<Placed> m_last;
    // Once set it stays set; the lists are then rebuilt from m_placements after the last
    // paragraph.
    bool m_restructure = false;
    std::map<int, const XElement*> m_fresh;
    std::vector<ParagraphPlacement> m_placements;
};

OdpPatcher::ParagraphPatch::ParagraphPatch(OdpPatcher& patcher, const QString& objectId, XElement& container,
                                           const model::TextBody* oldBody, const model::TextBody& newBody,
                                           const model::ResolvedBody& resolved, OdpPartWriter& writer,
                                           AutoStylePool& pool, const std::set<int>& relist)
    : m_patcher(patcher),
      m_objectId(objectId),
      m_container(container),
      m_newBody(newBody),
      m_resolved(resolved),
      m_writer(writer),
      m_pool(pool),
      m_relist(relist),
      m_names(*writer.scope().names),
      m_sheet(*patcher.m_anchors->sheet),
      m_inContent(!patcher.m_anchors->isInStyles(container)),
      m_oldParagraphs(paragraphsOf(oldBody))
{
    PELLAVO_ASSERT(writer.scope().names && patcher.m_anchors->sheet, "a patch writes with names over a style sheet");
    m_styleContext.themeColors = *patcher.m_themeColors;
    m_styleContext.colorMap = *patcher.m_colorMap;
    m_shapeSetsByFontSize = shapeSetsLinesByFontSize();
    if (const auto* known = patcher.m_anchors->paragraphs.find(objectId))
        m_map = *known;
    // Key 0 marks a paragraph that cannot be matched, so it is left out and its successor is
    // written anew. Were a key to occur twice, the first paragraph would stand.
    for (const auto& paragraph : m_oldParagraphs)
        if (paragraph->props->key != 0)
            m_oldByKey.emplace(paragraph->props->key, paragraph.get());
    m_bodyListStyle = firstListStyle();
    m_spelledLevels = spelledLevelsOf();
}

const std::vector<model::Ref<model::Paragraph>>& OdpPatcher::ParagraphPatch::paragraphsOf(const model::TextBody* body)
{
    // Static, because the constructor keeps the returned reference as a member: an empty local
    // would be gone by the time m_oldParagraphs is read.
    static const std::vector<model::Ref<model::Paragraph>> noParagraphs;
    return body ? body->paragraphs() : noParagraphs;
}

// A paragraph style written from the model says its lines are set by the face, as the
// model's spacing is, where the file would otherwise take them by the font size: read
// again (here or elsewhere), its lines stand where they stood.
bool OdpPatcher::ParagraphPatch::shapeSetsLinesByFontSize() const
{
    // For a text-box the shape styles stand on the frame around it, so the parent is asked; in
    // other cases the container itself is the shape.
    const XElement* shape = m_container.localName() == u"text-box" && m_container.parent()
        ? m_container.parent()->tryAs<XElement>()
        : &m_container;
    const bool inTable = m_container.namespaceUri() == kOdfTableNs;
    const OdfStyle* shapeStyle = nullptr;
    const OdfStyle* shapeTextStyle = nullptr;
    if (shape && !inTable) {
        shapeTextStyle = m_sheet.styleOf(u"paragraph", shape->odfAttr(kOdfDrawNs, u"text-style-name"), m_inContent);
        if (const auto name = shape->odfAttr(kOdfPresentationNs, u"style-name"))
            shapeStyle = m_sheet.styleOf(u"presentation", name, m_inContent);
        else
            shapeStyle = m_sheet.styleOf(u"graphic", shape->odfAttr(kOdfDrawNs, u"style-name"), m_inContent);
    }
    return m_sheet.shapeFontIndependentLines(shapeTextStyle, shapeStyle);
}

// First in order of key, not of position: keys 5 (list L2) and 3 (list L1) give L1 even when the
// paragraph with key 5 stands higher.
std::optional<QString> OdpPatcher::ParagraphPatch::firstListStyle() const
{
    for (const auto& [key, element] : m_map) {
        const ParaListContext context = ppListContext(*element, m_container);
        if (context.inList && context.listStyle)
            return context.listStyle;
    }
    return std::nullopt;
}

// Null when the object is not found among the slide objects, cannot be spelled out or has no text;
// writeNew then passes no level style.
model::Ref<model::TextLevels> OdpPatcher::ParagraphPatch::spelledLevelsOf() const
{
    if (const auto object = m_patcher.m_edited.find<model::SlideObject>(m_objectId))
        if (const auto spelled = m_patcher.spell(*object); spelled && spelled->text())
            return spelled->text()->listStyle;
    return nullptr;
}

// What the current style says decides, and the shape's setting fills in when it says nothing. The
// property is written just to switch font-independent spacing off; where it is off already, the
// spec is left alone.
void OdpPatcher::ParagraphPatch::setByFaces(StyleSpec& spec, const OdfStyle* current) const
{
    if (m_sheet.fontIndependentLines(current).value_or(m_shapeSetsByFontSize))
        spec.group(u"paragraph-properties", m_names)
            .set(m_names.styleName(u"font-independent-line-spacing"), QStringLiteral("false"));
}

OdpParagraphListing OdpPatcher::ParagraphPatch::pooledListing(const model::Paragraph& paragraph,
                                                              const model::ResolvedParagraph& rp,
                                                              const std::optional<QString>& keep)
{
    OdpParagraphListing listing = m_writer.listing(paragraph, rp, keep);
    // A picture bullet is refused where a list style would have to be made for it; with keep the
    // paragraph goes under a list style the file already has.
    if (listing.inList && !keep && rp.props->bullet.is<model::PictureBullet>())
        unsupported(m_objectId, QStringLiteral("text.pictureBullet"));
    return listing;
}

// The margins of the automatic paragraph style a paragraph element names,
// as a read takes them; none from a common style.
OdpPatcher::ParagraphPatch::Margins OdpPatcher::ParagraphPatch::ownMargins(const std::optional<QString>& styleName) const
{
    const OdfStyle* style = m_sheet.styleOf(u"paragraph", styleName, m_inContent);
    if (!style || style->scope == OdfStyleScope::named)
        return {};
    const model::Ref<model::ParagraphProps> own = OdfStyleSheet::paragraphProps(style->paragraphProperties());
    return std::make_pair(own->marginLeft, own->indent);
}

// Lets a new paragraph continue the list of the one before it, under that list's style and with
// the same margins. The last paragraph must be in a list, agree on having a bullet or not, ask for
// the same formatting and settle to the same label. Otherwise the result is nullopt, and writeNew
// asks for a listing of its own.
std::optional<OdpParagraphListing> OdpPatcher::ParagraphPatch::joining(const model::Paragraph& paragraph,
                                                                       const model::ResolvedParagraph& rp,
                                                                       bool hasBullet) const
{
    if (!m_last || !m_last->inList || m_last->isItem != hasBullet
        || ppListFormattingDiffers(*m_last->paragraph->props, *paragraph.props)
        || !ppSameSettledListing(*m_last->resolved->props, *rp.props))
        return std::nullopt;
    OdpParagraphListing listing;
    listing.inList = true;
    listing.hasBullet = hasBullet;
    listing.listStyle = m_last->listStyle;
    listing.rawMargin = m_last->margins.first;
    listing.rawIndent = m_last->margins.second;
    // One of the two is enough: (none, -5) gives true and (none, none) false, so no margins are
    // written where the neighbour sets none.
    listing.writeMargins = listing.rawMargin || listing.rawIndent;
    return listing;
}

void OdpPatcher::ParagraphPatch::place(XElementPtr paragraph, int level, const OdpParagraphListing& listing)
{
    m_placements.push_back(
        ParagraphPlacement{std::move(paragraph), level, listing.inList, listing.hasBullet, listing.listStyle});
}

void OdpPatcher::ParagraphPatch::run()
{
    const auto& newParagraphs = m_newBody.paragraphs();
    // Paragraphs were added or removed, or some have no element. Three old and four new paragraphs
    // set it; so do three old ones of which one has key 0, as the map then holds two.
    m_restructure = m_oldParagraphs.size() != newParagraphs.size() || m_map.size() != m_oldParagraphs.size();
    for (size_t i = 0; i < newParagraphs.size(); ++i)
        patchParagraph(i);
    // Without a rebuild the placements go unused: the kept elements have been changed where they
    // stand.
    if (m_restructure)
        rebuildLists();
    // Has to follow rebuildLists, which still reads m_fresh.
    m_patcher.m_anchors->paragraphs.put(m_objectId, std::move(m_fresh));
}

// The paragraph at i: written anew when the file holds no element for it, kept
// byte for byte when unchanged, else restyled in its element and its runs
// written over the spans the element holds.
void OdpPatcher::ParagraphPatch::patchParagraph(size_t i)
{
    const model::Paragraph& paragraph = *m_newBody.paragraphs()[i];
    const model::ParagraphAttrs& attrs = *paragraph.props;
    const int key = attrs.key;
    PELLAVO_ASSERT(!m_resolved.paragraphs.empty(), "a body with paragraphs resolves to at least one");
    // Should the resolution hold fewer paragraphs than the body, the last resolved one stands in:
    // with three resolved, the paragraphs at index 3 and 4 take the one at 2.
    const model::ResolvedParagraph& rp =
        *(i < m_resolved.paragraphs.size() ? m_resolved.paragraphs[i] : m_resolved.paragraphs.back());
    const model::Paragraph* old = nullptr;
    if (key != 0)
        if (const auto found = m_oldByKey.find(key); found != m_oldByKey.end())
            old = found->second;
    XElement* element = nullptr;
    // The element counts only together with an old paragraph of the same key: without the old
    // values there is nothing to compare the new ones with.
    if (old)
        if (const auto found = m_map.find(key); found != m_map.end())
            element = const_cast<XElement*>(found->second);
    const bool relisted = m_relist.count(key) != 0;
    // A rebuild is due when the paragraph is new, has moved or changes its list. Swapping keys 4
    // and 7 is caught by position: the old paragraph at index 0 has key 4, the new one 7.
    if (!old || !element || (i < m_oldParagraphs.size() && m_oldParagraphs[i]->props->key != key) || relisted
        || ppListFormattingDiffers(*old->props, attrs))
        m_restructure = true;

    if (!old || !element) {
        writeNew(paragraph, rp);
        return;
    }

    // Read while the element still stands in its old lists; rebuildLists may take them apart
    // later.
    const ParaListContext context = ppListContext(*element, m_container);
    if (key != 0)
        m_fresh[key] = element;
    // relisted must be asked as well: relistInherited passes the same body as old and new, so the
    // comparison alone would find nothing to do.
    const bool untouched = (old == &paragraph || (*old->props == attrs && ppSameRuns(*old, paragraph))) && !relisted;
    if (untouched) {
        // Even an unchanged paragraph is placed, as a later one may still demand a rebuild, which
        // would lose a paragraph without a placement.
        m_placements.push_back(
            ParagraphPlacement{XElementPtr(element), attrs.level, context.inList, context.isItem, context.listStyle});
        m_last = Placed{&paragraph, &rp, context.inList, context.isItem, context.listStyle,
                        ownMargins(element->odfAttr(kOdfTextNs, u"style-name"))};
        return;
    }

    const std::optional<QString> currentName = element->odfAttr(kOdfTextNs, u"style-name");
    const OdpParagraphListing listing = restyle(*old, paragraph, rp, *element, context, relisted);
    place(XElementPtr(element), attrs.level, listing);
    // A restyle starts from a copy of the current style: its margins stay unless written anew.
    m_last = Placed{&paragraph, &rp, listing.inList, listing.hasBullet, listing.listStyle,
                    listing.writeMargins ? std::make_pair(listing.rawMargin, listing.rawIndent)
                                         : ownMargins(currentName)};
    // Runs come after the restyle, which looks for a span among the element's children. With equal
    // texts and character properties the children stay as they are.
    if (!ppSameRunFormatting(*old, paragraph))
        rewriteRuns(paragraph, *element);
}

// Makes a paragraph element with its style and runs and places it without touching the container:
// rebuildLists inserts it, which patchParagraph has already asked for.
void OdpPatcher::ParagraphPatch::writeNew(const model::Paragraph& paragraph, const model::ResolvedParagraph& rp)
{
    const model::ParagraphAttrs& attrs = *paragraph.props;
    const bool hasBullet = !rp.props->bullet.is<model::NoBullet>();
    // ODF expresses a level above 0 through nested lists, so such a paragraph goes into a list
    // even without a bullet.
    const bool needsList = hasBullet || attrs.level > 0;
    const std::optional<OdpParagraphListing> joined = needsList ? joining(paragraph, rp, hasBullet) : std::nullopt;
    // A paragraph without list formatting of its own goes under the list style the body already
    // uses; joining the preceding list takes precedence over this.
    const std::optional<QString> keep =
        needsList && ppSetsNoListFormatting(paragraph, hasBullet) ? m_bodyListStyle : std::nullopt;
    const OdpParagraphListing listing = joined ? *joined : pooledListing(paragraph, rp, keep);
    StyleSpec spec(QStringLiteral("paragraph"));
    setByFaces(spec, nullptr);
    const model::Ref<model::TextLevelStyle> levelStyle =
        m_spelledLevels ? m_spelledLevels->styleAt(attrs.level) : nullptr;
    // The baseline here is the model's defaults, where restyle passes the former attributes: the
    // file holds nothing for this paragraph to build on.
    const std::optional<QString> name = m_writer.paragraphStyle(spec, paragraph, rp, listing, levelStyle.get(),
                                                                *model::ParagraphAttrs::defaults());
    OdfNames::Attributes pAttrs;
    if (name)
        pAttrs.emplace_back(m_names.textName(u"style-name"), *name);
    XElementPtr made = m_names.element(kOdfTextNs, u"p", std::move(pAttrs), m_writer.runs(paragraph));
    if (attrs.key != 0)
        m_fresh[attrs.key] = made.get();
    place(made, attrs.level, listing);
    m_last = Placed{&paragraph, &rp, listing.inList, listing.hasBullet, listing.listStyle,
                    listing.writeMargins ? std::make_pair(listing.rawMargin, listing.rawIndent) : Margins()};
}

// The paragraph style and list placement of a changed paragraph in its element.
OdpParagraphListing OdpPatcher::ParagraphPatch::restyle(const model::Paragraph& old, const model::Paragraph& paragraph,
                                                        const model::ResolvedParagraph& rp, XElement& element,
                                                        const ParaListContext& context, bool relisted)
{
    const model::ParagraphAttrs& attrs = *paragraph.props;
    const std::optional<QString> currentName = element.odfAttr(kOdfTextNs, u"style-name");
    const OdfStyle* current = m_sheet.styleOf(u"paragraph", currentName, m_inContent);
    const bool currentAutomatic = current && current->scope != OdfStyleScope::named;
    OdpParagraphListing listing;
    if (!ppListFormattingDiffers(*old.props, attrs) && !relisted) {
        listing.inList = context.inList;
        listing.hasBullet = context.isItem;
        listing.listStyle = context.listStyle;
    } else {
        const bool hasBullet = !rp.props->bullet.is<model::NoBullet>();
        const bool needsList = hasBullet || attrs.level > 0;
        // The list style in use survives when the paragraph sets nothing of its own. A relisted
        // paragraph may not keep it: its inherited formatting has changed, and the old list style
        // would go on showing the former label.
        const bool keep = needsList && ppSetsNoListFormatting(paragraph, hasBullet) && context.inList
            && context.listStyle && !relisted;
        listing = pooledListing(paragraph, rp, keep ? context.listStyle : std::nullopt);
    }
    model::ParagraphAttrs baseline = *old.props;
    // The paragraph had no runs in the model, yet its element holds a span, which rewriteRuns may
    // replace. The baseline therefore takes its run defaults from the automatic style itself, or
    // the empty ones without it, so that the comparison below is with what the style holds.
    if (old.runs.empty() && !paragraph.runs.empty() && element.element(kOdfTextNs, u"span")) {
        baseline.runDefaults = model::RunProps::empty();
        if (currentAutomatic)
            baseline.runDefaults =
                model::RunProps::fromOverrides(m_sheet.runProps(current->textProperties(), m_styleContext));
    }
    // Nothing differs from the baseline and no margins are due, so the element keeps its style
    // name.
    if (baseline == attrs && !listing.writeMargins)
        return listing;
    // An automatic style P1 is copied and the copy changed, which carries over what else it holds;
    // a common style Body becomes the parent of a new style; with no known style the new one has
    // no parent.
    StyleSpec spec = currentAutomatic ? StyleSpec::fromElement(*current->element)
                                      : StyleSpec(QStringLiteral("paragraph"),
                                                  current ? std::optional<QString>(current->name) : std::nullopt);
    if (baseline.props->lineSpacing != attrs.props->lineSpacing)
        setByFaces(spec, current);
    const std::optional<QString> name = m_writer.paragraphStyle(spec, paragraph, rp, listing, nullptr, baseline);
    if (name != currentName) {
        // paragraphStyle may answer that no style is needed, and the attribute then goes. If it
        // cannot be removed by namespace, it is addressed by its qualified name instead.
        if (name)
            element.setAttribute(kOdfTextNs, u"style-name", *name, m_names.prefixFor(kOdfTextNs));
        else if (!element.removeAttribute(kOdfTextNs, u"style-name"))
            element.putAttr(m_names.textName(u"style-name"), std::nullopt);
        // The old name is released just when the element has stopped using it, and a common style
        // is left alone. Whether other paragraphs still use the name is settled in pruneReleased.
        if (currentAutomatic)
            releaseStyle(m_pool, QStringLiteral("paragraph"), currentName);
    }
    return listing;
}

// The runs of a changed paragraph, written over the spans its element already holds.
void OdpPatcher::ParagraphPatch::rewriteRuns(const model::Paragraph& paragraph, XElement& element)
{
    ParaSpanWalk walk(m_sheet, m_inContent, m_styleContext);
    walk.walk(element);
    // Styles of the old spans are released up front, including those the new runs take up again;
    // these stay, as pruneReleased finds their names in the tree.
    for (const ParaSpanRecord& record : walk.records)
        if (record.autoStyle)
            releaseStyle(m_pool, QStringLiteral("text"), record.autoStyle->odfAttr(kOdfStyleNs, u"name"));
    OdpRunSpans spans;
    // Exact match: a run whose character properties equal those of a recorded span gets that
    // span's attributes, from the first such span in order. One span may serve several runs.
    spans.attributes = [&walk, &element](const model::RunProps& props) -> std::optional<OdfNames::Attributes> {
        const model::Ref<model::RunProps> character = model::RunProps::fromOverrides(model::makeRef<model::RunProps>(props));
        for (ParaSpanRecord& record : walk.records) {
            if (!(*record.props == *character))
                continue;
            OdfNames::Attributes attributes = record.attributes;
            // A later copy of the same span must not repeat its ids.
            if (record.used)
                std::erase_if(attributes, [&element](const auto& entry) { return ppIsIdAttribute(entry.first, element); });
            record.used = true;
            return attributes;
        }
        return std::nullopt;
    };
    spans.base = [&walk](const model::RunProps& props) -> std::optional<std::pair<StyleSpec, model::Ref<model::RunProps>>> {
        const ParaSpanRecord* best = nullptr;
        // A candidate must score above 6: a run differing in size and colour scores 7 and may
        // start from a copy of the span's style, while one that also differs in bold scores 6 and
        // gets no base from it. With equal scores the earlier span wins.
        int bestScore = 6;
        for (const ParaSpanRecord& record : walk.records) {
            if (!record.autoStyle)
                continue;
            const int score = ppCloseness(*record.props, props);
            if (score > bestScore) {
                best = &record;
                bestScore = score;
            }
        }
        if (!best)
            return std::nullopt;
        return std::make_pair(StyleSpec::fromElement(*best->autoStyle), best->props);
    };
    // The new runs are made before the old children go, and are appended to the same element,
    // whose own attributes stay.
    std::vector<XNodePtr> written = m_writer.runs(paragraph, &spans);
    while (element.childCount() > 0)
        (void)element.remove(*element.childNodes().back());
    for (XNodePtr& node : written)
        element.append(std::move(node));
}

// The container's paragraphs and lists replaced by the placed paragraphs, listed
// anew, where the first of them stood (else before the shape's geometry).
void OdpPatcher::ParagraphPatch::rebuildLists()
{
    // Styles of paragraphs that go are released before the removals below: m_map holds bare
    // pointers, and an element may not outlast its place in the tree. The pointer test also
    // catches a key now served by a different element.
    for (const auto& [key, element] : m_map) {
        const auto found = m_fresh.find(key);
        if (found == m_fresh.end() || found->second != element)
            releaseTree(*element, m_pool);
    }
    size_t at = m_container.childCount();
    bool placed = false;
    for (size_t i = 0; i < m_container.childCount(); ++i)
        if (ppIsParagraphOrList(*m_container.childNodes()[i])) {
            at = i;
            placed = true;
            break;
        }
    // In ODF the text of a custom shape comes before its draw:enhanced-geometry, so a paragraph
    // added at the very end would stand in the wrong place.
    if (!placed)
        if (const XElement* geometry = m_container.element(kOdfDrawNs, u"enhanced-geometry"))
            at = *m_container.indexOf(*geometry);
    // Kept paragraphs are lifted out of their lists first, while the placements hold on to them;
    // otherwise removing a list below would take them along. New paragraphs have no parent yet.
    for (const ParagraphPlacement& placement : m_placements)
        if (XParent* parent = placement.paragraph->parent())
            (void)parent->remove(*placement.paragraph);
    for (const XNodePtr& child : m_container.children())
        if (ppIsParagraphOrList(*child))
            (void)m_container.remove(*child);
    for (XNodePtr& node : m_writer.lists(std::move(m_placements))) {
        // The index is held to the child count, as the container may have shrunk. With children
        // glue-point, p, list, p it is 1; after the removals one child is left, and the new nodes
        // go in at 1, 2 and so on.
        at = std::min(at, m_container.childCount());
        m_container.insert(at++, std::move(node));
    }
}

// With an empty relist the comparison of old and new decides which paragraphs change. A null
// oldBody matches nothing, so the paragraphs of newBody are written as new ones.
void OdpPatcher::patchParagraphs(const QString& objectId, XElement& container, const model::TextBody* oldBody,
                                 const model::TextBody& newBody, const model::ResolvedBody& resolved,
                                 OdpPartWriter& writer, AutoStylePool& pool, const std::set<int>& relist)
{
    ParagraphPatch(*this, objectId, container, oldBody, newBody, resolved, writer, pool, relist).run();
}

void OdpPatcher::patchText(const model::SlideObject& before, const model::SlideObject& after, XElement& element,
                           OdpPartWriter& writer)
{
    if (!after.is<model::ShapeObject>())
        unsupported(after.id(), QStringLiteral("text"));
    const model::Ref<model::TextBody> oldBody = before.text();
    const model::Ref<model::TextBody> newBody = after.text();
    const auto contentOf = [](const model::Ref<model::TextBody>& body) {
        return body ? body->content : model::Ref<model::TextContent>();
    };
    const model::Ref<model::TextContent> oldContent = contentOf(oldBody);
    const model::Ref<model::TextContent> newContent = contentOf(newBody);
    // Body properties and list styles belong to the object's restyle.
    if (oldContent == newContent || (oldContent && newContent && *oldContent == *newContent))
        return;
    XElement* container = nullptr;
    if (const auto* known = m_anchors->textContainers.find(after.id()))
        container = const_cast<XElement*>(*known);
    if (!container) {
        // No text container is known for the object. Nothing needs writing without paragraphs;
        // otherwise the shape element takes the paragraphs itself, except a draw:frame, which is
        // refused, because in ODF its text needs a text-box around it.
        if (!newBody || newBody->paragraphs().empty())
            return;
        if (element.isNamed(kOdfDrawNs, u"frame"))
            unsupported(after.id(), QStringLiteral("text"));
        container = &element;
        m_anchors->textContainers.put(after.id(), container);
    }
    // The flag marks a placeholder that still shows its prompt; left at true, the text just
    // entered could be taken for that prompt.
    if (element.odfAttr(kOdfPresentationNs, u"placeholder") == u"true" && newBody && !newBody->isBlank())
        element.removeAttribute(kOdfPresentationNs, u"placeholder");
    // Deleted text is patched as an empty body, so its paragraphs leave the container and the
    // styles of the anchored ones are released.
    const model::Ref<model::TextBody> body = newBody ? newBody : model::TextBody::empty();
    model::Ref<model::ResolvedBody> resolved = writer.scope().resolver->resolveObject(after.id())->body;
    // When the resolved object comes without a body, the text is resolved directly against the
    // slide that owns the object.
    if (!resolved) {
        const model::EntityRef owner = m_edited.ownerOf(after.id());
        resolved = writer.scope().resolver->resolutionForSlide(owner ? owner->id() : QString()).resolveTextBody(body);
    }
    patchParagraphs(after.id(), *container, oldBody.get(), *body, *resolved, writer, *writer.scope().pool);
}

// Rewrites lists whose look changed although the placeholder's own text did not, because something
// it inherits from changed. Each placeholder is resolved in the baseline and in the edited
// presentation, and the results are compared paragraph by paragraph.
void OdpPatcher::relistInherited(const model::Slide& slide)
{
    model::Resolver baseline(m_baseline);
    model::Resolver& edited = *m_contentScope->resolver;
    for (const auto& object : m_edited.objectsUnder(slide)) {
        const model::Ref<model::TextBody> body = object->text();
        const auto* container = m_anchors->textContainers.find(object->id());
        if (!object->base().placeholder || !body || !container || !m_baseline.contains(object->id())
            || (*container)->start() < 0)
            continue;
        const model::Ref<model::ResolvedBody> before = baseline.resolveObject(object->id())->body;
        const model::Ref<model::ResolvedBody> after = edited.resolveObject(object->id())->body;
        // Paragraphs are paired by index with those of the body below, so the resolution must have
        // the same count.
        if (!before || !after || after->paragraphs.size() != body->paragraphs().size())
            continue;
        std::set<int> relist;
        for (size_t i = 0; i < after->paragraphs.size() && i < before->paragraphs.size(); ++i) {
            // With keys 3, 4 and 5 and an inherited indent that changed for the level of 4 alone,
            // relist is {4}, and the elements of 3 and 5 are kept as they are.
            if (!ppSameSettledListing(*before->paragraphs[i]->props, *after->paragraphs[i]->props))
                relist.insert(body->paragraphs()[i]->props->key);
        }
        if (relist.empty())
            continue;
        // Has to come before patchParagraphs, whose ParagraphPatch copies the patcher's colours on
        // construction.
        useColorsOf(&slide);
        // The body is passed as old and new alike, so relist alone drives the change.
        patchParagraphs(object->id(), *const_cast<XElement*>(*container), body.get(), *body, *after, *m_contentWriter,
                        *m_contentPool, relist);
    }
}

void OdpPatcher::anchorParagraphs(const QString& objectId, XElement& container, const model::TextBody& body)
{
    std::vector<const XElement*> found;
    // Pairing by index below relies on document order: the second paragraph element found belongs
    // to the second paragraph of the body, however deep in lists it sits.
    for (const XElement* element : container.descendants())
        if (ppIsText(*element, u"p") || ppIsText(*element, u"h"))
            found.push_back(element);
    const auto& paragraphs = body.paragraphs();
    // Without a one-to-one match the next edit of the body lists it anew.
    if (found.size() != paragraphs.size())
        return;
    std::map<int, const XElement*> map;
    for (size_t i = 0; i < found.size(); ++i)
        if (const int key = paragraphs[i]->props->key; key != 0)
            map[key] = found[i];
    m_anchors->paragraphs.put(objectId, std::move(map));
}

// Looks at the settled bullet, so an inherited picture is refused as well as one the paragraph
// sets itself. The object is examined first, then those under it.
void OdpPatcher::refusePictureBullets(const model::SlideObject& object)
{
    std::vector<model::Ref<model::SlideObject>> all;
    if (const auto self = m_edited.find<model::SlideObject>(object.id()))
        all.push_back(self);
    for (const auto& inner : m_edited.objectsUnder(object))
        all.push_back(inner);
    model::Resolver& resolver = *m_contentScope->resolver;
    for (const auto& each : all) {
        if (!each->text())
            continue;
        const model::Ref<model::ResolvedBody> body = resolver.resolveObject(each->id())->body;
        if (!body)
            continue;
        for (const auto& paragraph : body->paragraphs)
            if (paragraph->props->bullet.is<model::PictureBullet>())
                unsupported(each->id(), QStringLiteral("text.pictureBullet"));
    }
}

} // namespace pellavo::formats
