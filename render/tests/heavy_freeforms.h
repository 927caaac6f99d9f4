// A page of more heavy freeforms than the rasters the heavy-path jobs keep for
// everyone, for the tests that each view painting slides on the interface thread
// comes to rest with all of them drawn.
#pragma once

#include "model/tests/real_deck.h"
#include "render/canvas/heavy_path_jobs.h"
#include "render/canvas/path_raster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointF>

namespace heavy_freeforms {

using namespace pellavo;
using namespace pellavo::model;

inline constexpr int kCount = 12;

// Freeform i's box of 60 x 60 points, six to a row, and the middle of it.
inline QPointF cornerOf(int i)
{
    return {20.0 + (i % 6) * 150, 60.0 + (i / 6) * 200};
}
inline QPointF middleOf(int i)
{
    return cornerOf(i) + QPointF(30, 30);
}

// Freeform i filling its box in rgb, its top edge a saw of more segments than a
// canvas on the interface thread draws itself.
inline Ref<ShapeObject> freeform(int i, const QString& parent = QStringLiteral("s1"), int64_t rgb = 0xFF0000)
{
    constexpr int64_t side = 100000;
    const int teeth = render::kHeavyPathElements + 100;
    PathCommands commands{MoveTo::make({0, double(side)})};
    for (int t = 0; t <= teeth; ++t)
        commands.push_back(LineTo::make({double(side) * t / teeth, t % 2 ? 0.0 : 2000.0}));
    commands.push_back(LineTo::make({double(side), double(side)}));
    commands.push_back(ClosePath::instance());
    const QPointF at = cornerOf(i);
    constexpr int64_t emuPerPoint = 12700;
    ObjectBase base = pellavo::model::testing::real::baseIn(
        parent, EmuFrame(int64_t(at.x()) * emuPerPoint, int64_t(at.y()) * emuPerPoint, 60 * emuPerPoint,
                         60 * emuPerPoint));
    auto appearance = std::make_shared<AppearanceProps>();
    appearance->fill = ColorFill::make(FixedColor::make(rgb));
    base.appearance = appearance;
    return makeRef<ShapeObject>(QStringLiteral("%1-f%2").arg(parent).arg(i), std::move(base),
                                PathGeometry::make(PathData(std::move(commands)), side, side), nullptr);
}

// The ids of freeforms 0 .. kCount - 1 on parent, and the freeforms themselves.
inline QStringList idsOn(const QString& parent)
{
    QStringList ids;
    for (int i = 0; i < kCount; ++i)
        ids << QStringLiteral("%1-f%2").arg(parent).arg(i);
    return ids;
}
inline void addOn(const QString& parent, std::vector<EntityRef>& entities, int64_t rgb = 0xFF0000)
{
    for (int i = 0; i < kCount; ++i)
        entities.push_back(freeform(i, parent, rgb));
}

// Calls turn (one turn of the event loop and a paint of the view, as the window
// goes) until, 20 turns on end, no paint left a heavy path out that the last did
// not and no raster is being made; false when that does not come within 20 s.
template <class Turn>
bool comesToRest(Turn turn)
{
    render::HeavyPathJobs& jobs = render::HeavyPathJobs::shared();
    QElapsedTimer clock;
    clock.start();
    int64_t leftOut = jobs.deferrals();
    int stillTurns = 0;
    while (stillTurns < 20 && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        turn();
        const int64_t now = jobs.deferrals();
        stillTurns = now == leftOut && jobs.running() == 0 ? stillTurns + 1 : 0;
        leftOut = now;
    }
    return stillTurns == 20;
}

} // namespace heavy_freeforms
