/*
 * Reads an enhanced path text token by token and turns it into outline paths. paths() gathers
 * numbers until the next letter or the end of the text shows that a command is complete. run()
 * then cuts the numbers into groups and hands each to the drawing helpers, which keep m_current in
 * step with what the builder holds. endPath() stores the finished path and resets the state for
 * the next one. outline() prepares the equations, then maps the view-box results into the shape's
 * box.
 */
#include "model/shapes/odf_shape_evaluator.h"

#include "model/geometry/path_builder.h"
#include "model/shapes/guide_evaluator.h"
#include "model/shapes/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace pellavo::model {

namespace {

using geometry_detail::toDegrees;
using geometry_detail::toRadians;

// How many numbers one repetition of a command takes. 0 makes run() see no groups, whatever
// numbers came with the letter.
size_t groupSize(QChar command)
{
    switch (command.unicode()) {
    case u'M':
    case u'L':
    case u'X':
    case u'Y':
        return 2;
    case u'Q':
    case u'G':
        return 4;
    case u'C':
    case u'T':
    case u'U':
        return 6;
    case u'A':
    case u'B':
    case u'W':
    case u'V':
        return 8;
    default:
        return 0;
    }
}

// These commands take no numbers, so paths() need not wait for the next letter to run them.
bool runsAtOnce(QChar command)
{
    const char16_t c = command.unicode();
    return c == u'Z' || c == u'N' || c == u'F' || c == u'S';
}

// Segment count for a sweep of at most a quarter turn each. Sweeps arrive capped; the
// count is decided in doubles and bounded all the same, since NaN or a huge value
// would be undefined as an int.
int quarterSegments(double sweep, double quarter)
{
    // The small subtraction absorbs rounding noise: a sweep a hair over 90 stays one segment
    // instead of becoming two.
    const double wanted = std::ceil(std::fabs(sweep) / quarter - 1e-9);
    // Written as a negation so that NaN also ends here.
    if (!(wanted > 1))
        return 1;
    return wanted > 64 ? 64 : static_cast<int>(wanted);
}

// A path with every point mapped by f.
PathData mapPath(const PathData& path, const std::function<Vec2(Vec2)>& f)
{
    PathCommands out;
    out.reserve(path.size());
    for (const PathCommandRef& cmd : path.commands()) {
        switch (cmd->kind()) {
        case PathCommandKind::moveTo:
            out.push_back(MoveTo::make(f(cmd->as<MoveTo>().point)));
            break;
        case PathCommandKind::lineTo:
            out.push_back(LineTo::make(f(cmd->as<LineTo>().point)));
            break;
        case PathCommandKind::cubicTo: {
            const auto& c = cmd->as<CubicTo>();
            out.push_back(CubicTo::make(f(c.control1), f(c.control2), f(c.end)));
            break;
        }
        case PathCommandKind::closePath:
            // A close holds no point to map, so the same command is reused.
            out.push_back(cmd);
            break;
        }
    }
    return PathData(std::move(out));
}

// One token of an enhanced path: "[A-Za-z]|[?$][A-Za-z0-9_]+|-?\d*\.?\d+(?:[eE][-+]?\d+)?".
// Returns its length at pos, 0 when none starts there.
qsizetype tokenLength(QStringView text, qsizetype pos)
{
    // Needs pos < text.size(), which the loop in paths() ensures.
    const QChar c = text[pos];
    if (odf_detail::isAsciiLetter(c))
        return 1;
    if (c == u'?' || c == u'$') {
        qsizetype i = pos + 1;
        while (i < text.size() && odf_detail::isNameChar(text[i]))
            ++i;
        // A lone "?" or "$" is no token.
        return i - pos > 1 ? i - pos : 0;
    }
    // The minus counts only with a number right behind it: "-.5" has length 3. In "10-20" it
    // starts a second token, so the text reads as 10 and -20.
    if (c == u'-') {
        const qsizetype n = pos + 1 < text.size() ? odf_detail::numberLength(text, pos + 1) : 0;
        return n > 0 ? n + 1 : 0;
    }
    return odf_detail::numberLength(text, pos);
}

} // namespace

