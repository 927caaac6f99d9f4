/*
 * Rasters paths of very many elements into an 8-bit coverage mask with a budget on the work, and
 * lays the mask over a brush. fillCoverage and strokeCoverage share one route: the path is
 * flattened once to estimate its cost, a resolution is chosen from that, and it is flattened again
 * into edges that scanEdges turns into coverage. A stroke is first cut into overlapping polygons
 * of one orientation. The placement functions give the transform and device window for this, and
 * the same transform has to reach the painting, or brush and mask part ways. A raster told to stop
 * yields a null mask, which paints nothing.
 */
#include "render/canvas/path_raster.h"

#include "render/canvas/draw_cancel.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace pellavo::render {

namespace {

// At 16 a pixel has 256 sample points, about as many as an 8-bit alpha has levels, so more would
// hardly show.
constexpr int kMostRasterSamples = 16;         // per pixel side
// Keeps the raster from shrinking to nothing however costly the path: a window 640 pixels wide
// still gets 10 raster pixels.
constexpr double kLeastRasterScale = 1.0 / 64; // raster pixels per device pixel
// Steps of scanning between two questions to drawingStopped.
constexpr int64_t kRasterStopCheckSteps = int64_t(1) << 22;
// Edges made between two questions to drawingStopped: a stroke of tens of
// thousands of segments makes its edges for as long as it scans them.
constexpr int kEdgesPerStopCheck = 4096;
constexpr int kMostRasterCurvePieces = 64;

// Atomic because rasters may run on worker threads and on the interface thread at once.
struct RasterCounters {
    std::atomic<int64_t> paths{0}, elements{0}, edges{0}, crossings{0}, samples{0}, pixels{0}, stopped{0};
};

RasterCounters& rasterCounters()
{
    static RasterCounters c;
    return c;
}

// RasterEdges in raster pixels, top end first.
class RasterEdges {
public:
    RasterEdges(int width, int height) : m_width(width), m_height(height) {}

    // Stores the edge with its top end first and its direction apart, after cutting it to the rows
    // of the raster. Edges wholly to the left are kept, since they still change the winding of the
    // samples to their right.
    void add(QPointF a, QPointF b)
    {
        // Counted before the edge is looked at, so that a long run of edges outside the raster
        // still gets to the question.
        if (++m_sinceCheck >= kEdgesPerStopCheck) {
            m_sinceCheck = 0;
            m_stopped = m_stopped || drawingStopped();
        }
        if (m_stopped)
            return;
        // A level edge crosses no sample row, and its slope would divide by zero; an infinite or
        // NaN coordinate would spoil the slope as well.
        if (a.y() == b.y() || !std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x())
            || !std::isfinite(b.y()))
            return;
        int8_t dir = 1;
        if (a.y() > b.y()) {
            std::swap(a, b);
            dir = -1;
        }
        // Rows outside the raster see nothing of it; nor do samples left of it.
        if (b.y() <= 0 || a.y() >= m_height || std::min(a.x(), b.x()) >= m_width)
            return;
        const double slope = (b.x() - a.x()) / (b.y() - a.y());
        double y0 = a.y(), x0 = a.x();
        // The start slides along the edge to row 0: from (2, -4) with slope 0.5 it moves to (4,
        // 0). Without this the part above the raster would shift the crossings below.
        if (y0 < 0) {
            x0 -= y0 * slope;
            y0 = 0;
        }
        m_edges.push_back(Edge{float(x0), float(y0), float(std::min(b.y(), double(m_height))), float(slope)});
        m_dirs.push_back(dir);
    }

    struct Edge {
        float x0, y0, y1, slope;
    };
    [[nodiscard]] const std::vector<Edge>& edges() const { return m_edges; }
    [[nodiscard]] const std::vector<int8_t>& dirs() const { return m_dirs; }
    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }
    // Told to stop while its edges were made: they are incomplete, and nothing
    // more is added.
    [[nodiscard]] bool stopped() const { return m_stopped; }

private:
    int m_width, m_height;
    std::vector<Edge> m_edges;
    std::vector<int8_t> m_dirs;
    int m_sinceCheck = 0;
    bool m_stopped = false;
};

