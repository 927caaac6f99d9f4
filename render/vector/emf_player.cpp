/*
 * Turns an EMF metafile into SVG elements. play() takes the view box from the header, then walks
 * the records in order and hands each to handle(), which tries the drawing, state, object and path
 * groups in turn. State records change m_state, which later drawings depend on, and object records
 * fill m_objects, from which a select record makes a pen, brush or font current. Between begin and
 * end of a path, curves gather in m_recording; the finished path moves to m_ended, to be painted
 * or made a clip. Field offsets count from the start of the record, its type and size included.
 */
#include "render/vector/emf_player.h"

#include "render/vector/metafile_svg.h"

#include "model/media/image_format.h"

#include <algorithm>
#include <cmath>
#include <string_view>

// Literals with their length known where they are written: no scan at run time.
using namespace std::string_view_literals;

namespace pellavo::render::metafile {

namespace {

// Values as stored in the first field of a record, so they cannot be renumbered. Names ending in
// 16 are the variants with two-byte coordinates. A type that is not listed is taken by no group,
// and handle() answers false.
enum EmfType : uint32_t {
    emrPolyBezier = 2,
    emrPolygon = 3,
    emrPolyline = 4,
    emrPolyBezierTo = 5,
    emrPolylineTo = 6,
    emrPolyPolyline = 7,
    emrPolyPolygon = 8,
    emrSetWindowExtEx = 9,
    emrSetWindowOrgEx = 10,
    emrSetViewportExtEx = 11,
    emrSetViewportOrgEx = 12,
    emrEof = 14,
    emrSetMapMode = 17,
    emrSetPolyFillMode = 19,
    emrSetTextAlign = 22,
    emrSetTextColor = 24,
    emrSetBkColor = 25,
    emrMoveToEx = 27,
    emrIntersectClipRect = 30,
    emrSaveDc = 33,
    emrRestoreDc = 34,
    emrSetWorldTransform = 35,
    emrModifyWorldTransform = 36,
    emrSelectObject = 37,
    emrCreatePen = 38,
    emrCreateBrushIndirect = 39,
    emrDeleteObject = 40,
    emrEllipse = 42,
    emrRectangle = 43,
    emrRoundRect = 44,
    emrArc = 45,
    emrChord = 46,
    emrPie = 47,
    emrCreatePalette = 49,
    emrLineTo = 54,
    emrArcTo = 55,
    emrBeginPath = 59,
    emrEndPath = 60,
    emrCloseFigure = 61,
    emrFillPath = 62,
    emrStrokeAndFillPath = 63,
    emrStrokePath = 64,
    emrSelectClipPath = 67,
    emrAbortPath = 68,
    emrExtSelectClipRgn = 75,
    emrBitBlt = 76,
    emrStretchBlt = 77,
    emrSetDiBitsToDevice = 80,
    emrStretchDiBits = 81,
    emrExtCreateFontIndirectW = 82,
    emrExtTextOutA = 83,
    emrExtTextOutW = 84,
    emrPolyBezier16 = 85,
    emrPolygon16 = 86,
    emrPolyline16 = 87,
    emrPolyBezierTo16 = 88,
    emrPolylineTo16 = 89,
    emrPolyPolyline16 = 90,
    emrPolyPolygon16 = 91,
    emrCreateMonoBrush = 93,
    emrCreateDibPatternBrushPt = 94,
    emrExtCreatePen = 95,
};

// Limits on counts read from the file. A record above its limit is skipped as a whole, before
// memory is set aside for its contents.
constexpr int64_t maxPolygons = 100000;
constexpr int64_t maxRegionRects = 10000;
constexpr int64_t maxTextChars = 100000;
// The operation assumed for emrSetDiBitsToDevice, whose branch reads none from the record; it
// passes isSourceOp().
constexpr uint32_t emrSourceCopy = 0x00CC0020;

// Sixteen bytes of signed coordinates. The edges are taken as stored, so right may lie left of
// left.
RectF readBox(const LeReader& r, qsizetype at)
{
    return {double(r.s32(at)), double(r.s32(at + 4)), double(r.s32(at + 8)), double(r.s32(at + 12))};
}

QPointF readPoint(const LeReader& r, qsizetype at)
{
    return {double(r.s32(at)), double(r.s32(at + 4))};
}

// Six floats, 24 bytes in all, which is why a field after a transform at offset 8 is read at 32.
Affine readXform(const LeReader& r, qsizetype at)
{
    return {r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16), r.f32(at + 20)};
}

// Only bits 16 to 23 decide: 0x00CC0020 gives 0xCC and passes. A bitmap record with any other
// operation is not drawn.
bool isSourceOp(uint32_t rop)
{
    const uint32_t op = (rop >> 16) & 0xFF;
    return op == 0xCC || op == 0xEE;
}

} // namespace

