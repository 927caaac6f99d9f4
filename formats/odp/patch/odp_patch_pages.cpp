// Page-local patches: an edit of objects on a few slides parses content.xml
// without the pages it leaves alone. Each untouched draw:page is cut out of
// the text before parsing and stands in the tree as a placeholder processing
// instruction; on writing, the placeholders give way to the pages' text as it
// was. Anchors into untouched pages keep pointing at the elements they were
// read as (their trees stay alive in the page table of the new anchors), so
// neither the parse nor the carrying over of anchors grows with the deck.
#include "formats/odp/patch/odp_patcher.h"
#include "formats/odp/patch/odp_page_local.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"
#include "formats/zip/zip_index.h"
#include "formats/xml/xml_part.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"

#include <unordered_map>
#include <unordered_set>

namespace pellavo::formats {

namespace {

const QString kOdpPagesForeign = QStringLiteral("as âncoras não são deste pacote");
const QString kOdpPagesStubOpen = QStringLiteral("<?pellavo-slot ");

const XElement* odpPagesPresentation(const XElement* root)
{
    const XElement* body = root ? root->element(kOdfOfficeNs, u"body") : nullptr;
    return body ? body->element(kOdfOfficeNs, u"presentation") : nullptr;
}

bool odpPagesIsPage(const XNode& node)
{
    const XElement* element = node.tryAs<XElement>();
    return element && element->isNamed(kOdfDrawNs, u"page");
}

// The page number a placeholder stands for, or -1 for any other node.
int64_t odpPagesStubIndex(const XNode& node)
{
    const XProcessing* stub = node.tryAs<XProcessing>();
    if (!stub)
        return -1;
    const QString markup = stub->markup();
    if (!markup.startsWith(kOdpPagesStubOpen) || !markup.endsWith(u"?>"))
        return -1;
    // Written as decimal digits alone; a page count fits in far fewer than 18.
    // A view of the markup itself: a slice of the string would be a temporary.
    const QStringView digits =
        QStringView(markup).sliced(kOdpPagesStubOpen.size(), markup.size() - kOdpPagesStubOpen.size() - 2);
    if (digits.isEmpty() || digits.size() > 18)
        return -1;
    int64_t index = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        index = index * 10 + (c.unicode() - u'0');
    }
    return index;
}

const XNode* odpPagesTop(const XNode* node)
{
    while (node->parent())
        node = node->parent();
    return node;
}

// The text of a tree written out, with the stretch of each child of its
// presentation element; false when the children cannot be told apart in it.
// A node writes the same text alone as within its parent, so the children
// written one after another stand in the whole text exactly once.
bool odpPagesWrite(const XmlPart& part, const XElement& presentation, QString& text,
                   std::vector<std::pair<int64_t, int64_t>>& children)
{
    const XNodeList& nodes = presentation.childNodes();
    if (nodes.empty())
        return false;
    text = part.text();
    QString inner;
    std::vector<int64_t> ends;
    ends.reserve(nodes.size());
    for (const XNodePtr& child : nodes) {
        child->writeTo(inner);
        ends.push_back(inner.size());
    }
    const qsizetype at = text.indexOf(inner);
    if (at < 0 || text.indexOf(inner, at + 1) >= 0)
        return false;
    int64_t offset = at;
    for (const int64_t end : ends) {
        children.emplace_back(offset, at + end);
        offset = at + end;
    }
    return true;
}

// Pairs every element below two trees of the same bytes by position; false
// when their element children do not line up.
bool odpPagesPairAll(const XElement& oldRoot, XElement& newRoot, PptxAnchors::ElementPairs& pairs)
{
    std::vector<std::pair<const XElement*, XElement*>> stack{{&oldRoot, &newRoot}};
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        pairs.emplace(from, to);
        const XNodeList& a = from->childNodes();
        const XNodeList& b = to->childNodes();
        size_t x = 0;
        size_t y = 0;
        while (true) {
            while (x < a.size() && !a[x]->is<XElement>())
                ++x;
            while (y < b.size() && !b[y]->is<XElement>())
                ++y;
            if (x >= a.size() || y >= b.size())
                break;
            stack.emplace_back(&a[x++]->as<XElement>(), &b[y++]->as<XElement>());
        }
        if (x < a.size() || y < b.size())
            return false;
    }
    return true;
}

} // namespace