// Scans the edges into 0..255 coverage with samples x samples points per pixel.
QImage scanEdges(const RasterEdges& edges, int samples, bool evenOdd)
{
    const int w = edges.width(), h = edges.height();
    // Positions in the scan count samples, not pixels: a raster 100 pixels high at 4 samples has
    // 400 rows.
    const int rows = h * samples, ws = w * samples;
    const auto& list = edges.edges();
    const auto& dirs = edges.dirs();
    // Each edge crosses the sample rows t whose centres (t + 0.5) / samples lie in
    // [y0, y1); it joins the scan at its first.
    std::vector<int32_t> heads(size_t(rows), -1), next(list.size(), -1);
    std::vector<int32_t> ends(list.size());
    // Puts the edges in one linked list per sample row, heads giving the first edge and next the
    // one after it, with -1 as the end. Going backwards leaves a row's list in the order the edges
    // were added.
    for (size_t i = list.size(); i-- > 0;) {
        // With 4 samples, an edge from y 0.3 to 0.9 gives first 1 and end 4: the centres 0.375,
        // 0.625 and 0.875 lie in it, 0.125 does not. As the end is left out, two edges that meet
        // at a vertex do not both count on the same row.
        const int first = std::max(0, int(std::ceil(list[i].y0 * samples - 0.5f)));
        ends[i] = std::min(rows, int(std::ceil(list[i].y1 * samples - 0.5f)));
        // An edge that falls between two row centres crosses none of them.
        if (first >= ends[i])
            continue;
        next[i] = heads[size_t(first)];
        heads[size_t(first)] = int32_t(i);
    }
    // An edge in the scan: where it crosses the next sample row, in samples from the
    // left edge less half a sample (so that rounding up gives the first sample right
    // of the crossing), and how far that moves per row.
    struct Active {
        float at, step;
        int32_t end, dir;
    };
    QImage out(w, h, QImage::Format_Alpha8);
    out.fill(0);
    // The change of winding at each sample of the current row. The extra slot takes crossings that
    // round up past the last sample.
    std::vector<int32_t> acc(size_t(ws) + 1, 0);
    std::vector<uint16_t> count(size_t(w), 0);
    std::vector<Active> active;
    const int area = samples * samples;
    const float right = float(ws);
    int64_t crossings = 0, summed = 0, sinceCheck = 0;
    bool any = false, rowTouched = false;
    for (int t = 0; t < rows; ++t) {
        const float y = (t + 0.5f) / samples;
        for (int32_t e = heads[size_t(t)]; e >= 0; e = next[size_t(e)]) {
            const RasterEdges::Edge& edge = list[size_t(e)];
            const float x = edge.x0 + (y - edge.y0) * edge.slope;
            // The slope needs no scaling by samples, because x and y are cut into the same number
            // of them.
            active.push_back(Active{x * samples - 0.5f, edge.slope, ends[size_t(e)], dirs[size_t(e)]});
        }
        if (!active.empty()) {
            size_t kept = 0;
            for (size_t i = 0; i < active.size(); ++i) {
                Active a = active[i];
                // A crossing beyond the right side changes no sample of this raster, but the edge
                // stays in the scan, as it may come back in on a later row.
                if (a.at < right) {
                    // Far left crossings are pulled to -1, which keeps the conversion to int in
                    // range, and then count from sample 0.
                    const float at = std::max(a.at, -1.0f);
                    int k = int(at);
                    // Makes the truncation a rounding up. At 4 samples a crossing at pixel 1.2
                    // gives 4.3 and so k = 5, whose centre 1.375 is the first to the right of it;
                    // the centre of sample 4 is 1.125.
                    k += at > float(k);
                    acc[size_t(std::max(k, 0))] += a.dir;
                }
                a.at += a.step;
                // Edges that reach the next row are moved to the front in place; kept cannot
                // overtake i, so nothing unread is overwritten.
                if (t + 1 < a.end)
                    active[kept++] = a;
            }
            crossings += int64_t(active.size());
            sinceCheck += int64_t(active.size());
            active.resize(kept);
            // The running sum of the changes from the left is the winding number at each sample.
            // The slots are zeroed as they are read, which leaves acc empty for the next row.
            int32_t winding = 0;
            for (int x = 0, k = 0; x < w; ++x) {
                int inside = 0;
                for (int s = 0; s < samples; ++s, ++k) {
                    winding += acc[size_t(k)];
                    acc[size_t(k)] = 0;
                    inside += evenOdd ? (winding & 1) : (winding != 0);
                }
                count[size_t(x)] = uint16_t(count[size_t(x)] + inside);
            }
            acc[size_t(ws)] = 0;
            summed += ws;
            sinceCheck += ws;
            rowTouched = true;
        }
        // A pixel row is written after its last sample row, even if the edges ended on an earlier
        // one. Pixel rows without an edge keep the 0 they were filled with.
        if ((t + 1) % samples == 0 && rowTouched) {
            uchar* pixels = out.scanLine(t / samples);
            for (int x = 0; x < w; ++x)
                if (const int c = count[size_t(x)]) {
                    // Rounded to nearest, with full coverage exactly 255: of 16 points, 1 gives
                    // (255 + 8) / 16 = 16 and 16 give 4088 / 16 = 255.
                    pixels[x] = uchar((c * 255 + area / 2) / area);
                    any = true;
                }
            std::fill(count.begin(), count.end(), 0);
            rowTouched = false;
        }
        // Counts edges and samples alike, so the question comes after a like amount of work
        // whether the raster is wide or the path dense.
        if (sinceCheck > kRasterStopCheckSteps) {
            sinceCheck = 0;
            if (drawingStopped()) {
                ++rasterCounters().stopped;
                return QImage();
            }
        }
    }
    // Added from local sums at the end, which keeps atomic operations out of the scan; a stopped
    // scan adds nothing here.
    rasterCounters().edges += int64_t(list.size());
    rasterCounters().crossings += crossings;
    rasterCounters().samples += summed;
    rasterCounters().pixels += int64_t(w) * h;
    // A mask with nothing in it is given back as null, so that painting can skip it.
    return any ? out : QImage();
}