// A header that yields no usable size throws. Later a malformed record size only ends the walk,
// and what was drawn up to there stays.
void EmfPlayer::play()
{
    const LeReader file(m_bytes, 0, m_bytes.size());
    // The header fields read below end at byte 88, the last one starting at 84.
    if (m_bytes.size() < 88)
        throw MetafileRefused(MetafileRefusal::badHeader);
    const uint32_t headerSize = file.u32(4);
    // The header's own size is also where the first record begins, so it must lie within the file.
    if (headerSize < 88 || headerSize > uint64_t(m_bytes.size()))
        throw MetafileRefused(MetafileRefusal::badHeader);
    const RectF bounds = readBox(file, 8);
    const RectF frame = readBox(file, 24);
    const double devicePxX = file.s32(72), devicePxY = file.s32(76);
    const double deviceMmX = file.s32(80), deviceMmY = file.s32(84);
    // A device of 1920 pixels and 480 mm gives 4 pixels per mm. When either figure is not
    // positive, the member keeps the value it had.
    if (devicePxX > 0 && deviceMmX > 0)
        m_pixelsPerMmX = devicePxX / deviceMmX;
    if (devicePxY > 0 && deviceMmY > 0)
        m_pixelsPerMmY = devicePxY / deviceMmY;
    double x = 0, y = 0;
    // The frame is in hundredths of a millimetre: a width of 10000 at 4 pixels per mm makes 400
    // pixels.
    double width = (frame.right - frame.left) / 100 * m_pixelsPerMmX;
    double height = (frame.bottom - frame.top) / 100 * m_pixelsPerMmY;
    if (width > 0 && height > 0) {
        x = frame.left / 100 * m_pixelsPerMmX;
        y = frame.top / 100 * m_pixelsPerMmY;
    } else {
        // Without a usable frame the bounds serve instead. They are whole pixels with both edges
        // included, hence the 1: from 0 to 99 is a width of 100.
        x = bounds.left;
        y = bounds.top;
        width = bounds.right - bounds.left + 1;
        height = bounds.bottom - bounds.top + 1;
    }
    // Written as a negated comparison so that a NaN is refused too.
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        throw MetafileRefused(MetafileRefusal::badHeader);
    m_doc.viewX = x;
    m_doc.viewY = y;
    m_doc.viewWidth = width;
    m_doc.viewHeight = height;
    // The outer size is independent of the view box set above; if none can be found, the document
    // keeps its own values.
    if (const auto size = model::ImageFormats::metafileSize(m_bytes)) {
        m_doc.width = size->first;
        m_doc.height = size->second;
    }

    // Drawings come out at two to three text units per record byte; room
    // that is never written costs no memory, a body copied as it grows does.
    m_doc.reserve(m_bytes.size() * 3);
    qsizetype position = qsizetype(headerSize);
    for (int64_t read = 0; read < maxRecords; ++read) {
        if (m_bytes.size() - position < 8 || m_doc.isFull())
            break;
        const uint32_t type = file.u32(position);
        const uint32_t size = file.u32(position + 4);
        // The size counts the eight bytes of type and size, so a smaller one, above all 0, would
        // keep the walk from moving on properly. It is compared with the bytes left, not added to
        // the position, which rules out an overflow.
        if (size < 8 || size % 4 != 0 || size > uint64_t(m_bytes.size() - position) || type == emrEof)
            break;
        const qsizetype end = position + qsizetype(size);
        // Both readers start at the record, so offsets mean the same in each. The first stops at
        // the record's end; the second runs to the end of the file, for point lists that reach
        // past their record.
        countRecord([&] {
            return handle(type, LeReader(m_bytes, position, end), LeReader(m_bytes, position, m_bytes.size()));
        });
        // The walk moves on by the stated size, however much of the record the handler read.
        position = end;
    }
}

