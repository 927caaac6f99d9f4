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

constexpr int kParaPatchSpanChain = 32;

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
    const XElement* autoStyle = nullptr;
    bool used = false;
};

class ParaSpanWalk {
public:
    ParaSpanWalk(const OdfStyleSheet& sheet, bool inContent, const OdfStyleContext& context)
        : m_sheet(sheet), m_inContent(inContent), m_context(context)
    {
    }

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
        for (int i = 0; style && i < kParaPatchSpanChain; ++i) {
            flat = model::RunProps::inherit(flat, *m_sheet.runProps(style->textProperties(), m_context));
            style = style->parentName ? m_sheet.style(style->family, style->parentName) : nullptr;
        }
        record.props = model::RunProps::fromOverrides(flat);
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

void OdpPatcher::patchParagraphs(const QString& objectId, XElement& container, const model::TextBody* oldBody,
                                 const model::TextBody& newBody, const model::ResolvedBody& resolved,
                                 OdpPartWriter& writer, AutoStylePool& pool, const std::set<int>& relist)
{
    OdfNames& names = *writer.scope().names;
    const OdfStyleSheet& sheet = *m_anchors->sheet;
    const bool inContent = !m_anchors->isInStyles(container);
    OdfStyleContext styleContext;
    styleContext.themeColors = *m_themeColors;
    styleContext.colorMap = *m_colorMap;
    // A paragraph style written from the model says its lines are set by the face, as the
    // model's spacing is, where the file would otherwise take them by the font size: read
    // again (here or elsewhere), its lines stand where they stood.
    const XElement* shape = container.localName() == u"text-box" && container.parent()
        ? container.parent()->tryAs<XElement>()
        : &container;
    const bool inTable = container.namespaceUri() == kOdfTableNs;
    const OdfStyle* shapeStyle = nullptr;
    const OdfStyle* shapeTextStyle = nullptr;
    if (shape && !inTable) {
        shapeTextStyle = sheet.styleOf(u"paragraph", shape->odfAttr(kOdfDrawNs, u"text-style-name"), inContent);
        if (const auto name = shape->odfAttr(kOdfPresentationNs, u"style-name"))
            shapeStyle = sheet.styleOf(u"presentation", name, inContent);
        else
            shapeStyle = sheet.styleOf(u"graphic", shape->odfAttr(kOdfDrawNs, u"style-name"), inContent);
    }
    const bool shapeSetsByFontSize = sheet.shapeFontIndependentLines(shapeTextStyle, shapeStyle);
    const auto setByFaces = [&](StyleSpec& spec, const OdfStyle* current) {
        if (sheet.fontIndependentLines(current).value_or(shapeSetsByFontSize))
            spec.group(u"paragraph-properties", names)
                .set(names.styleName(u"font-independent-line-spacing"), QStringLiteral("false"));
    };
    std::map<int, const XElement*> map;
    if (const auto* known = m_anchors->paragraphs.find(objectId))
        map = *known;
    static const std::vector<model::Ref<model::Paragraph>> noParagraphs;
    const auto& oldParagraphs = oldBody ? oldBody->paragraphs() : noParagraphs;
    const auto& newParagraphs = newBody.paragraphs();
    std::unordered_map<int, const model::Paragraph*> oldByKey;
    for (const auto& paragraph : oldParagraphs)
        if (paragraph->props->key != 0)
            oldByKey.emplace(paragraph->props->key, paragraph.get());

    // The list style a new paragraph without list formatting of its own joins.
    std::optional<QString> bodyListStyle;
    for (const auto& [key, element] : map) {
        const ParaListContext context = ppListContext(*element, container);
        if (context.inList && context.listStyle) {
            bodyListStyle = context.listStyle;
            break;
        }
    }
    // New paragraphs of a foreign file's shape spell out the level style their
    // text falls back on; other programs may fall back on other defaults.
    model::Ref<model::TextLevels> spelledLevels;
    if (const auto object = m_edited.find<model::SlideObject>(objectId))
        if (const auto spelled = spell(*object); spelled && spelled->text())
            spelledLevels = spelled->text()->listStyle;
    const auto pooledListing = [&](const model::Paragraph& paragraph, const model::ResolvedParagraph& rp,
                                   const std::optional<QString>& keep) {
        OdpParagraphListing listing = writer.listing(paragraph, rp, keep);
        if (listing.inList && !keep && rp.props->bullet.is<model::PictureBullet>())
            unsupported(objectId, QStringLiteral("text.pictureBullet"));
        return listing;
    };

    // The margins of the automatic paragraph style a paragraph element names,
    // as a read takes them; none from a common style.
    const auto ownMargins = [&](const std::optional<QString>& styleName) {
        const OdfStyle* style = sheet.styleOf(u"paragraph", styleName, inContent);
        if (!style || style->scope == OdfStyleScope::named)
            return std::pair<std::optional<int64_t>, std::optional<int64_t>>();
        const model::Ref<model::ParagraphProps> own = OdfStyleSheet::paragraphProps(style->paragraphProperties());
        return std::make_pair(own->marginLeft, own->indent);
    };
    // The paragraph placed last: a new paragraph asking for the same list
    // formatting goes on in its list (a list of its own would start again:
    // numbers from 1, and apart from the items before it).
    struct Placed {
        const model::Paragraph* paragraph = nullptr;
        const model::ResolvedParagraph* resolved = nullptr;
        bool inList = false;
        bool isItem = false;
        std::optional<QString> listStyle;
        std::pair<std::optional<int64_t>, std::optional<int64_t>> margins;
    };
    std::optional<Placed> last;
    const auto joining = [&](const model::Paragraph& paragraph, const model::ResolvedParagraph& rp, bool hasBullet)
        -> std::optional<OdpParagraphListing> {
        if (!last || !last->inList || last->isItem != hasBullet
            || ppListFormattingDiffers(*last->paragraph->props, *paragraph.props)
            || !ppSameSettledListing(*last->resolved->props, *rp.props))
            return std::nullopt;
        OdpParagraphListing listing;
        listing.inList = true;
        listing.hasBullet = hasBullet;
        listing.listStyle = last->listStyle;
        listing.rawMargin = last->margins.first;
        listing.rawIndent = last->margins.second;
        listing.writeMargins = listing.rawMargin || listing.rawIndent;
        return listing;
    };

    bool restructure = oldParagraphs.size() != newParagraphs.size() || map.size() != oldParagraphs.size();
    std::map<int, const XElement*> fresh;
    std::vector<ParagraphPlacement> placements;
    for (size_t i = 0; i < newParagraphs.size(); ++i) {
        const model::Paragraph& paragraph = *newParagraphs[i];
        const model::ParagraphAttrs& attrs = *paragraph.props;
        const int key = attrs.key;
        const model::ResolvedParagraph& rp =
            *(i < resolved.paragraphs.size() ? resolved.paragraphs[i] : resolved.paragraphs.back());
        const model::Paragraph* old = nullptr;
        if (key != 0)
            if (const auto found = oldByKey.find(key); found != oldByKey.end())
                old = found->second;
        XElement* element = nullptr;
        if (old)
            if (const auto found = map.find(key); found != map.end())
                element = const_cast<XElement*>(found->second);
        const bool relisted = relist.count(key) != 0;
        if (!old || !element || (i < oldParagraphs.size() && oldParagraphs[i]->props->key != key) || relisted
            || ppListFormattingDiffers(*old->props, attrs))
            restructure = true;

        if (!old || !element) {
            const bool hasBullet = !rp.props->bullet.is<model::NoBullet>();
            const bool needsList = hasBullet || attrs.level > 0;
            const std::optional<OdpParagraphListing> joined = needsList ? joining(paragraph, rp, hasBullet) : std::nullopt;
            const std::optional<QString> keep =
                needsList && ppSetsNoListFormatting(paragraph, hasBullet) ? bodyListStyle : std::nullopt;
            const OdpParagraphListing listing = joined ? *joined : pooledListing(paragraph, rp, keep);
            StyleSpec spec(QStringLiteral("paragraph"));
            setByFaces(spec, nullptr);
            const model::Ref<model::TextLevelStyle> levelStyle =
                spelledLevels ? spelledLevels->styleAt(attrs.level) : nullptr;
            const std::optional<QString> name = writer.paragraphStyle(spec, paragraph, rp, listing, levelStyle.get(),
                                                                      *model::ParagraphAttrs::defaults());
            OdfNames::Attributes pAttrs;
            if (name)
                pAttrs.emplace_back(names.textName(u"style-name"), *name);
            XElementPtr made = names.element(kOdfTextNs, u"p", std::move(pAttrs), writer.runs(paragraph));
            if (key != 0)
                fresh[key] = made.get();
            placements.push_back(ParagraphPlacement{made, attrs.level, listing.inList, listing.hasBullet,
                                                    listing.listStyle});
            last = Placed{&paragraph, &rp, listing.inList, listing.hasBullet, listing.listStyle,
                          listing.writeMargins ? std::make_pair(listing.rawMargin, listing.rawIndent)
                                               : std::pair<std::optional<int64_t>, std::optional<int64_t>>()};
            continue;
        }

        const ParaListContext context = ppListContext(*element, container);
        if (key != 0)
            fresh[key] = element;
        const bool untouched = (old == &paragraph || (*old->props == attrs && ppSameRuns(*old, paragraph))) && !relisted;
        const std::optional<QString> currentName = element->odfAttr(kOdfTextNs, u"style-name");
        if (untouched) {
            placements.push_back(ParagraphPlacement{XElementPtr(element), attrs.level, context.inList, context.isItem,
                                                    context.listStyle});
            last = Placed{&paragraph, &rp, context.inList, context.isItem, context.listStyle, ownMargins(currentName)};
            continue;
        }

        // Paragraph style and list placement.
        const OdfStyle* current = sheet.styleOf(u"paragraph", currentName, inContent);
        const bool currentAutomatic = current && current->scope != OdfStyleScope::named;
        OdpParagraphListing listing;
        if (!ppListFormattingDiffers(*old->props, attrs) && !relisted) {
            listing.inList = context.inList;
            listing.hasBullet = context.isItem;
            listing.listStyle = context.listStyle;
        } else {
            const bool hasBullet = !rp.props->bullet.is<model::NoBullet>();
            const bool needsList = hasBullet || attrs.level > 0;
            const bool keep = needsList && ppSetsNoListFormatting(paragraph, hasBullet) && context.inList
                && context.listStyle && !relisted;
            listing = pooledListing(paragraph, rp, keep ? context.listStyle : std::nullopt);
        }
        model::ParagraphAttrs baseline = *old->props;
        if (old->runs.empty() && !paragraph.runs.empty() && element->element(kOdfTextNs, u"span")) {
            baseline.runDefaults = model::RunProps::empty();
            if (currentAutomatic)
                baseline.runDefaults =
                    model::RunProps::fromOverrides(sheet.runProps(current->textProperties(), styleContext));
        }
        if (!(baseline == attrs) || listing.writeMargins) {
            StyleSpec spec = currentAutomatic ? StyleSpec::fromElement(*current->element)
                                              : StyleSpec(QStringLiteral("paragraph"),
                                                          current ? std::optional<QString>(current->name) : std::nullopt);
            if (baseline.props->lineSpacing != attrs.props->lineSpacing)
                setByFaces(spec, current);
            const std::optional<QString> name = writer.paragraphStyle(spec, paragraph, rp, listing, nullptr, baseline);
            if (name != currentName) {
                if (name)
                    element->setAttribute(kOdfTextNs, u"style-name", *name, names.prefixFor(kOdfTextNs));
                else if (!element->removeAttribute(kOdfTextNs, u"style-name"))
                    element->putAttr(names.textName(u"style-name"), std::nullopt);
                if (currentAutomatic)
                    releaseStyle(pool, QStringLiteral("paragraph"), currentName);
            }
        }
        placements.push_back(ParagraphPlacement{XElementPtr(element), attrs.level, listing.inList, listing.hasBullet,
                                                listing.listStyle});
        // A restyle starts from a copy of the current style: its margins stay unless written anew.
        last = Placed{&paragraph, &rp, listing.inList, listing.hasBullet, listing.listStyle,
                      listing.writeMargins ? std::make_pair(listing.rawMargin, listing.rawIndent)
                                           : ownMargins(currentName)};

        // Runs: over the spans the element already holds.
        if (ppSameRunFormatting(*old, paragraph))
            continue;
        ParaSpanWalk walk(sheet, inContent, styleContext);
        walk.walk(*element);
        for (const ParaSpanRecord& record : walk.records)
            if (record.autoStyle)
                releaseStyle(pool, QStringLiteral("text"), record.autoStyle->odfAttr(kOdfStyleNs, u"name"));
        OdpRunSpans spans;
        spans.attributes = [&walk, element](const model::RunProps& props) -> std::optional<OdfNames::Attributes> {
            const model::Ref<model::RunProps> character = model::RunProps::fromOverrides(model::makeRef<model::RunProps>(props));
            for (ParaSpanRecord& record : walk.records) {
                if (!(*record.props == *character))
                    continue;
                OdfNames::Attributes attributes = record.attributes;
                // A later copy of the same span must not repeat its ids.
                if (record.used)
                    std::erase_if(attributes, [element](const auto& entry) { return ppIsIdAttribute(entry.first, *element); });
                record.used = true;
                return attributes;
            }
            return std::nullopt;
        };
        spans.base = [&walk](const model::RunProps& props)
            -> std::optional<std::pair<StyleSpec, model::Ref<model::RunProps>>> {
            const ParaSpanRecord* best = nullptr;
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
        std::vector<XNodePtr> written = writer.runs(paragraph, &spans);
        while (element->childCount() > 0)
            (void)element->remove(*element->childNodes().back());
        for (XNodePtr& node : written)
            element->append(std::move(node));
    }

    if (restructure) {
        for (const auto& [key, element] : map) {
            const auto found = fresh.find(key);
            if (found == fresh.end() || found->second != element)
                releaseTree(*element, pool);
        }
        size_t at = container.childCount();
        bool placed = false;
        for (size_t i = 0; i < container.childCount(); ++i)
            if (ppIsParagraphOrList(*container.childNodes()[i])) {
                at = i;
                placed = true;
                break;
            }
        if (!placed)
            if (const XElement* geometry = container.element(kOdfDrawNs, u"enhanced-geometry"))
                at = *container.indexOf(*geometry);
        for (const ParagraphPlacement& placement : placements)
            if (XParent* parent = placement.paragraph->parent())
                (void)parent->remove(*placement.paragraph);
        for (const XNodePtr& child : container.children())
            if (ppIsParagraphOrList(*child))
                (void)container.remove(*child);
        for (XNodePtr& node : writer.lists(std::move(placements))) {
            at = std::min(at, container.childCount());
            container.insert(at++, std::move(node));
        }
    }
    m_anchors->paragraphs.put(objectId, std::move(fresh));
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
        if (!newBody || newBody->paragraphs().empty())
            return;
        if (element.isNamed(kOdfDrawNs, u"frame"))
            unsupported(after.id(), QStringLiteral("text"));
        container = &element;
        m_anchors->textContainers.put(after.id(), container);
    }
    if (element.odfAttr(kOdfPresentationNs, u"placeholder") == u"true" && newBody && !newBody->isBlank())
        element.removeAttribute(kOdfPresentationNs, u"placeholder");
    const model::Ref<model::TextBody> body = newBody ? newBody : model::TextBody::empty();
    model::Ref<model::ResolvedBody> resolved = writer.scope().resolver->resolveObject(after.id())->body;
    if (!resolved) {
        const model::EntityRef owner = m_edited.ownerOf(after.id());
        resolved = writer.scope().resolver->resolutionForSlide(owner ? owner->id() : QString()).resolveTextBody(body);
    }
    patchParagraphs(after.id(), *container, oldBody.get(), *body, *resolved, writer, *writer.scope().pool);
}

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
        if (!before || !after || after->paragraphs.size() != body->paragraphs().size())
            continue;
        std::set<int> relist;
        for (size_t i = 0; i < after->paragraphs.size() && i < before->paragraphs.size(); ++i) {
            if (!ppSameSettledListing(*before->paragraphs[i]->props, *after->paragraphs[i]->props))
                relist.insert(body->paragraphs()[i]->props->key);
        }
        if (relist.empty())
            continue;
        useColorsOf(&slide);
        patchParagraphs(object->id(), *const_cast<XElement*>(*container), body.get(), *body, *after, *m_contentWriter,
                        *m_contentPool, relist);
    }
}

void OdpPatcher::anchorParagraphs(const QString& objectId, XElement& container, const model::TextBody& body)
{
    std::vector<const XElement*> found;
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
