// SVG path data (the text of a "d" attribute) read into the model's path form.
//
// Quadratic curves and elliptical arcs become cubics, so the result holds only moves,
// lines, cubics and closes. The reader is lenient and never throws: it stops at the
// first command it cannot complete and returns the path built so far. A number too
// large for a double counts as malformed; one too small to tell from 0 reads as 0.
#pragma once

#include "model/geometry/path_builder.h"
#include "model/geometry/path_data.h"
#include "model/geometry/vec2.h"

#include <QStringView>

namespace pellavo::model {

class SvgPath {
public:
    // The path of the data; the empty path for empty text or text that does not begin
    // with a command. Costs one pass over the text.
    [[nodiscard]] static PathData parse(QStringView text);

    // Appends the cubics of the elliptical arc from `from` to `to` (SVG's endpoint
    // parameters; rotation in degrees). Nothing when the ends coincide, a line when a
    // radius is 0 or the arc cannot be computed in doubles; at most four cubics.
    static void arcTo(PathBuilder& builder, Vec2 from, Vec2 to, bool largeArc, bool sweep, double rx, double ry,
                      double rotation);

    // Appends the one cubic equal to the quadratic curve from, control, to.
    static void quadTo(PathBuilder& builder, Vec2 from, Vec2 control, Vec2 to);
};

} // namespace pellavo::model
