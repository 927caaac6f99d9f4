/*
 * Turns a command list into vertices with handles and applies point edits, each by copying the
 * list and replacing whole entries in the copy. Commands are addressed by their index in the list,
 * and subpathStarts gives the start that each one is measured against. Inserting or deleting
 * shifts the later indices, so vertices and hits taken from the path before such an edit do not
 * fit the path after it. Closing twins are looked up on the unedited commands before the copy is
 * changed, because moving one end first would upset the distance test that identifies them.
 */
#include "model/geometry/path_points.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

namespace {

bool isFinite(Vec2 p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

Vec2 lerp(Vec2 a, Vec2 b, double t)
{
    return a + (b - a) * t;
}

// The sign is tested before the cast, since a negative int turned into size_t becomes a huge
// number. An empty list has no valid index.
bool inRange(const PathCommands& commands, int i)
{
    return i >= 0 && size_t(i) < commands.size();
}

// starts must come from subpathStarts on the same list; it is passed in so that a loop over the
// commands need not rebuild it at every step. With a start at (0, 0), a LineTo to (0.3, 0.3)
// before a close is a twin (distance about 0.42), while one to (0.5, 0) is not.
bool isDuplicateWith(const PathCommands& commands, const std::vector<int>& starts, int i)
{
    if (!inRange(commands, i) || size_t(i) + 1 >= commands.size())
        return false;
    if (!commands[size_t(i) + 1]->is<ClosePath>() || commands[size_t(i)]->is<MoveTo>())
        return false;
    const auto end = commands[size_t(i)]->endPoint();
    const auto start = commands[size_t(starts[size_t(i)])]->endPoint();
    return end && start && end->distanceTo(*start) < 0.5;
}

// The closing twin of the MoveTo at i and the control2 it contributes as the start's
// incoming handle; the last qualifying command of the subpath wins.
struct Closing {
    std::optional<int> index;
    std::optional<Vec2> incoming;
};

// The result is empty unless i is a MoveTo. The scan runs on to the next MoveTo rather than
// stopping at the first close, as a subpath may hold further commands after a close.
Closing closingOf(const PathCommands& commands, const std::vector<int>& starts, int i)
{
    Closing result;
    if (!inRange(commands, i) || !commands[size_t(i)]->is<MoveTo>())
        return result;
    for (size_t j = size_t(i) + 1; j < commands.size() && !commands[j]->is<MoveTo>(); ++j) {
        if (!isDuplicateWith(commands, starts, int(j)))
            continue;
        result.index = int(j);
        if (commands[j]->is<CubicTo>())
            result.incoming = commands[j]->as<CubicTo>().control2;
    }
    return result;
}

// The command with its end point (and a cubic's control2 with it) moved by delta.
PathCommandRef shiftEnd(const PathCommandRef& command, Vec2 delta)
{
    // A cubic's control1 stays put because it is the outgoing handle of the vertex before, not of
    // this one. A close has no point to move and comes back as it is.
    switch (command->kind()) {
    case PathCommandKind::moveTo: return MoveTo::make(command->as<MoveTo>().point + delta);
    case PathCommandKind::lineTo: return LineTo::make(command->as<LineTo>().point + delta);
    case PathCommandKind::cubicTo: {
        const auto& c = command->as<CubicTo>();
        return CubicTo::make(c.control1, c.control2 + delta, c.end + delta);
    }
    case PathCommandKind::closePath: break;
    }
    return command;
}

std::optional<Vec2> previousEndWith(const PathCommands& commands, const std::vector<int>& starts, int i)
{
    // An i past the end is cut to the list size and so answers for the last command; an i of 0 or
    // less never enters the loop.
    for (int j = std::min(i, int(commands.size())) - 1; j >= 0; --j) {
        const auto& command = commands[size_t(j)];
        // A close takes the pen back to the subpath's start, so the end point of the command
        // before the close would be the wrong answer.
        if (command->is<ClosePath>())
            return commands[size_t(starts[size_t(j)])]->endPoint();
        if (const auto end = command->endPoint())
            return end;
    }
    return std::nullopt;
}

} // namespace

QString toString(CurveHandle handle)
{
    return handle == CurveHandle::incoming ? QStringLiteral("CurveHandle.incoming")
                                           : QStringLiteral("CurveHandle.outgoing");
}

std::vector<int> PathPoints::subpathStarts(const PathCommands& commands)
{
    std::vector<int> starts(commands.size(), 0);
    int start = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i]->is<MoveTo>())
            start = int(i);
        starts[i] = start;
    }
    return starts;
}