// Maps page units to device pixels: scale, then shift so that the window origin lands on the
// viewport origin. With scale 0.5, window origin 100 and viewport origin 20 the shift is -30, and
// x = 100 comes out at 20.
Affine EmfPlayer::pageTransform() const
{
    const Dc& s = m_state;
    double sx = 1;
    double sy = 1;
    switch (s.mapMode) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: {
        // Millimetres per unit for modes 2 to 6, in that order. At 4 pixels per mm, mode 2 gives
        // 0.4 pixels a unit. The vertical scale is negative because y grows upward in these modes
        // and downward in pixels.
        static constexpr double units[] = {0.1, 0.01, 0.254, 0.0254, 0.017638888888888888};
        const double unit = units[s.mapMode - 2];
        sx = m_pixelsPerMmX * unit;
        sy = -unit * m_pixelsPerMmY;
        break;
    }
    case 7:
    case 8:
        // The extents matter only by their ratio: a viewport of 500 over a window of 1000 gives
        // 0.5. A window extent of 0 would divide by zero and counts as scale 1.
        sx = s.windowExtX == 0 ? 1 : s.viewportExtX / s.windowExtX;
        sy = s.windowExtY == 0 ? 1 : s.viewportExtY / s.windowExtY;
        if (s.mapMode == 7) {
            // Mode 7 keeps proportions: both axes take the smaller magnitude and keep their own
            // sign, so 0.5 and -0.25 become 0.25 and -0.25.
            const double smaller = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(smaller, sx);
            sy = std::copysign(smaller, sy);
        }
        break;
    default:
        // Every other mode maps one unit to one pixel; the extents are ignored and only the
        // origins shift.
        return {1, 0, 0, 1, s.viewportOrgX - s.windowOrgX, s.viewportOrgY - s.windowOrgY};
    }
    return {sx, 0, 0, sy, s.viewportOrgX - s.windowOrgX * sx, s.viewportOrgY - s.windowOrgY * sy};
}

void EmfPlayer::selectObject(uint32_t index)
{
    // The top bit marks a stock object, which is built here and never looked up in m_objects. An
    // unknown stock number leaves the state as it was.
    if (index & 0x80000000u) {
        const uint32_t stock = index & 0x7FFFFFFFu;
        switch (stock) {
        case 0: m_state.brush = Brush{Brush::solid, 0xFFFFFF}; break;
        case 1: m_state.brush = Brush{Brush::solid, 0xC0C0C0}; break;
        case 2: m_state.brush = Brush{Brush::solid, 0x808080}; break;
        case 3: m_state.brush = Brush{Brush::solid, 0x404040}; break;
        case 4: m_state.brush = Brush{Brush::solid, 0x000000}; break;
        case 5: m_state.brush = Brush{Brush::null, 0}; break;
        case 6: m_state.pen = Pen{0, 0, 0xFFFFFF}; break;
        case 7: m_state.pen = Pen{0, 0, 0}; break;
        case 8: m_state.pen = Pen{Pen::nullStyle, 0, 0}; break;
        // The stock fonts are not told apart; each selects the default font.
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17: m_state.font = Font(); break;
        default: break;
        }
        return;
    }
    // An index that was never created, or was deleted, leaves the current selection in place.
    if (const auto found = m_objects.find(index); found != m_objects.end())
        select(found->second);
}

// Reads `count` points of 4 bytes each when `small`, else 8. The reader must be the one that runs
// to the end of the file. A count that does not fit throws RecordFault, and no points are
// returned.
std::vector<QPointF> EmfPlayer::readPoints(const LeReader& toEnd, qsizetype offset, int64_t count, bool small) const
{
    const int64_t pointSize = small ? 4 : 8;
    // The count is bounded before it is multiplied and before the vector is allocated, so a huge
    // count in a short file costs no memory.
    if (count < 0 || count > (toEnd.size() + 8) / pointSize || !toEnd.holds(offset, qsizetype(count * pointSize)))
        throw RecordFault{}; // "pontos": the points run past the metafile
    // The whole run was checked above: read it without a check per field.
    const auto* p = reinterpret_cast<const uint8_t*>(toEnd.slice(offset, qsizetype(count * pointSize)).data());
    // The bytes are put together by hand, low byte first, so neither alignment nor the byte order
    // of the machine matters. The signed cast restores negative values: FF FF reads as -1.
    const auto s16 = [](const uint8_t* at) { return double(int16_t(uint16_t(at[0] | (at[1] << 8)))); };
    const auto s32 = [](const uint8_t* at) {
        return double(int32_t(uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24)));
    };
    std::vector<QPointF> points(static_cast<size_t>(count));
    for (auto& point : points) {
        point = small ? QPointF(s16(p), s16(p + 2)) : QPointF(s32(p), s32(p + 4));
        p += pointSize;
    }
    return points;
}

