/*
 * Finds a connector's path by trying a fixed list of shapes. The Router constructor derives the
 * stub ends and obstacle boxes, then run builds the middle points of each shape and hands them to
 * consider. There the shape is joined to the real ends, simplified, checked by isValid and priced,
 * and m_best keeps the cheapest so far. If nothing passes, run builds a fallback from the stub
 * ends. A Router is built for one route and discarded.
 */
#include "model/geometry/connector_routing.h"

#include "model/base/hash.h"
#include "model/geometry/elbow_placement.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

size_t RouteEnd::hash() const
{
    return hashAll(point, direction, box);
}

namespace {

template <class T>
QString optionalText(const std::optional<T>& value)
{
    return value ? value->toString() : QStringLiteral("nenhuma");
}

} // namespace

QString RouteEnd::toString() const
{
    return QStringLiteral("RouteEnd(") + point.toString() + QStringLiteral(", ") + optionalText(direction)
        + QStringLiteral(", ") + optionalText(box) + QLatin1Char(')');
}

size_t ConnectorPath::hash() const
{
    return hashOf(points);
}

QString ConnectorPath::toString() const
{
    QString s = QStringLiteral("ConnectorPath(");
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            s += QStringLiteral(", ");
        s += points[i].toString();
    }
    return s + QLatin1Char(')');
}

namespace ConnectorRouting {

namespace {

// How far a route runs straight out of a site before it may turn, and how far outer
// channels keep from the obstacles.
constexpr double kStub = 24;
constexpr double kEpsilon = 1e-9;
// What one bend costs, in units of length: fewer bends always win.
constexpr double kBendCost = 10000000;

struct Candidate {
    std::vector<Vec2> points;
    int family = 0; // 0 fixed shapes, 1 through a vertical channel, 2 through a horizontal one
    double channel = 0;
    double cost = 0;
};

// Zero for parallel vectors. The value grows with both lengths, so comparing it with kEpsilon is
// not a test of the angle alone.
double cross(Vec2 a, Vec2 b)
{
    return a.x * b.y - a.y * b.x;
}

// Drops repeated points and joins segments that continue straight on, so that every inner point
// left is a real change of direction and consider can count bends as size - 2. For example (0, 0),
// (24, 0), (100, 0), (100, 50) becomes (0, 0), (100, 0), (100, 50): one bend.
std::vector<Vec2> simplify(const std::vector<Vec2>& points)
{
    std::vector<Vec2> kept;
    kept.reserve(points.size());
    for (const Vec2 q : points) {
        if (!kept.empty() && q.distanceTo(kept.back()) < kEpsilon)
            continue;
        if (kept.size() >= 2) {
            const Vec2 p0 = kept[kept.size() - 2];
            const Vec2 p1 = kept.back();
            const Vec2 d1 = p1 - p0;
            const Vec2 d2 = q - p1;
            // The positive dot product limits merging to segments going the same way. A path that
            // doubles back keeps its turning point, which isValid needs to see in order to reject
            // it.
            if (std::fabs(cross(d1, d2)) < kEpsilon && dot(d1, d2) > 0) {
                kept.back() = q;
                continue;
            }
        }
        kept.push_back(q);
    }
    if (kept.empty())
        kept.push_back({0, 0});
    // Coinciding ends collapse to one point, which is doubled here so that a path has at least
    // two.
    if (kept.size() < 2)
        kept.push_back(kept.front());
    return kept;
}

class Router {
public:
    // Holds references to both ends, so they must outlive the Router. Directions are snapped to an
    // axis, because a slanted one could never lead to an axis-parallel first segment.
    Router(const RouteEnd& start, const RouteEnd& end) : m_start(start), m_end(end)
    {
        if (start.direction)
            m_startDirection = axisDirection(*start.direction);
        if (end.direction)
            m_endDirection = axisDirection(*end.direction);
        // A start at (0, 0) with direction (1, 0) gets its stub end at (24, 0). Without a
        // direction the stub end is the point itself, and simplify later removes the duplicate.
        m_startOut = m_startDirection ? start.point + *m_startDirection * kStub : start.point;
        m_endOut = m_endDirection ? end.point + *m_endDirection * kStub : end.point;
        // Boxes shrunk by half a unit, so that routes running along an object's outline
        // or ending on it do not count as crossing it.
        for (const std::optional<Box>& box : {start.box, end.box}) {
            if (!box)
                continue;
            // The full box places the channels, while the shrunk one is used for crossing tests. A
            // box at most 1 unit wide or high has no shrunk form: it still shifts the channels but
            // blocks nothing.
            m_obstacles.push_back(*box);
            const Box inner{box->x + 0.5, box->y + 0.5, box->width - 1, box->height - 1};
            if (inner.width > 0 && inner.height > 0)
                m_inner.push_back(inner);
        }
    }