bool PathPoints::isClosingDuplicate(const PathCommands& commands, int i)
{
    return isDuplicateWith(commands, subpathStarts(commands), i);
}

std::vector<PathVertex> PathPoints::fromPath(const PathData& path)
{
    const PathCommands& commands = path.commands();
    const auto starts = subpathStarts(commands);
    std::vector<PathVertex> vertices;
    for (size_t i = 0; i < commands.size(); ++i) {
        const auto end = commands[i]->endPoint();
        if (!end || isDuplicateWith(commands, starts, int(i)))
            continue;
        PathVertex vertex;
        // This counts commands, not vertices, so it runs ahead of the position in the returned
        // vector once a close or twin has been skipped.
        vertex.index = int(i);
        vertex.point = *end;
        if (commands[i]->is<CubicTo>())
            vertex.incoming = commands[i]->as<CubicTo>().control2;
        if (i + 1 < commands.size() && commands[i + 1]->is<CubicTo>())
            vertex.outgoing = commands[i + 1]->as<CubicTo>().control1;
        if (commands[i]->is<MoveTo>()) {
            const Closing closing = closingOf(commands, starts, int(i));
            vertex.closingIndex = closing.index;
            if (closing.incoming)
                vertex.incoming = closing.incoming;
        }
        vertices.push_back(vertex);
    }
    return vertices;
}

PathData PathPoints::moveVertex(const PathData& path, int i, Vec2 point)
{
    const PathCommands& commands = path.commands();
    if (!inRange(commands, i) || !isFinite(point))
        return path;
    const auto end = commands[size_t(i)]->endPoint();
    if (!end)
        return path;
    // The same offset goes to everything that moves, so a twin keeps its small gap: when the start
    // goes from (0, 0) to (10, 0), a twin ending at (0.3, 0) goes to (10.3, 0).
    const Vec2 delta = point - *end;
    const auto starts = subpathStarts(commands);
    const Closing closing = closingOf(commands, starts, i);

    PathCommands result = commands;
    result[size_t(i)] = shiftEnd(result[size_t(i)], delta);
    if (closing.index)
        result[size_t(*closing.index)] = shiftEnd(result[size_t(*closing.index)], delta);
    // Reads from result, not commands: when a single cubic forms the ring, the next command is
    // also the twin, and its end and control2, shifted just above, must be kept.
    if (size_t(i) + 1 < result.size() && result[size_t(i) + 1]->is<CubicTo>()) {
        const auto& next = result[size_t(i) + 1]->as<CubicTo>();
        result[size_t(i) + 1] = CubicTo::make(next.control1 + delta, next.control2, next.end);
    }
    return PathData(std::move(result));
}

PathData PathPoints::moveControl(const PathData& path, int i, CurveHandle handle, Vec2 point)
{
    const PathCommands& commands = path.commands();
    if (!inRange(commands, i) || !isFinite(point))
        return path;
    PathCommands result = commands;
    // The outgoing handle is stored in the following command as its control1, so without a cubic
    // there is nothing to move.
    if (handle == CurveHandle::outgoing) {
        if (size_t(i) + 1 >= commands.size() || !commands[size_t(i) + 1]->is<CubicTo>())
            return path;
        const auto& next = commands[size_t(i) + 1]->as<CubicTo>();
        result[size_t(i) + 1] = CubicTo::make(point, next.control2, next.end);
        return PathData(std::move(result));
    }
    int target = i;
    // For a start the incoming handle lives in the twin. An open subpath has no twin, and a twin
    // that is a line has no control2; both leave the path as it was.
    if (commands[size_t(i)]->is<MoveTo>()) {
        const Closing closing = closingOf(commands, subpathStarts(commands), i);
        if (!closing.index)
            return path;
        target = *closing.index;
    }
    if (!commands[size_t(target)]->is<CubicTo>())
        return path;
    const auto& cubic = commands[size_t(target)]->as<CubicTo>();
    result[size_t(target)] = CubicTo::make(cubic.control1, point, cubic.end);
    return PathData(std::move(result));
}