// A table of point counts starts at 32 and the points of all parts follow it without a gap: with 3
// parts they begin at 44.
void EmfPlayer::polyPoly(const LeReader& r, const LeReader& toEnd, bool small, bool polygon)
{
    const uint32_t polygons = r.u32(24);
    const uint32_t total = r.u32(28);
    if (polygons > maxPolygons || !r.holds(0, 32 + 4 * qsizetype(polygons)))
        return;
    const std::vector<QPointF> points = readPoints(toEnd, 32 + 4 * qsizetype(polygons), total, small);
    QString path;
    size_t next = 0;
    for (uint32_t i = 0; i < polygons; ++i) {
        const uint32_t count = r.u32(32 + 4 * qsizetype(i));
        // Compared with the points left, as `next` never exceeds the total. A part that asks for
        // more ends the loop, and the parts before it are still drawn.
        if (count > points.size() - next)
            break;
        path += polylinePath(std::vector<QPointF>(points.begin() + qsizetype(next), points.begin() + qsizetype(next + count)),
                             polygon);
        next += count;
    }
    // All parts go out as one path, so the fill rule works across them and an inner outline can
    // cut a hole. Drawn one by one, each would be filled by itself.
    drawPath(path, polygon);
}

// Outside a path the arc is drawn as an unfilled figure of its own; inside one it is appended to
// what was recorded. Either way the current position moves to the arc's end.
void EmfPlayer::arcTo(const RectF& box, QPointF start, QPointF end)
{
    if (!m_recording) {
        drawPath(arcPath(start, end, true, box, false), false);
    } else {
        // SVG path data has to begin with a move, so an empty recording first gets the current
        // position.
        if (m_recording->isEmpty()) {
            *m_recording += QLatin1Char('M');
            appendPoint(*m_recording, m_state.currentX, m_state.currentY);
        }
        *m_recording += arcPath(start, end, false, box, false);
    }
    const double cx = (box.left + box.right) / 2;
    const double cy = (box.top + box.bottom) / 2;
    const double rx = std::abs(box.right - box.left) / 2;
    const double ry = std::abs(box.bottom - box.top) / 2;
    // `end` only gives a direction from the centre, so the arc's real end is computed on the
    // ellipse. For the box 0, 0, 200, 100 and end (100, 500) the angle is 90° and the position
    // becomes (100, 100). A radius of 0 is replaced by 1 in the division only.
    const double phi = std::atan2((end.y() - cy) / (ry == 0 ? 1 : ry), (end.x() - cx) / (rx == 0 ? 1 : rx));
    m_state.currentX = cx + rx * std::cos(phi);
    m_state.currentY = cy + ry * std::sin(phi);
}

// Paints the path finished by emrEndPath; without one, or with an empty one, nothing is written.
void EmfPlayer::pathBracketDraw(bool fill, bool stroke)
{
    if (!m_ended || m_ended->isEmpty())
        return;
    // A fill alone with the null brush would show nothing, so no element is begun.
    if (fill && !stroke && m_state.brush.style == Brush::null)
        return;
    // beginElement() may give no element; the drawing is then left out.
    if (QString* element = m_doc.beginElement(m_state.clips)) {
        TextChunk out(*element);
        out.put(u"<path d=\""sv).put(*m_ended).put(u'"');
        if (fill)
            appendFillAttributes(out);
        else
            out.put(u" fill=\"none\""sv);
        if (stroke)
            appendStrokeAttributes(out, *m_ended);
        else
            out.put(u" stroke=\"none\""sv);
        out.put(u"/>"sv);
    }
    // The path is used up by painting, even if no element could be written, so a second paint
    // record needs a new path.
    m_ended.reset();
}