std::unordered_map<const XNode*, const XElement*> odpPageStubs(const XmlPart& content, const OdpContentPages& pages)
{
    std::unordered_map<const XNode*, const XElement*> stubs;
    if (const XElement* presentation = odpPagesPresentation(content.root()))
        for (const XNodePtr& child : presentation->childNodes())
            if (const int64_t index = odpPagesStubIndex(*child); index >= 0 && size_t(index) < pages.elements.size())
                stubs.emplace(child.get(), pages.elements[size_t(index)]);
    return stubs;
}

void OdpPatcher::declinePageLocal()
{
    throw PageLocalDeclined{};
}

bool OdpPatcher::planPageLocal()
{
    const OdpAnchors& source = *m_sourceAnchors;
    if (!source.content || !source.content->root() || !source.retired.empty())
        return false;
    const XmlSourceText& encoding = source.content->source();
    if (encoding.encoding != XmlEncoding::utf8)
        return false;
    const XElement* presentation = odpPagesPresentation(source.content->root());
    if (!presentation)
        return false;

    auto run = std::make_unique<PageLocalRun>();
    run->sourcePresentation = presentation;
    if (source.pages) {
        run->source = source.pages;
    } else {
        // Anchors made without a page table: a tree as read has one.
        auto pages = OdpContentPages::read(source.content);
        if (!pages)
            return false;
        run->source = std::move(pages);
    }
    const OdpContentPages& pages = *run->source;
    if (pages.bytes.size() < m_options.pageLocalMinBytes || pages.elements.empty())
        return false;
    // A placeholder of the file's own would be taken for one of ours.
    if (!source.pages)
        for (const XNodePtr& child : presentation->childNodes())
            if (const XProcessing* instruction = child->tryAs<XProcessing>();
                instruction && instruction->markup().startsWith(QStringView(kOdpPagesStubOpen).trimmed()))
                return false;

    run->pageOf.reserve(pages.elements.size());
    for (size_t i = 0; i < pages.elements.size(); ++i)
        run->pageOf.emplace_back(pages.elements[i], i);
    std::sort(run->pageOf.begin(), run->pageOf.end());
    run->touched.assign(pages.elements.size(), false);

    const model::FacetSet allowed{model::Facet::geometry,   model::Facet::shape,   model::Facet::appearance,
                                  model::Facet::text,       model::Facet::naming,  model::Facet::content,
                                  model::Facet::behavior};
    for (const model::EntityDiff& entry : m_diff.entries()) {
        if (!entry.before || !entry.after || !model::isSlideObjectKind(entry.after->kind()))
            return false;
        for (const model::Facet facet : entry.facets.toList())
            if (!allowed.contains(facet))
                return false;
        const model::EntityRef ownerBefore = m_baseline.ownerOf(entry.id);
        const model::EntityRef ownerAfter = m_edited.ownerOf(entry.id);
        if (!ownerBefore || !ownerAfter || !ownerBefore->is<model::Slide>() || ownerBefore->id() != ownerAfter->id())
            return false;
        const auto* page = source.elements.find(ownerBefore->id());
        if (!page || !*page)
            return false;
        const int64_t found = run->indexOf(*page);
        if (found < 0)
            return false;
        run->touched[size_t(found)] = true;
    }
    m_local = std::move(run);
    return true;
}

bool OdpPatcher::inWorkingTrees(const XElement& element) const
{
    const XNode* top = odpPagesTop(&element);
    if (top == &m_anchors->content->document())
        return true;
    return m_anchors->styles && top == &m_anchors->styles->document();
}