// The sample rows a polyline's points cross within rows 0..height, at one sample
// per device pixel: what the scanEdges costs per sample row.
class RasterRowMeter {
public:
    explicit RasterRowMeter(double height) : m_height(height) {}
    void add(QPointF a, QPointF b)
    {
        // Only the part inside the window costs anything: with height 10, a line from y -5 to 20
        // adds 10 rows.
        const double lo = std::clamp(std::min(a.y(), b.y()), 0.0, m_height);
        const double hi = std::clamp(std::max(a.y(), b.y()), 0.0, m_height);
        if (std::isfinite(hi - lo))
            m_rows += hi - lo;
    }
    [[nodiscard]] double rows() const { return m_rows; }

private:
    double m_height;
    double m_rows = 0;
};

// The subpaths of path as polylines in the path's units, curves cut in pieces
// no longer than about a quarter of a raster pixel of deviation under toRaster.
template <class Polyline>
void forEachRasterPolyline(const QPainterPath& path, const QTransform& toRaster, Polyline&& polyline)
{
    std::vector<QPointF> points;
    bool closed = false;
    // Hands over the subpath gathered so far and starts afresh. A lone move leaves one point,
    // which is dropped.
    const auto flush = [&] {
        if (points.size() > 1)
            polyline(points, closed);
        points.clear();
        closed = false;
    };
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element& e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            flush();
            points.emplace_back(e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            // A line with no point before it starts from the origin.
            if (points.empty())
                points.emplace_back(0, 0);
            points.emplace_back(e.x, e.y);
            break;
        case QPainterPath::CurveToElement: {
            if (points.empty())
                points.emplace_back(0, 0);
            // The curve lacks its later points, so the walk ends with what was gathered before it.
            if (i + 2 >= n)
                return flush();
            const QPointF p0 = points.back(), p1(e), p2(path.elementAt(i + 1)), p3(path.elementAt(i + 2));
            // The two data elements were read with the curve and are stepped over.
            i += 2;
            const QPointF r0 = toRaster.map(p0), r1 = toRaster.map(p1), r2 = toRaster.map(p2),
                          r3 = toRaster.map(p3);
            // How far the control points stray from even spacing, in raster pixels; zero means the
            // curve is a straight line run at even speed.
            const QPointF d1 = r0 - 2 * r1 + r2, d2 = r1 - 2 * r2 + r3;
            const double dd = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
            // Cut into n pieces, a cubic strays from its chords by at most 0.75 * dd / n², so n is
            // solved for a quarter pixel. With dd = 12 that is the root of 36, 6 pieces.
            const int pieces = std::clamp(int(std::ceil(std::sqrt(0.75 * dd / 0.25))), 1, kMostRasterCurvePieces);
            for (int k = 1; k <= pieces; ++k) {
                const double t = double(k) / pieces, u = 1 - t;
                points.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3);
            }
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
        // A closing line back to the start ends the subpath as closed.
        if (e.type == QPainterPath::LineToElement && i + 1 < n
            && path.elementAt(i + 1).type == QPainterPath::MoveToElement && points.size() > 2
            && points.back() == points.front())
            closed = true;
    }
    // The last subpath has no move after it to end it, so whether it closes is looked at here.
    if (points.size() > 2 && points.back() == points.front())
        closed = true;
    flush();
}

// How finely a path is rastered: samples per pixel side and raster pixels per
// device pixel, the most that the budget of its elements and pixels allows for
// rows sample rows crossed at one sample per device pixel.
struct RasterResolution {
    int samples = kMostRasterSamples;
    double scale = 1;
};

