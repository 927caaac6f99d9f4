/*
 * Turns the ops of a draw list into calls on a Canvas: a paint call walks the ops in order, and
 * each goes by its kind to the path, text, image or group painter, where a group recurses with its
 * own transform, clip, shadow and fade. Path fills pass through gradientPaint, which settles the
 * geometry and colours, and then through brushOf, which makes the Qt brush. pixelScale travels
 * down the recursion, so pictures are asked for at the pixel size they will cover. Engine paths,
 * dashed outlines and elliptical textures are kept in per-thread stores, so threads painting at
 * once share none of them. Every save or layer opened on the canvas is closed in the same method,
 * even when drawing is stopped halfway.
 */
#include "render/backends/draw_list_painter.h"

#include "render/backends/shadow_cache.h"
#include "render/backends/shaped_text_cache.h"
#include "render/backends/slide_pictures.h"

#include "model/geometry/affine.h"
#include "model/base/weak_memo.h"
#include "model/geometry/box.h"
#include "model/geometry/path_command.h"
#include "model/geometry/path_data.h"
#include "render/canvas/canvas.h"
#include "render/canvas/draw_cancel.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/text/paragraph_engine.h"
#include "render/text/run_decorations.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace pellavo::render {

namespace {

// Floor for gradient lengths and radii, so a box without extent still gives two distinct end
// points and a radius above zero.
constexpr double kMinLength = 1e-9;
// Floor for a crop's width and height where they divide, so an empty crop asks for a huge picture
// size rather than an infinite one.
constexpr double kMinCrop = 1e-6;
// Bound on the dash and gap entries walked per subpath. It ends the loop when tiny dashes meet a
// very long line; what lies beyond the bound gets no dashes.
constexpr int kMaxDashEntries = 200000;
// Curves are flattened this many times finer than a list unit before dashing.
constexpr double kDashFlattening = 64;

// The top byte is alpha: 0x00FF0000 is fully transparent and skipped, 0x01FF0000 is still painted.
bool visible(uint32_t argb)
{
    return (argb >> 24) != 0;
}

QTransform qtTransform(const model::Affine& t)
{
    return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty);
}

QRectF qtRect(const model::Box& box)
{
    return QRectF(box.x, box.y, box.width, box.height);
}

// Appends the part of polygon between distances from and to along it (cumulative
// lengths in along), as one open subpath.
void addPolylinePiece(QPainterPath& out, const QPolygonF& polygon, const std::vector<double>& along, double from,
                      double to)
{
    // Finds the segment holding a distance and interpolates in it. With along = {0, 10, 25},
    // distance 10 gives segment 2 at t = 0, and 25 runs past the end, so it is clamped back to
    // segment 2 at t = 1. The clamp needs at least two points, which dashedUiPath checks before
    // calling.
    const auto pointAt = [&](double distance, size_t& segment) {
        segment = size_t(std::upper_bound(along.begin(), along.end(), distance) - along.begin());
        segment = std::clamp<size_t>(segment, 1, along.size() - 1);
        const double length = along[segment] - along[segment - 1];
        // Repeated points make a segment of no length; t = 0 avoids dividing by it.
        const double t = length > 0 ? (distance - along[segment - 1]) / length : 0;
        return polygon[qsizetype(segment - 1)] + (polygon[qsizetype(segment)] - polygon[qsizetype(segment - 1)]) * t;
    };
    size_t first = 0;
    size_t last = 0;
    out.moveTo(pointAt(from, first));
    const QPointF end = pointAt(to, last);
    // first is also the index of the first vertex after the start, so the vertices between both
    // ends are kept and a dash bends round corners. From 5 to 20 on {0, 10, 25}, first is 1 and
    // last is 2, so just vertex 1 lies between.
    for (size_t i = first; i < last; ++i)
        out.lineTo(polygon[qsizetype(i)]);
    out.lineTo(end);
}

Qt::PenCapStyle qtCap(DrawCap cap)
{
    // There is no default, so a compiler can warn about a new enumerator; butt leaves the switch
    // for the flat cap below.
    switch (cap) {
    case DrawCap::round: return Qt::RoundCap;
    case DrawCap::square: return Qt::SquareCap;
    case DrawCap::butt: break;
    }
    return Qt::FlatCap;
}

Qt::PenJoinStyle qtJoin(DrawJoin join)
{
    switch (join) {
    case DrawJoin::round: return Qt::RoundJoin;
    case DrawJoin::bevel: return Qt::BevelJoin;
    case DrawJoin::miter: break;
    }
    // A miter past the limit falls back to a bevel, as in SVG.
    return Qt::SvgMiterJoin;
}

// Maps a scaled unit grid onto the box: the origin lands on the box's top left corner and one step
// there is scale units long.
model::Affine boxTransform(const model::Box& box, double scale)
{
    return model::Affine::translation(box.x, box.y).multiply(model::Affine::scale(scale, scale));
}

// NaN would break the ordering the sort relies on; it sorts and clamps as 0.
double positionOf(const GradientStop& stop)
{
    return std::isnan(stop.position) ? 0.0 : stop.position;
}

std::vector<GradientStop> sortedStops(const std::vector<GradientStop>& stops)
{
    std::vector<GradientStop> out = stops;
    // The sort must be stable: two stops at one position form a hard edge, and their order in the
    // list decides which colour comes first.
    std::stable_sort(out.begin(), out.end(),
                     [](const GradientStop& a, const GradientStop& b) { return positionOf(a) < positionOf(b); });
    return out;
}