void OdpPatcher::forEachSourceElement(const std::function<void(const XElement&)>& visit) const
{
    const auto walk = [this, &visit](const XElement& root) {
        std::vector<const XElement*> stack{&root};
        while (!stack.empty()) {
            const XElement* element = stack.back();
            stack.pop_back();
            visit(*element);
            const XNodeList& children = element->childNodes();
            // Pages hang right under the presentation.
            const bool atPages = element == m_local->sourcePresentation;
            for (size_t i = children.size(); i-- > 0;)
                if (const XElement* child = children[i]->tryAs<XElement>();
                    child && !(atPages && m_local->isUntouched(child)))
                    stack.push_back(child);
        }
    };
    walk(*m_sourceAnchors->content->root());
    // The touched pages of a page-local source live in the trees of earlier saves.
    const OdpContentPages& pages = *m_local->source;
    for (size_t i = 0; i < pages.elements.size(); ++i)
        if (m_local->touched[i] && pages.elements[i]->parent() != m_local->sourcePresentation)
            walk(*pages.elements[i]);
}

std::shared_ptr<OdpAnchors> OdpPatcher::rereadTouchedPages() const
{
    const OdpAnchors& source = *m_sourceAnchors;
    PageLocalRun& run = *m_local;
    const OdpContentPages& pages = *run.source;
    const QString& entryName = source.content->entryName();

    // The package must hold the very content.xml the anchors stand for; its
    // size and check sum say so without reading it.
    const ZipEntry* entry = m_package.entry(entryName);
    const uint32_t crc = pages.crc32;
    if (!entry || entry->uncompressedSize != int64_t(pages.bytes.size()) || entry->crc32 != crc)
        throw XmlStateError(kOdpPagesForeign.toStdString());

    const QByteArray sourceBytes = pages.bytes.bytes();
    QByteArray bytes;
    int64_t kept = 0;
    for (size_t i = 0; i < pages.ranges.size(); ++i)
        if (run.touched[i])
            kept += pages.ranges[i].second - pages.ranges[i].first;
    bytes.reserve(qsizetype(kept) + 32 * qsizetype(pages.ranges.size()) + 64 * 1024);
    int64_t position = 0;
    const QByteArray stubOpen = kOdpPagesStubOpen.toUtf8();
    for (size_t i = 0; i < pages.ranges.size(); ++i) {
        const auto [start, end] = pages.ranges[i];
        if (run.touched[i])
            continue;
        bytes.append(sourceBytes.constData() + position, qsizetype(start - position));
        bytes += stubOpen;
        bytes += QByteArray::number(qulonglong(i));
        bytes += "?>";
        position = end;
    }
    bytes.append(sourceBytes.constData() + position, sourceBytes.size() - qsizetype(position));
    auto content = std::make_shared<const XmlPart>(XmlPart::parse(entryName, bytes));

    // Pages and placeholders line up with the page table, one each.
    const XElement* presentation = odpPagesPresentation(content->root());
    if (!presentation)
        declinePageLocal();
    run.fresh.assign(pages.ranges.size(), nullptr);
    size_t slot = 0;
    for (const XNodePtr& child : presentation->childNodes()) {
        const int64_t stub = odpPagesStubIndex(*child);
        if (odpPagesIsPage(*child)) {
            while (slot < run.touched.size() && !run.touched[slot])
                ++slot;
            if (slot >= run.touched.size())
                declinePageLocal();
            run.fresh[slot++] = &child->as<XElement>();
        } else if (stub >= 0) {
            if (size_t(stub) < slot || size_t(stub) >= run.touched.size() || run.touched[size_t(stub)])
                declinePageLocal();
            slot = size_t(stub) + 1;
        }
    }
    for (size_t i = 0; i < run.touched.size(); ++i)
        if (run.touched[i] != (run.fresh[i] != nullptr))
            declinePageLocal();

    // Elements of the touched pages are paired by position, as the bytes
    // are the same; nothing else of content.xml holds anchors.
    PptxAnchors::ElementPairs pairs;
    for (size_t i = 0; i < run.fresh.size(); ++i)
        if (run.fresh[i] && !odpPagesPairAll(*pages.elements[i], *run.fresh[i], pairs))
            declinePageLocal();
    // styles.xml and meta.xml are read whole, as always.
    const auto readWhole = [this](const XmlPart* part) -> std::shared_ptr<const XmlPart> {
        if (!part)
            return nullptr;
        auto fresh = std::make_shared<const XmlPart>(m_package.readXml(part->entryName()));
        if (fresh->sourceBytes() != part->bytes())
            throw XmlStateError(kOdpPagesForeign.toStdString());
        return fresh;
    };
    auto styles = readWhole(source.styles.get());
    auto meta = readWhole(source.meta.get());
    PptxAnchors::ElementPairs stylePairs;
    if (styles && source.styles->root() && styles->root()
        && !odpPagesPairAll(*source.styles->root(), *styles->root(), stylePairs))
        throw XmlStateError(kOdpPagesForeign.toStdString());
    // Anchors of touched pages go to their counterparts, those of untouched
    // pages stay where they are, those of styles.xml go to its fresh tree.
    std::vector<const XNode*> presentations{run.sourcePresentation};
    for (const auto& tree : pages.trees)
        if (const XElement* found = odpPagesPresentation(tree->root()))
            presentations.push_back(found);
    const XNode* stylesTop = source.styles ? &source.styles->document() : nullptr;
    const auto carry = [&](const XElement* element) -> const XElement* {
        if (!element)
            return nullptr;
        if (const auto found = pairs.find(element); found != pairs.end())
            return found->second;
        const XNode* node = element;
        while (const XNode* parent = node->parent()) {
            if (std::find(presentations.begin(), presentations.end(), parent) != presentations.end()) {
                if (run.isUntouched(static_cast<const XElement*>(node)))
                    return element;
                declinePageLocal();
            }
            node = parent;
        }
        if (node == stylesTop) {
            const auto found = stylePairs.find(element);
            if (found == stylePairs.end())
                throw XmlStateError(kOdpPagesForeign.toStdString());
            return found->second;
        }
        declinePageLocal();
    };

    return carriedAnchors(std::move(content), std::move(meta), std::move(styles), carry, &run.touched);
}