// Adds a path to the current clips: the finished one or, failing that, the one still being
// recorded. Once maxClipPaths is reached the clips stay as they are.
void EmfPlayer::selectClipPath()
{
    const QString path = m_ended ? *m_ended : m_recording ? *m_recording : QString();
    if (!path.isEmpty()) {
        std::vector<QString> clips = m_state.clips ? *m_state.clips : std::vector<QString>();
        if (clips.size() < size_t(maxClipPaths)) {
            clips.push_back(path);
            setClips(std::move(clips));
        }
    }
    m_ended.reset();
}

// Mode 5 replaces the clips by the region and mode 1 adds the region to them; other modes are
// ignored. Mode 5 without region data removes clipping altogether.
void EmfPlayer::regionClip(const LeReader& r)
{
    const uint32_t dataSize = r.u32(8);
    const uint32_t mode = r.u32(12);
    if (dataSize == 0) {
        if (mode == 5)
            m_state.clips.reset();
        return;
    }
    if (mode != 1 && mode != 5)
        return;
    if (!r.holds(0, 48))
        return;
    const uint32_t count = r.u32(24);
    // The rectangles start at 48 and take 16 bytes each, so 2 of them need a record of at least 80
    // bytes.
    if (count > maxRegionRects || !r.holds(48, 16 * qsizetype(count)))
        return;
    const Affine page = pageTransform();
    QString path;
    {
        TextChunk out(path);
        for (uint32_t i = 0; i < count; ++i) {
            const RectF rect = readBox(r, 48 + 16 * qsizetype(i));
            const QPointF p0 = page.map(rect.left, rect.top);
            const QPointF p1 = page.map(rect.right, rect.bottom);
            // Each rectangle becomes a closed outline of four corners, and all of them share one
            // path, so the region counts as a single clip.
            out.put(u'M').pair(p0.x(), p0.y()).put(u'L').pair(p1.x(), p0.y());
            out.put(u'L').pair(p1.x(), p1.y()).put(u'L').pair(p0.x(), p1.y()).put(u'Z');
        }
    }
    std::vector<QString> clips;
    if (mode == 1 && m_state.clips && m_state.clips->size() < size_t(maxClipPaths))
        clips = *m_state.clips;
    if (count > 0)
        clips.push_back(path);
    setClips(std::move(clips));
}

// The first two record types and the two DIB types lay out their fields differently, so each
// branch fills the same variables from its own offsets. Afterwards a record with a bitmap is
// drawn, and one without only fills its rectangle.
void EmfPlayer::bitmapRecord(uint32_t type, const LeReader& r)
{
    double dstX = r.s32(24), dstY = r.s32(28), dstWidth = 0, dstHeight = 0;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    uint32_t rop = emrSourceCopy;
    qsizetype headerAt = 0, headerSize = 0, bitsAt = 0, bitsSize = 0;
    if (type == emrBitBlt || type == emrStretchBlt) {
        dstWidth = r.s32(32);
        dstHeight = r.s32(36);
        rop = r.u32(40);
        srcX = r.s32(44);
        srcY = r.s32(48);
        headerAt = r.u32(84);
        headerSize = r.u32(88);
        bitsAt = r.u32(92);
        bitsSize = r.u32(96);
        // The source size fills bytes 100 to 107, so the record needs at least 108 bytes.
        // Otherwise the source is taken to be as large as the destination.
        if (type == emrStretchBlt && r.size() > 107) {
            srcWidth = r.s32(100);
            srcHeight = r.s32(104);
        } else {
            srcWidth = int(std::round(dstWidth));
            srcHeight = int(std::round(dstHeight));
        }
    } else {
        srcX = r.s32(32);
        srcY = r.s32(36);
        srcWidth = r.s32(40);
        srcHeight = r.s32(44);
        headerAt = r.u32(48);
        headerSize = r.u32(52);
        bitsAt = r.u32(56);
        bitsSize = r.u32(60);
        if (type == emrStretchDiBits) {
            rop = r.u32(68);
            dstWidth = r.s32(72);
            dstHeight = r.s32(76);
        } else {
            // emrSetDiBitsToDevice carries no separate destination size, so the bitmap is drawn
            // one to one.
            dstWidth = srcWidth;
            dstHeight = srcHeight;
        }
    }
    if (headerAt != 0 && headerSize != 0) {
        // Bitmap header and pixels must both lie inside the record, or it is dropped without
        // falling back to a fill.
        if (!isSourceOp(rop) || !r.holds(headerAt, headerSize) || !r.holds(bitsAt, bitsSize))
            return;
        drawBitmap(r.slice(headerAt, headerSize), r.slice(bitsAt, bitsSize), srcX, srcY, srcWidth, srcHeight, dstX, dstY,
                   dstWidth, dstHeight);
        return;
    }
    ropFill(rop, dstX, dstY, dstWidth, dstHeight);
}

