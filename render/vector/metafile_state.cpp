/*
 * Keeps the drawing state of a metafile playback and turns shapes into SVG elements. The shape
 * methods map logical points through the device transform into a path text, and drawPath either
 * appends that text to m_recording or writes it as an element to m_doc under the current clips.
 * The transform therefore counts when a path is built, while pen, brush and clips count when its
 * element is written. saveState and restoreState copy the whole state, so clip lists are replaced
 * rather than edited. The path length at the end serves to keep dashed strokes within bounds.
 */
#include "render/vector/metafile_state.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

// Literals with their length known where they are written: no scan at run time.
using namespace std::string_view_literals;

namespace pellavo::render::metafile {

namespace {

// Most dashes and gaps one stroke may be split into; above this estimate it is drawn solid.
constexpr double dashPieceLimit = 100000;
constexpr uint32_t patternGrey = 0x808080;

// Dash patterns in stroke widths, by line style.
std::vector<double> dashPatternOf(int lineStyle)
{
    // An empty pattern means a solid line, which is also what unlisted styles get.
    switch (lineStyle) {
    case 1: return {3, 1};
    case 2: return {1, 1};
    case 3: return {3, 1, 1, 1};
    case 4: return {3, 1, 1, 1, 1, 1};
    default: return {};
    }
}

} // namespace

float LeReader::f32(qsizetype offset) const
{
    // u32 has already put the bytes in order and thrown RecordFault for a read outside the range,
    // so just the bit pattern is reinterpreted here. memcpy does that without breaking the
    // aliasing rules.
    const uint32_t bits = u32(offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double Player::scaledLength(const Affine& t, double length, bool vertical)
{
    // The length of the image of one unit along x (a, b) or y (c, d), so rotation does not change
    // it: with a = 0 and b = 2 a length of 3 becomes 6.
    const double column = vertical ? std::hypot(t.c, t.d) : std::hypot(t.a, t.b);
    return std::abs(length) * column;
}

void Player::saveState()
{
    // A save past the limit is dropped without an error, which bounds the memory a long run of
    // saves can take.
    if (m_saved.size() >= size_t(maxSavedStates))
        return;
    m_saved.push_back(m_state);
}

void Player::restoreState(int n)
{
    if (m_saved.empty())
        return;
    const auto size = int64_t(m_saved.size());
    // Negative n counts back from the newest state, positive n from the oldest, starting at 1.
    // With three saved states, -1 gives index 2 and 1 gives index 0.
    int64_t index = n < 0 ? size + n : int64_t(n) - 1;
    // Zero and numbers beyond the stack fall back to the newest state.
    if (index < 0 || index >= size)
        index = size - 1;
    m_state = m_saved[size_t(index)];
    // The restored state leaves the stack together with all those saved after it.
    m_saved.erase(m_saved.begin() + index, m_saved.end());
}

void Player::appendPoint(QString& out, double x, double y) const
{
    appendMapped(out, deviceTransform(), x, y);
}

void Player::appendMapped(QString& out, const Affine& t, double x, double y)
{
    TextChunk chunk(out);
    appendMapped(chunk, t, x, y);
}

void Player::appendMapped(TextChunk& out, const Affine& t, double x, double y)
{
    out.pair(t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f);
}

void Player::moveTo(double x, double y)
{
    // The position is kept in logical coordinates, so a later change of transform also moves the
    // point the next line starts from.
    m_state.currentX = x;
    m_state.currentY = y;
    if (m_recording) {
        *m_recording += QLatin1Char('M');
        appendPoint(*m_recording, x, y);
    }
}

void Player::lineTo(double x, double y)
{
    if (!m_recording) {
        // Outside a recording each line becomes an element of its own, with its own start point.
        drawPath(polylinePath({{m_state.currentX, m_state.currentY}, {x, y}}, false), false);
    } else {
        // A recording that begins with a line still needs a start point, since SVG path data must
        // open with a move.
        if (m_recording->isEmpty()) {
            *m_recording += QLatin1Char('M');
            appendPoint(*m_recording, m_state.currentX, m_state.currentY);
        }
        *m_recording += QLatin1Char('L');
        appendPoint(*m_recording, x, y);
    }
    // Updated last, because both branches above still need the old position as the start of the
    // line.
    m_state.currentX = x;
    m_state.currentY = y;
}

QString Player::polylinePath(const std::vector<QPointF>& points, bool closed) const
{
    QString out;
    if (points.empty())
        return out;
    out.reserve(qsizetype(points.size()) * 12 + 2);
    // Worked out once, as deviceTransform multiplies the page and world transforms at each call.
    const Affine t = deviceTransform();
    TextChunk chunk(out);
    for (size_t i = 0; i < points.size(); ++i) {
        chunk.put(i == 0 ? u'M' : u'L');
        appendMapped(chunk, t, points[i].x(), points[i].y());
    }
    if (closed)
        chunk.put(u'Z');
    // The chunk is destroyed only after the return value has been formed, so its text has to reach
    // the string before that.
    chunk.flush();
    return out;
}

QString Player::bezierPath(const std::vector<QPointF>& points, bool continuing) const
{
    QString out;
    // Without a previous point to continue from, the first point is the start and must exist;
    // points[0] is read below.
    if (!continuing && points.empty())
        return out;
    out.reserve(qsizetype(points.size()) * 12 + 2);
    size_t next = 0;
    const Affine t = deviceTransform();
    TextChunk chunk(out);
    if (!continuing) {
        chunk.put(u'M');
        appendMapped(chunk, t, points[0].x(), points[0].y());
        next = 1;
    }
    // Takes whole triples of two control points and an end point; one or two left over are
    // dropped. Six points give two curves when continuing, but one curve when the first is the
    // start.
    for (; next + 3 <= points.size(); next += 3) {
        chunk.put(u'C');
        for (size_t k = 0; k < 3; ++k) {
            if (k > 0)
                chunk.put(u' ');
            appendMapped(chunk, t, points[next + k].x(), points[next + k].y());
        }
    }
    chunk.flush();
    return out;
}

QString Player::rectanglePath(double left, double top, double right, double bottom) const
{
    // The four corners are mapped one by one, so a rotating or shearing transform gives the right
    // slanted figure.
    return polylinePath({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, true);
}

QString Player::arcPath(QPointF start, QPointF end, bool move, const RectF& box, bool full) const
{
    const double rx = std::abs(box.right - box.left) / 2;
    const double ry = std::abs(box.bottom - box.top) / 2;
    // A flat box would lead to a division by zero below. Callers get an empty path, which drawPath
    // ignores.
    if (rx == 0 || ry == 0 || !std::isfinite(rx) || !std::isfinite(ry))
        return {};
    const double cx = (box.left + box.right) / 2;
    const double cy = (box.top + box.bottom) / 2;
    // Dividing by the radii gives the ellipse parameter whose point lies on the ray from the
    // centre through start, so start and end need not be on the ellipse itself.
    const double startAngle = std::atan2((start.y() - cy) / ry, (start.x() - cx) / rx);
    const double endAngle = std::atan2((end.y() - cy) / ry, (end.x() - cx) / rx);
    constexpr double twoPi = 2 * std::numbers::pi;
    // Angles fall along the arc, which is counter-clockwise where y grows downwards.
    double sweep = -twoPi;
    if (!full) {
        // Brings the turn into [0, 2π). From angle 0 to -π/2 the turn is π/2; from 0 to π/2 it is
        // -π/2, which becomes 3π/2, the long way round.
        double turn = std::fmod(startAngle - endAngle, twoPi);
        if (turn < 0)
            turn += twoPi;
        // Adding 2π to a tiny negative turn can round to 2π itself.
        if (turn >= twoPi)
            turn = 0;
        // Start and end on the same ray mean the whole ellipse, not an empty arc.
        sweep = turn == 0 ? -twoPi : -turn;
    }
    // One cubic curve covers at most a quarter turn, which keeps it close to the ellipse: a sweep
    // of 3π/2 takes three.
    const int segments = std::max(1, int(std::ceil(std::abs(sweep) / (std::numbers::pi / 2))));
    const double step = sweep / segments;
    // The usual handle length for approximating an arc by a cubic. It has the sign of step, so
    // with the negative sweep the handles point along the direction of travel.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    QString out;
    out.reserve(16 + segments * 48);
    const Affine t = deviceTransform();
    TextChunk chunk(out);
    // With move false a straight line joins the arc to the path it is appended to, as the pie and
    // the rounded rectangle need.
    chunk.put(move ? u'M' : u'L');
    appendMapped(chunk, t, cx + rx * std::cos(startAngle), cy + ry * std::sin(startAngle));
    for (int i = 0; i < segments; ++i) {
        const double t1 = startAngle + step * i;
        const double t2 = startAngle + step * (i + 1);
        const double c1 = std::cos(t1), s1 = std::sin(t1), c2 = std::cos(t2), s2 = std::sin(t2);
        chunk.put(u'C');
        // First handle: the start point plus k times the tangent there. The second handle below
        // goes back from the end point in the same way.
        appendMapped(chunk, t, cx + rx * c1 - k * rx * s1, cy + ry * s1 + k * ry * c1);
        chunk.put(u' ');
        appendMapped(chunk, t, cx + rx * c2 + k * rx * s2, cy + ry * s2 - k * ry * c2);
        chunk.put(u' ');
        appendMapped(chunk, t, cx + rx * c2, cy + ry * s2);
    }
    chunk.flush();
    return out;
}

void Player::select(const MetafileObject& object)
{
    // An empty place matches none of the three types and leaves the state as it was.
    if (const auto* pen = std::get_if<Pen>(&object))
        m_state.pen = *pen;
    else if (const auto* brush = std::get_if<Brush>(&object))
        m_state.brush = *brush;
    else if (const auto* font = std::get_if<Font>(&object))
        m_state.font = *font;
}

void Player::drawArcFigure(ArcFigure figure, const RectF& box, QPointF start, QPointF end)
{
    // An open arc is stroked but never filled.
    if (figure == ArcFigure::arc) {
        drawPath(arcPath(start, end, true, box, false), false);
        return;
    }
    QString path;
    if (figure == ArcFigure::chord) {
        path = arcPath(start, end, true, box, false);
        if (!path.isEmpty())
            path += QLatin1Char('Z');
    } else {
        // The path starts at the centre; the arc then adds the line out to its start, and Z draws
        // the line back.
        path = QStringLiteral("M");
        appendPoint(path, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
        path += arcPath(start, end, false, box, false);
        path += QLatin1Char('Z');
    }
    drawPath(path, true);
}

QString Player::ellipsePath(const RectF& box) const
{
    // With full set, the end point does not affect the sweep; start places the seam at the middle
    // of the right side.
    const QPointF start(box.right, (box.top + box.bottom) / 2);
    const QPointF end((box.left + box.right) / 2, box.top);
    QString arc = arcPath(start, end, true, box, true);
    // A lone Z would make the path non-empty and get it drawn.
    if (!arc.isEmpty())
        arc += QLatin1Char('Z');
    return arc;
}

QString Player::roundRectPath(const RectF& box, double cornerWidth, double cornerHeight) const
{
    // The corner sizes are full widths and heights of the corner ellipse, hence the halves. They
    // are capped at half the box: a corner width of 20 in a box 10 wide gives rx = 5.
    const double rx = std::min(std::abs(cornerWidth) / 2, std::abs(box.right - box.left) / 2);
    const double ry = std::min(std::abs(cornerHeight) / 2, std::abs(box.bottom - box.top) / 2);
    if (rx == 0 || ry == 0)
        return rectanglePath(box.left, box.top, box.right, box.bottom);
    // Sorted, because the corner arcs below count on l <= r and t <= b.
    const double l = std::min(box.left, box.right), r = std::max(box.left, box.right);
    const double t = std::min(box.top, box.bottom), b = std::max(box.top, box.bottom);
    // Corners go counter-clockwise from the top right, and the joining lines draw the straight
    // sides. For the box 0, 0, 100, 50 with corners 20 by 10, the first arc runs from (100, 5) to
    // (90, 0) and the next begins with a line to (10, 0). The final Z draws the right side.
    QString out = arcPath({r, t + ry}, {r - rx, t}, true, {r - 2 * rx, t, r, t + 2 * ry}, false);
    out += arcPath({l + rx, t}, {l, t + ry}, false, {l, t, l + 2 * rx, t + 2 * ry}, false);
    out += arcPath({l, b - ry}, {l + rx, b}, false, {l, b - 2 * ry, l + 2 * rx, b}, false);
    out += arcPath({r - rx, b}, {r, b - ry}, false, {r - 2 * rx, b - 2 * ry, r, b}, false);
    out += QLatin1Char('Z');
    return out;
}

void Player::drawPath(const QString& path, bool filled)
{
    if (path.isEmpty())
        return;
    // While recording, the text is collected whatever the pen, brush or fill flag; styling is left
    // to whoever draws the finished path.
    if (m_recording) {
        *m_recording += path;
        return;
    }
    // With neither stroke nor fill to show, no element is started.
    if ((m_state.pen.style & 15) == Pen::nullStyle && (!filled || m_state.brush.style == Brush::null))
        return;
    // Written straight into the document: paths are most of a drawing.
    QString* element = m_doc.beginElement(m_state.clips);
    if (!element)
        return;
    TextChunk out(*element);
    out.put(u"<path d=\""sv).put(path).put(u'"');
    if (filled)
        appendFillAttributes(out);
    else
        out.put(u" fill=\"none\""sv);
    appendStrokeAttributes(out, path);
    out.put(u"/>"sv);
}

void Player::appendFillAttributes(TextChunk& out) const
{
    const Brush& brush = m_state.brush;
    if (brush.style == Brush::null) {
        out.put(u" fill=\"none\""sv);
        return;
    }
    // A pattern brush has no single colour of its own, so one grey stands in for it; hatched
    // brushes are filled solid in their colour.
    out.put(u" fill=\""sv).colour(brush.style == Brush::pattern ? patternGrey : brush.colour);
    out.put(m_state.polyFillMode == 2 ? u"\" fill-rule=\"nonzero\""sv : u"\" fill-rule=\"evenodd\""sv);
}

void Player::appendStrokeAttributes(TextChunk& out, const QString& path) const
{
    const Pen& pen = m_state.pen;
    const int lineStyle = pen.style & 15;
    if (lineStyle == Pen::nullStyle) {
        out.put(u" stroke=\"none\""sv);
        return;
    }
    // Scaled by the x axis alone, as an SVG stroke has one width in all directions.
    double width = scaledLength(deviceTransform(), pen.width);
    // Keeps thin lines visible: a pen 3 wide at scale 0.1 would be 0.3 and becomes 0.5, while a
    // pen of width 0 becomes 1.
    width = pen.width != 0 ? std::max(width, 0.5) : std::max(width, 1.0);
    std::vector<double> pattern = dashPatternOf(lineStyle);
    if (!pattern.empty()) {
        double sum = 0;
        for (double entry : pattern)
            sum += entry;
        // Pattern repeats along the path times entries per repeat. Length 1000, width 0.5 and
        // pattern 3, 1 give 1000 * 2 / (4 * 0.5) = 1000 pieces. A path whose length cannot be
        // worked out counts as infinite and is drawn solid.
        const double pieces = metafilePathLength(path) * double(pattern.size()) / (sum * width);
        if (!std::isfinite(pieces) || pieces > dashPieceLimit)
            pattern.clear();
    }
    const int join = (pen.style >> 12) & 15;
    const int cap = (pen.style >> 8) & 15;
    out.put(u" stroke=\""sv).colour(pen.colour);
    out.put(u"\" stroke-width=\""sv).number(width);
    out.put(u"\" stroke-linejoin=\""sv);
    out.put(join == 1 ? u"bevel"sv : join == 2 ? u"miter"sv : u"round"sv);
    out.put(u"\" stroke-linecap=\""sv);
    out.put(cap == 1 ? u"square"sv : cap == 2 ? u"butt"sv : u"round"sv);
    out.put(u'"');
    if (!pattern.empty()) {
        out.put(u" stroke-dasharray=\""sv);
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (i > 0)
                out.put(u' ');
            // The patterns are in stroke widths, so the dashes grow with the width actually
            // written, including its lower limit.
            out.number(pattern[i] * width);
        }
        out.put(u'"');
    }
}

void Player::setClips(std::vector<QString> clips)
{
    // Makes a new list instead of changing the old one, which saved states may still share. No
    // clips is stored as an empty pointer.
    m_state.clips = clips.empty() ? ClipList() : std::make_shared<const std::vector<QString>>(std::move(clips));
}

void Player::intersectClipRect(double left, double top, double right, double bottom)
{
    std::vector<QString> clips = m_state.clips ? *m_state.clips : std::vector<QString>();
    const Affine t = deviceTransform();
    // A rotated or sheared rectangle is no longer parallel to the output axes, so it joins the
    // list as a path of its own. Beyond the limit it is left out and the clips stay as they are.
    if (t.b != 0 || t.c != 0) {
        if (clips.size() < size_t(maxClipPaths)) {
            clips.push_back(rectanglePath(left, top, right, bottom));
            setClips(std::move(clips));
        }
        return;
    }
    // The corners can swap sides under a mirroring transform, hence the sorting by minimum and
    // maximum.
    const QPointF p1 = t.map(left, top);
    const QPointF p2 = t.map(right, bottom);
    RectF rect{std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), std::max(p1.x(), p2.x()), std::max(p1.y(), p2.y())};
    bool replace = false;
    if (!clips.empty()) {
        // When the last clip is a rectangle recorded in m_rectClips, it is narrowed in place
        // instead of adding another: 0 to 100 cut by 50 to 200 leaves 50 to 100. Repeated clipping
        // thus does not lengthen the list.
        const auto known = m_rectClips.constFind(clips.back());
        if (known != m_rectClips.constEnd()) {
            rect = RectF{std::max(rect.left, known->left), std::max(rect.top, known->top),
                         std::min(rect.right, known->right), std::min(rect.bottom, known->bottom)};
            replace = true;
        }
    }
    // The limit applies to added clips; replacing the last one does not make the list longer.
    if (!replace && clips.size() >= size_t(maxClipPaths))
        return;
    // Rectangles that do not overlap give right < left, as with 0 to 10 and 20 to 30: left 20,
    // right 10. The path is clamped to zero width there.
    const double r = std::max(rect.left, rect.right);
    const double b = std::max(rect.top, rect.bottom);
    QString path;
    TextChunk(path).put(u'M').pair(rect.left, rect.top).put(u'L').pair(r, rect.top).put(u'L').pair(r, b).put(u'L').pair(
        rect.left, b).put(u'Z');
    // Stored unclamped: with left 20 and right 10, further intersections can only raise the left
    // and lower the right, so the clip stays empty.
    m_rectClips.insert(path, rect);
    if (replace)
        clips.back() = path;
    else
        clips.push_back(path);
    setClips(std::move(clips));
}

void Player::ropFill(uint32_t rop, double x, double y, double width, double height)
{
    uint32_t colour = 0;
    // This byte of the code selects the operation: the brush, black or white. Other operations
    // draw nothing.
    switch ((rop >> 16) & 0xFF) {
    case 0xF0:
        if (m_state.brush.style == Brush::null)
            return;
        colour = m_state.brush.style == Brush::pattern ? patternGrey : m_state.brush.colour;
        break;
    case 0x00: colour = 0; break;
    case 0xFF: colour = 0xFFFFFF; break;
    default: return;
    }
    // Goes straight to the document, even while a path is being recorded.
    const QString path = rectanglePath(x, y, x + width, y + height);
    if (QString* element = m_doc.beginElement(m_state.clips))
        TextChunk(*element).put(u"<path d=\""sv).put(path).put(u"\" fill=\""sv).colour(colour).put(u"\" stroke=\"none\"/>"sv);
}

double metafilePathLength(const QString& path)
{
    const QChar* p = path.constData();
    const QChar* end = p + path.size();
    // Reads one number and moves p past it. Text that is no number gives infinity, which carries
    // into the total with the next segment.
    const auto number = [&p, end]() -> double {
        while (p < end && *p == QLatin1Char(' '))
            ++p;
        char buffer[64];
        int n = 0;
        while (p < end && n < 63) {
            const char16_t c = p->unicode();
            if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e'))
                break;
            buffer[n++] = char(c);
            ++p;
        }
        double value = 0;
        const auto result = std::from_chars(buffer, buffer + n, value);
        if (n == 0 || result.ec != std::errc())
            return std::numeric_limits<double>::infinity();
        return value;
    };
    const auto point = [&number]() {
        // Two statements fix the order; as arguments of one call, y might be read before x.
        const double x = number();
        const double y = number();
        return QPointF(x, y);
    };
    double total = 0;
    QPointF current, start;
    while (p < end) {
        const char16_t command = p->unicode();
        ++p;
        switch (command) {
        case 'M':
            // Remembered as the start too, since Z measures back to it.
            current = start = point();
            break;
        case 'L': {
            const QPointF next = point();
            total += std::hypot(next.x() - current.x(), next.y() - current.y());
            current = next;
            break;
        }
        case 'C':
            // A Bézier curve is never longer than its control polygon. For a quarter circle of
            // radius 100 this adds about 174, against an arc of 157.
            for (int i = 0; i < 3; ++i) {
                const QPointF next = point();
                total += std::hypot(next.x() - current.x(), next.y() - current.y());
                current = next;
            }
            break;
        case 'Z':
            total += std::hypot(start.x() - current.x(), start.y() - current.y());
            current = start;
            break;
        case ' ':
            break;
        default:
            // The length of an unknown command cannot be bounded, so infinity keeps the promise of
            // an estimate from above.
            return std::numeric_limits<double>::infinity();
        }
        // Once infinite or NaN the total cannot become finite again, so the rest need not be read.
        if (!std::isfinite(total))
            return total;
    }
    return total;
}

} // namespace pellavo::render::metafile