void OdpPatcher::writeBackContent()
{
    const std::shared_ptr<const XmlPart>& part = m_anchors->content;
    if (!part->changed()) {
        m_anchors->pages = OdpContentPages::read(part);
        return;
    }
    const XElement* presentation = odpPagesPresentation(part->root());
    QString written;
    std::vector<std::pair<int64_t, int64_t>> children;
    if (part->source().encoding != XmlEncoding::utf8 || !presentation
        || !odpPagesWrite(*part, *presentation, written, children)) {
        m_report.written.insert(part->entryName());
        m_edit->putXml(*part);
        return;
    }
    auto pages = std::make_shared<OdpContentPages>();
    const QByteArray bytes = part->source().encode(written);
    pages->bytes = bytes;
    std::vector<std::pair<int64_t, int64_t>> stretches;
    const XNodeList& nodes = presentation->childNodes();
    for (size_t c = 0; c < nodes.size(); ++c)
        if (odpPagesIsPage(*nodes[c])) {
            stretches.push_back(children[c]);
            pages->elements.push_back(&nodes[c]->as<XElement>());
        }
    pages->ranges = OdpContentPages::byteRanges(written, part->source().hasBom ? 3 : 0, pages->bytes.size(), stretches);
    pages->crc32 = OdpContentPages::checkSum(pages->bytes, pages->ranges, pages->blockSums);
    pages->trees.push_back(part);
    m_report.written.insert(part->entryName());
    m_edit->replace(part->entryName(), bytes);
    m_anchors->pages = std::move(pages);
}