std::optional<Vec2> PathPoints::previousEnd(const PathCommands& commands, int i)
{
    return previousEndWith(commands, subpathStarts(commands), i);
}

std::optional<SegmentHit> PathPoints::hitSegment(const PathData& path, Vec2 point, double tolerance)
{
    const PathCommands& commands = path.commands();
    const auto starts = subpathStarts(commands);
    std::optional<SegmentHit> best;
    // Starting at the tolerance with a strict comparison means that a sample exactly that far away
    // is no hit.
    double bestDistance = tolerance;
    std::optional<Vec2> current;

    // On a line from (0, 0) to (320, 0) the samples lie 10 apart. For the point (104, 3) the
    // nearest is j = 10 at (100, 0), distance 5, so a tolerance of 6 gives t = 0.3125.
    const auto sample = [&](int index, auto&& at) {
        for (int j = 0; j <= 32; ++j) {
            const double t = j / 32.0;
            const double d = at(t).distanceTo(point);
            if (d < bestDistance) {
                bestDistance = d;
                best = SegmentHit{index, t};
            }
        }
    };

    for (size_t i = 0; i < commands.size(); ++i) {
        const auto& command = commands[i];
        switch (command->kind()) {
        case PathCommandKind::moveTo:
            current = command->as<MoveTo>().point;
            break;
        case PathCommandKind::lineTo: {
            const Vec2 e = command->as<LineTo>().point;
            if (current) {
                const Vec2 a = *current;
                sample(int(i), [&](double t) { return lerp(a, e, t); });
            }
            current = e;
            break;
        }
        case PathCommandKind::cubicTo: {
            const auto& c = command->as<CubicTo>();
            if (current) {
                const Vec2 a = *current;
                sample(int(i), [&](double t) { return cubicPoint(a, c.control1, c.control2, c.end, t); });
            }
            current = c.end;
            break;
        }
        case PathCommandKind::closePath: {
            // A close before any MoveTo has no start to return to; it draws nothing.
            const auto s = commands[size_t(starts[i])]->endPoint();
            // In a ring the twin has already drawn the way back, so hits there belong to the twin
            // and not to the tiny remainder the close would draw.
            if (current && s && current->distanceTo(*s) >= 0.5) {
                const Vec2 a = *current;
                const Vec2 b = *s;
                sample(int(i), [&](double t) { return lerp(a, b, t); });
            }
            current = s;
            break;
        }
        }
    }
    return best;
}

PathData PathPoints::insertPoint(const PathData& path, SegmentHit hit)
{
    const PathCommands& commands = path.commands();
    const int i = hit.index;
    // NaN is refused here because clamping would not remove it and it would spread into the new
    // points.
    if (!inRange(commands, i) || std::isnan(hit.t))
        return path;
    const double t = std::clamp(hit.t, 0.0, 1.0);
    const auto starts = subpathStarts(commands);
    const auto prev = i > 0 ? previousEndWith(commands, starts, i) : std::nullopt;
    if (!prev)
        return path;

    PathCommands result = commands;
    const auto at = result.begin() + i;
    const auto& command = commands[size_t(i)];
    switch (command->kind()) {
    case PathCommandKind::lineTo:
        result.insert(at, LineTo::make(lerp(*prev, command->as<LineTo>().point, t)));
        break;
    case PathCommandKind::cubicTo: {
        const auto& c = command->as<CubicTo>();
        // Each lerp round narrows the control polygon until g is the point on the curve. For (0,
        // 0), (0, 8), (8, 8), (8, 0) at t = 0.5: a = (0, 4), m = (4, 8), b = (8, 4), then d = (2,
        // 6), f = (6, 6) and g = (4, 6).
        const Vec2 a = lerp(*prev, c.control1, t);
        const Vec2 m = lerp(c.control1, c.control2, t);
        const Vec2 b = lerp(c.control2, c.end, t);
        const Vec2 d = lerp(a, m, t);
        const Vec2 f = lerp(m, b, t);
        const Vec2 g = lerp(d, f, t);
        // The second half takes the old cubic's place, and the insert then pushes it to i + 1 with
        // the first half at i. Together they trace the same curve as before.
        result[size_t(i)] = CubicTo::make(f, b, c.end);
        result.insert(result.begin() + i, CubicTo::make(a, d, g));
        break;
    }
    case PathCommandKind::closePath: {
        const auto s = commands[size_t(starts[size_t(i)])]->endPoint();
        if (!s)
            return path;
        // The close itself stays and draws the rest, from the new point to the start.
        result.insert(at, LineTo::make(lerp(*prev, *s, t)));
        break;
    }
    case PathCommandKind::moveTo:
        return path;
    }
    return PathData(std::move(result));
}