// Expects stops already sorted by positionOf. colors and positions stay parallel, one entry per
// stop.
GradientRamp rampOf(const std::vector<GradientStop>& sorted, const std::optional<FillSpace>& space)
{
    GradientRamp ramp;
    ramp.colors.reserve(sorted.size());
    ramp.positions.reserve(sorted.size());
    for (const auto& stop : sorted) {
        ramp.colors.push_back(stop.argb);
        // Clamped after sorting, so stops at -0.2 and -0.1 both land on 0 but keep their order.
        ramp.positions.push_back(std::clamp(positionOf(stop), 0.0, 1.0));
    }
    // The matrix stays unset for an identity transform, and the brush makers then leave their own
    // transform alone.
    if (space && !(space->transform == model::Affine::identity))
        ramp.matrix = DrawListPainter::shaderMatrix(space->transform);
    return ramp;
}

// Lays the axis through the box's centre at the fill's angle in degrees, just long enough for the
// lines across its ends to touch the outermost corners. A 100 by 50 box has a half length of 50 at
// 0 degrees, 25 at 90 and about 53 at 45.
LinearShader linearShader(const LinearGradientFill& fill, const model::Box& area, GradientRamp ramp)
{
    const double theta = fill.angle * std::numbers::pi / 180;
    const model::Vec2 u{std::cos(theta), std::sin(theta)};
    const model::Vec2 c = area.center();
    const double half = std::max((area.width * std::abs(u.x) + area.height * std::abs(u.y)) / 2, kMinLength);
    return LinearShader{c - u * half, c + u * half, std::move(ramp)};
}

// centerX and centerY are fractions of the box. The radius reaches the farthest corner, so the
// last colour falls there: an 80 by 60 box gives 50 from its centre and 100 from its top left
// corner.
RadialShader radialShader(const RadialGradientFill& fill, const model::Box& area, GradientRamp ramp)
{
    const model::Vec2 center{area.x + area.width * fill.centerX, area.y + area.height * fill.centerY};
    double radius = kMinLength;
    for (const model::Vec2& corner : area.corners())
        radius = std::max(radius, center.distanceTo(corner));
    return RadialShader{center, radius, std::move(ramp)};
}

// The shader's colours over its box and its outer ellipse's box (a texture brush
// repeats beyond its picture), a texel at most every half point and 1024 along the
// longer side; the last few stay made.
QImage ellipticalTexture(const EllipticalShader& shader, QRectF& covered)
{
    // Set before the store is searched, because the caller places the texture by it on a hit as
    // well.
    covered = QRectF(shader.center.x - shader.radiusX, shader.center.y - shader.radiusY, shader.radiusX * 2,
                     shader.radiusY * 2)
                  .united(QRectF(shader.box.x, shader.box.y, shader.box.width, shader.box.height));
    // A 300 by 100 area gets density 2 and 600 by 200 texels; a 2048 by 1024 area gets 0.5 and
    // 1024 by 512. Each side has at least two texels.
    const double density = std::min(2.0, 1024 / std::max(covered.width(), covered.height()));
    const int columns = std::max(2, int(std::ceil(covered.width() * density)));
    const int rows = std::max(2, int(std::ceil(covered.height() * density)));
    // Measured from the shader's centre, not from the canvas origin, so the key below holds no
    // absolute position and the same shape moved elsewhere can reuse its texture.
    const QPointF origin = covered.topLeft() - QPointF(shader.center.x, shader.center.y);
    struct Made {
        std::vector<uint32_t> colors;
        std::vector<double> positions;
        std::array<double, 6> geometry;
        QImage image;
    };
    // Together with the colours and positions this is the whole key, compared exactly. The ramp's
    // matrix is left out because brushOf applies it to the brush and the pixels don't depend on
    // it; anything new that changes the pixels has to join the key.
    const std::array<double, 6> geometry{shader.radiusX, shader.radiusY, origin.x(), origin.y(), covered.width(),
                                         covered.height()};
    thread_local std::vector<Made> made;
    for (const Made& m : made)
        if (m.colors == shader.ramp.colors && m.positions == shader.ramp.positions && m.geometry == geometry)
            return m.image;
    QImage image(columns, rows, QImage::Format_ARGB32);
    const double stepX = covered.width() / columns;
    const double stepY = covered.height() / rows;
    for (int y = 0; y < rows; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        // Sampled at texel centres, hence the half step; sampling at the edges would shift the
        // picture by half a texel.
        const double dy = origin.y() + (y + 0.5) * stepY;
        for (int x = 0; x < columns; ++x) {
            const double dx = origin.x() + (x + 0.5) * stepX;
            line[x] = rampColorAt(shader.ramp, ellipticalPosition({dx, dy}, shader.radiusX, shader.radiusY));
        }
    }
    // Holds at most four textures and drops the one made first. A hit doesn't move an entry back,
    // so this goes by age, not by last use.
    if (made.size() >= 4)
        made.erase(made.begin());
    made.push_back({shader.ramp.colors, shader.ramp.positions, geometry, image});
    return image;
}