// Weighs a simple cost, the edge crossings of the sample rows plus the sample points, against a
// budget that grows with elements and pixels. Finer sampling is given up first, and only when one
// sample per pixel is still too much does the raster itself get coarser.
RasterResolution rasterResolutionFor(double rows, int64_t elements, const QRect& within)
{
    const double pixels = double(within.width()) * within.height();
    const double budget = double(kWorkPerElement) * double(elements) + double(kWorkPerPixel) * pixels;
    // For 1000 rows, 10000 pixels and a budget of 200000, 5 samples would cost 5000 + 250000 and 4
    // cost 4000 + 160000, so 4 is taken.
    for (int s = kMostRasterSamples; s >= 1; --s)
        if (rows * s + pixels * s * s <= budget)
            return {s, 1};
    // rows f + pixels f^2 = budget
    const double f = pixels > 0 ? (-rows + std::sqrt(rows * rows + 4 * pixels * budget)) / (2 * pixels) : 1;
    // The positive root of that equation. With 20000 rows, 10000 pixels and a budget of 12500 it
    // is 0.5: 10000 + 2500. At the least scale the floor wins over the budget.
    return {1, std::clamp(f, kLeastRasterScale, 1.0)};
}

// The raster of within at scale, and the transform from the path's units to it.
struct RasterGrid {
    QTransform toRaster;
    int width = 0, height = 0;
};

RasterGrid rasterGridOf(const QTransform& toDevice, const QRect& within, double scale)
{
    RasterGrid r;
    // The leftmost transform applies first: to device pixels, then relative to the window's
    // corner, then to the raster's scale.
    r.toRaster = toDevice * QTransform::fromTranslate(-within.x(), -within.y()) * QTransform::fromScale(scale, scale);
    r.width = std::max(1, int(std::ceil(within.width() * scale)));
    r.height = std::max(1, int(std::ceil(within.height() * scale)));
    return r;
}

// The points of a polyline under toRaster with those closer than a sample to the
// last one kept left out (the last point always kept).
std::vector<QPointF> decimatedPolyline(const std::vector<QPointF>& points, const QTransform& toRaster, double closest,
                               std::vector<QPointF>* logical = nullptr)
{
    // Points in logical, when it is given, match those in out index by index, so a caller can work
    // in the path's units on the same choice of points.
    std::vector<QPointF> out;
    out.reserve(points.size());
    if (logical) {
        logical->clear();
        logical->reserve(points.size());
    }
    const double closest2 = closest * closest;
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF p = toRaster.map(points[i]);
        // The distance is taken from the last point kept, not the last one seen, so a slow drift
        // of tiny steps still leaves points. The ends stay, or a subpath would shorten or no
        // longer close.
        if (!out.empty() && i + 1 < points.size()) {
            const QPointF d = p - out.back();
            if (d.x() * d.x() + d.y() * d.y() < closest2)
                continue;
        }
        out.push_back(p);
        if (logical)
            logical->push_back(points[i]);
    }
    return out;
}

int64_t pathElementsOf(const QPainterPath& path)
{
    return path.elementCount();
}

