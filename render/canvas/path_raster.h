// Our own coverage raster for paths too heavy for the engine's.
//
// The raster engine's scan converter keeps a bounded table of cells and starts a band
// again, halved, whenever the table overflows; its stroker turns every segment and
// join into outline elements it then fills. A path of a million segments that cross
// one another (a hostile freeform) fills a few hundred pixels' cells thousands of
// times over, and took minutes and over a gigabyte. Paths of at least
// kHeavyPathElements elements are therefore filled and stroked here instead:
// the path is flattened and decimated in device pixels (points closer than a sample
// to the last one kept add nothing), every edge is crossed with the sample rows it
// spans (a bucket per sample, no sort), and a prefix sum along each row gives the
// winding of every sample, so the work is one pass over the crossings plus one over
// the samples. Both are bounded: the samples per pixel side go down from 16, and
// then the raster's own resolution, until crossings and samples fit within
// kWorkPerElement per element plus kWorkPerPixel per device pixel, so a path's cost
// is a small constant times its size whatever it looks like. Its coverage is laid
// over the brush and composited through the painter, which keeps its clip, opacity
// and composition mode. Lighter paths never come here: the engine draws them, to
// the pixel, as it always has.
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>

class QBrush;
class QPainter;
class QPen;

namespace pellavo::render {

// Paths with this many engine elements or more take the bounded raster.
inline constexpr int kHeavyPathElements = 8192;
// The work allowed per path: crossings of edges with sample rows plus samples,
// at most this much per element of the path plus this much per device pixel.
inline constexpr int64_t kWorkPerElement = 256;
inline constexpr int64_t kWorkPerPixel = 64;

[[nodiscard]] bool isHeavyPath(const QPainterPath& path);

// A heavy path made only when it is drawn, for a path whose very making would hold
// the calling thread: a canvas that defers heavy paths hands the making to the
// worker that rasters it (HeavyPathJobs); any other canvas makes it at once.
struct LazyPath {
    std::function<QPainterPath()> make; // called on any thread, any number of times
    QRectF bounds;                      // holds every point of the path made
    std::weak_ptr<const void> identity; // the same while the same path is drawn
};

// What the bounded raster did, summed over the process (any thread): for tests that
// check the bound by counting rather than by timing.
struct PathRasterCounts {
    int64_t paths = 0;      // fills and strokes rastered here
    int64_t elements = 0;   // elements of their paths
    int64_t edges = 0;      // edges that reached the scan (after flattening, decimating, clipping)
    int64_t crossings = 0;  // edge and sample-row crossings
    int64_t samples = 0;    // samples summed along rows
    int64_t pixels = 0;     // device pixels of their rasters
    int64_t stopped = 0;    // rasters a stopped drawing ended short (drawingStopped)
};
[[nodiscard]] PathRasterCounts pathRasterCounts();

// The coverage of a path, 0..255 per pixel, over a rectangle of device pixels; the
// raster may be coarser than the device (scale < 1 device pixel per raster pixel).
struct PathCoverage {
    QImage alpha;   // Format_Alpha8; null when nothing is covered
    QPoint origin;  // device position of the raster's top-left corner
    double scale = 1; // raster pixels per device pixel
};

// The coverage of path filled with its own fill rule under toDevice, within the
// device rectangle within. A drawing stopped on this thread (drawingStopped) ends
// the work, with a null coverage, within a few million steps.
[[nodiscard]] PathCoverage fillCoverage(const QPainterPath& path, const QTransform& toDevice, const QRect& within);
// The coverage of path stroked with pen (width, cap, join and miter limit; a
// cosmetic pen is that many device pixels wide, at least one) under toDevice.
[[nodiscard]] PathCoverage strokeCoverage(const QPainterPath& path, const QPen& pen, const QTransform& toDevice,
                                          const QRect& within);

// Where a heavy path lands on painter: its transform to device pixels and the
// device window (within the device and the clip's bounds) it can touch.
struct HeavyPlacement {
    QTransform toDevice;
    QRect within;
};
[[nodiscard]] HeavyPlacement fillPlacement(const QPainter& painter, const QPainterPath& path);
[[nodiscard]] HeavyPlacement strokePlacement(const QPainter& painter, const QPainterPath& path, const QPen& pen);
// The same for a path not made yet, of which bounds (painter units) holds every point drawn.
[[nodiscard]] HeavyPlacement fillPlacement(const QPainter& painter, const QRectF& bounds);
[[nodiscard]] HeavyPlacement strokePlacement(const QPainter& painter, const QRectF& bounds, const QPen& pen);
// coverage laid over brush (in the painter's units, whose transform to device
// pixels is toDevice) and drawn through painter's clip, opacity and composition.
void paintCoverage(QPainter& painter, const PathCoverage& coverage, const QBrush& brush, const QTransform& toDevice);

// Fills or strokes path on painter through the bounded raster when it is heavy and
// answers true; answers false, drawing nothing, for a path the engine should draw.
// The brush is laid out in the painter's current units, as the engine lays it.
bool fillHeavyPath(QPainter& painter, const QPainterPath& path, const QBrush& brush);
bool strokeHeavyPath(QPainter& painter, const QPainterPath& path, const QPen& pen);

} // namespace pellavo::render
