// Any shape geometry as a DrawingML custom definition.
//
// A PPTX file stores a shape either as a preset or as a custom geometry. Geometry
// that is neither (ODF enhanced geometry, freeform paths) is written as a custom
// definition made here. Coordinates become integer texts: a path in whole units
// keeps its own coordinate space exactly; anything else is evaluated at the
// object's size, which makes curves a faithful but resolution-bound copy.
#pragma once

#include "model/base/ref.h"
#include "model/shapes/shape_definition.h"

#include <cstdint>

namespace pellavo::model {

class ShapeGeometry;
class PathGeometry;
struct ShapeOutline;

class CustomDefinition {
public:
    // The custom definition of geometry for an object of width × height EMU:
    // - an OoxmlGeometry: its own definition (the same object);
    // - a PathGeometry: fromPathGeometry, when that does not decline;
    // - anything else: fromOutline of the geometry's outline at max(width, 1) ×
    //   max(height, 1) (rectangle fallback included), without corner rounding.
    // Never fails and never returns null.
    [[nodiscard]] static Ref<ShapeDefinition> fromGeometry(const ShapeGeometry& geometry, int64_t width,
                                                           int64_t height);

    // The exact form of a path geometry: one path with no guides, sites or text
    // rectangle. The path keeps its own coordinate space when that space is at least
    // 1 × 1 and every point is finite and whole; otherwise it is scaled from its space
    // into max(width, 1) × max(height, 1) and rounded there. Filled gives fill mode
    // norm, else none; always stroked. Null when the path is empty or does not start
    // with a move.
    [[nodiscard]] static Ref<ShapeDefinition> fromPathGeometry(const PathGeometry& geometry, int64_t width,
                                                               int64_t height);

    // An outline evaluated at width × height as a definition of that size: one path
    // per outline path (fill mode and stroke kept), the text rectangle and the
    // connection sites (angles normalised to 0..21600000). A text box or site
    // coordinate within half a unit of an edge becomes the edge's name (l, t, r, b);
    // any other becomes a guide g0, g1, ... "*/ w N 100000" (or h) in call order:
    // text l, t, r, b, then each site's x and y. Coordinates and N are rounded half
    // away from zero; NaN and infinity are written as 0, and values beyond the 64-bit
    // range are held at its ends. width and height are at least 1.
    [[nodiscard]] static Ref<ShapeDefinition> fromOutline(const ShapeOutline& outline, int64_t width,
                                                          int64_t height);
};

} // namespace pellavo::model