// Qt keeps one stop per position; nudge repeats to the next distinct doubles so a
// hard edge keeps both colours. Positions stay ascending and inside 0..1.
QGradientStops qtStops(const GradientRamp& ramp)
{
    std::vector<double> at = ramp.positions;
    // Upward pass: {0, 0.5, 0.5, 1} becomes {0, 0.5, the next double above 0.5, 1}. Since each
    // entry is compared with the already nudged one before it, longer runs of equal positions
    // spread out too.
    for (size_t i = 1; i < at.size(); ++i)
        at[i] = std::max(at[i], std::nextafter(at[i - 1], std::numeric_limits<double>::infinity()));
    // The upward pass can push repeats at the end past 1, so they are pressed back down from the
    // last: {0, 1, 1} ends as {0, the double just below 1, 1}.
    if (!at.empty() && at.back() > 1) {
        at.back() = 1;
        for (size_t i = at.size() - 1; i-- > 0;)
            at[i] = std::min(at[i], std::nextafter(at[i + 1], -std::numeric_limits<double>::infinity()));
    }
    QGradientStops stops;
    stops.reserve(qsizetype(at.size()));
    for (size_t i = 0; i < at.size(); ++i)
        stops.append({at[i], QColor::fromRgba(ramp.colors[i])});
    return stops;
}

QBrush gradientBrush(QGradient& gradient, const GradientRamp& ramp)
{
    // Pad carries the end colours on beyond the first and last stop, which a gradient box smaller
    // than the painted path relies on.
    gradient.setSpread(QGradient::PadSpread);
    gradient.setStops(qtStops(ramp));
    QBrush brush(gradient);
    if (ramp.matrix) {
        const ShaderMatrix& m = *ramp.matrix;
        // Picks the six 2D entries back out of the 4 by 4 layout that shaderMatrix writes.
        brush.setTransform(QTransform(m[0], m[1], m[4], m[5], m[12], m[13]));
    }
    return brush;
}

// The engine form of commands with every point mapped by map, appended to out.
template <class Map>
void appendMapped(QPainterPath& out, const model::PathCommands& commands, const Map& map)
{
    // A cubic takes three elements of a QPainterPath, the other commands at most one. The extra
    // one leaves room for the starting moveTo that Qt adds when a path begins with a drawing
    // command.
    qsizetype elements = 1;
    for (const model::PathCommandRef& command : commands)
        elements += command->kind() == model::PathCommandKind::cubicTo ? 3 : 1;
    out.reserve(out.elementCount() + elements);
    for (const model::PathCommandRef& command : commands) {
        switch (command->kind()) {
        case model::PathCommandKind::moveTo: {
            const model::Vec2 p = map(command->as<model::MoveTo>().point);
            out.moveTo(p.x, p.y);
            break;
        }
        case model::PathCommandKind::lineTo: {
            const model::Vec2 p = map(command->as<model::LineTo>().point);
            out.lineTo(p.x, p.y);
            break;
        }
        case model::PathCommandKind::cubicTo: {
            const auto& c = command->as<model::CubicTo>();
            const model::Vec2 c1 = map(c.control1), c2 = map(c.control2), end = map(c.end);
            out.cubicTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
            break;
        }
        case model::PathCommandKind::closePath:
            out.closeSubpath();
            break;
        }
    }
}

void appendCommands(QPainterPath& out, const model::PathCommands& commands)
{
    appendMapped(out, commands, [](model::Vec2 p) { return p; });
}

} // namespace

// Settles what a gradient fill paints before any Qt object is made. Solid and picture fills and
// gradients without stops give nullopt, which callers take as nothing to paint; a single stop
// gives its plain colour; two or more give a linear, radial or elliptical shader.
std::optional<GradientPaint> DrawListPainter::gradientPaint(const DrawFill& fill, const model::Box& box)
{
    const std::vector<GradientStop>* stops = nullptr;
    const std::optional<FillSpace>* space = nullptr;
    if (fill.is<LinearGradientFill>()) {
        stops = &fill.as<LinearGradientFill>().stops;
        space = &fill.as<LinearGradientFill>().space;
    } else if (fill.is<RadialGradientFill>()) {
        stops = &fill.as<RadialGradientFill>().stops;
        space = &fill.as<RadialGradientFill>().space;
    } else {
        return std::nullopt;
    }
    if (stops->empty())
        return std::nullopt;
    const std::vector<GradientStop> sorted = sortedStops(*stops);
    if (sorted.size() == 1)
        return PlainPaint{sorted.front().argb};
    // A fill with its own space is laid out in that space's box and ignores the caller's, which is
    // usually the bounds of the path.
    const model::Box area = *space ? (*space)->box : box;
    GradientRamp ramp = rampOf(sorted, *space);
    if (fill.is<LinearGradientFill>())
        return linearShader(fill.as<LinearGradientFill>(), area, std::move(ramp));
    if (fill.as<RadialGradientFill>().elliptical)
        return ellipticalShaderOver(std::move(ramp), area, fill.as<RadialGradientFill>().centerX,
                                    fill.as<RadialGradientFill>().centerY);
    return radialShader(fill.as<RadialGradientFill>(), area, std::move(ramp));
}

// Column by column: x axis, y axis, an untouched z axis, then the translation at indices 12 and
// 13. gradientBrush and brushOf read it by these indices, so all three have to change together.
ShaderMatrix DrawListPainter::shaderMatrix(const model::Affine& t)
{
    return {t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, 0, 1};
}