void EmfPlayer::textRecord(const LeReader& r, bool wide)
{
    const double x = r.s32(36);
    const double y = r.s32(40);
    const uint32_t count = r.u32(44);
    const uint32_t stringAt = r.u32(48);
    const uint32_t options = r.u32(52);
    const uint32_t distancesAt = r.u32(72);
    if (count > maxTextChars)
        return;
    // Two bytes a character in the wide form, one in the other. At most 100000 characters get this
    // far, so the product stays small.
    const qsizetype bytes = qsizetype(count) * (wide ? 2 : 1);
    if (!r.holds(stringAt, bytes))
        return;
    QString text;
    if (wide) {
        text.resize(count);
        char16_t* units = reinterpret_cast<char16_t*>(text.data());
        for (uint32_t i = 0; i < count; ++i)
            units[i] = r.u16(stringAt + 2 * qsizetype(i));
        // The units are not final text yet: the selected font takes part in decoding them, so the
        // font must be selected before the text record.
        text = decodeUnits(text, m_state.font);
    } else {
        text = decodeBytes(r.slice(stringAt, bytes), m_state.font);
    }
    std::optional<double> advance;
    // Only the sum of the distances is passed on, as the width of the whole text: 10, 12 and 8
    // give 30. A table that does not fit in the record is ignored and the text still drawn.
    if (distancesAt != 0 && r.holds(distancesAt, 4 * qsizetype(count))) {
        double sum = 0;
        for (uint32_t i = 0; i < count; ++i)
            sum += r.s32(distancesAt + 4 * qsizetype(i));
        advance = sum;
    }
    std::optional<RectF> rect;
    // The rectangle at 56 is passed on only when this option bit is set.
    if (options & 0x0002)
        rect = readBox(r, 56);
    textOut(text, x, y, advance, rect);
}

// The first group that knows the type takes the record and the rest are not asked. No type is
// handled by two groups, so their order does not change the result.
bool EmfPlayer::handle(uint32_t type, const LeReader& r, const LeReader& toEnd)
{
    return drawRecord(type, r, toEnd) || stateRecord(type, r) || objectRecord(type, r, toEnd) || pathRecord(type, r);
}

