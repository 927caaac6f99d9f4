// What an ODP read keeps of its source package beside the document.
//
// Saving in place edits exactly the elements the document was read from, so
// the anchors hold the parsed parts (never edited: the patcher works on fresh
// trees), the style sheet, and maps from model ids and text body keys to the
// elements they came from. They are filled only while one read runs; after
// the read nothing changes them.
#pragma once

#include "formats/codec/document_codec.h"
#include "formats/inventory/compat_inventory.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/xml/xml_tree.h"
#include "formats/zip/packed_bytes.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::formats {

class OdfStyleSheet;
class XElement;
class XmlPart;
struct OdpTableAnchor;

// Where the pages of content.xml lie: its bytes, and for each draw:page of
// the presentation (in order) its stretch of those bytes and the element it
// was last read as. A read fills it from the tree it made. A save that parsed
// only the pages it edited leaves the elements of the other pages in the
// trees of earlier saves, which the table keeps alive; the anchors' content
// part then holds everything of content.xml except those pages, which
// placeholders stand in for.
struct OdpContentPages {
    PackedBytes bytes;
    uint32_t crc32 = 0; // of bytes
    std::vector<std::pair<int64_t, int64_t>> ranges;
    // The crc32 of each block of kSumBlock pages, from the first page's start
    // to the last one's end.
    std::vector<uint32_t> blockSums;
    static constexpr size_t kSumBlock = 8;
    std::vector<const XElement*> elements;
    std::vector<std::shared_ptr<const XmlPart>> trees;

    // The table of a UTF-8 part as read (null for any other part, or one
    // without an office:presentation).
    [[nodiscard]] static std::shared_ptr<OdpContentPages> read(const std::shared_ptr<const XmlPart>& content);
    // The crc32 of bytes whose pages lie at `ranges`, joined from the sums
    // of the blocks of pages and of the stretches around them. Where
    // reuse(block) holds, the block's bytes are those `known` (sums of a
    // table of as many pages) was taken of; `sums` gets every block's sum.
    [[nodiscard]] static uint32_t checkSum(const PackedBytes& bytes, const std::vector<std::pair<int64_t, int64_t>>& ranges,
                                           std::vector<uint32_t>& sums, const std::vector<uint32_t>& known = {},
                                           const std::function<bool(size_t)>& reuse = {});
    // Stretches of a text (UTF-16 offsets, in increasing order) as byte
    // ranges of its UTF-8 form of `bytes` bytes after a mark of `mark` bytes.
    [[nodiscard]] static std::vector<std::pair<int64_t, int64_t>> byteRanges(
        const XSource& text, int64_t mark, int64_t bytes, const std::vector<std::pair<int64_t, int64_t>>& stretches);
};

// The connectors glued to each object of a document: object id to the ids of
// the connectors with an end on it. A move looks up the connectors of what it
// moved instead of walking every connector.
struct OdpGlueIndex {
    QHash<QString, QStringList> connectors;

    [[nodiscard]] static std::shared_ptr<const OdpGlueIndex> of(const model::Presentation& document);
};

class OdpAnchors final : public CodecAnchors {
public:
    OdpAnchors(std::shared_ptr<const XmlPart> content, std::shared_ptr<const XmlPart> meta,
               std::shared_ptr<const OdfStyleSheet> sheet, std::shared_ptr<const XmlPart> styles);
    OdpAnchors(const OdpAnchors&) = delete;
    OdpAnchors& operator=(const OdpAnchors&) = delete;
    ~OdpAnchors() override;

    std::shared_ptr<const XmlPart> content;
    std::shared_ptr<const XmlPart> styles; // null without a styles.xml holding XML
    std::shared_ptr<const XmlPart> meta;   // likewise
    std::shared_ptr<const OdfStyleSheet> sheet;
    // Null when content.xml is not UTF-8 or holds no presentation.
    std::shared_ptr<const OdpContentPages> pages;
    // Of the document these anchors were read or saved as; null when not known.
    std::shared_ptr<const OdpGlueIndex> glue;

    // Model id to the element it was read from: slides, masters, layouts,
    // themes, named styles and slide objects.
    OrderedTextMap<const XElement*> elements;
    // Text body key to the element holding its paragraphs.
    OrderedTextMap<const XElement*> textContainers;
    // Text body key to its paragraphs by key.
    OrderedTextMap<std::map<int, const XElement*>> paragraphs;
    // Media id to the package entry it was read from.
    OrderedTextMap<QString> mediaEntries;
    // Master or layout id to the style:name of its master page.
    OrderedTextMap<QString> masterPageNames;
    CompatInventory inventory;
    // Table object id to its table anchor.
    OrderedTextMap<std::shared_ptr<const OdpTableAnchor>> tables;
    // Entries the patcher retired: name to (media type, bytes).
    OrderedTextMap<std::pair<std::optional<QString>, std::optional<QByteArray>>> retired;

    // Whether the element lies in styles.xml (false for content.xml and for
    // elements attached to no part).
    [[nodiscard]] bool isInStyles(const XElement& element) const;

    // Drops the element, text container and paragraph entries of these ids.
    void forget(const QString& id);

    // Tags the runs of the element, text container, paragraph and table maps
    // with the page (its place in `pages`) all their elements lie on, so that
    // a save that reparses only some pages passes the others' entries on
    // as they are. Without `only`, every entry is looked at and the maps are
    // split into runs by page; with it, only untagged runs are, and only the
    // listed pages can be found. Nothing happens without a page table.
    void groupByPage(const std::vector<size_t>* only = nullptr);
};

} // namespace pellavo::formats