QBrush DrawListPainter::brushOf(const GradientPaint& paint)
{
    if (const auto* plain = std::get_if<PlainPaint>(&paint))
        return QBrush(QColor::fromRgba(plain->argb));
    if (const auto* linear = std::get_if<LinearShader>(&paint)) {
        QLinearGradient gradient(linear->from.x, linear->from.y, linear->to.x, linear->to.y);
        return gradientBrush(gradient, linear->ramp);
    }
    if (const auto* elliptical = std::get_if<EllipticalShader>(&paint)) {
        QRectF covered;
        QBrush brush(ellipticalTexture(*elliptical, covered));
        const QImage& texture = brush.textureImage();
        // In a product of QTransforms the left one acts first: texels are scaled to list units,
        // then moved to the covered corner. For 300 by 100 units at (10, 20) with 600 by 200
        // texels the scale is 0.5, and texel corner (600, 200) lands on (310, 120).
        QTransform placed = QTransform::fromScale(covered.width() / texture.width(), covered.height() / texture.height())
            * QTransform::fromTranslate(covered.x(), covered.y());
        if (elliptical->ramp.matrix) {
            const ShaderMatrix& m = *elliptical->ramp.matrix;
            // Multiplied in last, so the fill's own transform acts on the texture after it has
            // been placed in list units.
            placed *= QTransform(m[0], m[1], m[4], m[5], m[12], m[13]);
        }
        brush.setTransform(placed);
        return brush;
    }
    // std::get throws on any other alternative, so a new kind of GradientPaint needs its own
    // branch above this line.
    const auto& radial = std::get<RadialShader>(paint);
    QRadialGradient gradient(radial.center.x, radial.center.y, radial.radius);
    return gradientBrush(gradient, radial.ramp);
}

std::shared_ptr<const QPainterPath> DrawListPainter::uiPathOf(const model::PathData& path)
{
    // One table per thread: painting fills a path's lazily made parts (bounds, the
    // engine's vector form) without a lock, so a path object must stay with the thread
    // that paints it. Slides drawn at once on several threads share PathData.
    thread_local model::WeakMemo<model::PathCommands, std::shared_ptr<const QPainterPath>> memo(
        QStringLiteral("DrawListPainter.uiPath"));
    // The key is the shared command list, not the PathData, so paths sharing one list get one
    // engine path. A missing list gives an empty path rather than a null pointer, since the
    // callers dereference the result unchecked.
    return memo.get(path.sharedCommands(), [](const model::PathCommands* commands) {
        auto out = std::make_shared<QPainterPath>();
        if (commands)
            appendCommands(*out, *commands);
        return std::shared_ptr<const QPainterPath>(std::move(out));
    });
}

// Rounds to the nearest of 256 steps: 0.5 gives 128, 1.7 gives 255. NaN is caught first because
// clamp would let it through and converting it to int is undefined.
int opacityAlpha(double opacity)
{
    if (std::isnan(opacity))
        return 0;
    return int(std::round(std::clamp(opacity, 0.0, 1.0) * 255));
}

// Cuts a path into its dashes, each an open subpath, so that they can be stroked with a solid pen.
// Entries that are zero, negative or NaN are dropped, and with fewer than two left the path comes
// back uncut. The pattern starts anew on each subpath.
QPainterPath dashedUiPath(const QPainterPath& path, const std::vector<double>& dashes)
{
    std::vector<double> entries;
    for (const double d : dashes)
        if (d > 0)
            entries.push_back(d);
    if (entries.size() < 2)
        return path;
    if (entries.size() % 2 == 1)
        entries.insert(entries.end(), entries.begin(), entries.end());
    QPainterPath out;
    const QTransform finer = QTransform::fromScale(kDashFlattening, kDashFlattening);
    const QTransform back = QTransform::fromScale(1 / kDashFlattening, 1 / kDashFlattening);
    for (const QPolygonF& flat : path.toSubpathPolygons(finer)) {
        const QPolygonF polygon = back.map(flat);
        if (polygon.size() < 2)
            continue;
        // Distance from the subpath's start to each vertex: (0,0), (3,4), (3,10) gives 0, 5, 11.
        // addPolylinePiece searches it by bisection, so it must not decrease.
        std::vector<double> along(size_t(polygon.size()), 0.0);
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            const QPointF d = polygon[i] - polygon[i - 1];
            along[size_t(i)] = along[size_t(i - 1)] + std::hypot(d.x(), d.y());
        }
        const double length = along.back();
        // Written as a negation so that a NaN length is skipped along with a zero one.
        if (!(length > 0))
            continue;
        double distance = 0;
        // Even entries are drawn, odd ones are gaps. With {10, 5} on a length of 25 the pieces run
        // from 0 to 10 and from 15 to 25; min cuts the last dash at the end of the line.
        for (int used = 0; distance < length && used < kMaxDashEntries; ++used) {
            const double entry = entries[size_t(used) % entries.size()];
            if (used % 2 == 0)
                addPolylinePiece(out, polygon, along, distance, std::min(distance + entry, length));
            distance += entry;
        }
    }
    return out;
}

const DrawListPainter& DrawListPainter::previews()
{
    static const DrawListPainter painter;
    return painter;
}

const DrawListPainter& DrawListPainter::livePreviews()
{
    // With Paths::perPaint, paintPath refills one scratch path per thread instead of keeping an
    // engine path for each path it meets. Clips and masks still go through uiPathOf.
    static const DrawListPainter painter({}, Paths::perPaint);
    return painter;
}

