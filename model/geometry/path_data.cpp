/*
 * Stores a path either as a finished command list or as a source path plus an affine map that is
 * applied on first need. Readers go through commands, which builds a mapped list once through
 * sharedCommands; size, isClosed and bounds answer from the source without building this path's
 * own list. The factories and transform produce finished lists, and appendArc supplies the cubics
 * for sectors and for the path builder. Bounds come from end points plus the extrema of each
 * cubic.
 */
#include "model/geometry/path_data.h"

#include "model/base/hash.h"
#include "model/geometry/path_builder.h"

#include <cmath>
#include <mutex>

namespace pellavo::model {

namespace {

// Gives commands something to refer to when a path holds no list.
const PathCommands& emptyCommands()
{
    static const PathCommands empty;
    return empty;
}

// The tight box of commands with every point mapped by map, in the order and with
// the NaN rules of Box::around over the same points, without holding them.
template <class Map>
std::optional<Box> boundsOf(const PathCommands& commands, const Map& map)
{
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    // The first point seeds all four limits; otherwise the starting zeros would pull the origin
    // into the box.
    const auto add = [&](Vec2 p) {
        if (!any) {
            any = true;
            minX = maxX = p.x;
            minY = maxY = p.y;
            return;
        }
        minX = geometry_detail::nanMin(minX, p.x);
        maxX = geometry_detail::nanMax(maxX, p.x);
        minY = geometry_detail::nanMin(minY, p.y);
        maxY = geometry_detail::nanMax(maxY, p.y);
    };
    Vec2 current{0, 0};
    for (const auto& cmd : commands) {
        switch (cmd->kind()) {
        case PathCommandKind::moveTo:
        case PathCommandKind::lineTo:
            current = map(*cmd->endPoint());
            add(current);
            break;
        case PathCommandKind::cubicTo: {
            const auto& c = cmd->as<CubicTo>();
            const Vec2 end = map(c.end);
            add(end);
            // Extrema are taken from the mapped control points, because a rotation moves the
            // parameters at which x and y turn. Control points themselves are not added, as the
            // curve may stay well inside them.
            for (const Vec2& p : PathData::curveExtrema(current, map(c.control1), map(c.control2), end))
                add(p);
            current = end;
            break;
        }
        case PathCommandKind::closePath:
            // The current point is deliberately not reset to the subpath start.
            break;
        }
    }
    if (!any)
        return std::nullopt;
    return Box{minX, minY, maxX - minX, maxY - minY};
}

} // namespace

// State of a mapped path, held through a shared pointer so that paths sharing it also share one
// build. Until the build has run, built is null and must be reached through sharedCommands.
struct PathData::Lazy {
    PathMapping mapping;
    std::once_flag once;
    std::shared_ptr<const PathCommands> built;
};

PathData::PathData(PathCommands commands)
    : m_commands(std::make_shared<const PathCommands>(std::move(commands)))
{
}

// Does no mapping yet. The source is kept inside the result, so it lives as long as the mapping
// may need it.
PathData PathData::mapped(PathData source, const Affine& m)
{
    PathData out;
    out.m_lazy = std::make_shared<Lazy>();
    out.m_lazy->mapping = PathMapping{std::move(source), m};
    return out;
}

const PathMapping* PathData::mappedFrom() const
{
    return m_lazy ? &m_lazy->mapping : nullptr;
}

const std::shared_ptr<const PathCommands>& PathData::sharedCommands() const
{
    if (!m_lazy)
        return m_commands;
    Lazy& lazy = *m_lazy;
    // Concurrent readers wait here until one has filled built, and after that it is not written
    // again, so reading it needs no lock. If the build throws, the flag stays unset and the next
    // call tries again. A source that is itself mapped is built first, under its own flag.
    std::call_once(lazy.once, [&lazy] {
        const Affine& m = lazy.mapping.transform;
        PathCommands out;
        out.reserve(lazy.mapping.source.size());
        for (const auto& cmd : lazy.mapping.source.commands())
            out.push_back(cmd->transform(m));
        lazy.built = std::make_shared<const PathCommands>(std::move(out));
    });
    return lazy.built;
}

const PathCommands& PathData::commands() const
{
    const std::shared_ptr<const PathCommands>& shared = sharedCommands();
    return shared ? *shared : emptyCommands();
}

size_t PathData::size() const
{
    // Mapping turns each command into exactly one, so the source's count holds and no build is
    // needed.
    if (m_lazy)
        return m_lazy->mapping.source.size();
    return m_commands ? m_commands->size() : 0;
}

PathData PathData::rect(double x, double y, double width, double height)
{
    return PathData{
        MoveTo::make({x, y}),
        LineTo::make({x + width, y}),
        LineTo::make({x + width, y + height}),
        LineTo::make({x, y + height}),
        ClosePath::instance(),
    };
}

PathData PathData::fromBox(const Box& box)
{
    return rect(box.x, box.y, box.width, box.height);
}

PathData PathData::line(double x1, double y1, double x2, double y2)
{
    return PathData{MoveTo::make({x1, y1}), LineTo::make({x2, y2})};
}

PathData PathData::polygon(std::span<const Vec2> points)
{
    return PathBuilder().addPolygon(points).build();
}

PathData PathData::sector(Vec2 c, double innerRadius, double outerRadius, double start, double sweep)
{
    PathCommands out;
    // A full turn becomes separate closed circles, as the slice form below would draw a radial
    // seam. The inner circle runs the opposite way, so it cuts a hole under the nonzero rule as
    // well as the even-odd rule.
    if (sweep >= 359.999) {
        appendArc(out, c, true, outerRadius, start, 360);
        out.push_back(ClosePath::instance());
        if (innerRadius > 0) {
            appendArc(out, c, true, innerRadius, start, -360);
            out.push_back(ClosePath::instance());
        }
        return PathData(std::move(out));
    }
    appendArc(out, c, true, outerRadius, start, sweep);
    if (innerRadius > 0) {
        const double end = geometry_detail::toRadians(start + sweep);
        // Joins the outer arc's end to the inner arc's start, which is why the inner arc is
        // appended without a move. With centre (0, 0), radii 4 and 10, start 0 and sweep 90, the
        // outline goes (10, 0), (0, 10), (0, 4), (4, 0), and the close draws the last edge.
        out.push_back(LineTo::make(c + Vec2{std::cos(end), std::sin(end)} * innerRadius));
        appendArc(out, c, false, innerRadius, start + sweep, -sweep);
    } else {
        out.push_back(LineTo::make(c));
    }
    out.push_back(ClosePath::instance());
    return PathData(std::move(out));
}

// Maps at once, unlike mapped, and the result keeps no link to this path.
PathData PathData::transform(const Affine& m) const
{
    PathCommands out;
    out.reserve(size());
    for (const auto& cmd : commands())
        out.push_back(cmd->transform(m));
    return PathData(std::move(out));
}

PathData PathData::rounded() const
{
    const auto round = [](Vec2 p) { return Vec2{std::round(p.x), std::round(p.y)}; };
    PathCommands out;
    out.reserve(size());
    for (const auto& cmd : commands()) {
        switch (cmd->kind()) {
        case PathCommandKind::moveTo:
            out.push_back(MoveTo::make(round(cmd->as<MoveTo>().point)));
            break;
        case PathCommandKind::lineTo:
            out.push_back(LineTo::make(round(cmd->as<LineTo>().point)));
            break;
        case PathCommandKind::cubicTo: {
            const auto& c = cmd->as<CubicTo>();
            out.push_back(CubicTo::make(round(c.control1), round(c.control2), round(c.end)));
            break;
        }
        case PathCommandKind::closePath:
            out.push_back(cmd);
            break;
        }
    }
    return PathData(std::move(out));
}

bool PathData::isClosed() const
{
    if (m_lazy) // mapping keeps every command's kind
        return m_lazy->mapping.source.isClosed();
    bool open = false;
    for (const auto& cmd : commands()) {
        if (cmd->kind() == PathCommandKind::moveTo) {
            // A second move while a subpath is open means the earlier one was left unclosed. Only
            // a move opens a subpath here, so an empty path counts as closed.
            if (open)
                return false;
            open = true;
        } else if (cmd->kind() == PathCommandKind::closePath) {
            open = false;
        }
    }
    return !open;
}

std::optional<Box> PathData::bounds() const
{
    if (m_lazy) {
        const Affine& m = m_lazy->mapping.transform;
        // Points are mapped as they are measured, so asking for bounds does not create the mapped
        // commands.
        return boundsOf(m_lazy->mapping.source.commands(), [&m](Vec2 p) { return m.apply(p); });
    }
    return boundsOf(commands(), [](Vec2 p) { return p; });
}

namespace {

// Parameters where the derivative A t² + B t + C of the cubic a, b, c, d is zero.
void derivativeRoots(double a, double b, double c, double d, std::vector<double>& out)
{
    const double qa = 3 * (-a + 3 * b - 3 * c + d);
    const double qb = 6 * (a - 2 * b + c);
    const double qc = 3 * (b - a);
    // With almost no quadratic term the formula would divide by nearly zero, so the derivative is
    // solved as a line. For values 0, 10, 10, 0, qa is 0, qb is -60 and qc is 30, giving t = 0.5,
    // where the curve reaches 7.5 and not 10.
    if (std::fabs(qa) >= 1e-12) {
        const double disc = qb * qb - 4 * qa * qc;
        if (disc >= 0) {
            const double root = std::sqrt(disc);
            out.push_back((-qb + root) / (2 * qa));
            out.push_back((-qb - root) / (2 * qa));
        }
    } else if (std::fabs(qb) > 1e-12) {
        out.push_back(-qc / qb);
    }
}

} // namespace

std::vector<Vec2> PathData::curveExtrema(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3)
{
    std::vector<double> ts;
    derivativeRoots(p0.x, p1.x, p2.x, p3.x, ts);
    derivativeRoots(p0.y, p1.y, p2.y, p3.y, ts);
    std::vector<Vec2> points;
    for (const double t : ts) {
        // Roots outside the curve are dropped, and so is NaN. The ends are left out as well,
        // because boundsOf adds end points itself.
        if (!(t > 0 && t < 1))
            continue;
        const double s = 1 - t;
        const double w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
        points.push_back({w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                          w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
    }
    return points;
}

bool PathData::operator==(const PathData& other) const
{
    if (m_lazy && m_lazy == other.m_lazy)
        return true;
    // Equal maps over the very same source list must give equal commands, so neither mapped list
    // has to be built. Past this point both are built if needed.
    if (m_lazy && other.m_lazy && m_lazy->mapping.transform == other.m_lazy->mapping.transform
        && m_lazy->mapping.source.sharedCommands() == other.m_lazy->mapping.source.sharedCommands())
        return true;
    const PathCommands& a = commands();
    const PathCommands& b = other.commands();
    if (&a == &b)
        return true;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(*a[i] == *b[i]))
            return false;
    return true;
}

size_t PathData::hash() const
{
    // Hashes the commands as built, so a mapped path and an equal one made directly get the same
    // value.
    size_t h = 0x51ed270b27c3f1a5ull ^ size();
    for (const auto& cmd : commands())
        h = hashMix(h, cmd->hash());
    return h;
}

QString PathData::toString() const
{
    QString s;
    for (const auto& cmd : commands()) {
        if (!s.isEmpty())
            s += QLatin1Char(' ');
        s += cmd->toString();
    }
    return s;
}

void appendArc(PathCommands& commands, Vec2 center, bool withMove, double radius,
               double startDegrees, double sweepDegrees)
{
    using geometry_detail::toRadians;
    // Without the move, the path's current point must already be at the start angle, since the
    // first cubic begins wherever the path stands.
    double a = toRadians(startDegrees);
    if (withMove)
        commands.push_back(MoveTo::make(center + Vec2{std::cos(a), std::sin(a)} * radius));

    // Decide the count in doubles: converting NaN, infinity or a huge value to an
    // integer would be undefined.
    const double wanted = std::ceil(std::fabs(sweepDegrees) / 90);
    // One segment serves sweeps up to 90 degrees and also a zero or non-finite sweep. A sweep of
    // 100 gives ceil(1.11) = 2 segments of 50 degrees each.
    int n = 1;
    if (std::isfinite(wanted) && wanted > 1)
        n = wanted > kMaxArcSegments ? kMaxArcSegments : static_cast<int>(wanted);

    const double step = toRadians(sweepDegrees / n);
    // Distance from each segment end to its control point along the tangent. For 90 degrees it is
    // 4/3 × tan(22.5°), about 0.5523 of the radius. A negative sweep makes both step and h
    // negative, which turns the controls round to suit the reversed direction.
    const double h = std::tan(step / 4) * 4 / 3 * radius;
    commands.reserve(commands.size() + size_t(n));
    for (int i = 0; i < n; ++i) {
        const double b = a + step;
        const Vec2 end = center + Vec2{std::cos(b), std::sin(b)} * radius;
        const Vec2 control1 =
            center + Vec2{std::cos(a), std::sin(a)} * radius + Vec2{-std::sin(a), std::cos(a)} * h;
        const Vec2 control2 = end + Vec2{std::sin(b), -std::cos(b)} * h;
        commands.push_back(CubicTo::make(control1, control2, end));
        a = b;
    }
}

} // namespace pellavo::model