double OdfShapeEvaluator::capSweep(double sweepDegrees)
{
    // The negated test also returns a NaN as it is.
    if (!(std::fabs(sweepDegrees) > 360.0 * kMaxArcTurns))
        return sweepDegrees;
    // fmod is exact, so the end direction is the one of the full sweep.
    return std::copysign(360.0 * (kMaxArcTurns - 1) + std::fmod(std::fabs(sweepDegrees), 360.0), sweepDegrees);
}

std::vector<OutlinePath> OdfShapeEvaluator::paths(QStringView enhancedPath, OdfEquations& equations)
{
    OdfShapeEvaluator e(equations);
    const QStringView text = enhancedPath;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype n = tokenLength(text, pos);
        if (n == 0) {
            // White space, commas and unreadable characters are passed one at a time, so the loop
            // moves on even in malformed text.
            ++pos;
            continue;
        }
        const QStringView token = text.mid(pos, n);
        pos += n;
        // The letter test is needed besides the length, since a one-digit number also has length
        // 1.
        if (n == 1 && odf_detail::isAsciiLetter(token[0])) {
            // A new letter means that the pending command now has all its numbers.
            if (e.m_command)
                e.run();
            e.m_command = token[0].toUpper();
            if (runsAtOnce(*e.m_command)) {
                e.run();
                // Without the reset the next letter, or the end of the text, would run this
                // command a second time.
                e.m_command.reset();
            }
        } else {
            e.m_numbers.push_back(e.m_eq.parameter(token));
        }
    }
    // The last command has no letter after it to set it off.
    if (e.m_command)
        e.run();
    // Stores the last path of a text that does not finish with N.
    e.endPath();
    return std::move(e.m_paths);
}

void OdfShapeEvaluator::run()
{
    const QChar command = *m_command;
    const size_t size = groupSize(command);
    std::vector<double> numbers;
    // Emptied before drawing, so no number reaches the next command, not even one this command
    // leaves unused.
    numbers.swap(m_numbers);
    // The division drops an incomplete last group: L with 5 numbers draws 2 lines and ignores the
    // fifth number.
    const size_t groups = size == 0 ? 0 : numbers.size() / size;
    const auto point = [&](size_t i) { return Vec2{numbers[i], numbers[i + 1]}; };

    switch (command.unicode()) {
    case u'M':
        for (size_t g = 0; g < groups; ++g) {
            // Only the first pair moves; "M 0 0 10 0 10 10" is one move and two lines.
            if (g == 0)
                moveTo(point(0));
            else
                lineTo(point(2 * g));
        }
        break;
    case u'L':
        for (size_t g = 0; g < groups; ++g)
            lineTo(point(2 * g));
        break;
    case u'C':
        for (size_t g = 0; g < groups; ++g)
            cubicTo(point(6 * g), point(6 * g + 2), point(6 * g + 4));
        break;
    case u'Q':
        for (size_t g = 0; g < groups; ++g) {
            const Vec2 p = m_current;
            const Vec2 q = point(4 * g);
            const Vec2 end = point(4 * g + 2);
            // The exact cubic form of a quadratic curve: each control point lies two thirds of the
            // way from an end to q. From (0,0) with q (3,3) to (6,0) they are (2,2) and (4,2).
            cubicTo(p + (q - p) * (2.0 / 3), end + (q - end) * (2.0 / 3), end);
        }
        break;
    case u'Z':
        close();
        break;
    case u'N':
        endPath();
        break;
    case u'F':
        m_fill = false;
        break;
    case u'S':
        m_stroke = false;
        break;
    case u'T':
    case u'U':
        for (size_t g = 0; g < groups; ++g) {
            const double* v = &numbers[6 * g];
            // The angles are negated because arc() adds the sine to y. From 0 to 90 becomes a
            // sweep of -90, which ends at y = centre.y - ry. T joins the arc with a line, U starts
            // with a move.
            arc({v[0], v[1]}, v[2], v[3], -v[4], -(v[5] - v[4]), command == u'T');
        }
        break;
    case u'A':
    case u'B':
    case u'W':
    case u'V':
        for (size_t g = 0; g < groups; ++g)
            boxArc(&numbers[8 * g], command == u'W' || command == u'V', command == u'A' || command == u'W');
        break;
    case u'X':
    case u'Y':
        for (size_t g = 0; g < groups; ++g) {
            const Vec2 p = m_current;
            const Vec2 e = point(2 * g);
            // X starts with a horizontal tangent and Y with a vertical one, and each further group
            // swaps: X with three groups gives horizontal, vertical, horizontal.
            const bool horizontal = (command == u'X') == (g % 2 == 0);
            if (horizontal)
                cubicTo({p.x + (e.x - p.x) * kQuarterArcKappa, p.y}, {e.x, e.y - (e.y - p.y) * kQuarterArcKappa}, e);
            else
                cubicTo({p.x, p.y + (e.y - p.y) * kQuarterArcKappa}, {e.x - (e.x - p.x) * kQuarterArcKappa, e.y}, e);
        }
        break;
    case u'G':
        for (size_t g = 0; g < groups; ++g) {
            const double* v = &numbers[4 * g];
            ellipticArc(v[0], v[1], v[2], v[3]);
        }
        break;
    default:
        break;
    }
}