// Without a resolver the result holds a null image, which the callers answer with a fallback or
// the placeholder colour.
ResolvedPicture DrawListPainter::resolve(const QString& assetId, double width, double height) const
{
    return m_resolver ? m_resolver(assetId, width, height) : ResolvedPicture();
}

void DrawListPainter::paintList(Canvas& canvas, const DrawList& list, bool background, double pixelScale) const
{
    if (background && visible(list.background))
        canvas.fillRect(qtRect(list.box), list.background);
    paintOps(canvas, list.ops, pixelScale);
}

void DrawListPainter::paintOps(Canvas& canvas, const std::vector<DrawOpRef>& ops, double pixelScale) const
{
    for (const DrawOpRef& op : ops) {
        // Asked before each op, so a stop takes effect between ops and leaves a partly painted
        // canvas. Enclosing groups still run on to their restore calls, which keeps the canvas
        // stack balanced.
        if (drawingStopped())
            return;
        paintOp(canvas, op, pixelScale);
    }
}

// The shared reference is handed on beside the concrete op because the shadow, text and dash
// stores identify their entries by it. A null reference is skipped.
void DrawListPainter::paintOp(Canvas& canvas, const DrawOpRef& op, double pixelScale) const
{
    if (!op)
        return;
    switch (op->kind()) {
    case DrawOp::Kind::path: paintPath(canvas, op, op->as<DrawPath>(), pixelScale); break;
    case DrawOp::Kind::text: paintText(canvas, op, op->as<DrawText>()); break;
    case DrawOp::Kind::image: paintImage(canvas, op->as<DrawImage>(), pixelScale); break;
    case DrawOp::Kind::group: paintGroup(canvas, op, op->as<DrawGroup>(), pixelScale); break;
    }
}

void DrawListPainter::paintGroup(Canvas& canvas, const DrawOpRef& op, const DrawGroup& group, double pixelScale) const
{
    canvas.save();
    // The transform comes before the clip, so the clip path is read in the group's own
    // coordinates, as the children are.
    if (group.transform) {
        canvas.concat(*group.transform);
        // Keeps the scale in device pixels per unit of the children: 2 outside and a group factor
        // of 1.5 give 3, and pictures inside are asked for at that size.
        pixelScale *= group.transform->scaleFactor();
    }
    if (group.clip)
        canvas.clipPath(*uiPathOf(*group.clip));
    const bool shadowed = group.shadow && visible(group.shadow->argb);
    const bool faded = group.opacity < 1;
    // Layers need only the pixels their children can cover; the margin keeps glyphs
    // that overhang their advance (italics, large sizes) inside.
    std::optional<QRectF> content;
    if (shadowed || faded) {
        // The margin grows with the longer side: a 200 by 100 group gets 4 + 20 = 24 units on each
        // side.
        const model::Box box = opsBounds(group.ops);
        content = qtRect(box.inflate(4 + 0.1 * std::max(box.width, box.height)));
    }
    // The shadow is the children painted a second time, shifted, into a layer tinted with the
    // shadow colour. It is done before the children themselves so that it lies beneath them, and
    // outside the fading layer, so the group's opacity doesn't touch it.
    if (shadowed) {
        const DrawShadow& shadow = *group.shadow;
        // The sigma is half the blur: 12 gives 6. A blur of zero or less gives a sharp shadow.
        const LayerPaint paint{255, shadow.argb, shadow.blur > 0 ? shadow.blur / 2 : 0};
        std::optional<QTransform> toDevice;
        // A shadow is kept only if the painter has a cache, the canvas knows its device transform
        // and the blur is wide enough on the device. The root of the determinant is the mean
        // scale: at twice the size it is 2, and a sigma of 6 counts as 12. The order of the tests
        // matters, since the last one reads the transform assigned in the middle one.
        if (m_shadows && (toDevice = canvas.deviceTransform()) &&
            paint.blurSigma * std::sqrt(std::abs(toDevice->determinant())) >= m_shadows->minSigma()) {
            const ShadowCache::Key key = ShadowCache::keyOf(op.get(), *toDevice);
            QPoint origin;
            // On a hit the finished pixels are drawn straight in device space, and the children
            // aren't painted again for the shadow.
            if (const QImage* kept = m_shadows->find(key, *toDevice, origin)) {
                canvas.drawDeviceImage(*kept, origin);
            } else {
                Canvas::KeptLayer layer;
                // The result says whether the children need painting; the layer is restored in
                // either case. The bounds are shifted with the shadow, because they are given
                // before the translate below.
                if (canvas.saveWholeLayer(paint, content->translated(shadow.dx, shadow.dy))) {
                    canvas.translate(shadow.dx, shadow.dy);
                    paintOps(canvas, group.ops, pixelScale);
                }
                canvas.restore(layer);
                // A restore that hands back no image leaves the cache as it was.
                if (!layer.image.isNull())
                    m_shadows->store(key, op, *toDevice, layer.image, layer.origin);
            }
        } else {
            if (canvas.saveLayer(paint, content->translated(shadow.dx, shadow.dy))) {
                canvas.translate(shadow.dx, shadow.dy);
                paintOps(canvas, group.ops, pixelScale);
            }
            canvas.restore();
        }
    }
    if (faded) {
        // The children blend with each other first, then fade together.
        if (canvas.saveLayer(LayerPaint{opacityAlpha(group.opacity)}, content))
            paintOps(canvas, group.ops, pixelScale);
        canvas.restore();
    } else {
        paintOps(canvas, group.ops, pixelScale);
    }
    canvas.restore();
}

