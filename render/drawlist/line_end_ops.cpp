/*
 * Turns the arrow heads of a line into paths to draw. The model works out the head outlines and
 * the shortened line from the stroke's width, and headOp then chooses between filling and
 * stroking. Both entry points end in headOp, so a head made alone is painted like one made with
 * its line.
 */
#include "render/drawlist/line_end_ops.h"

#include "model/shapes/line_ends.h"

namespace pellavo::render {

namespace {

model::Ref<DrawPath> headOp(const model::ArrowHeadShape& head, const DrawStroke& stroke, const QString& ownerId)
{
    // A closed head gets no stroke, so it covers just its outline and is not widened by the line.
    if (head.filled)
        return DrawPath::make(ownerId, head.path, SolidFill::make(stroke.argb));
    // The open arrow is drawn like the line itself, but never dashed and with sharp
    // corners at its tip.
    DrawStroke open{stroke.width, stroke.argb, std::nullopt, stroke.cap, DrawJoin::miter, DrawStrokeAlign::center};
    return DrawPath::make(ownerId, head.path, nullptr, open);
}

} // namespace

std::pair<std::vector<model::Ref<DrawPath>>, model::PathData>
addLineEnds(const model::PathData& path, const DrawStroke& stroke, const model::ArrowHead& start,
            const model::ArrowHead& end, const QString& ownerId)
{
    model::LineEndGeometry geometry = model::lineEndGeometry(path, stroke.width, start, end);
    std::vector<model::Ref<DrawPath>> heads;
    heads.reserve(geometry.heads.size());
    for (const model::ArrowHeadShape& head : geometry.heads)
        heads.push_back(headOp(head, stroke, ownerId));
    // The path is moved out only here, after the heads have been read from the same geometry.
    return {std::move(heads), std::move(geometry.path)};
}

model::Ref<DrawPath> arrowHeadOp(model::ArrowType type, model::Vec2 tip, model::Vec2 direction,
                                 const DrawStroke& stroke, const QString& ownerId, double length, double width)
{
    return headOp(model::arrowHeadShape(type, tip, direction, length, width), stroke, ownerId);
}

} // namespace pellavo::render
