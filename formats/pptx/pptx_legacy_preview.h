// The preview picture of an embedded object in the older form.
//
// Newer files keep an embedded object's preview as an ordinary blip inside its
// oleObj element. Older ones only name a shape (oleObj's spid); the picture is
// the imagedata of the VML shape of that id in the slide's legacy drawing part,
// reached through the VML part's own relationships. VML is often not well
// formed, so that part is scanned as text instead of parsed, and each VML part
// is read at most once per document (the cache the reader keeps).
#pragma once

#include "formats/package/opc_package.h"
#include "formats/pptx/pptx_anchors.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <optional>

namespace pellavo::formats {

class Package;
class XElement;
class XAttribute;

// VML part name to its decoded text, or to none when it could not be read.
using PptxVmlTexts = std::map<QString, std::optional<QString>>;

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
                                                                const XElement& element, PptxVmlTexts& cache);

    // The relationship id of the image of the VML shape with that id: its
    // first v:imagedata, read by o:relid else r:id, when it stands inside the
    // shape. None for no text or no such shape or image.
    [[nodiscard]] static std::optional<QString> imageRelId(const std::optional<QString>& vmlText, QStringView shapeId);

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