// Answers whether the type is a drawing or a move, even if the record then drew nothing.
bool EmfPlayer::drawRecord(uint32_t type, const LeReader& r, const LeReader& toEnd)
{
    switch (type) {
    case emrPolyBezier:
    case emrPolyBezier16:
    case emrPolygon:
    case emrPolygon16:
    case emrPolyline:
    case emrPolyline16: polyRecord(type, r, toEnd); return true;
    case emrPolyBezierTo:
    case emrPolyBezierTo16: polyBezierTo(readPoints(toEnd, 28, r.u32(24), type == emrPolyBezierTo16)); return true;
    case emrPolylineTo:
    case emrPolylineTo16:
        // All points are read before the first line is drawn, so a list that does not fit draws
        // nothing. One lineTo() per point carries the current position along.
        for (const QPointF& p : readPoints(toEnd, 28, r.u32(24), type == emrPolylineTo16))
            lineTo(p.x(), p.y());
        return true;
    case emrPolyPolyline:
    case emrPolyPolyline16: polyPoly(r, toEnd, type == emrPolyPolyline16, false); return true;
    case emrPolyPolygon:
    case emrPolyPolygon16: polyPoly(r, toEnd, type == emrPolyPolygon16, true); return true;
    case emrMoveToEx: {
        const QPointF p = readPoint(r, 8);
        moveTo(p.x(), p.y());
        return true;
    }
    case emrLineTo: {
        const QPointF p = readPoint(r, 8);
        lineTo(p.x(), p.y());
        return true;
    }
    case emrEllipse: drawPath(ellipsePath(readBox(r, 8)), true); return true;
    case emrRectangle: {
        const RectF b = readBox(r, 8);
        drawPath(rectanglePath(b.left, b.top, b.right, b.bottom), true);
        return true;
    }
    case emrRoundRect: drawPath(roundRectPath(readBox(r, 8), r.s32(24), r.s32(28)), true); return true;
    case emrArc:
    case emrChord:
    case emrPie:
    case emrArcTo: {
        // These four share one layout: box at 8, start at 24, end at 32. emrArcTo goes its own way
        // because it continues from the current position and moves it.
        const RectF b = readBox(r, 8);
        const QPointF start = readPoint(r, 24);
        const QPointF end = readPoint(r, 32);
        if (type == emrArcTo)
            arcTo(b, start, end);
        else
            drawArcFigure(type == emrArc ? ArcFigure::arc : type == emrChord ? ArcFigure::chord : ArcFigure::pie, b,
                          start, end);
        return true;
    }
    case emrBitBlt:
    case emrStretchBlt:
    case emrSetDiBitsToDevice:
    case emrStretchDiBits: bitmapRecord(type, r); return true;
    case emrExtTextOutA:
    case emrExtTextOutW: textRecord(r, type == emrExtTextOutW); return true;
    default: return false;
    }
}

void EmfPlayer::polyRecord(uint32_t type, const LeReader& r, const LeReader& toEnd)
{
    // Relies on the numbering: of the types sent here, exactly the two-byte variants are 85 or
    // above.
    const bool small = type >= emrPolyBezier16;
    const std::vector<QPointF> points = readPoints(toEnd, 28, r.u32(24), small);
    if (points.empty())
        return;
    if (type == emrPolyBezier || type == emrPolyBezier16)
        drawPath(bezierPath(points), false);
    else if (type == emrPolygon || type == emrPolygon16)
        drawPath(polylinePath(points, true), true);
    else
        drawPath(polylinePath(points, false), false);
}

// The points hold no starting point, because the curve sets out from the current position. Outside
// a path that position is put in front of them; inside one, the recorded path already ends there
// or is begun with it.
void EmfPlayer::polyBezierTo(const std::vector<QPointF>& points)
{
    if (points.empty())
        return;
    if (!m_recording) {
        std::vector<QPointF> all{{m_state.currentX, m_state.currentY}};
        all.insert(all.end(), points.begin(), points.end());
        drawPath(bezierPath(all), false);
    } else {
        if (m_recording->isEmpty()) {
            *m_recording += QLatin1Char('M');
            appendPoint(*m_recording, m_state.currentX, m_state.currentY);
        }
        *m_recording += bezierPath(points, true);
    }
    // The next line or curve continues from the last point, whether this one was drawn or
    // recorded.
    m_state.currentX = points.back().x();
    m_state.currentY = points.back().y();
}

// Changes only the state that later records use; elements already written keep the values they
// were drawn with.
bool EmfPlayer::stateRecord(uint32_t type, const LeReader& r)
{
    switch (type) {
    case emrSetWindowExtEx:
        m_state.windowExtX = r.s32(8);
        m_state.windowExtY = r.s32(12);
        m_state.windowExtSet = true;
        return true;
    case emrSetWindowOrgEx:
        m_state.windowOrgX = r.s32(8);
        m_state.windowOrgY = r.s32(12);
        return true;
    case emrSetViewportExtEx:
        m_state.viewportExtX = r.s32(8);
        m_state.viewportExtY = r.s32(12);
        return true;
    case emrSetViewportOrgEx:
        m_state.viewportOrgX = r.s32(8);
        m_state.viewportOrgY = r.s32(12);
        return true;
    case emrSetMapMode: m_state.mapMode = int(r.u32(8)); return true;
    case emrSetPolyFillMode: m_state.polyFillMode = int(r.u32(8)); return true;
    case emrSetTextAlign: m_state.textAlign = int(r.u32(8)); return true;
    // Only the low 24 bits are the colour, so the top byte is cut off, as for pens and brushes.
    case emrSetTextColor: m_state.textColour = r.u32(8) & 0xFFFFFF; return true;
    case emrSetBkColor: m_state.backgroundColour = r.u32(8) & 0xFFFFFF; return true;
    case emrIntersectClipRect: {
        const RectF b = readBox(r, 8);
        intersectClipRect(b.left, b.top, b.right, b.bottom);
        return true;
    }
    case emrSaveDc: saveState(); return true;
    case emrRestoreDc: restoreState(r.s32(8)); return true;
    case emrSetWorldTransform: m_state.world = readXform(r, 8); return true;
    case emrModifyWorldTransform: {
        const Affine x = readXform(r, 8);
        // Modes 2 and 3 differ only in the order of the product, which matters because transforms
        // do not commute: a shift before a scaling is itself scaled.
        switch (r.u32(32)) {
        case 1: m_state.world = Affine(); break;
        case 2: m_state.world = m_state.world * x; break;
        case 3: m_state.world = x * m_state.world; break;
        case 4: m_state.world = x; break;
        default: break;
        }
        return true;
    }
    default: return false;
    }
}