    ConnectorPath run()
    {
        const Vec2 s = m_start.point;
        const Vec2 e = m_end.point;
        const Vec2 so = m_startOut;
        const Vec2 eo = m_endOut;

        // With no middle points this is the direct line, offered only when the ends share a
        // coordinate. It can still fail in isValid, for instance when it leaves against the start
        // direction.
        if (std::fabs(s.x - e.x) < kEpsilon || std::fabs(s.y - e.y) < kEpsilon)
            consider({}, 0, 0);
        if (std::fabs(so.x - eo.x) < kEpsilon || std::fabs(so.y - eo.y) < kEpsilon)
            consider({so, eo}, 0, 0);
        const double midX = (s.x + e.x) / 2;
        // Uses the ends themselves, not the stub ends, so the bends may lie closer than kStub to a
        // site. From (0, 0) to (100, 50) the path turns at (50, 0) and (50, 50).
        consider({{midX, s.y}, {midX, e.y}}, 0, 0);
        const double midY = (s.y + e.y) / 2;
        consider({{s.x, midY}, {e.x, midY}}, 0, 0);
        // The two possible corners between the stub ends: horizontal first, then vertical first.
        consider({so, {eo.x, so.y}, eo}, 0, 0);
        consider({so, {so.x, eo.y}, eo}, 0, 0);

        double minX = std::min(so.x, eo.x);
        double maxX = std::max(so.x, eo.x);
        double minY = std::min(so.y, eo.y);
        double maxY = std::max(so.y, eo.y);
        for (const Box& b : m_obstacles) {
            // Both edges enter both the minimum and the maximum, so a box with a negative extent
            // is still covered in full.
            minX = std::min({minX, b.x, b.x + b.width});
            maxX = std::max({maxX, b.x, b.x + b.width});
            minY = std::min({minY, b.y, b.y + b.height});
            maxY = std::max({maxY, b.y, b.y + b.height});
        }

        // Per axis, one channel runs midway between the stub ends and one beyond each side of
        // everything: with minX 0 and maxX 300 the outer ones are at -24 and 324.
        std::vector<double> xs{(so.x + eo.x) / 2, minX - kStub, maxX + kStub};
        std::vector<double> ys{(so.y + eo.y) / 2, minY - kStub, maxY + kStub};
        // A channel between the objects needs both boxes. The midpoint of the stub ends need not
        // lie in that gap when the objects differ in size.
        if (m_obstacles.size() == 2) {
            const Box& a = m_obstacles[0];
            const Box& b = m_obstacles[1];
            if (const auto gap = gapMiddle(a.x, a.x + a.width, b.x, b.x + b.width))
                xs.push_back(*gap);
            if (const auto gap = gapMiddle(a.y, a.y + a.height, b.y, b.y + b.height))
                ys.push_back(*gap);
        }
        for (const double x : xs)
            consider({so, {x, so.y}, {x, eo.y}, eo}, 1, x);
        for (const double y : ys)
            consider({so, {so.x, y}, {eo.x, y}, eo}, 2, y);

        // The stored points were already simplified and checked by consider. The fallback below is
        // only simplified, so it carries no promise of keeping out of the boxes.
        if (m_best)
            return {m_best->points};
        const double mx = (so.x + eo.x) / 2;
        return {simplify({s, so, {mx, so.y}, {mx, eo.y}, eo, e})};
    }

private:
    // The middle of the gap between two separated intervals along one axis; none
    // when they touch or overlap.
    static std::optional<double> gapMiddle(double firstLow, double firstHigh, double secondLow, double secondHigh)
    {
        // Intervals 0 to 100 and 200 to 300 give 150; the second test covers the reverse order.
        if (secondLow > firstHigh)
            return (firstHigh + secondLow) / 2;
        if (firstLow > secondHigh)
            return (secondHigh + firstLow) / 2;
        return std::nullopt;
    }

