// The preview picture of an embedded object in the older form.
//
// Newer files keep an embedded object's preview as an ordinary blip inside its
// oleObj element. Older ones only name a shape (oleObj's spid); the picture is
// the imagedata of the VML shape of that id in the slide's legacy drawing part,
// reached through the VML part's own relationships. VML is often not well
// formed, so that part is scanned as text instead of parsed. Each VML part is
// read and scanned at most once per document, into a small index of its
// shapes' images that the reader keeps in place of the text: a drawing may be
// hundreds of megabytes and be named by thousands of objects.
#pragma once

#include "formats/package/opc_package.h"
#include "formats/pptx/pptx_anchors.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::formats {

class Package;
class XElement;
class XAttribute;

// The shapes of one VML drawing that have an image, by the ids their start
// tags give, made in one pass over the drawing's text. It holds only those ids
// and each image's relationship id once, never the text: for an ordinary
// drawing a tiny part of it, and at worst about its size.
class PptxVmlIndex {
public:
    explicit PptxVmlIndex(QStringView vmlText);

    // The relationship id of the image of the VML shape with that id: the
    // first v:imagedata inside it, read by o:relid else r:id, of the first
    // shape that has one. None for no such shape or image.
    [[nodiscard]] std::optional<QString> imageRelId(QStringView shapeId) const;

    // Shape ids with an image.
    [[nodiscard]] size_t size() const { return m_entries.size(); }

private:
    // Spans of m_text; offsets fit 32 bits, drawings being capped far below.
    struct Entry {
        uint32_t idStart;
        uint32_t idLength;
        uint32_t relStart;
        uint32_t relLength;
    };
    QString m_text;               // the ids and relationship ids, one after another
    std::vector<Entry> m_entries; // sorted by id, one per id
};

// The legacy drawings one read has looked at.
struct PptxVmlDrawings {
    // Part name to its index, or to none when the part could not be read.
    std::map<QString, std::optional<PptxVmlIndex>> indexes;
    // Drawing texts scanned so far: one per readable part however many
    // objects look into it.
    int64_t scans = 0;
};

class PptxLegacyFallback {
public:
    // VML parts above this many bytes are not read.
    static constexpr int64_t kMaxVmlBytes = 268435456;

    // The relationship (of the VML part, internal and resolved) of the preview
    // picture of the embedded object in element, found through the legacy VML
    // drawings among the relationships of the part holding it; none when there
    // is no such preview. Never throws for a broken or missing VML part.
    [[nodiscard]] static std::optional<OpcRelationship> preview(Package& package,
                                                                const OrderedTextMap<OpcRelationship>& relationships,
                                                                const XElement& element, PptxVmlDrawings& drawings);

    // The non-empty value of the attribute name in the text of one tag, written
    // after a single space with double or single quotes; none otherwise.
    [[nodiscard]] static std::optional<QString> tagAttribute(QStringView tag, QStringView name);

    // The spid of the first oleObj (element itself, then its descendants) that
    // gives a non-empty one.
    [[nodiscard]] static std::optional<QString> oleShapeIdOf(const XElement& element);
};

// The attribute's name after its first ":", or the whole name.
[[nodiscard]] QStringView attributeLocalName(const XAttribute& attribute);

} // namespace pellavo::formats
