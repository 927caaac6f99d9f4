/*
 * Sizes and places the heads at a line's two ends and works out the path left to stroke.
 * lineEndGeometry drives the rest: for an end that has a head it gets a tip and a reference point
 * from lineStartTip or lineEndTip, turns them into a unit direction and hands that to
 * arrowHeadShape. Pointed heads then shorten a working copy of the commands. The start must come
 * before the end, because the end is measured on that shortened copy.
 */
#include "model/shapes/line_ends.h"

#include "model/geometry/path_builder.h"

#include <algorithm>

namespace pellavo::model {

namespace {

constexpr double kFar = 1e-9;
// A NaN distance compares false too, so such a point is never taken as a reference.
bool far(Vec2 p, Vec2 tip)
{
    return p.distanceTo(tip) > kFar;
}

} // namespace

double arrowSizeFactor(ArrowSize size)
{
    switch (size) {
    case ArrowSize::small:
        return 2;
    case ArrowSize::medium:
        return 3;
    case ArrowSize::large:
        return 5;
    }
    return 3;
}

std::optional<LineTip> lineStartTip(const PathCommands& commands)
{
    if (commands.empty() || !commands[0]->is<MoveTo>())
        return std::nullopt;
    const Vec2 tip = commands[0]->as<MoveTo>().point;
    for (size_t i = 1; i < commands.size(); ++i) {
        const PathCommand& cmd = *commands[i];
        if (cmd.is<MoveTo>() || cmd.is<ClosePath>())
            return std::nullopt;
        if (cmd.is<LineTo>()) {
            // Index 0 is the MoveTo itself: M(0,0) L(10,0) gives tip (0,0) and reference (10,0),
            // and pulling back moves the start point.
            if (far(cmd.as<LineTo>().point, tip))
                return LineTip{tip, cmd.as<LineTo>().point, 0};
            continue;
        }
        // The other command kinds are dealt with above, so this cast holds only while no further
        // kind exists. The first control point off the tip gives the curve's direction there.
        const auto& c = cmd.as<CubicTo>();
        for (Vec2 p : {c.control1, c.control2, c.end}) {
            if (far(p, tip))
                return LineTip{tip, p, -1};
        }
    }
    return std::nullopt;
}

std::optional<LineTip> lineEndTip(const PathCommands& commands)
{
    // Signed, so that an empty list gives -1 and the loop stops at once instead of wrapping round.
    ptrdiff_t last = ptrdiff_t(commands.size()) - 1;
    while (last >= 0 && commands[size_t(last)]->is<ClosePath>())
        --last;
    if (last <= 0)
        return std::nullopt;
    const PathCommand& tipCommand = *commands[size_t(last)];
    if (tipCommand.is<MoveTo>())
        return std::nullopt;
    const Vec2 tip = *tipCommand.endPoint();
    if (tipCommand.is<CubicTo>()) {
        const auto& c = tipCommand.as<CubicTo>();
        for (Vec2 p : {c.control2, c.control1}) {
            if (far(p, tip))
                return LineTip{tip, p, -1};
        }
    }
    // A curve whose control points both sit on its end arrives here too; it borrows its direction
    // from earlier points but keeps -1, so it is not shortened.
    const int pullBack = tipCommand.is<LineTo>() ? int(last) : -1;
    for (ptrdiff_t i = last - 1; i >= 0; --i) {
        const PathCommand& cmd = *commands[size_t(i)];
        if (const auto end = cmd.endPoint(); end && far(*end, tip))
            return LineTip{tip, *end, pullBack};
        if (cmd.is<MoveTo>())
            break;
    }
    return std::nullopt;
}

ArrowHeadShape arrowHeadShape(ArrowType type, Vec2 tip, Vec2 direction, double length, double width)
{
    const Vec2 d = direction;
    const Vec2 p{-d.y, d.x}; // left-hand perpendicular
    // With tip (10,0), direction (1,0), length 6 and width 4, back is (4,0) and side (0,2), so the
    // triangle runs (10,0), (4,2), (4,-2).
    const Vec2 back = tip - d * length;
    const Vec2 side = p * (width / 2);
    PathBuilder b;
    const auto move = [&](Vec2 q) { b.moveTo(q.x, q.y); };
    const auto line = [&](Vec2 q) { b.lineTo(q.x, q.y); };

    switch (type) {
    case ArrowType::none:
        return {type, PathData(), true};
    case ArrowType::triangle:
        move(tip);
        line(back + side);
        line(back - side);
        b.close();
        break;
    case ArrowType::stealth:
        move(tip);
        line(back + side);
        // The notch lies 0.6 of the length behind the tip, while lineEndGeometry pulls back by at
        // most half the length, so the shortened line still ends inside the head.
        line(tip - d * (0.6 * length));
        line(back - side);
        b.close();
        break;
    case ArrowType::diamond: {
        const Vec2 along = d * (length / 2);
        move(tip + along);
        line(tip + side);
        line(tip - along);
        line(tip - side);
        b.close();
        break;
    }
    case ArrowType::oval: {
        // Four quarters from one semi-axis to the next: (a, b) → (b, -a) → (-a, -b) → (-b, a).
        Vec2 u = d * (length / 2);
        Vec2 v = side;
        move(tip + u);
        for (int i = 0; i < 4; ++i) {
            const Vec2 c1 = tip + u + v * kQuarterArcKappa;
            const Vec2 c2 = tip + u * kQuarterArcKappa + v;
            const Vec2 end = tip + v;
            b.cubicTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
            const Vec2 next = u * -1;
            u = v;
            v = next;
        }
        b.close();
        break;
    }
    case ArrowType::open:
        move(back + side);
        line(tip);
        line(back - side);
        return {type, b.build(), false};
    }
    return {type, b.build(), true};
}

LineEndGeometry lineEndGeometry(const PathData& path, double strokeWidth, const ArrowHead& start,
                                const ArrowHead& end)
{
    LineEndGeometry result{{}, path};
    if (start.type == ArrowType::none && end.type == ArrowType::none)
        return result;

    PathCommands working = path.commands();
    bool pulled = false;
    const double w = strokeWidth > kMinArrowLineWidth ? strokeWidth : kMinArrowLineWidth;

    for (const bool atStart : {true, false}) {
        const ArrowHead& head = atStart ? start : end;
        if (head.type == ArrowType::none)
            continue;
        const auto tip = atStart ? lineStartTip(working) : lineEndTip(working);
        if (!tip)
            continue;
        const Vec2 v = tip->tip - tip->reference;
        const double distance = v.length();
        // Written so that NaN is rejected along with 0, before the division.
        if (!(distance > 0))
            continue;
        const Vec2 d = v * (1 / distance);
        const double length = arrowSizeFactor(head.length) * w;
        const double width = arrowSizeFactor(head.width) * w;
        result.heads.push_back(arrowHeadShape(head.type, tip->tip, d, length, width));

        const bool pointed = head.type == ArrowType::triangle || head.type == ArrowType::stealth;
        if (pointed && tip->pullBackIndex >= 0) {
            // Capped at 0.9 of the segment so that it neither vanishes nor turns round: a head of
            // length 6 moves the end of a segment 10 long by 3, of one 2 long by 1.8.
            const double s = std::min(length / 2, 0.9 * distance);
            const Vec2 to = tip->tip - d * s;
            PathCommandRef& cmd = working[size_t(tip->pullBackIndex)];
            cmd = cmd->is<MoveTo>() ? MoveTo::make(to) : LineTo::make(to);
            pulled = true;
        }
    }
    if (pulled)
        result.path = PathData(std::move(working));
    return result;
}

} // namespace pellavo::model