    void consider(const std::vector<Vec2>& middle, int family, double channel)
    {
        std::vector<Vec2> raw;
        raw.reserve(middle.size() + 2);
        raw.push_back(m_start.point);
        raw.insert(raw.end(), middle.begin(), middle.end());
        raw.push_back(m_end.point);
        std::vector<Vec2> points = simplify(raw);
        if (!isValid(points))
            return;
        double length = 0;
        for (size_t i = 1; i < points.size(); ++i)
            length += points[i].distanceTo(points[i - 1]);
        // isValid has ensured at least two points, so the unsigned subtraction cannot wrap. A
        // fixed shape with two bends and length 150 costs 150 + 20000000 + 1.
        const double bends = double(points.size() - 2);
        // The extra unit lets a channel route beat a fixed shape of equal length and
        // bends, although the fixed shapes are considered first.
        const double cost = length + kBendCost * bends + (family == 0 && points.size() >= 4 ? 1 : 0);
        if (!m_best || cost < m_best->cost - kEpsilon)
            m_best = Candidate{std::move(points), family, channel, cost};
    }

    bool isValid(const std::vector<Vec2>& points) const
    {
        if (points.size() < 2)
            return false;
        for (size_t i = 1; i < points.size(); ++i) {
            // A segment may move along one axis only; up to 1e-6 of drift on the other is
            // tolerated.
            const Vec2 d = points[i] - points[i - 1];
            if (std::fabs(d.x) > 1e-6 && std::fabs(d.y) > 1e-6)
                return false;
        }
        for (size_t i = 2; i < points.size(); ++i) {
            const Vec2 d1 = points[i - 1] - points[i - 2];
            const Vec2 d2 = points[i] - points[i - 1];
            if (dot(d1, d2) < -kEpsilon && std::fabs(cross(d1, d2)) < kEpsilon)
                return false;
        }
        // The first segment must move along the start direction and the last one against the end
        // direction: an end facing (1, 0) has to be reached while moving towards smaller x. The
        // negated comparisons also reject NaN.
        if (m_startDirection && !(dot(points[1] - points[0], *m_startDirection) > kEpsilon))
            return false;
        if (m_endDirection && !(dot(points.back() - points[points.size() - 2], *m_endDirection) < -kEpsilon))
            return false;
        // Each segment is tested against the boxes of both ends, so a route cannot cut through its
        // own object either.
        for (const Box& box : m_inner) {
            for (size_t i = 1; i < points.size(); ++i) {
                if (segmentCrossesBox(points[i - 1], points[i], box))
                    return false;
            }
        }
        return true;
    }

    const RouteEnd& m_start;
    const RouteEnd& m_end;
    std::optional<Vec2> m_startDirection;
    std::optional<Vec2> m_endDirection;
    Vec2 m_startOut;
    Vec2 m_endOut;
    std::vector<Box> m_obstacles;
    std::vector<Box> m_inner;
    std::optional<Candidate> m_best;
};

} // namespace

ConnectorPath route(const RouteEnd& start, const RouteEnd& end)
{
    return Router(start, end).run();
}

} // namespace ConnectorRouting

} // namespace pellavo::model
