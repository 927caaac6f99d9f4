#include "render/backends/draw_list_painter.h"
#include "render/canvas/canvas.h"
#include "render/canvas/draw_cancel.h"
#include "render/canvas/heavy_path_jobs.h"
#include "render/canvas/path_raster.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_list.h"
#include "render/drawlist/draw_path.h"

#include "model/geometry/path_data.h"
#include "model/tests/thread_clock.h"
#include "render/tests/gui_app.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace path_raster_test {

using namespace pellavo;
using namespace pellavo::render;

namespace {

// A hypotrochoid: a closed curve that crosses itself all over, with regions of
// winding 0 to 5 where the even-odd and the non-zero rules differ, in short
// segments the engine itself fills quickly.
QPainterPath spirograph(int points, QPointF centre, double radius)
{
    QPainterPath path;
    for (int i = 0; i <= points; ++i) {
        const double t = 2 * std::numbers::pi * 3 * i / points;
        const double x = 0.6 * std::cos(t) + 0.4 * std::cos(-5.0 / 3 * t);
        const double y = 0.6 * std::sin(t) + 0.4 * std::sin(-5.0 / 3 * t);
        const QPointF p = centre + QPointF(x, y) * radius;
        i == 0 ? path.moveTo(p) : path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// Small circles and ellipses (curves) side by side, each in a cell of its own.
QPainterPath dots(int across, double cell)
{
    QPainterPath path;
    for (int i = 0; i < across; ++i)
        for (int j = 0; j < across; ++j)
            path.addEllipse(QPointF((i + 0.5) * cell, (j + 0.5) * cell), cell * (0.2 + 0.25 * (i % 2)),
                            cell * (0.2 + 0.25 * (j % 3) / 2));
    return path;
}

// segments lines from (0, 0) to points drawn uniformly over a square of side.
QPainterPath crossing(int segments, double side, unsigned seed = 107)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(0, side);
    QPainterPath path;
    path.moveTo(0, 0);
    for (int i = 0; i < segments; ++i)
        path.lineTo(at(random), at(random));
    path.closeSubpath();
    return path;
}

QImage white(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Mean and largest difference of the grey levels of two images, in 0..255.
struct Difference {
    double mean = 0;
    double farPixels = 0; // share of pixels more than 96 levels apart
};

Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    double sum = 0;
    int64_t far = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int delta = std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
            sum += delta;
            far += delta > 96;
        }
    const double n = double(a.width()) * a.height();
    d.mean = sum / n;
    d.farPixels = double(far) / n;
    return d;
}

double inkOf(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += 255 - qGray(image.pixel(x, y));
    return sum / (255.0 * image.width() * image.height());
}

struct Case {
    const char* name;
    QPainterPath path;
    std::optional<QPen> pen; // none: filled
    QTransform transform;
    // Dots and dashes a few pixels long are all edge: point samples and exact areas
    // part more.
    double meanLimit = 2.0;
};

PathRasterCounts since(const PathRasterCounts& before)
{
    const PathRasterCounts now = pathRasterCounts();
    return PathRasterCounts{now.paths - before.paths,         now.elements - before.elements,
                            now.edges - before.edges,         now.crossings - before.crossings,
                            now.samples - before.samples,     now.pixels - before.pixels,
                            now.stopped - before.stopped};
}

} // namespace