void DrawListPainter::paintText(Canvas& canvas, const DrawOpRef& op, const DrawText& text) const
{
    // Owns the lines when there is no cache. It has to outlive the loop, which reads them through
    // the pointer below.
    std::vector<ShapedLine> shaped;
    const std::vector<ShapedLine>* lines = nullptr;
    if (m_texts) {
        lines = &m_texts->linesOf(op, text);
    } else {
        shaped = ShapedTextCache::shape(text);
        lines = &shaped;
    }
    canvas.save();
    canvas.concat(text.transform);
    size_t i = 0;
    // The run and its index advance together in the loop header, so a run skipped by continue
    // doesn't shift later runs onto the wrong shaped line.
    for (auto it = text.runs.begin(); it != text.runs.end(); ++it, ++i) {
        const DrawTextRun& run = *it;
        if (!visible(run.argb) || run.text.isEmpty())
            continue;
        const ShapedLine& line = (*lines)[i];
        // Glyphs are placed from the top of the line, not from the baseline: a baseline at 100
        // with an ascent of 18 starts at 82.
        const QPointF origin(run.x, run.baselineY - line.ascent);
        // Italics, accents, marks and swashes reach past the line's advance and height.
        const double overhang = 2 * std::max(run.size, 1.0);
        const QRectF reach(origin.x() - overhang, origin.y() - overhang, line.width + 2 * overhang,
                           line.ascent + line.descent + 2 * overhang);
        canvas.drawGlyphRuns(line.glyphs, origin, run.argb, reach);
        for (const QRectF& bar : runDecorations(run, line))
            canvas.fillRect(bar, run.argb);
    }
    canvas.restore();
}

// Hands the canvas a recipe for the path instead of the path. True means the op is dealt with,
// even if nothing in it was visible; false sends paintPath on to draw it all, so every refusal has
// to come before the first canvas call.
bool DrawListPainter::paintLazily(Canvas& canvas, const DrawOpRef& op, const DrawPath& path) const
{
    const model::PathMapping* mapping = path.path.mappedFrom();
    if (!mapping || !(canvas.isRecording() || canvas.defersHeavyPaths()))
        return false;
    const bool stroked = path.stroke && visible(path.stroke->argb);
    if (stroked) {
        const DrawStroke& stroke = *path.stroke;
        // Dashing and strokes inside or outside need the finished outline for cutting or clipping,
        // so they are refused. The tests match the ones in paintPath: a lone dash entry, an open
        // path or a width of zero falls back to an ordinary centred solid stroke there and can
        // stay lazy here.
        if (stroke.dashes && stroke.dashes->size() >= 2)
            return false;
        if (stroke.alignment != DrawStrokeAlign::center && stroke.width > 0 && path.path.isClosed())
            return false;
    }
    if (path.fill && path.fill->kind() == DrawFill::Kind::image)
        return false;
    const model::Box box = path.pathBounds().value_or(model::Box{});
    auto lazy = std::make_shared<LazyPath>();
    // Captures the source path and the transform by value, because the canvas may run this later,
    // on another thread and after the local variables here are gone.
    lazy->make = [source = mapping->source, m = mapping->transform] {
        QPainterPath out;
        appendMapped(out, source.commands(), [&m](model::Vec2 p) { return m.apply(p); });
        return out;
    };
    lazy->bounds = qtRect(box);
    lazy->identity = op;
    // Fill and stroke pass the same object, so whatever a canvas makes from it can serve both.
    const std::shared_ptr<const LazyPath> shared = std::move(lazy);
    if (path.fill) {
        if (path.fill->kind() == DrawFill::Kind::solid) {
            const uint32_t argb = path.fill->as<SolidFill>().argb;
            if (visible(argb))
                canvas.fillPath(shared, QBrush(QColor::fromRgba(argb)));
        } else if (const auto paint = gradientPaint(*path.fill, box)) {
            canvas.fillPath(shared, brushOf(*paint));
        }
    }
    if (stroked) {
        const DrawStroke& stroke = *path.stroke;
        QPen pen(QColor::fromRgba(stroke.argb), std::max(stroke.width, 0.0), Qt::SolidLine, qtCap(stroke.cap),
                 qtJoin(stroke.join));
        pen.setMiterLimit(3.0); // as paintPath sets it
        canvas.strokePath(shared, pen);
    }
    return true;
}

