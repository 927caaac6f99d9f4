/*
 * Walks the records of a WMF file once, in file order, and turns them into drawing calls on m_doc,
 * whose view box and size are settled after the last record. play() checks the headers, then gives
 * every record to handle(), which tries the draw, bitmap, state and object readers until one
 * claims it. State and object records change m_state and m_objects, which later drawing depends
 * on, so records can't be reordered or skipped ahead. Offsets in the record readers are bytes from
 * the start of the record: size at 0, function at 4, first parameter at 6.
 */
#include "render/vector/wmf_player.h"

#include "render/vector/metafile_svg.h"

#include "model/media/image_format.h"

#include <algorithm>
#include <cmath>

namespace pellavo::render::metafile {

namespace {

// A file starting with this value has a 22-byte header with a bounding box in front of the
// standard header.
constexpr uint32_t wmfPlaceableKey = 0x9AC6CDD7u;

// Functions not listed here are claimed by no reader, so handle() returns false for them. Scalar
// parameters are mostly stored last first, which is why y is read before x and height before
// width.
enum WmfFunction : uint16_t {
    wmfEof = 0x0000,
    wmfSaveDc = 0x001E,
    wmfCreatePalette = 0x00F7,
    wmfCreatePatternBrush = 0x01F9,
    wmfCreateRegion = 0x06FF,
    wmfDibCreatePatternBrush = 0x0142,
    wmfCreatePenIndirect = 0x02FA,
    wmfCreateBrushIndirect = 0x02FC,
    wmfCreateFontIndirect = 0x02FB,
    wmfSelectObject = 0x012D,
    wmfDeleteObject = 0x01F0,
    wmfRestoreDc = 0x0127,
    wmfSetMapMode = 0x0103,
    wmfSetPolyFillMode = 0x0106,
    wmfSetTextAlign = 0x012E,
    wmfSetBkColor = 0x0201,
    wmfSetTextColor = 0x0209,
    wmfSetWindowOrg = 0x020B,
    wmfSetWindowExt = 0x020C,
    wmfSelectClipRegion = 0x012C,
    wmfIntersectClipRect = 0x0416,
    wmfMoveTo = 0x0214,
    wmfLineTo = 0x0213,
    wmfPolyline = 0x0325,
    wmfPolygon = 0x0324,
    wmfPolyPolygon = 0x0538,
    wmfRectangle = 0x041B,
    wmfRoundRect = 0x061C,
    wmfEllipse = 0x0418,
    wmfArc = 0x0817,
    wmfChord = 0x0830,
    wmfPie = 0x081A,
    wmfPatBlt = 0x061D,
    wmfDibBitBlt = 0x0940,
    wmfDibStretchBlt = 0x0B41,
    wmfStretchDib = 0x0F43,
    wmfTextOut = 0x0521,
    wmfExtTextOut = 0x0A32,
};

// Only bits 16 to 23 decide: 0x00CC0020 gives 0xCC and passes, whatever the low word holds.
bool isSourceRop(uint32_t rop)
{
    const uint32_t op = (rop >> 16) & 0xFF;
    return op == 0xCC || op == 0xEE;
}

// Corners may come swapped: left 100 and right 20 become 20 to 100, so widths and heights taken
// from the box are never negative. They can still be zero.
RectF orderedBox(double left, double top, double right, double bottom)
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

} // namespace

void WmfPlayer::play()
{
    const LeReader file(m_bytes, 0, m_bytes.size());
    qsizetype standard = 0;
    if (file.holds(0, 4) && file.u32(0) == wmfPlaceableKey) {
        // 40 bytes are the 22 of this header plus the 18 of the standard one, so the box fields
        // read next are inside the file.
        if (m_bytes.size() < 40)
            throw MetafileRefused(MetafileRefusal::badHeader);
        m_placeable = orderedBox(file.s16(6), file.s16(8), file.s16(10), file.s16(12));
        standard = 22;
    }
    // The header gives its own size in 16-bit words; 9 words are the 18 bytes skipped before the
    // first record.
    if (!file.holds(standard, 18) || file.u16(standard + 2) != 9)
        throw MetafileRefused(MetafileRefusal::badHeader);

    m_doc.reserve(m_bytes.size() * 2);
    qsizetype position = standard + 18;
    for (int64_t read = 0; read < maxRecords; ++read) {
        // Running out of bytes, a full document or a bad record size ends the loop without
        // refusing the file: what was played so far is kept.
        if (m_bytes.size() - position < 6 || m_doc.isFull())
            break;
        const uint32_t words = file.u32(position);
        const uint16_t function = file.u16(position + 4);
        // The size counts 16-bit words and includes the 3 words of size and function, so a smaller
        // value could not move past its own head, and zero would stay on the spot. With 15 bytes
        // left at most 7 words are accepted, which keeps the record's end inside the file.
        if (words < 3 || function == wmfEof || qsizetype(words) > (m_bytes.size() - position) / 2)
            break;
        const qsizetype end = position + qsizetype(words) * 2;
        // The reader is cut to this one record, so the holds() checks in the handlers test against
        // the record's end, not the file's.
        countRecord([&] { return handle(function, LeReader(m_bytes, position, end)); });
        position = end;
    }

    if (m_placeable) {
        m_doc.viewX = m_placeable->left;
        m_doc.viewY = m_placeable->top;
        m_doc.viewWidth = m_placeable->right - m_placeable->left;
        m_doc.viewHeight = m_placeable->bottom - m_placeable->top;
        // When no size is found, width and height keep the values they had.
        if (const auto size = model::ImageFormats::metafileSize(m_bytes)) {
            m_doc.width = size->first;
            m_doc.height = size->second;
        }
    } else {
        // Without a placeable box the picture's frame is the window, known only once the records
        // have been played.
        if (!m_windowBox || m_windowBox->right == 0 || m_windowBox->bottom == 0)
            throw MetafileRefused(MetafileRefusal::badHeader);
        // The box holds origin (left, top) and extent (right, bottom).
        const double extX = m_windowBox->right;
        const double extY = m_windowBox->bottom;
        m_doc.viewWidth = std::abs(extX);
        m_doc.viewHeight = std::abs(extY);
        // A negative extent runs backwards from the origin: origin 100 with extent -300 gives a
        // view from -200 that is 300 wide.
        m_doc.viewX = extX < 0 ? m_windowBox->left + extX : m_windowBox->left;
        m_doc.viewY = extY < 0 ? m_windowBox->top + extY : m_windowBox->top;
        // The longer side becomes 480 and the other keeps the proportion: 1000 by 500 gives 480 by
        // 240. Both extents are non-zero here, so the division is defined.
        const double longer = std::max(m_doc.viewWidth, m_doc.viewHeight);
        m_doc.width = m_doc.viewWidth * 480 / longer;
        m_doc.height = m_doc.viewHeight * 480 / longer;
    }
    // This catches a placeable box with two equal edges; the window branch has already refused
    // zero extents.
    if (!(m_doc.viewWidth > 0) || !(m_doc.viewHeight > 0))
        throw MetafileRefused(MetafileRefusal::badHeader);
}

// Maps the current window onto the placeable box. With a box from 0 to 2000, origin 100 and extent
// 1000, the scale is 2 and the shift -200, so x = 100 lands on 0 and x = 1100 on 2000. Zero
// extents are turned away before they become divisors.
Affine WmfPlayer::pageTransform() const
{
    if (!m_placeable || !m_state.windowExtSet || m_state.windowExtX == 0 || m_state.windowExtY == 0)
        return {};
    const double sx = (m_placeable->right - m_placeable->left) / m_state.windowExtX;
    const double sy = (m_placeable->bottom - m_placeable->top) / m_state.windowExtY;
    return {sx, 0, 0, sy, m_placeable->left - m_state.windowOrgX * sx, m_placeable->top - m_state.windowOrgY * sy};
}

// Create records carry no index: an object gets the lowest free slot, and later records refer to
// it by that number. After slot 1 of 0 to 3 is deleted, the next object created becomes 1.
void WmfPlayer::addObject(MetafileObject object)
{
    for (MetafileObject& slot : m_objects) {
        if (std::holds_alternative<std::monostate>(slot)) {
            slot = std::move(object);
            return;
        }
    }
    m_objects.push_back(std::move(object));
}

// An index past the end of the table leaves the selection as it is.
void WmfPlayer::selectObject(uint32_t index)
{
    if (index < m_objects.size())
        select(m_objects[index]);
}

// Points are stored x first, unlike most scalar parameters, at 4 bytes each. Callers check that
// all `count` points fit before calling.
std::vector<QPointF> WmfPlayer::readPoints(const LeReader& record, qsizetype offset, int count) const
{
    std::vector<QPointF> points;
    points.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        points.emplace_back(record.s16(offset + 4 * i), record.s16(offset + 4 * i + 2));
    return points;
}

// The result says whether the record was recognised, not whether it drew anything: the readers
// also return true for damaged or empty records. No function number appears in two readers, so
// their order does not affect the outcome.
bool WmfPlayer::handle(uint16_t function, const LeReader& r)
{
    return drawRecord(function, r) || bitmapRecord(function, r) || stateRecord(function, r)
        || objectRecord(function, r);
}

namespace {

// The box of four 16-bit values at `at`, bottom, right, top, left.
RectF wmfBox(const LeReader& r, qsizetype at)
{
    return RectF{double(r.s16(at + 6)), double(r.s16(at + 4)), double(r.s16(at + 2)), double(r.s16(at))};
}

} // namespace

bool WmfPlayer::drawRecord(uint16_t function, const LeReader& r)
{
    switch (function) {
    case wmfMoveTo: {
        const double y = r.s16(6);
        moveTo(r.s16(8), y);
        return true;
    }
    case wmfLineTo: {
        const double y = r.s16(6);
        lineTo(r.s16(8), y);
        return true;
    }
    case wmfPolyline:
    case wmfPolygon: {
        const int count = r.u16(6);
        // Points start at byte 8, so 3 points need a record of 20 bytes. A cut-off or empty list
        // is claimed but draws nothing.
        if (!r.holds(0, 8 + 4 * qsizetype(count)) || count == 0)
            return true;
        const bool polygon = function == wmfPolygon;
        drawPath(polylinePath(readPoints(r, 8, count), polygon), polygon);
        return true;
    }
    case wmfPolyPolygon: polyPolygon(r); return true;
    case wmfRectangle: {
        const RectF b = wmfBox(r, 6);
        drawPath(rectanglePath(b.left, b.top, b.right, b.bottom), true);
        return true;
    }
    case wmfRoundRect: {
        // The corner size comes before the box, which therefore starts at 10 and not at 6.
        const double cornerHeight = r.s16(6);
        const double cornerWidth = r.s16(8);
        drawPath(roundRectPath(wmfBox(r, 10), cornerWidth, cornerHeight), true);
        return true;
    }
    case wmfEllipse: drawPath(ellipsePath(wmfBox(r, 6)), true); return true;
    case wmfArc:
    case wmfChord:
    case wmfPie: {
        // The end point is stored before the start point; swapping them would draw the
        // complementary part of the ellipse.
        const QPointF end(r.s16(8), r.s16(6));
        const QPointF start(r.s16(12), r.s16(10));
        drawArcFigure(function == wmfArc     ? ArcFigure::arc
                      : function == wmfChord ? ArcFigure::chord
                                             : ArcFigure::pie,
                      wmfBox(r, 14), start, end);
        return true;
    }
    case wmfTextOut: textRecord(r); return true;
    case wmfExtTextOut: extTextRecord(r); return true;
    default: return false;
    }
}

// All point counts come first, then the points of all polygons in a row. Two polygons of 3 and 4
// points have their points at 12 and 24. They go into one path because separate paths could not
// cut holes in each other.
void WmfPlayer::polyPolygon(const LeReader& r)
{
    const int polygons = r.u16(6);
    if (!r.holds(0, 8 + 2 * qsizetype(polygons)))
        return;
    QString path;
    qsizetype offset = 8 + 2 * qsizetype(polygons);
    for (int i = 0; i < polygons; ++i) {
        const int count = r.u16(8 + 2 * i);
        // A polygon that runs past the record ends the list; those before it are still drawn.
        if (!r.holds(offset, 4 * qsizetype(count)))
            break;
        path += polylinePath(readPoints(r, offset, count), true);
        offset += 4 * qsizetype(count);
    }
    drawPath(path, true);
}

bool WmfPlayer::bitmapRecord(uint16_t function, const LeReader& r)
{
    switch (function) {
    case wmfPatBlt: {
        const uint32_t rop = r.u32(6);
        const double height = r.s16(10);
        const double width = r.s16(12);
        const double y = r.s16(14);
        const double x = r.s16(16);
        ropFill(rop, x, y, width, height);
        return true;
    }
    case wmfDibBitBlt: {
        const uint32_t rop = r.u32(6);
        if (!isSourceRop(rop))
            return true;
        const int srcY = r.s16(10), srcX = r.s16(12);
        const int height = r.s16(14), width = r.s16(16);
        const double dstY = r.s16(18), dstX = r.s16(20);
        // This record has a single width and height, used for source and destination alike, so
        // nothing is scaled.
        drawDib(r, 22, srcX, srcY, width, height, dstX, dstY, width, height);
        return true;
    }
    case wmfDibStretchBlt:
    case wmfStretchDib: {
        const uint32_t rop = r.u32(6);
        if (!isSourceRop(rop))
            return true;
        // wmfStretchDib has one more 16-bit field after the raster operation. Eight 16-bit values
        // follow, so the bitmap starts at 28 there and at 26 otherwise.
        const qsizetype at = function == wmfStretchDib ? 12 : 10;
        const int srcHeight = r.s16(at), srcWidth = r.s16(at + 2), srcY = r.s16(at + 4), srcX = r.s16(at + 6);
        const double dstHeight = r.s16(at + 8), dstWidth = r.s16(at + 10), dstY = r.s16(at + 12), dstX = r.s16(at + 14);
        drawDib(r, at + 16, srcX, srcY, srcWidth, srcHeight, dstX, dstY, dstWidth, dstHeight);
        return true;
    }
    default: return false;
    }
}

bool WmfPlayer::stateRecord(uint16_t function, const LeReader& r)
{
    switch (function) {
    case wmfSaveDc: saveState(); return true;
    case wmfRestoreDc: restoreState(r.s16(6)); return true;
    case wmfSetMapMode: m_state.mapMode = r.u16(6); return true;
    case wmfSetPolyFillMode: m_state.polyFillMode = r.u16(6); return true;
    case wmfSetTextAlign: m_state.textAlign = r.u16(6); return true;
    // The mask drops the top byte and keeps the three colour bytes.
    case wmfSetBkColor: m_state.backgroundColour = r.u32(6) & 0xFFFFFF; return true;
    case wmfSetTextColor: m_state.textColour = r.u32(6) & 0xFFFFFF; return true;
    case wmfSetWindowOrg: {
        const double y = r.s16(6);
        const double x = r.s16(8);
        m_state.windowOrgX = x;
        m_state.windowOrgY = y;
        m_latestOrigin = QPointF(x, y);
        return true;
    }
    case wmfSetWindowExt: {
        const double y = r.s16(6);
        const double x = r.s16(8);
        m_state.windowExtX = x;
        m_state.windowExtY = y;
        m_state.windowExtSet = true;
        // Only the first extent sets the box, paired with the origin last set before it; later
        // ones change just the mapping. Origin (10, 20) and extent (300, 200) are stored as {10,
        // 20, 300, 200}, so right and bottom are sizes here, not edges.
        if (!m_windowBox)
            m_windowBox = RectF{m_latestOrigin.x(), m_latestOrigin.y(), x, y};
        return true;
    }
    // The region's index is not read: regions are stored only as placeholders, so every clip is
    // dropped.
    case wmfSelectClipRegion: m_state.clips.reset(); return true;
    case wmfIntersectClipRect: {
        const RectF b = wmfBox(r, 6);
        intersectClipRect(b.left, b.top, b.right, b.bottom);
        return true;
    }
    default: return false;
    }
}

bool WmfPlayer::objectRecord(uint16_t function, const LeReader& r)
{
    switch (function) {
    // These objects are not drawn with, but each must take a slot, or the indices of all objects
    // created after it would be off.
    case wmfCreatePalette:
    case wmfCreatePatternBrush:
    case wmfCreateRegion: addObject(Brush{Brush::null, 0}); return true;
    // The pattern itself is not read; a mid grey stands in for it.
    case wmfDibCreatePatternBrush: addObject(Brush{Brush::pattern, 0x808080}); return true;
    case wmfCreatePenIndirect: {
        // The width is a point of which only x, at 8, is used; its y at 10 is passed over, so the
        // colour is at 12.
        const Pen pen{r.u16(6), double(r.s16(8)), r.u32(12) & 0xFFFFFF};
        addObject(pen);
        return true;
    }
    case wmfCreateBrushIndirect: {
        const Brush brush{r.u16(6), r.u32(8) & 0xFFFFFF};
        addObject(brush);
        return true;
    }
    case wmfCreateFontIndirect: addObject(wmfFont(r)); return true;
    case wmfSelectObject: selectObject(r.u16(6)); return true;
    case wmfDeleteObject: {
        const uint16_t index = r.u16(6);
        // The slot is emptied, not erased, because erasing would renumber the objects behind it.
        if (index < m_objects.size())
            m_objects[index] = std::monostate();
        return true;
    }
    default: return false;
    }
}

// Finds where the pixels start, after the header and the colour table, and passes on header with
// table and pixels as two slices. A bitmap whose parts do not fit in the record is dropped
// silently.
void WmfPlayer::drawDib(const LeReader& r, qsizetype dib, int srcX, int srcY, int srcWidth, int srcHeight, double dstX,
                        double dstY, double dstWidth, double dstHeight)
{
    if (!r.holds(dib, 40))
        return;
    const uint32_t headerSize = r.u32(dib);
    // At least 12 bytes are needed for the short header, whose bit count is at 10.
    if (headerSize <= 11 || !r.holds(dib, qsizetype(headerSize)))
        return;
    int64_t entries = 0;
    int64_t entrySize = 4;
    if (headerSize < 40) {
        const int bitCount = r.u16(dib + 10);
        // Short headers have 3-byte colours and no count of their own: 8 bits give 256 entries or
        // 768 bytes, so after a 12-byte header the pixels start at 780.
        entries = bitCount <= 8 ? int64_t(1) << bitCount : 0;
        entrySize = 3;
    } else {
        const uint32_t used = r.u32(dib + 32);
        const int bitCount = r.u16(dib + 14);
        // A stated count wins; zero means the full table for up to 8 bits per pixel and no table
        // above that.
        entries = used != 0 ? int64_t(used) : bitCount <= 8 ? int64_t(1) << bitCount : 0;
        if (r.u32(dib + 16) == 3)
            entries += 3;
    }
    // The count comes from the file and may be close to 2^32; this bound keeps the table within
    // 16384 bytes before the offset is computed.
    if (entries > 4096)
        return;
    const qsizetype bitsAt = dib + qsizetype(headerSize) + qsizetype(entries * entrySize);
    if (!r.holds(bitsAt, 0))
        return;
    drawBitmap(r.slice(dib, bitsAt - dib), r.slice(bitsAt, r.size() - bitsAt), srcX, srcY, srcWidth, srcHeight, dstX,
               dstY, dstWidth, dstHeight);
}

void WmfPlayer::textRecord(const LeReader& r)
{
    const int length = r.u16(6);
    // The string is padded to an even length and the position follows it: 5 characters take 6
    // bytes, so y is at 14 and x at 16.
    const qsizetype after = 8 + length + (length & 1);
    if (!r.holds(after, 4))
        return;
    const double y = r.s16(after);
    const double x = r.s16(after + 2);
    textOut(decodeBytes(r.slice(8, length), m_state.font), x, y, std::nullopt, std::nullopt);
}

void WmfPlayer::extTextRecord(const LeReader& r)
{
    const double y = r.s16(6);
    const double x = r.s16(8);
    const int length = r.u16(10);
    const uint16_t options = r.u16(12);
    const bool opaque = options & 0x0002;
    // Either option bit means that an 8-byte rectangle precedes the string, moving it from 14 to
    // 22. Only the opaque one is passed on to textOut(); otherwise it is just stepped over.
    const bool withRect = opaque || (options & 0x0004);
    const qsizetype stringAt = withRect ? 22 : 14;
    if (!r.holds(stringAt, length))
        return;
    std::optional<RectF> rect;
    // Stored left, top, right, bottom, the reverse of what wmfBox() reads.
    if (opaque)
        rect = RectF{double(r.s16(14)), double(r.s16(16)), double(r.s16(18)), double(r.s16(20))};
    std::optional<double> advance;
    const qsizetype distances = stringAt + length + (length & 1);
    // The per-character distances are optional. If they don't all fit, `advance` stays empty;
    // otherwise their sum is the width of the whole text. A 3-character string at 14 is padded to
    // 4 bytes, which puts them at 18.
    if (r.holds(distances, 2 * qsizetype(length))) {
        double sum = 0;
        for (int i = 0; i < length; ++i)
            sum += r.s16(distances + 2 * i);
        advance = sum;
    }
    textOut(decodeBytes(r.slice(stringAt, length), m_state.font), x, y, advance, rect);
}

} // namespace pellavo::render::metafile