std::optional<PathData> PathPoints::deleteVertex(const PathData& path, int i)
{
    const PathCommands& commands = path.commands();
    if (!inRange(commands, i) || commands[size_t(i)]->is<ClosePath>())
        return std::nullopt;
    const auto starts = subpathStarts(commands);
    const int start = starts[size_t(i)];
    bool closed = false;
    for (size_t j = size_t(start) + 1; j < commands.size() && !commands[j]->is<MoveTo>(); ++j) {
        if (commands[j]->is<ClosePath>()) {
            closed = true;
            break;
        }
    }
    // A twin does not count: a MoveTo, three LineTo with the last back at the start, and a
    // ClosePath make 3 vertices, so deletion is refused.
    const int n = subpathVertexCount(path, i);
    if (closed ? n <= 3 : n <= 2)
        return std::nullopt;

    PathCommands result = commands;
    if (commands[size_t(i)]->is<MoveTo>()) {
        // The next command becomes the start. A close right after the MoveTo has no
        // point to start from, so such a vertex cannot be deleted.
        const auto r = size_t(i) + 1 < commands.size() ? commands[size_t(i) + 1]->endPoint() : std::nullopt;
        if (!r)
            return std::nullopt;
        const Closing closing = closingOf(commands, starts, i);
        // The twin has to end at the new start; left alone it would still lead to the deleted
        // point and show up as a vertex of its own.
        if (closing.index)
            result[size_t(*closing.index)] = PathCommand::withEnd(result[size_t(*closing.index)], *r);
        // This drops the segment between the old start and the new one; the old MoveTo goes with
        // the erase below.
        result[size_t(i) + 1] = MoveTo::make(*r);
    } else if (size_t(i) + 1 < commands.size() && commands[size_t(i)]->is<CubicTo>()
               && commands[size_t(i) + 1]->is<CubicTo>()) {
        // The two cubics become one that keeps the outer handles, control1 of the first and
        // control2 of the second; the handles at the deleted vertex vanish. In the remaining cases
        // the erase alone makes the next command start at the previous vertex.
        const auto& own = commands[size_t(i)]->as<CubicTo>();
        const auto& next = commands[size_t(i) + 1]->as<CubicTo>();
        result[size_t(i) + 1] = CubicTo::make(own.control1, next.control2, next.end);
    }
    // Erasing comes last because the indices used above are those of the full list.
    result.erase(result.begin() + i);
    return PathData(std::move(result));
}

int PathPoints::subpathVertexCount(const PathData& path, int i)
{
    const PathCommands& commands = path.commands();
    if (!inRange(commands, i))
        return 0;
    const auto starts = subpathStarts(commands);
    const int start = starts[size_t(i)];
    int count = 0;
    // Vertices carry command indices, so starts can be looked up with them directly.
    for (const PathVertex& vertex : fromPath(path))
        if (starts[size_t(vertex.index)] == start)
            ++count;
    return count;
}

} // namespace pellavo::model