// The bounded raster must look like the engine's drawing of the same heavy path:
// fill rules, curves, transforms, pen widths, joins and caps.
TEST(PathRaster, DrawsHeavyPathsAsTheEngineDoes)
{
    QPainterPath evenOdd = spirograph(12000, {100, 100}, 90);
    QPainterPath winding = evenOdd;
    winding.setFillRule(Qt::WindingFill);
    QPen thin(QColor(20, 40, 200), 1.5);
    QPen wide(QColor(200, 40, 20), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPen cosmetic(QColor(0, 0, 0), 0);
    cosmetic.setCosmetic(true);
    QPen miter(QColor(0, 120, 0), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    QPainterPath open = spirograph(12000, {100, 100}, 80);
    QPainterPath zigzag;
    zigzag.moveTo(10, 20);
    for (int i = 1; i <= kHeavyPathElements; ++i)
        zigzag.lineTo(10 + 180.0 * i / kHeavyPathElements, i % 2 ? 180 : 20);
    // A hatch: every subpath one straight segment, heavy only by their number.
    QPainterPath hatch;
    std::mt19937 random(31);
    std::uniform_real_distribution<double> at(10, 190), turn(0, 2 * std::numbers::pi);
    for (int i = 0; i < kHeavyPathElements / 2 + 8; ++i) {
        const QPointF from(at(random), at(random));
        const double angle = turn(random);
        hatch.moveTo(from);
        hatch.lineTo(from + QPointF(std::cos(angle), std::sin(angle)) * 6);
    }
    const std::vector<Case> cases = {
        {"even-odd fill", evenOdd, std::nullopt, {}},
        {"non-zero fill", winding, std::nullopt, {}},
        {"curves filled", dots(42, 200.0 / 42), std::nullopt, {}, 4.5},
        {"turned and squeezed", evenOdd, std::nullopt, QTransform().translate(100, 100).rotate(30).scale(0.5, 1.1).translate(-100, -100)},
        {"thin stroke", open, thin, {}},
        {"wide round stroke", open, wide, {}},
        {"cosmetic stroke under a scale", open, cosmetic, QTransform::fromScale(0.5, 0.5)},
        {"square caps and miters", zigzag, miter, {}},
        {"a hatch of separate segments", hatch, thin, {}, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(isHeavyPath(c.path));
        QImage ours = white(200, 200), engine = white(200, 200);
        const PathRasterCounts before = pathRasterCounts();
        {
            QPainter qp(&ours);
            qp.setTransform(c.transform);
            Canvas canvas(qp);
            canvas.setDeferredHeavyPaths(false);
            if (c.pen)
                canvas.strokePath(c.path, *c.pen);
            else
                canvas.fillPath(c.path, QBrush(QColor(30, 60, 160)));
        }
        EXPECT_EQ(since(before).paths, 1);
        {
            QPainter qp(&engine);
            qp.setRenderHint(QPainter::Antialiasing);
            qp.setTransform(c.transform);
            if (c.pen)
                qp.strokePath(c.path, *c.pen);
            else
                qp.fillPath(c.path, QBrush(QColor(30, 60, 160)));
        }
        ASSERT_GT(inkOf(engine), 0.005);
        const Difference d = difference(ours, engine);
        if (qEnvironmentVariableIsSet("PATH_RASTER_DUMP")) {
            ours.save(QStringLiteral("/tmp/heavy/ours-%1.png").arg(QString::fromLatin1(c.name).replace(' ', '-')));
            engine.save(QStringLiteral("/tmp/heavy/engine-%1.png").arg(QString::fromLatin1(c.name).replace(' ', '-')));
        }
        EXPECT_LT(d.mean, c.meanLimit) << "ink: ours " << inkOf(ours) << ", the engine's " << inkOf(engine);
        EXPECT_LT(d.farPixels, 0.005);
    }
}

// Paths below the threshold are the engine's, to the pixel.
TEST(PathRaster, LighterPathsStayWithTheEngine)
{
    QPainterPath path = spirograph(kHeavyPathElements - 3, {50, 50}, 45);
    ASSERT_FALSE(isHeavyPath(path));
    QImage ours = white(100, 100), engine = white(100, 100);
    const PathRasterCounts before = pathRasterCounts();
    {
        QPainter qp(&ours);
        Canvas canvas(qp);
        canvas.setDeferredHeavyPaths(false);
        canvas.fillPath(path, QBrush(Qt::blue));
        canvas.strokePath(path, QPen(Qt::red, 2));
    }
    EXPECT_EQ(since(before).paths, 0);
    {
        QPainter qp(&engine);
        qp.setRenderHint(QPainter::Antialiasing);
        qp.setRenderHint(QPainter::SmoothPixmapTransform);
        qp.fillPath(path, QBrush(Qt::blue));
        qp.strokePath(path, QPen(Qt::red, 2));
    }
    EXPECT_EQ(ours, engine);
}

// A freeform of segments between random points crosses itself everywhere: the work
// it costs is still its size times a small constant, counted, whatever the scale it
// is drawn at, and its drawing is not empty.
TEST(PathRaster, CrossingSegmentsCostTheirSizeTimesAConstant)
{
    const int segments = 300000;
    const QPainterPath path = crossing(segments, 100);
    for (const double scale : {1.0, 4.0, 19.2}) {
        SCOPED_TRACE(scale);
        const int side = int(std::ceil(100 * scale)) + 8;
        for (const bool stroked : {false, true}) {
            SCOPED_TRACE(stroked ? "stroked" : "filled");
            QImage image = white(side, side);
            const PathRasterCounts before = pathRasterCounts();
            {
                QPainter qp(&image);
                Canvas canvas(qp);
                canvas.setDeferredHeavyPaths(false);
                canvas.translate(4, 4);
                canvas.scale(scale, scale);
                if (stroked)
                    canvas.strokePath(path, QPen(Qt::black, 0.75));
                else
                    canvas.fillPath(path, QBrush(Qt::black));
            }
            const PathRasterCounts work = since(before);
            ASSERT_EQ(work.paths, 1);
            const int64_t elements = path.elementCount();
            const int64_t devicePixels = int64_t(side) * side;
            EXPECT_LE(work.crossings + work.samples, kWorkPerElement * elements + kWorkPerPixel * devicePixels);
            // A fill reaches the scan with at most one edge per element, a stroke with
            // a piece and a join.
            EXPECT_LE(work.edges, (stroked ? 8 : 1) * elements);
            EXPECT_GT(work.crossings, elements);
            // Even-odd leaves about half of such a square covered; its stroke nearly all.
            EXPECT_GT(inkOf(image), stroked ? 0.7 : 0.25);
        }
    }
}

// On the interface thread a heavy path is left out until a worker has rastered it,
// the listeners hear of it there, and the next paint draws what a paint made at
// once would have drawn.
TEST(PathRaster, OnTheInterfaceThreadAHeavyPathWaitsForItsWorker)
{
    gui_app::ensureGuiApp();
    const QPainterPath path = crossing(400000, 100, 5);
    const QPen pen(QColor(0, 0, 128), 0.75);
    const auto paint = [&](QImage& image, bool deferred) {
        QPainter qp(&image);
        Canvas canvas(qp);
        if (!deferred)
            canvas.setDeferredHeavyPaths(false);
        canvas.scale(1.5, 1.5);
        canvas.fillPath(path, QBrush(QColor(200, 0, 0)));
        canvas.strokePath(path, pen);
        return canvas.heavyPathsLeftOut();
    };
    HeavyPathJobs& jobs = HeavyPathJobs::shared();
    int arrivals = 0;
    const int listener = jobs.addListener([&] { ++arrivals; });
    QImage first = white(160, 160);
    QElapsedTimer clock;
    clock.start();
    const auto paintedFrom = thread_clock::threadCpuTime();
    EXPECT_EQ(paint(first, true), 2);
    const auto deferredWork = thread_clock::threadCpuTime() - paintedFrom;
    EXPECT_EQ(first, white(160, 160));
    while (arrivals < 2 && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(arrivals, 2);
    jobs.removeListener(listener);
    QImage second = white(160, 160), now = white(160, 160);
    EXPECT_EQ(paint(second, true), 0);
    const auto nowFrom = thread_clock::threadCpuTime();
    EXPECT_EQ(paint(now, false), 0);
    const auto rasterWork = thread_clock::threadCpuTime() - nowFrom;
    EXPECT_EQ(second, now);
    // The first paint came back before either raster was made: it did a small
    // part of the work of the paint that rasters both on this thread.
    EXPECT_LT(deferredWork * 10, rasterWork) << "the deferred paint took " << deferredWork.count() / 1000
                                             << " us of this thread's time, rastering both " << rasterWork.count() / 1000;
    EXPECT_GT(inkOf(second), 0.5);
}

// A comb along the top of a 100-unit square with as many teeth as a heavy path has
// elements: the teeth a sample of its elements reads 40 units deep, the others depth.
QPainterPath comb(double depth)
{
    const int teeth = kHeavyPathElements + 800;
    const int step = (teeth + 3) / 61; // as often as a sample of the path reads an element
    QPainterPath path;
    path.moveTo(0, 100);
    for (int i = 1; i <= teeth; ++i)
        path.lineTo(100.0 * i / teeth, i % 2 ? 0 : (i % step == 0 ? 40 : depth));
    path.lineTo(100, 100);
    path.closeSubpath();
    return path;
}

// Two combs alike in their size, bounds and each element a sample of them would
// read, but not in the teeth between: a coverage made for one never answers for
// the other, while the same elements built anew find theirs.
TEST(HeavyPathJobs, ACoverageAnswersOnlyForThePathItWasMadeFrom)
{
    gui_app::ensureGuiApp();
    const QPainterPath shallow = comb(40), deep = comb(80);
    ASSERT_TRUE(isHeavyPath(shallow));
    ASSERT_EQ(shallow.elementCount(), deep.elementCount());
    ASSERT_EQ(shallow.controlPointRect(), deep.controlPointRect());
    const QTransform at;
    const QRect within(0, 0, 100, 100);
    HeavyPathJobs& jobs = HeavyPathJobs::shared();
    const auto ready = [&](const QPainterPath& path) {
        std::optional<PathCoverage> coverage;
        for (int tries = 0; tries < 4 && !coverage; ++tries, jobs.join())
            coverage = jobs.coverage(path, std::nullopt, at, within);
        return coverage;
    };
    const std::optional<PathCoverage> forShallow = ready(shallow);
    ASSERT_TRUE(forShallow);
    EXPECT_FALSE(jobs.coverage(deep, std::nullopt, at, within)) << "the shallow comb's coverage answered for the deep";
    const std::optional<PathCoverage> forDeep = ready(deep);
    ASSERT_TRUE(forDeep);
    EXPECT_TRUE(forDeep->alpha == fillCoverage(deep, at, within).alpha) << "the deep comb's coverage is another's";
    EXPECT_FALSE(forDeep->alpha == forShallow->alpha);
    const std::optional<PathCoverage> again = jobs.coverage(comb(40), std::nullopt, at, within);
    ASSERT_TRUE(again) << "the same comb built anew was rastered again";
    EXPECT_TRUE(again->alpha == forShallow->alpha);
}

// Small heavy paths side by side, each in a cell of 30 units.
std::vector<QPainterPath> heavyRow(int count)
{
    std::vector<QPainterPath> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(crossing(kHeavyPathElements, 20, 300 + i).translated(30.0 * i, 0));
    return paths;
}

// One paint of paths under hold into a window of 400 x 30: how many were left out.
int paintUnder(HeavyPathJobs& jobs, HeavyPathHold& hold, const std::vector<QPainterPath>& paths)
{
    const HeavyPathHold::Pass pass(hold);
    int missing = 0;
    for (const QPainterPath& path : paths)
        missing += !jobs.coverage(path, std::nullopt, QTransform(), QRect(0, 0, 400, 30));
    return missing;
}

// A view that paints more heavy paths than the jobs keep for anyone comes to be
// painted whole under a hold; once the hold goes, the few are all that is kept.
TEST(HeavyPathJobs, AHoldKeepsWhatItsLatestPassAskedForUntilItGoes)
{
    gui_app::ensureGuiApp();
    HeavyPathJobs jobs;
    const std::vector<QPainterPath> paths = heavyRow(12);
    auto hold = std::make_unique<HeavyPathHold>(jobs);
    int missing = 0, paints = 0;
    while ((missing = paintUnder(jobs, *hold, paths)) > 0 && ++paints < 40)
        jobs.join();
    EXPECT_EQ(missing, 0) << "still painted without some after " << paints << " paints";
    EXPECT_EQ(jobs.keptCoverages(), 12u);
    // A pass that asks for fewer lets the others go back under the count.
    const std::vector<QPainterPath> three(paths.begin(), paths.begin() + 3);
    EXPECT_EQ(paintUnder(jobs, *hold, three), 0);
    EXPECT_EQ(jobs.keptCoverages(), 3 + HeavyPathJobs::Limits().keptCoverages);
    hold.reset();
    EXPECT_EQ(jobs.keptCoverages(), HeavyPathJobs::Limits().keptCoverages);
}

// Past the bytes the jobs may keep, a coverage a hold would keep is dropped as it
// is made and nobody is told: its view goes without it and comes to rest, instead
// of pushing out what it holds and asking again for ever.
TEST(HeavyPathJobs, PastTheBytesKeptAHeldCoverageIsDroppedUnheard)
{
    gui_app::ensureGuiApp();
    const std::vector<QPainterPath> paths = heavyRow(6);
    int64_t one = 0;
    {
        HeavyPathJobs probe;
        HeavyPathHold hold(probe);
        (void)paintUnder(probe, hold, {paths.front()});
        probe.join();
        one = probe.keptBytes();
    }
    ASSERT_GT(one, 30 * 30);
    HeavyPathJobs jobs({.keptCoverages = 8, .keptBytes = one * 7 / 2});
    int heard = 0;
    jobs.addListener([&] { ++heard; });
    HeavyPathHold hold(jobs);
    int missing = 0;
    for (int paint = 0; paint < 12; ++paint) {
        missing = paintUnder(jobs, hold, paths);
        jobs.join();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(missing, 3);
    EXPECT_EQ(jobs.keptCoverages(), 3u);
    EXPECT_LE(jobs.keptBytes(), one * 7 / 2);
    EXPECT_EQ(heard, 3) << "a coverage dropped as it came was told to the views";
}

// Told to stop at any moment, a heavy path's raster stops within a small part of
// its work: it asks while it makes its edges as it does while it scans them, so a
// slide cancelled in its one huge freeform gives its thread back at once. Judged
// in this thread's processor time, which a busy machine does not stretch.
TEST(DrawCancel, AHeavyPathsRasterAsksAllAlongItsWork)
{
    // A hatch of 40,000 short segments in rows, as the freeform of a drawn page:
    // few crossings to scan, many pieces and joins to make.
    QPainterPath hatch;
    hatch.moveTo(0, 0);
    constexpr int kRow = 1000;
    for (int i = 0; i < 40000; ++i)
        hatch.lineTo(double(i % kRow) * 100 + (i / kRow % 7) * 3, double(i / kRow) * 100000.0 / 41 + (i % 2) * 40);
    hatch.closeSubpath();
    const QTransform toDevice = QTransform::fromScale(0.016, 0.0098);
    const QRect within(0, 0, 1600, 1000);
    QPen pen(Qt::black, 40);
    pen.setJoinStyle(Qt::MiterJoin);
    struct Case {
        const char* name;
        std::function<PathCoverage()> raster;
    };
    const std::vector<Case> cases{
        {"fill", [&] { return fillCoverage(hatch, toDevice, within); }},
        {"stroke", [&] { return strokeCoverage(hatch, pen, toDevice, within); }},
    };
    using thread_clock::threadCpuTime;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::chrono::nanoseconds> asked{threadCpuTime()};
        PathCoverage coverage;
        {
            DrawCancelScope scope([&] {
                asked.push_back(threadCpuTime());
                return false;
            });
            coverage = c.raster();
        }
        asked.push_back(threadCpuTime());
        ASSERT_FALSE(coverage.alpha.isNull());
        std::chrono::nanoseconds longest{0};
        for (size_t i = 1; i < asked.size(); ++i)
            longest = std::max(longest, asked[i] - asked[i - 1]);
        const std::chrono::nanoseconds whole = asked.back() - asked.front();
        RecordProperty(std::string(c.name) + "_asks", int(asked.size() - 2));
        EXPECT_LT(longest * 10, whole) << "worked " << longest.count() / 1000 << " us of its " << whole.count() / 1000
                                       << " us without asking whether to stop (" << asked.size() - 2 << " asks)";
    }
}

// A drawing stops at its cancel point: between ops and inside a heavy path's raster,
// so a cancelled slide gives its thread back at once.
TEST(DrawCancel, StopsThePainterBetweenOpsAndTheRasterInsideAPath)
{
    const QPainterPath heavy = crossing(200000, 100);
    // Nothing stops without a scope, nor under one that says go on.
    {
        DrawCancelScope scope([] { return false; });
        EXPECT_FALSE(drawingStopped());
        const PathRasterCounts before = pathRasterCounts();
        EXPECT_FALSE(fillCoverage(heavy, QTransform::fromScale(4, 4), QRect(0, 0, 400, 400)).alpha.isNull());
        EXPECT_EQ(since(before).stopped, 0);
    }
    EXPECT_FALSE(drawingStopped());
    // Stopped partway: the raster gives up, having asked a few times at most.
    int asked = 0;
    {
        DrawCancelScope scope([&] { return ++asked >= 2; });
        const PathRasterCounts before = pathRasterCounts();
        EXPECT_TRUE(fillCoverage(heavy, QTransform::fromScale(4, 4), QRect(0, 0, 400, 400)).alpha.isNull());
        EXPECT_LT(since(before).samples, int64_t(400) * 400 * 16 * 16);
        EXPECT_EQ(since(before).stopped, 1) << "the raster that gave up is counted";
        EXPECT_EQ(asked, 2);
        // Latched: the scope keeps saying stop without asking again.
        EXPECT_TRUE(drawingStopped());
        EXPECT_EQ(asked, 2);
    }
    EXPECT_FALSE(drawingStopped());

    // The painter: ops after the stop are not drawn.
    std::vector<DrawOpRef> ops;
    for (int i = 0; i < 4; ++i)
        ops.push_back(DrawPath::make(QString(), model::PathData::rect(i * 10, 0, 10, 10), SolidFill::make(0xFF000000)));
    const DrawList list(model::Box{0, 0, 40, 10}, ops, 0xFFFFFFFF, QStringLiteral("s"));
    QImage image = white(40, 10);
    int calls = 0;
    {
        // The first ask (before op 1) says go on, the second stops.
        DrawCancelScope scope([&] { return ++calls > 1; });
        QPainter qp(&image);
        Canvas canvas(qp);
        DrawListPainter().paintList(canvas, list);
    }
    EXPECT_EQ(qGray(image.pixel(5, 5)), 0);
    EXPECT_EQ(qGray(image.pixel(15, 5)), 255);
    EXPECT_EQ(qGray(image.pixel(35, 5)), 255);
}

} // namespace path_raster_test
