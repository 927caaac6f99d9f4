// Small ODF XML helpers shared by ODP reading, writing and patching: the
// namespaces the readers match, attribute lookups by namespace, and the
// frame of a drawing element (position, size and draw:transform).
//
// Elements and attributes are always matched by namespace URI and local name,
// never by prefix. Nothing here throws on malformed input: unreadable values
// fall back as each function says.
#pragma once

#include "formats/odp/odf_namespaces.h"
#include "model/base/ref.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/vec2.h"
#include "model/objects/placeholder.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>

namespace pellavo::model {
class Fill;
}

namespace pellavo::formats {

class XElement;

// Namespaces ODP reading needs beside those of odf_namespaces.h.
inline const QString kOdfMetaNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:meta:1.0");
inline const QString kOdfDcNs = QStringLiteral("http://purl.org/dc/elements/1.1/");
inline const QString kOdfScriptNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:script:1.0");
inline const QString kOdfAnimNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:animation:1.0");
inline const QString kOdfSmilNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:smil-compatible:1.0");
inline const QString kOdfDr3dNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0");

// Whether a placeholder of that role is filled with an object (table, chart,
// picture, media) rather than typed into: empty, its frame holds nothing.
[[nodiscard]] bool odpPlaceholderTakesObject(model::PlaceholderRole role);

// The attribute of that local name in one namespace (XElement::attribute);
// none when absent or when the element is null.
[[nodiscard]] std::optional<QString> presentationAttr(const XElement* element, QStringView localName);
[[nodiscard]] std::optional<QString> drawAttr(const XElement* element, QStringView localName);
[[nodiscard]] std::optional<QString> svgAttr(const XElement* element, QStringView localName);
[[nodiscard]] std::optional<QString> textAttr(const XElement* element, QStringView localName);
[[nodiscard]] std::optional<QString> styleAttr(const XElement* element, QStringView localName);
[[nodiscard]] std::optional<QString> loextAttr(const XElement* element, QStringView localName);
[[nodiscard]] std::optional<QString> ownAttr(const XElement* element, QStringView localName);

// A 2-D affine matrix mapping (x, y) to (a·x + c·y + e, b·x + d·y + f); e and
// f are EMU.
struct OdfMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    // A draw:transform list (rotate, translate, scale, skewX, skewY, matrix),
    // applied to the element in the order written. None when anything but
    // white space stands between or around the operations, or an operation has
    // the wrong arguments. A blank text is the identity.
    [[nodiscard]] static std::optional<OdfMatrix> parse(QStringView text);
    // This matrix first, then other.
    [[nodiscard]] OdfMatrix multiply(const OdfMatrix& other) const;
    // A pure rotation plus translation (no scale, mirror or skew).
    [[nodiscard]] bool isRotation() const;
    // The rotation plus translation that puts the corners of a width × height
    // box nearest (least squares) to where this matrix puts them; it maps the
    // box's centre as this matrix does.
    [[nodiscard]] OdfMatrix nearestRotation(double width, double height) const;
    // How far apart this matrix and other put the corners of a width × height
    // box: the largest of the four distances (NaN when any is).
    [[nodiscard]] double cornerDistance(const OdfMatrix& other, double width, double height) const;
    // The frame of a width × height box moved by a rotation matrix: the mapped
    // centre, the clockwise rotation on the model's angle grid.
    [[nodiscard]] model::EmuFrame toFrame(int64_t width, int64_t height, bool flipH, bool flipV) const;
    [[nodiscard]] model::Vec2 apply(double x, double y) const;

    bool operator==(const OdfMatrix&) const = default;

    // One operation with its argument list; compiled once.
    [[nodiscard]] static const QRegularExpression& opPattern();
};

struct OdfFrame {
    model::EmuFrame frame;
    // The transform was not a rotation, nor within kUnseenSkew of one: the
    // frame is only the element's bounding box (or its size at the origin when
    // even that is unusable).
    bool skewed = false;
};

class OdfFrames {
public:
    // Half a point in EMU. Files carry rotations whose skew or scale is a
    // rounding error; when every corner of the box lies this close to where
    // the nearest rotation puts it, the transform is read as that rotation.
    static constexpr double kUnseenSkew = 6350;

    // The frame of a drawing element from svg:x, svg:y, svg:width, svg:height
    // and draw:transform.
    [[nodiscard]] static OdfFrame read(const XElement& element, bool flipH = false, bool flipV = false);
};

// The mirrors of a shape's enhanced geometry (draw:mirror-horizontal and
// draw:mirror-vertical); none for an element without one.
struct OdfMirrors {
    bool horizontal = false;
    bool vertical = false;
    [[nodiscard]] bool any() const { return horizontal || vertical; }
    bool operator==(const OdfMirrors&) const = default;
};
[[nodiscard]] OdfMirrors odfMirrorsOf(const XElement& shape);

// How a shape's outline lies on the page: its mirrors, then its turn (degrees
// clockwise) about the centre of its unturned box of width by height.
struct OdfPlacement {
    OdfMirrors mirrors;
    double rotation = 0;
    double width = 0;
    double height = 0;
    [[nodiscard]] bool any() const { return mirrors.any() || rotation != 0; }
    // As the model's frame places it.
    [[nodiscard]] static OdfPlacement of(const model::EmuFrame& frame);
    // As the element places it in the file.
    [[nodiscard]] static OdfPlacement of(const XElement& shape);
};

// Another program's mirrored or turned shape mirrors and turns its outline
// alone: its gradient runs over the page as the file writes it (a radial one's
// centre a fraction of the box around the turned outline), where the model
// mirrors and turns a fill with its shape. The gradient the model holds from
// the file's, and the file's from the model's. Any other fill, and any fill of
// a shape neither mirrored nor turned, is as given.
[[nodiscard]] model::Ref<model::Fill> odfGradientAsRead(const model::Ref<model::Fill>& fill, const OdfPlacement& at);
[[nodiscard]] model::Ref<model::Fill> odfGradientAsWritten(const model::Ref<model::Fill>& fill,
                                                           const OdfPlacement& at);

} // namespace pellavo::formats