void OdpPatcher::writeBackPages()
{
    const PageLocalRun& run = *m_local;
    const OdpContentPages& source = *run.source;
    const XmlPart& part = *m_anchors->content;
    auto pages = std::make_shared<OdpContentPages>();

    if (!part.changed()) {
        pages->bytes = source.bytes;
        pages->crc32 = source.crc32;
        pages->ranges = source.ranges;
        pages->blockSums = source.blockSums;
    } else {
        const XElement* presentation = odpPagesPresentation(part.root());
        QString written;
        std::vector<std::pair<int64_t, int64_t>> children;
        if (!presentation || !odpPagesWrite(part, *presentation, written, children))
            declinePageLocal();
        // The written tree with each placeholder replaced by its page's bytes.
        // Pieces end at node boundaries, so they encode one by one as the
        // whole text would.
        const QByteArray sourceBytes = source.bytes.bytes();
        QByteArray bytes;
        bytes.reserve(sourceBytes.size() + 2 * written.size());
        if (part.source().hasBom)
            bytes += "\xEF\xBB\xBF";
        const auto put = [&bytes, &written](int64_t from, int64_t to) {
            bytes += QStringView(written).mid(qsizetype(from), qsizetype(to - from)).toUtf8();
        };
        int64_t position = 0;
        const XNodeList& nodes = presentation->childNodes();
        size_t slot = 0;
        // The untouched pages, copied from the entry the package holds.
        PackageEdit::Stretches kept;
        for (size_t c = 0; c < nodes.size(); ++c) {
            const int64_t stub = odpPagesStubIndex(*nodes[c]);
            const bool page = odpPagesIsPage(*nodes[c]);
            if (stub < 0 && !page)
                continue;
            // Pages keep their places: the patch adds, drops and moves none.
            if (slot >= source.ranges.size() || (stub >= 0 ? size_t(stub) != slot : run.fresh[slot] != nodes[c].get()))
                declinePageLocal();
            put(position, children[c].first);
            const int64_t start = bytes.size();
            if (stub >= 0) {
                const auto [from, to] = source.ranges[slot];
                bytes.append(sourceBytes.constData() + from, qsizetype(to - from));
            } else {
                put(children[c].first, children[c].second);
            }
            pages->ranges.emplace_back(start, int64_t(bytes.size()));
            if (stub >= 0)
                kept.push_back(pages->ranges.back());
            position = children[c].second;
            ++slot;
        }
        put(position, written.size());
        if (pages->ranges.size() != source.ranges.size())
            declinePageLocal();
        // A block of untouched pages whose stretches between the pages are
        // as they were holds the bytes its kept sum was taken of.
        const auto same = [&](size_t block) {
            const size_t first = block * OdpContentPages::kSumBlock;
            const size_t last = std::min(source.ranges.size(), first + OdpContentPages::kSumBlock) - 1;
            for (size_t page = first; page <= last; ++page)
                if (run.touched[page])
                    return false;
            for (size_t page = first; page < last; ++page) {
                const auto [was, wasNext] = std::make_pair(source.ranges[page].second, source.ranges[page + 1].first);
                const auto [now, nowNext] = std::make_pair(pages->ranges[page].second, pages->ranges[page + 1].first);
                if (QByteArrayView(sourceBytes).sliced(qsizetype(was), qsizetype(wasNext - was))
                    != QByteArrayView(bytes).sliced(qsizetype(now), qsizetype(nowNext - now)))
                    return false;
            }
            return true;
        };
        pages->crc32 = OdpContentPages::checkSum(bytes, pages->ranges, pages->blockSums, source.blockSums, same);
        pages->bytes = bytes;
        m_report.written.insert(part.entryName());
        m_edit->replace(part.entryName(), bytes, std::move(kept));
    }

    // Each page's element: the one parsed here for a touched page, else the
    // one it was read as; only the trees holding those stay alive.
    pages->elements.resize(source.elements.size());
    for (size_t i = 0; i < source.elements.size(); ++i)
        pages->elements[i] = run.fresh[i] ? run.fresh[i] : source.elements[i];
    std::vector<std::shared_ptr<const XmlPart>> candidates = source.trees;
    candidates.push_back(m_sourceAnchors->content);
    std::unordered_set<const XNode*> used;
    for (const XElement* element : pages->elements)
        used.insert(odpPagesTop(element));
    pages->trees.push_back(m_anchors->content);
    for (const auto& tree : candidates)
        if (used.count(&tree->document())
            && std::none_of(pages->trees.begin(), pages->trees.end(),
                            [&tree](const auto& kept) { return kept.get() == tree.get(); }))
            pages->trees.push_back(tree);
    m_anchors->pages = std::move(pages);
}

} // namespace pellavo::formats