// Creating an object under an index already in use replaces the old one. A new object has no
// effect on drawing until a select record names it.
bool EmfPlayer::objectRecord(uint32_t type, const LeReader& r, const LeReader& toEnd)
{
    switch (type) {
    case emrSelectObject: selectObject(r.u32(8)); return true;
    case emrCreatePen: {
        const uint32_t index = r.u32(8);
        m_objects[index] = Pen{int(r.u32(12)), double(r.s32(16)), r.u32(24) & 0xFFFFFF};
        return true;
    }
    case emrExtCreatePen: {
        const uint32_t index = r.u32(8);
        int style = int(r.u32(28));
        const double width = r.u32(32);
        // This style turns the pen into one that draws no line, whatever style was read before.
        if (r.u32(36) == 1)
            style = Pen::nullStyle;
        m_objects[index] = Pen{style, width, r.u32(40) & 0xFFFFFF};
        return true;
    }
    case emrCreateBrushIndirect: {
        const uint32_t index = r.u32(8);
        m_objects[index] = Brush{int(r.u32(12)), r.u32(16) & 0xFFFFFF};
        return true;
    }
    case emrCreateMonoBrush:
    // The pattern itself is not read; a pattern brush with a mid-grey colour stands for it.
    case emrCreateDibPatternBrushPt: m_objects[r.u32(8)] = Brush{Brush::pattern, 0x808080}; return true;
    // A palette is not used for drawing, but it takes its index, so an earlier object there can no
    // longer be selected.
    case emrCreatePalette: m_objects[r.u32(8)] = Brush{Brush::null, 0}; return true;
    case emrExtCreateFontIndirectW: {
        const uint32_t index = r.u32(8);
        m_objects[index] = emfFont(r, toEnd);
        return true;
    }
    case emrDeleteObject: m_objects.erase(r.u32(8)); return true;
    default: return false;
    }
}

// Runs the path through its stages: begin opens m_recording, end moves it to m_ended, and painting
// or clipping consumes it. Abort discards both.
bool EmfPlayer::pathRecord(uint32_t type, const LeReader& r)
{
    switch (type) {
    case emrBeginPath:
        // An empty string, unlike no value, means that a path is open. A finished path not yet
        // used is dropped.
        m_recording = QString();
        m_ended.reset();
        return true;
    case emrEndPath:
        // An end without a begin leaves an earlier finished path untouched.
        if (m_recording) {
            m_ended = std::move(*m_recording);
            m_recording.reset();
        }
        return true;
    case emrCloseFigure:
        if (m_recording)
            *m_recording += QLatin1Char('Z');
        return true;
    case emrAbortPath:
        m_recording.reset();
        m_ended.reset();
        return true;
    case emrFillPath: pathBracketDraw(true, false); return true;
    case emrStrokeAndFillPath: pathBracketDraw(true, true); return true;
    case emrStrokePath: pathBracketDraw(false, true); return true;
    case emrSelectClipPath: selectClipPath(); return true;
    case emrExtSelectClipRgn: regionClip(r); return true;
    default: return false;
    }
}

} // namespace pellavo::render::metafile