void DrawListPainter::paintPath(Canvas& canvas, const DrawOpRef& op, const DrawPath& path, double pixelScale) const
{
    // A freeform whose path is made on first use: a window's canvas leaves the
    // making to the worker that rasters it.
    if (paintLazily(canvas, op, path))
        return;
    std::shared_ptr<const QPainterPath> uiPath;
    if (m_paths == Paths::kept) {
        uiPath = uiPathOf(path.path);
    } else {
        // One path per thread, emptied for every op: its storage stays allocated.
        // A canvas that records keeps its own copy, which detaches.
        thread_local std::shared_ptr<QPainterPath> scratch = std::make_shared<QPainterPath>();
        // The previous op's path is wiped here, so a reference to the scratch path is good only
        // until the next path op on this thread.
        scratch->clear();
        if (const model::PathCommands* commands = path.path.sharedCommands().get())
            appendCommands(*scratch, *commands);
        uiPath = scratch;
    }
    // The fill goes first, so the stroke lies over its edge.
    if (path.fill)
        fillPath(canvas, *uiPath, path.path, *path.fill, pixelScale);
    if (!path.stroke || !visible(path.stroke->argb))
        return;
    const DrawStroke& stroke = *path.stroke;
    DrawStrokeAlign align = stroke.alignment;
    // An open path has no inside or outside, and a stroke without width has nothing to clip, so
    // both are centred.
    if (!(stroke.width > 0) || !path.path.isClosed())
        align = DrawStrokeAlign::center;
    const double width = std::max(stroke.width, 0.0);
    // Inside and outside strokes use a pen twice as wide and clip half of it away: a width of 4
    // becomes a pen of 8, with 4 units on each side of the outline and one side kept.
    QPen pen(QColor::fromRgba(stroke.argb), align == DrawStrokeAlign::center ? width : 2 * width, Qt::SolidLine,
             qtCap(stroke.cap), qtJoin(stroke.join));
    // Qt measures the miter from the join point in pen widths, half the usual ratio
    // of miter length to width: this is a limit of 6 in the usual sense.
    pen.setMiterLimit(3.0);

    std::shared_ptr<const QPainterPath> line = uiPath;
    if (stroke.dashes && stroke.dashes->size() >= 2) {
        thread_local model::WeakMemo<DrawOp, std::shared_ptr<const QPainterPath>> dashed(QStringLiteral("dashed"));
        // Kept under the op rather than the path, as the result depends on the op's dashes as
        // well. An op's path and dashes must therefore not change once it has been painted. The
        // dashed path is separate from the scratch path and survives its reuse.
        line = dashed.get(op, [&](const DrawOp*) {
            return std::shared_ptr<const QPainterPath>(
                std::make_shared<QPainterPath>(dashedUiPath(*uiPath, *stroke.dashes)));
        });
    }
    switch (align) {
    case DrawStrokeAlign::center:
        canvas.strokePath(*line, pen);
        break;
    case DrawStrokeAlign::inside:
        canvas.save();
        // Clips to the whole outline, not to the dashed line, whose open pieces don't bound the
        // shape.
        canvas.clipPath(*uiPath);
        canvas.strokePath(*line, pen);
        canvas.restore();
        break;
    case DrawStrokeAlign::outside: {
        const double grow = 2 * width + 2;
        // A frame with the shape as its hole: under the odd-even rule a point in the frame alone
        // counts once and stays, while one also inside a simple outline counts twice and drops
        // out. The rule has to be set on this path, which holds both contours.
        QPainterPath outside;
        outside.addRect(uiPath->boundingRect().adjusted(-grow, -grow, grow, grow));
        outside.addPath(*uiPath);
        outside.setFillRule(Qt::OddEvenFill);
        canvas.save();
        canvas.clipPath(outside);
        canvas.strokePath(*line, pen);
        canvas.restore();
        break;
    }
    }
}

void DrawListPainter::fillPath(Canvas& canvas, const QPainterPath& uiPath, const model::PathData& path,
                               const DrawFill& fill, double pixelScale) const
{
    switch (fill.kind()) {
    case DrawFill::Kind::solid: {
        const uint32_t argb = fill.as<SolidFill>().argb;
        if (visible(argb))
            canvas.fillPath(uiPath, QBrush(QColor::fromRgba(argb)));
        return;
    }
    case DrawFill::Kind::linearGradient:
    case DrawFill::Kind::radialGradient:
        // The gradient is laid over the bounds from the path data. A path without bounds gives an
        // empty box, which the length floors in the shaders cope with.
        if (const auto paint = gradientPaint(fill, path.bounds().value_or(model::Box{})))
            canvas.fillPath(uiPath, brushOf(*paint));
        return;
    case DrawFill::Kind::image:
        fillPicture(canvas, uiPath, fill.as<ImageFill>(), pixelScale);
        return;
    }
}