void OdfShapeEvaluator::endPath()
{
    // A path without content leaves no entry, but its F and S flags are still reset below.
    // m_current is kept, so the next path can draw from there without a move.
    if (m_hasContent)
        m_paths.push_back({m_builder.build(), m_fill ? PathFillMode::norm : PathFillMode::none, m_stroke});
    m_builder = PathBuilder();
    m_hasContent = false;
    m_fill = true;
    m_stroke = true;
}

void OdfShapeEvaluator::moveTo(Vec2 p)
{
    m_builder.moveTo(p.x, p.y);
    m_current = p;
    // Remembered because close() takes the current point back here.
    m_subpathStart = p;
    m_hasContent = true;
}

void OdfShapeEvaluator::begin()
{
    if (!m_hasContent)
        moveTo(m_current);
}

void OdfShapeEvaluator::lineTo(Vec2 p)
{
    begin();
    m_builder.lineTo(p.x, p.y);
    m_current = p;
}

void OdfShapeEvaluator::cubicTo(Vec2 c1, Vec2 c2, Vec2 end)
{
    begin();
    m_builder.cubicTo(c1.x, c1.y, c2.x, c2.y, end.x, end.y);
    m_current = end;
}

void OdfShapeEvaluator::close()
{
    // Closing a path that has drawn nothing would leave a close without a subpath.
    if (m_hasContent)
        m_builder.close();
    // What is drawn after a close continues from the start of the subpath, not from the last point
    // drawn.
    m_current = m_subpathStart;
}

void OdfShapeEvaluator::arc(Vec2 centre, double rx, double ry, double startDegrees, double sweepDegrees,
                            bool connect)
{
    const double a = toRadians(startDegrees);
    const Vec2 start{centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)};
    // With nothing drawn yet, lineTo() would first move to the old current point and add a stray
    // line, so the arc moves to its start instead.
    if (connect && m_hasContent)
        lineTo(start);
    else
        moveTo(start);
    // A sweep that overflowed (the difference of two huge angles) has no direction to
    // draw in; the arc is its start point, as for a zero sweep.
    if (sweepDegrees == 0 || !std::isfinite(sweepDegrees))
        return;

    const double sweep = capSweep(sweepDegrees);
    const int n = quarterSegments(sweep, 90);
    const double step = toRadians(sweep / n);
    // The control length for one segment as a share of the radius, about 0.5523 for a quarter
    // turn. It carries the sign of the step, so one formula serves both directions.
    const double k = 4.0 / 3 * std::tan(step / 4);
    for (int i = 0; i < n; ++i) {
        const double b0 = a + i * step;
        const double b1 = a + (i + 1) * step;
        const Vec2 p = m_current;
        const Vec2 end{centre.x + rx * std::cos(b1), centre.y + ry * std::sin(b1)};
        // The control points lie on the tangents at b0 and b1, forward from the start and backward
        // from the end.
        cubicTo({p.x - k * rx * std::sin(b0), p.y + k * ry * std::cos(b0)},
                {end.x + k * rx * std::sin(b1), end.y - k * ry * std::cos(b1)}, end);
    }
}

