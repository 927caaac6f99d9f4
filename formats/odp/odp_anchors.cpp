/*
 * Finds where each page of content.xml lies in its bytes and relates the elements kept from an ODP
 * read to those pages. OdpContentPages::read collects the draw:page elements with their text
 * offsets, byteRanges turns these into byte offsets through OdpUtf8Offsets, and checkSum takes the
 * crc32 over the result. In the table, ranges and elements run in parallel, and a page is known by
 * its place in them. OdpAnchors::groupByPage looks those places up by walking from an element to
 * its parents, so pages must be set before it is called. OdpGlueIndex is built separately, from
 * the document's connectors.
 */
#include "formats/odp/odp_anchors.h"

#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_tables.h"
#include "formats/xml/xml_part.h"
#include "model/document/presentation.h"
#include "model/objects/connector_object.h"

#include <QStringEncoder>

#include <libdeflate.h>
#include <zlib.h>

#include <unordered_map>

namespace pellavo::formats {

namespace {

// Byte offsets in the UTF-8 form of a text of its UTF-16 offsets, asked for
// in increasing order.
class OdpUtf8Offsets {
public:
    // A UTF-16 unit takes at least one byte in UTF-8, so a byte count equal to the mark plus the
    // number of units means that every unit is ASCII.
    OdpUtf8Offsets(const XSource& text, int64_t mark, int64_t bytes)
        : m_text(text), m_byte(mark), m_ascii(bytes == mark + text.size())
    {
    }
    // Counts just the units since the last offset and adds them to m_byte, so a series of offsets
    // costs one pass over the text. Outside the ASCII case, an offset lower than the one before
    // gives a wrong count.
    int64_t at(int64_t offset)
    {
        if (m_ascii) // one byte per unit throughout
            return m_byte + offset;
        if (m_text.isNarrow) {
            // A byte per unit, one more for Latin-1 above ASCII; a unit kept
            // aside (a zero byte) takes two bytes below U+0800 or in a pair,
            // else three.
            const auto* p = reinterpret_cast<const unsigned char*>(m_text.narrow.constData());
            // 0xE9 counts 1 + 1 = 2 bytes. U+20AC kept aside counts 1 for its zero byte and 2 more
            // from wider, 3 in all; each half of a pair counts 2, together 4.
            int64_t high = 0;
            for (int64_t i = m_unit; i < offset; ++i)
                high += p[i] >> 7;
            m_byte += offset - m_unit + high;
            if (const XWideUnits* wider = m_text.wider.get())
                wider->forEach(m_unit, offset, [this](int64_t, char16_t c) {
                    m_byte += c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? 1 : 2;
                });
            m_unit = offset;
            return m_byte;
        }
        // Each stretch is converted on its own, so here an offset must not fall between the two
        // halves of a surrogate pair.
        const QStringView stretch = QStringView(m_text.wide).mid(qsizetype(m_unit), qsizetype(offset - m_unit));
        m_unit = offset;
        if (QtPrivate::isAscii(stretch)) {
            m_byte += stretch.size();
            return m_byte;
        }
        // Qt's converter is vectorised; counting by hand is several times
        // slower. A long stretch goes through in pieces, so that a part dense
        // in other scripts is never held a second time as UTF-8; the encoder
        // carries a pair cut between two pieces.
        constexpr qsizetype kPiece = qsizetype(1) << 16;
        if (stretch.size() <= kPiece) {
            m_byte += stretch.toUtf8().size();
            return m_byte;
        }
        QStringEncoder encoder(QStringEncoder::Utf8);
        QByteArray buffer(encoder.requiredSpace(kPiece), Qt::Uninitialized);
        // Each piece overwrites the one before in buffer, since only its length is wanted.
        for (qsizetype at = 0; at < stretch.size(); at += kPiece) {
            const char* end = encoder.appendToBuffer(buffer.data(), stretch.mid(at, kPiece));
            m_byte += end - buffer.constData();
        }
        return m_byte;
    }

private:
    const XSource& m_text;
    // m_unit and m_byte mark the same place, in UTF-16 units and in bytes. In the ASCII case both
    // stay at the start.
    int64_t m_unit = 0;
    int64_t m_byte;
    bool m_ascii;
};

} // namespace

std::shared_ptr<const OdpGlueIndex> OdpGlueIndex::of(const model::Presentation& document)
{
    auto index = std::make_shared<OdpGlueIndex>();
    for (const auto& entity : document.whereType(model::EntityFilter(model::EntityKind::connectorObject))) {
        const auto& connector = static_cast<const model::ConnectorObject&>(*entity);
        for (const auto& end : {connector.start(), connector.end()})
            if (end) {
                QStringList& glued = index->connectors[end->objectId];
                // A connector with both ends on one object comes up twice here but is listed once.
                if (!glued.contains(connector.id()))
                    glued.append(connector.id());
            }
    }
    return index;
}

// Ranges must be in order and must not overlap, as the reader goes forward through gap, block,
// gap, block and then the tail. known must be another vector than sums, which is cleared before
// known is read. Without ranges, the tail is all of bytes.
uint32_t OdpContentPages::checkSum(const PackedBytes& bytes, const std::vector<std::pair<int64_t, int64_t>>& ranges,
                                   std::vector<uint32_t>& sums, const std::vector<uint32_t>& known,
                                   const std::function<bool(size_t)>& reuse)
{
    // Joining two sums costs about as much as summing a page, so sums are
    // kept by blocks of pages. The stretches come in order, so a deflated
    // content is summed as it inflates, never whole in memory.
    PackedBytes::Reader reader(bytes);
    const auto sumOf = [&reader](int64_t from, int64_t to) { return reader.crc32(from, to); };
    // Rounded up: 20 pages make 3 blocks, of pages 0 to 7, 8 to 15 and 16 to 19.
    const size_t blocks = (ranges.size() + kSumBlock - 1) / kSumBlock;
    // With another number of blocks, the known sums cannot be matched block for block, and every
    // block is summed afresh.
    const bool anyKnown = reuse && known.size() == blocks;
    sums.assign(blocks, 0);
    uLong whole = 0;
    int64_t at = 0;
    for (size_t block = 0; block < blocks; ++block) {
        const int64_t from = ranges[block * kSumBlock].first;
        const int64_t to = ranges[std::min(ranges.size(), (block + 1) * kSumBlock) - 1].second;
        // The bytes before a block are summed even where the block itself is reused. crc32_combine
        // needs the length of the second stretch to shift the first sum past it.
        whole = crc32_combine(whole, sumOf(at, from), z_off_t(from - at));
        sums[block] = anyKnown && reuse(block) ? known[block] : sumOf(from, to);
        whole = crc32_combine(whole, sums[block], z_off_t(to - from));
        at = to;
    }
    whole = crc32_combine(whole, sumOf(at, bytes.size()), z_off_t(bytes.size() - at));
    return uint32_t(whole);
}

std::shared_ptr<OdpContentPages> OdpContentPages::read(const std::shared_ptr<const XmlPart>& content)
{
    // The offsets of the pages refer to the source text, which a changed tree no longer matches.
    if (!content || !content->root() || content->changed() || content->source().encoding != XmlEncoding::utf8)
        return nullptr;
    const XElement* body = content->root()->element(kOdfOfficeNs, u"body");
    const XElement* presentation = body ? body->element(kOdfOfficeNs, u"presentation") : nullptr;
    if (!presentation)
        return nullptr;
    auto pages = std::make_shared<OdpContentPages>();
    pages->bytes = content->keptBytes();
    const XmlSourceText& source = content->source();
    std::vector<std::pair<int64_t, int64_t>> stretches;
    for (const XNodePtr& child : presentation->childNodes()) {
        // Only direct children named draw:page get a place. A presentation without any still gives
        // a table, with empty lists.
        const XElement* page = child->tryAs<XElement>();
        if (!page || !page->isNamed(kOdfDrawNs, u"page"))
            continue;
        stretches.emplace_back(page->start(), page->end());
        pages->elements.push_back(page);
    }
    // Byte offsets include the three bytes of a UTF-8 byte order mark, which the unit offsets
    // leave out.
    pages->ranges = byteRanges(source.units(), source.hasBom ? 3 : 0, pages->bytes.size(), stretches);
    pages->crc32 = checkSum(pages->bytes, pages->ranges, pages->blockSums);
    // elements holds bare pointers into this tree, so the table has to keep it alive.
    pages->trees.push_back(content);
    return pages;
}

std::vector<std::pair<int64_t, int64_t>> OdpContentPages::byteRanges(
    const XSource& text, int64_t mark, int64_t bytes, const std::vector<std::pair<int64_t, int64_t>>& stretches)
{
    OdpUtf8Offsets offsets(text, mark, bytes);
    std::vector<std::pair<int64_t, int64_t>> ranges;
    ranges.reserve(stretches.size());
    for (const auto& [from, to] : stretches) {
        // Taken in a statement of its own: as two arguments of one call, at(from) and at(to) could
        // run in either order, and the lower offset must come first.
        const int64_t start = offsets.at(from);
        ranges.emplace_back(start, offsets.at(to));
    }
    return ranges;
}

// The names inside the parentheses are the parameters, not the members. pages starts out null, so
// groupByPage does nothing until it is set.
OdpAnchors::OdpAnchors(std::shared_ptr<const XmlPart> content, std::shared_ptr<const XmlPart> meta,
                       std::shared_ptr<const OdfStyleSheet> sheet, std::shared_ptr<const XmlPart> styles)
    : content(std::move(content)), styles(std::move(styles)), meta(std::move(meta)), sheet(std::move(sheet))
{
}

OdpAnchors::~OdpAnchors() = default;

bool OdpAnchors::isInStyles(const XElement& element) const
{
    if (!styles)
        return false;
    // Climbs to the topmost node and compares addresses, so an equal element of another tree gives
    // false.
    const XNode* node = &element;
    while (node->parent())
        node = node->parent();
    return node == &styles->document();
}

void OdpAnchors::groupByPage(const std::vector<size_t>* only)
{
    if (!pages)
        return;
    constexpr int none = OrderedTextMap<int>::kNoTag;
    std::unordered_map<const XElement*, int> pageIndex;
    // Places beyond the table are passed over.
    const auto list = [&](size_t page) {
        if (page < pages->elements.size())
            pageIndex.emplace(pages->elements[page], int(page));
    };
    if (only) {
        for (const size_t page : *only)
            list(page);
    } else {
        pageIndex.reserve(pages->elements.size());
        for (size_t page = 0; page < pages->elements.size(); ++page)
            list(page);
    }
    // A page is a child of office:presentation.
    const auto pageOf = [&pageIndex](const XElement* element) -> int {
        if (!element)
            return none;
        // node stays one step below parent, so once parent is the presentation, node is its child
        // on the way to element. That child may be no listed page, and an element outside any
        // presentation runs up to the root; both give none.
        const XNode* node = element;
        while (const XNode* parent = node->parent()) {
            if (const XElement* above = parent->tryAs<XElement>(); above && above->isNamed(kOdfOfficeNs, u"presentation")) {
                const auto found = pageIndex.find(static_cast<const XElement*>(node));
                return found == pageIndex.end() ? none : found->second;
            }
            node = parent;
        }
        return none;
    };
    // The page all of the elements (nulls apart) lie on, or none.
    const auto common = [&pageOf](auto first, auto last) -> int {
        int page = none;
        for (; first != last; ++first) {
            if (!*first)
                continue;
            // One element off the listed pages, or on another page than those before it, settles
            // the matter: pages 2, 2, 3 give none, while 2, null, 2 gives 2.
            const int here = pageOf(*first);
            if (here == none || (page != none && here != page))
                return none;
            page = here;
        }
        return page;
    };
    // With a list, pageIndex lacks the other pages, and pageOf would give none for entries already
    // tagged with them. So only untagged runs are looked at then.
    const bool untagged = only != nullptr;
    elements.regroup(pageOf, untagged);
    textContainers.regroup(pageOf, untagged);
    paragraphs.regroup(
        [&common](const std::map<int, const XElement*>& byKey) {
            std::vector<const XElement*> all;
            all.reserve(byKey.size());
            for (const auto& [key, element] : byKey)
                all.push_back(element);
            return common(all.begin(), all.end());
        },
        untagged);
    tables.regroup(
        [&common](const std::shared_ptr<const OdpTableAnchor>& table) {
            // A table anchor points at table, row and cell elements alike, so its entry belongs to
            // a page only if all of them lie there.
            std::vector<const XElement*> all{table->table};
            all.insert(all.end(), table->rows.begin(), table->rows.end());
            for (const auto& row : table->cells)
                all.insert(all.end(), row.begin(), row.end());
            return common(all.begin(), all.end());
        },
        untagged);
}

void OdpAnchors::forget(const QString& id)
{
    // The maps keep insertion order, so a removal rebuilds them without the key.
    const auto without = [&id](auto& map) {
        // Tested first, so that a map without the key is not rebuilt.
        if (!map.contains(id))
            return;
        std::remove_reference_t<decltype(map)> kept;
        for (const auto& [key, value] : map)
            if (key != id)
                kept.put(key, value);
        map = std::move(kept);
    };
    // The other maps, such as tables and mediaEntries, keep what they hold for id.
    without(elements);
    without(textContainers);
    without(paragraphs);
}

} // namespace pellavo::formats