void DrawListPainter::fillPicture(Canvas& canvas, const QPainterPath& uiPath, const ImageFill& fill,
                                  double pixelScale) const
{
    const model::Box box = fill.space ? fill.space->box : model::Box{};
    // The picture's area is the fill's own box, or the path's bounding box when the fill has no
    // space.
    const model::Box area = fill.space ? box : [&] {
        const QRectF r = uiPath.boundingRect();
        return model::Box{r.x(), r.y(), r.width(), r.height()};
    }();
    const model::Affine space = fill.space ? fill.space->transform : model::Affine::identity;
    const double s = space.scaleFactor();
    // The size is asked for the whole picture, not the cropped part: 200 units at 2 pixels each
    // with a crop width of 0.5 ask for 800 pixels, of which the crop shows 400.
    const double width = pixelScale * s * area.width / std::max(fill.crop.width, kMinCrop);
    const double height = pixelScale * s * area.height / std::max(fill.crop.height, kMinCrop);
    // The comparison is false for NaN too, so zero, negative, infinite and NaN scales all take the
    // default.
    const double tileScale = fill.tileScale > 0 && std::isfinite(fill.tileScale) ? fill.tileScale : 0.75;
    // A tile is tileScale list units per source pixel: it covers the source size
    // times the device pixels per source pixel, which is what is asked for (no more
    // than the source has) unless the first answer already holds that much.
    const double perSource = std::min(pixelScale * s * tileScale, 1.0);
    // Floored to allow for whole-pixel sizes: 801 source pixels at 0.75 need 600.75, and an image
    // 600 wide is enough.
    const auto tooSmall = [perSource](QSize image, QSize source) {
        return image.width() < std::floor(source.width() * perSource)
               || image.height() < std::floor(source.height() * perSource);
    };
    std::optional<ResolvedPicture> early;
    // When the sizes are known beforehand, a first answer that would be too small is skipped and
    // the tile size requested at once. If that gives no image, the usual request below still
    // follows.
    if (fill.tile && m_sizes)
        if (const auto sizes = m_sizes(fill.assetId, width, height)) {
            const QSize source = sizes->source.isEmpty() ? sizes->image : sizes->source; // as sourceSize()
            if (!source.isEmpty() && tooSmall(sizes->image, source)) {
                ResolvedPicture tile = resolve(fill.assetId, source.width() * perSource, source.height() * perSource);
                if (!tile.image.isNull())
                    early = std::move(tile);
            }
        }
    // Moving out of the optional's value leaves the optional engaged, so the test of early on the
    // next line still tells that the tile size has been used.
    ResolvedPicture resolved = early ? std::move(*early) : resolve(fill.assetId, width, height);
    if (const QSize source = resolved.sourceSize(); !early && fill.tile && !source.isEmpty()) {
        if (tooSmall(resolved.image.size(), source)) {
            ResolvedPicture tile = resolve(fill.assetId, source.width() * perSource, source.height() * perSource);
            // The smaller picture is kept if the larger one can't be had, so the fill is still
            // painted.
            if (!tile.image.isNull())
                resolved = std::move(tile);
        }
    }
    const QImage& picture = resolved.image;
    canvas.save();
    canvas.clipPath(uiPath);
    if (picture.isNull()) {
        canvas.fillPath(uiPath, QBrush(QColor::fromRgba(kPlaceholderArgb)));
    } else if (fill.tile) {
        // Each decoded pixel stands for source / decoded source pixels.
        const QSize source = resolved.sourceSize();
        QBrush brush(picture);
        // A picture 200 wide decoded from a source 800 wide gives 4 source pixels per decoded
        // pixel; at a tileScale of 0.75 each covers 3 units. The tile thus keeps its size on the
        // slide whatever resolution was decoded.
        const model::Affine perPixel = model::Affine::scale(double(source.width()) / picture.width(),
                                                            double(source.height()) / picture.height());
        brush.setTransform(qtTransform(space.multiply(boxTransform(area, tileScale)).multiply(perPixel)));
        canvas.fillPath(uiPath, brush, opacityAlpha(fill.opacity) / 255.0);
    } else {
        // Applied after the clip, so the outline stays in the path's coordinates while the picture
        // alone follows the fill's space.
        if (!(space == model::Affine::identity))
            canvas.concat(space);
        drawCroppedImage(canvas, picture, fill.crop, qtRect(area), std::nullopt, fill.opacity);
    }
    canvas.restore();
}

void DrawListPainter::paintImage(Canvas& canvas, const DrawImage& image, double pixelScale) const
{
    canvas.save();
    // Mask, target and crop are all in the image's own coordinates, with its top left corner at
    // the origin, so the transform has to come first.
    canvas.concat(image.transform);
    const QRectF target(0, 0, image.width, image.height);
    if (image.mask)
        canvas.clipPath(*uiPathOf(*image.mask));
    const double s = image.transform.scaleFactor();
    const double wanted = image.width * pixelScale * s / std::max(image.crop.width, kMinCrop);
    const double wantedHeight = image.height * pixelScale * s / std::max(image.crop.height, kMinCrop);
    QImage picture = resolve(image.assetId, wanted, wantedHeight).image;
    // The fallback is asked for at the same size, and only when the main picture is missing; if
    // both fail the target is filled with the placeholder colour, still within the mask.
    if (picture.isNull() && image.fallback)
        picture = resolve(*image.fallback, wanted, wantedHeight).image;
    if (picture.isNull())
        canvas.fillRect(target, kPlaceholderArgb);
    else
        drawCroppedImage(canvas, picture, image.crop, target, image.colorMatrix, image.opacity);
    canvas.restore();
}

void DrawListPainter::drawCroppedImage(Canvas& canvas, const QImage& picture, const model::ImageCrop& crop,
                                       const QRectF& target, const std::optional<std::vector<double>>& colorMatrix,
                                       double opacity)
{
    // Negated so that NaN is dropped together with zero and negative opacities.
    if (!(opacity > 0))
        return;
    const double w = picture.width();
    const double h = picture.height();
    // The crop is in fractions of the picture, so it holds at any decoded size: left 0.25 and
    // width 0.5 of 400 pixels select pixels 100 to 300.
    const QRectF source(crop.left * w, crop.top * h, crop.width * w, crop.height * h);
    // A colour matrix counts only with exactly 20 entries; any other length is ignored and the
    // picture is drawn in its own colours.
    const std::vector<double>* matrix = colorMatrix && colorMatrix->size() == 20 ? &*colorMatrix : nullptr;
    canvas.drawImage(picture, source, target, opacityAlpha(opacity) / 255.0, matrix);
}

} // namespace pellavo::render