// The device pixels worth rastering: the device's area cut by the clip's bounding box and by the
// path's. The spare pixel around each box leaves room for partly covered borders. Without a device
// the window is empty.
QRect heavyPathWindow(const QPainter& painter, const QTransform& toDevice, const QRectF& logicalBounds)
{
    const QPaintDevice* device = painter.device();
    const double dpr = device ? device->devicePixelRatio() : 1;
    QRect area;
    // An image's size is already in device pixels; the width and height of other devices are
    // multiplied by the ratio.
    if (device && device->devType() == QInternal::Image)
        area = QRect(QPoint(0, 0), static_cast<const QImage*>(device)->size());
    else if (device)
        area = QRect(0, 0, int(std::ceil(device->width() * dpr)), int(std::ceil(device->height() * dpr)));
    if (painter.hasClipping()) {
        const QTransform clipToDevice = painter.worldTransform() * QTransform::fromScale(dpr, dpr);
        area &= clipToDevice.mapRect(painter.clipBoundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return area & toDevice.mapRect(logicalBounds).toAlignedRect().adjusted(-1, -1, 1, 1);
}

void paintHeavyCoverage(QPainter& painter, const PathCoverage& coverage, const QBrush& brush, const QTransform& toDevice)
{
    if (coverage.alpha.isNull())
        return;
    const QImage& alpha = coverage.alpha;
    QImage tile(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter t(&tile);
        // The same mapping as rasterGridOf makes, so that a pixel of the tile lies under the same
        // pixel of the mask.
        const QTransform toTile = toDevice * QTransform::fromTranslate(-coverage.origin.x(), -coverage.origin.y())
                                  * QTransform::fromScale(coverage.scale, coverage.scale);
        bool invertible = false;
        const QTransform back = toTile.inverted(&invertible);
        if (!invertible)
            return;
        t.setTransform(toTile);
        // The brush is painted in the path's own units, which puts gradients and textures where an
        // ordinary fill would. The rectangle is the tile mapped back, hence the need for an
        // inverse.
        t.fillRect(back.mapRect(QRectF(tile.rect())), brush);
    }
    for (int y = 0; y < tile.height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(tile.scanLine(y));
        const uchar* a = alpha.constScanLine(y);
        for (int x = 0; x < tile.width(); ++x) {
            const uint32_t c = a[x];
            if (c == 255)
                continue;
            const uint32_t p = line[x];
            // Multiplies by c / 255, rounded: 200 at c = 128 gives 25727 / 255 = 100. The pixels
            // are premultiplied, so the colours shrink along with the alpha.
            const auto mul = [c](uint32_t v) { return (v * c + 127) / 255; };
            line[x] = (mul(p >> 24) << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
    }
    const QPaintDevice* device = painter.device();
    const double dpr = device ? device->devicePixelRatio() : 1;
    painter.save();
    // Undoes the scale, moves to the window's corner and takes out the device's pixel ratio, which
    // the painter applies again. With scale 0.5, origin 10 and ratio 2, tile pixel 4 goes to 8, to
    // 18, and to 9 in the painter's units.
    painter.setWorldTransform(QTransform::fromScale(coverage.scale, coverage.scale).inverted()
                              * QTransform::fromTranslate(coverage.origin.x(), coverage.origin.y())
                              * QTransform::fromScale(1 / dpr, 1 / dpr));
    // At scale 1 tile and device pixels match one to one and smoothing has nothing to do; a
    // coarser tile is stretched and would show blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, coverage.scale != 1);
    painter.drawImage(QPointF(0, 0), tile);
    painter.restore();
}

QTransform heavyDeviceTransform(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const double dpr = device ? device->devicePixelRatio() : 1;
    return painter.worldTransform() * QTransform::fromScale(dpr, dpr);
}

// The edges of a polygon given in the path's units (or already in raster pixels),
// mapped to the raster and turned to the orientation every stroke piece has, so
// that where pieces overlap their windings add up and never cancel.
void addStrokePolygon(RasterEdges& edges, const QTransform& toRaster, const QPointF* points, size_t n, bool mapped)
{
    if (n < 3)
        return;
    // Twice the signed area, whose sign tells which way round the points run.
    double area = 0;
    for (size_t i = 0; i < n; ++i) {
        const QPointF& a = points[i];
        const QPointF& b = points[(i + 1) % n];
        area += a.x() * b.y() - b.x() * a.y();
    }
    // A polygon without area covers nothing and has no orientation to choose by.
    if (!(area != 0))
        return;
    const auto at = [&](size_t i) {
        // A positive area is walked backwards. The sign is taken before mapping, yet the pieces of
        // one stroke still agree, since a mirroring transform turns them all alike.
        const QPointF& p = points[area > 0 ? n - 1 - i : i];
        return mapped ? p : toRaster.map(p);
    };
    QPointF previous = at(0);
    for (size_t i = 1; i <= n; ++i) {
        const QPointF p = at(i % n);
        edges.add(previous, p);
        previous = p;
    }
}

void addStrokePiece(RasterEdges& edges, const QTransform& toRaster, std::initializer_list<QPointF> points,
                    bool mapped = false)
{
    addStrokePolygon(edges, toRaster, points.begin(), points.size(), mapped);
}

// Approximates a disc by a polygon with sides about two raster pixels long. radius is in the units
// of the points, while rasterRadius serves only to choose the number of sides: 4 gives 13, small
// discs get 8, and from about 20.4 on it stays at 64, the size of the array.
void addStrokeDisc(RasterEdges& edges, const QTransform& toRaster, QPointF centre, double radius,
                   double rasterRadius, bool mapped)
{
    QPointF points[64];
    const int sides = std::clamp(int(std::ceil(rasterRadius * std::numbers::pi)), 8, 64);
    for (int k = 0; k < sides; ++k) {
        const double t = 2 * std::numbers::pi * k / sides;
        points[k] = centre + QPointF(radius * std::cos(t), radius * std::sin(t));
    }
    addStrokePolygon(edges, toRaster, points, size_t(sides), mapped);
}

} // namespace

bool isHeavyPath(const QPainterPath& path)
{
    return path.elementCount() >= kHeavyPathElements;
}

// The counters are read one after another, so while rasters run the values may belong to slightly
// different moments.
PathRasterCounts pathRasterCounts()
{
    const RasterCounters& c = rasterCounters();
    return PathRasterCounts{c.paths.load(),   c.elements.load(), c.edges.load(),  c.crossings.load(),
                            c.samples.load(), c.pixels.load(),   c.stopped.load()};
}

PathCoverage fillCoverage(const QPainterPath& path, const QTransform& toDevice, const QRect& within)
{
    PathCoverage out;
    if (within.isEmpty())
        return out;
    // Asked before any work, because the measuring pass below does not ask.
    if (drawingStopped()) {
        ++rasterCounters().stopped;
        return out;
    }
    ++rasterCounters().paths;
    rasterCounters().elements += pathElementsOf(path);
    RasterRowMeter meter(within.height());
    const QTransform toWithin = toDevice * QTransform::fromTranslate(-within.x(), -within.y());
    forEachRasterPolyline(path, toWithin, [&](const std::vector<QPointF>& points, bool) {
        QPointF previous = toWithin.map(points.front());
        // The index wraps to the first point, so the closing edge is measured too, as it will be
        // filled.
        for (size_t i = 1; i <= points.size(); ++i) {
            const QPointF p = toWithin.map(points[i % points.size()]);
            meter.add(previous, p);
            previous = p;
        }
    });
    // Measured at device scale, before the raster's own scale is known.
    const RasterResolution resolution = rasterResolutionFor(meter.rows(), pathElementsOf(path), within);
    const RasterGrid raster = rasterGridOf(toDevice, within, resolution.scale);
    RasterEdges edges(raster.width, raster.height);
    // Flattened anew rather than reused, since curve pieces are chosen for the raster's final
    // scale.
    forEachRasterPolyline(path, raster.toRaster, [&](const std::vector<QPointF>& points, bool) {
        if (edges.stopped())
            return;
        // Half a sample apart: at 16 samples, points closer than 1/32 of a raster pixel are left
        // out.
        const std::vector<QPointF> kept = decimatedPolyline(points, raster.toRaster, 0.5 / resolution.samples);
        // Every subpath is filled as closed.
        for (size_t i = 0; i < kept.size() && !edges.stopped(); ++i)
            edges.add(kept[i], kept[(i + 1) % kept.size()]);
    });
    // Incomplete edges would leave shapes open and flood the rows beside them, so they are not
    // scanned. The second question catches paths with too few edges to have asked on the way.
    if (edges.stopped() || drawingStopped()) {
        ++rasterCounters().stopped;
        return out;
    }
    out.alpha = scanEdges(edges, resolution.samples, path.fillRule() == Qt::OddEvenFill);
    out.origin = within.topLeft();
    out.scale = resolution.scale;
    return out;
}

// Builds the stroke as a union: a rectangle along each segment, a wedge or disc at joins, and caps
// at open ends. The pieces overlap freely, which spares working out a true outline.
PathCoverage strokeCoverage(const QPainterPath& path, const QPen& pen, const QTransform& toDevice,
                            const QRect& within)
{
    PathCoverage out;
    if (within.isEmpty() || pen.style() == Qt::NoPen)
        return out;
    if (drawingStopped()) {
        ++rasterCounters().stopped;
        return out;
    }
    ++rasterCounters().paths;
    rasterCounters().elements += pathElementsOf(path);
    const bool cosmetic = pen.isCosmetic();
    // One scale for a transform that may stretch unevenly: factors 2 and 8 give the root of 16, 4.
    const double deviceScale = std::sqrt(std::abs(toDevice.determinant()));
    // Half the pen in the units its pieces are made in (the path's, or raster pixels
    // for a cosmetic pen).
    const double penWidth = cosmetic ? std::max(pen.widthF(), 1.0) : pen.widthF();
    // A pen 3 wide under a scale of 4 reaches 6 device pixels to either side; a cosmetic pen
    // ignores the scale.
    const double halfDevice = cosmetic ? penWidth / 2 : penWidth / 2 * deviceScale;
    RasterRowMeter meter(within.height());
    const QTransform toWithin = toDevice * QTransform::fromTranslate(-within.x(), -within.y());
    forEachRasterPolyline(path, toWithin, [&](const std::vector<QPointF>& points, bool) {
        QPointF previous = toWithin.map(points.front());
        for (size_t i = 1; i < points.size(); ++i) {
            const QPointF p = toWithin.map(points[i]);
            // Both sides of a piece, and its ends and join.
            meter.add(previous, p);
            meter.add(previous, p);
            // An allowance that does not depend on where the piece lies: with half a pen of 3
            // pixels it is 38 rows, or the window's height if that is less.
            meter.add(QPointF(0, 0), QPointF(0, 12 * halfDevice + 2));
            previous = p;
        }
    });
    const RasterResolution resolution = rasterResolutionFor(meter.rows(), pathElementsOf(path), within);
    const RasterGrid raster = rasterGridOf(toDevice, within, resolution.scale);
    RasterEdges edges(raster.width, raster.height);
    const double halfRaster = halfDevice * resolution.scale;
    const double half = cosmetic ? halfRaster : penWidth / 2;
    // The farthest a miter's tip may lie from its vertex, in the units the pieces are made in.
    const double miterLimit = pen.miterLimit() * penWidth;
    // Below two raster pixels a round join and a bevel differ by less than a sample.
    const bool roundJoins = pen.joinStyle() == Qt::RoundJoin && halfRaster >= 2;
    const bool miters = pen.joinStyle() == Qt::MiterJoin || pen.joinStyle() == Qt::SvgMiterJoin;
    // Past the limit this style keeps a cut-off tip, while the SVG style falls back to a bevel.
    const bool clippedMiters = pen.joinStyle() == Qt::MiterJoin;
    std::vector<QPointF> logical;
    forEachRasterPolyline(path, raster.toRaster, [&](const std::vector<QPointF>& source, bool closed) {
        if (edges.stopped())
            return;
        const std::vector<QPointF> mappedPoints = decimatedPolyline(source, raster.toRaster, 0.5 / resolution.samples,
                                                            &logical);
        // Pieces are made in the path's units, or in raster pixels for a cosmetic pen.
        const std::vector<QPointF>& pts = cosmetic ? mappedPoints : logical;
        const size_t n = pts.size();
        if (n < 2)
            return;
        const auto direction = [&](size_t i) {
            const QPointF d = pts[i + 1] - pts[i];
            const double length = std::hypot(d.x(), d.y());
            // A segment without length gives a null direction, which the segments and joins below
            // skip.
            return length > 0 ? d / length : QPointF();
        };
        for (size_t i = 0; i + 1 < n && !edges.stopped(); ++i) {
            const QPointF d = direction(i);
            if (d.isNull())
                continue;
            QPointF a = pts[i], b = pts[i + 1];
            // A square cap is made by lengthening the first and last segments by half the pen; a
            // polyline of one segment grows at both ends.
            if (!closed && pen.capStyle() == Qt::SquareCap) {
                if (i == 0)
                    a -= d * half;
                if (i + 2 == n)
                    b += d * half;
            }
            // The direction turned by a quarter and made half a pen long: the step from the middle
            // line to one side.
            const QPointF normal(-d.y() * half, d.x() * half);
            addStrokePiece(edges, raster.toRaster, {a + normal, b + normal, b - normal, a - normal}, cosmetic);
        }
        const auto join = [&](QPointF v, QPointF d0, QPointF d1) {
            if (d0.isNull() || d1.isNull())
                return;
            const double cross = d0.x() * d1.y() - d0.y() * d1.x();
            // Going straight on leaves no gap to fill. A turn straight back has the same zero
            // cross product but a negative dot product, and goes on to the join.
            if (std::abs(cross) < 1e-9 && d0.x() * d1.x() + d0.y() * d1.y() > 0)
                return;
            if (roundJoins)
                return addStrokeDisc(edges, raster.toRaster, v, half, halfRaster, cosmetic);
            // The gap opens on the outer side of the turn. For d0 = (1, 0) and d1 = (0, 1) cross
            // is 1 and side -1, giving the normals (0, -half) and (half, 0).
            const double side = cross > 0 ? -1 : 1;
            const QPointF n0(-d0.y() * half * side, d0.x() * half * side);
            const QPointF n1(-d1.y() * half * side, d1.x() * half * side);
            // Points along the bisector of the outer side. It shrinks as the turn sharpens and is
            // zero for a turn straight back, which has no tip and ends as a bevel.
            const QPointF mid = (n0 + n1) / 2;
            const double mid2 = mid.x() * mid.x() + mid.y() * mid.y();
            // half² / |mid| is the distance from the vertex to the tip where the two outer sides
            // meet.
            if (miters && mid2 > 0 && half * half / std::sqrt(mid2) <= miterLimit) {
                // In the right-angled example mid is (half / 2, -half / 2) and mid2 is half² / 2,
                // so the factor is 2 and the tip lies at (half, -half) from v.
                addStrokePiece(edges, raster.toRaster, {v, v + n0, v + mid * (half * half / mid2), v + n1}, cosmetic);
            } else if (clippedMiters && mid2 > 0) {
                // The engine's miter past its limit: cut square to the bisector at the limit.
                const double length = std::sqrt(mid2);
                const QPointF bisector = mid / length;
                // How fast each outer side gains on the bisector when it is run on towards the
                // tip; the second runs against d1, hence the sign.
                const double along0 = d0.x() * bisector.x() + d0.y() * bisector.y();
                const double along1 = -(d1.x() * bisector.x() + d1.y() * bisector.y());
                // With a half width of 1, a limit of 4 and length 0.2, the tip would lie at 5.
                // Both rates are about 0.98, so the sides run on by 3.8 / 0.98, about 3.88. Rates
                // near zero would throw the corners far off, and a bevel is drawn instead.
                if (along0 > 1e-9 && along1 > 1e-9)
                    addStrokePiece(edges, raster.toRaster,
                                   {v, v + n0, v + n0 + d0 * ((miterLimit - length) / along0),
                                    v + n1 - d1 * ((miterLimit - length) / along1), v + n1},
                                   cosmetic);
                else
                    addStrokePiece(edges, raster.toRaster, {v, v + n0, v + n1}, cosmetic);
            } else {
                addStrokePiece(edges, raster.toRaster, {v, v + n0, v + n1}, cosmetic);
            }
        };
        for (size_t i = 1; i + 1 < n && !edges.stopped(); ++i)
            join(pts[i], direction(i - 1), direction(i));
        if (closed && n > 2) {
            // The last point repeats the first, so the seam lies between the last segment and the
            // first: a square has 5 points and joins segment 3 to segment 0.
            join(pts[0], direction(n - 2), direction(0));
        } else if (pen.capStyle() == Qt::RoundCap) {
            // Whole discs: the half under the stroke only adds to its winding.
            addStrokeDisc(edges, raster.toRaster, pts.front(), half, halfRaster, cosmetic);
            addStrokeDisc(edges, raster.toRaster, pts.back(), half, halfRaster, cosmetic);
        }
    });
    if (edges.stopped() || drawingStopped()) {
        ++rasterCounters().stopped;
        return out;
    }
    // The nonzero rule whatever the path's own fill rule, since even-odd would punch holes where
    // pieces overlap.
    out.alpha = scanEdges(edges, resolution.samples, false);
    out.origin = within.topLeft();
    out.scale = resolution.scale;
    return out;
}

HeavyPlacement fillPlacement(const QPainter& painter, const QPainterPath& path)
{
    // The box of the control points also encloses the curves, and is cheaper to get than their
    // exact bounds.
    return fillPlacement(painter, path.controlPointRect());
}

HeavyPlacement fillPlacement(const QPainter& painter, const QRectF& bounds)
{
    const QTransform toDevice = heavyDeviceTransform(painter);
    return HeavyPlacement{toDevice, heavyPathWindow(painter, toDevice, bounds)};
}

HeavyPlacement strokePlacement(const QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    return strokePlacement(painter, path.controlPointRect(), pen);
}

HeavyPlacement strokePlacement(const QPainter& painter, const QRectF& bounds, const QPen& pen)
{
    const QTransform toDevice = heavyDeviceTransform(painter);
    const double deviceScale = std::sqrt(std::abs(toDevice.determinant()));
    // Miter tips may reach the miter limit times the pen's full width from a vertex. A pen 2 wide
    // under scale 3 with limit 2 gives 12, and 2 pixels to spare make 14.
    const double grow = (pen.isCosmetic() ? std::max(pen.widthF(), 1.0) : pen.widthF() * deviceScale)
                        * std::max(1.0, pen.miterLimit()) + 2;
    // Capped so that a huge pen or limit still fits an int.
    const int margin = int(std::ceil(std::min(grow, 1e6)));
    const QRect reach = toDevice.mapRect(bounds).toAlignedRect().adjusted(-margin, -margin, margin, margin);
    // reach is already in device pixels, hence the identity transform; a margin added before
    // mapping would be scaled a second time.
    return HeavyPlacement{toDevice, heavyPathWindow(painter, QTransform(), QRectF(reach))};
}

// toDevice has to be the transform the coverage was made with, as the tile is lined up with the
// mask through it.
void paintCoverage(QPainter& painter, const PathCoverage& coverage, const QBrush& brush, const QTransform& toDevice)
{
    paintHeavyCoverage(painter, coverage, brush, toDevice);
}

// False means the path is not heavy and nothing was drawn, so the caller has to draw it; true
// means it is dealt with, even when there was nothing to paint. The raster runs on the calling
// thread.
bool fillHeavyPath(QPainter& painter, const QPainterPath& path, const QBrush& brush)
{
    if (!isHeavyPath(path))
        return false;
    if (brush.style() == Qt::NoBrush)
        return true;
    const HeavyPlacement at = fillPlacement(painter, path);
    paintHeavyCoverage(painter, fillCoverage(path, at.toDevice, at.within), brush, at.toDevice);
    return true;
}

bool strokeHeavyPath(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    if (!isHeavyPath(path))
        return false;
    // A pen that paints nothing counts as dealt with, which spares the raster and keeps the caller
    // from trying again.
    if (pen.style() == Qt::NoPen || pen.brush().style() == Qt::NoBrush)
        return true;
    const HeavyPlacement at = strokePlacement(painter, path, pen);
    paintHeavyCoverage(painter, strokeCoverage(path, pen, at.toDevice, at.within), pen.brush(), at.toDevice);
    return true;
}

} // namespace pellavo::render