// v holds two opposite corners of the ellipse's box, then a start and an end point. Those two
// points only give directions and need not lie on the ellipse.
void OdfShapeEvaluator::boxArc(const double* v, bool clockwise, bool connect)
{
    const Vec2 centre{(v[0] + v[2]) / 2, (v[1] + v[3]) / 2};
    const double rx = std::fabs(v[2] - v[0]) / 2;
    const double ry = std::fabs(v[3] - v[1]) / 2;
    // A flat box would divide by zero below. It draws nothing and leaves the current point alone.
    if (rx == 0 || ry == 0)
        return;
    // Dividing by the radii gives the ellipse's own parameter angle, which arc() expects. In the
    // box 0 0 200 100 the point (200,50) gives 0 and (100,100) gives 90; between them the sweep is
    // 90 clockwise or -270 the other way.
    const double start = toDegrees(std::atan2((v[5] - centre.y) / ry, (v[4] - centre.x) / rx));
    const double end = toDegrees(std::atan2((v[7] - centre.y) / ry, (v[6] - centre.x) / rx));
    double sweep = end - start;
    // Both angles lie in [-180, 180], so each loop turns at most twice; a NaN sweep
    // enters neither.
    if (clockwise) {
        // The comparison includes 0, so equal directions give a full turn rather than an empty
        // arc.
        while (sweep <= 0)
            sweep += 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
    }
    arc(centre, rx, ry, start, sweep, connect);
}

void OdfShapeEvaluator::ellipticArc(double wR, double hR, double startDegrees, double sweepDegrees)
{
    // arcToCubics() writes to the builder directly, past cubicTo(), so the opening move and the
    // update of m_current have to be done here.
    begin();
    // Whole turns of the start angle change nothing but can overflow in radians.
    const Vec2 end = arcToCubics(m_builder, m_current, wR, hR, std::fmod(startDegrees, 360.0), sweepDegrees);
    m_current = end;
}

ShapeOutline OdfShapeEvaluator::outline(const OdfGeometry& geometry, double width, double height)
{
    const double W = width;
    const double H = height;
    const std::vector<double> box = numberList(geometry.viewBox());
    const double left = box.size() > 0 ? box[0] : 0;
    const double top = box.size() > 1 ? box[1] : 0;
    // A missing size counts as 21600, a size of 0 as the shape's size / 360: a width of 360000
    // then gives 1000 units.
    const double boxWidth = box.size() < 3 ? 21600 : box[2] == 0 ? W / 360 : box[2];
    const double boxHeight = box.size() < 4 ? 21600 : box[3] == 0 ? H / 360 : box[3];
    const Box whole{0, 0, W, H};
    // Still 0 when the shape itself has no extent; toShape would divide by it.
    if (boxWidth == 0 || boxHeight == 0)
        return {{}, whole, {}};

    OdfEquations::Frame frame;
    frame.modifiers = numberList(geometry.modifiers());
    frame.left = left;
    frame.top = top;
    frame.width = boxWidth;
    frame.height = boxHeight;
    frame.logwidth = W / 360;
    frame.logheight = H / 360;
    frame.xstretch = double(geometry.stretchX().value_or(0));
    frame.ystretch = double(geometry.stretchY().value_or(0));
    // One instance serves the path, the text area and the glue points, so an equation they share
    // is computed once.
    OdfEquations equations(std::move(frame), geometry.equations());

    const auto toShape = [&](Vec2 p) { return Vec2{(p.x - left) * W / boxWidth, (p.y - top) * H / boxHeight}; };

    ShapeOutline result;
    for (OutlinePath& p : paths(geometry.enhancedPath(), equations))
        result.paths.push_back({mapPath(p.path, toShape), p.fillMode, p.stroke});

    // Only the first four numbers count; further areas are ignored.
    const std::vector<double> areas = equations.values(geometry.textAreas().value_or(QString()));
    result.textBox = areas.size() >= 4 ? Box::fromPoints(toShape({areas[0], areas[1]}), toShape({areas[2], areas[3]}))
                                       : whole;

    const std::vector<double> glue = equations.values(geometry.gluePoints().value_or(QString()));
    // An odd number at the end has no partner and is left out.
    for (size_t i = 0; i + 1 < glue.size(); i += 2)
        result.sites.push_back({toShape({glue[i], glue[i + 1]}), 0});
    if (result.sites.empty())
        result.sites = ShapeOutline::rectangleSites(W, H);
    return result;
}

} // namespace pellavo::model
