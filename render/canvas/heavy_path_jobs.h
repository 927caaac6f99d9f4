// Heavy paths rastered off the interface thread.
//
// A heavy path (path_raster.h) takes the bounded raster a good part of a second at
// the editor's size; on the interface thread that is a window that stops answering.
// A canvas painting there (the default for a canvas made on that thread) asks these
// jobs for the path's coverage instead: a coverage rastered before for the same
// path, transform, window and pen is laid over the brush at once; otherwise a
// worker ("pellavo.heavypath") rasters it, nothing is drawn for the path meanwhile,
// and the listeners hear on the interface thread when it is there, so that views
// paint again and thumbnails drawn without it are drawn anew. The coverages are
// kept for the last few paths asked for.
#pragma once

#include "render/canvas/path_raster.h"

#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pellavo::render {

class HeavyPathJobs {
public:
    // The interface thread's.
    static HeavyPathJobs& shared();
    HeavyPathJobs();
    ~HeavyPathJobs(); // stops and joins its workers
    HeavyPathJobs(const HeavyPathJobs&) = delete;
    HeavyPathJobs& operator=(const HeavyPathJobs&) = delete;

    // The coverage of path filled (no pen) or stroked with pen under toDevice within
    // the device window, when it is ready; otherwise a job for it is started (unless
    // one runs already) and none comes back.
    [[nodiscard]] std::optional<PathCoverage> coverage(const QPainterPath& path, const std::optional<QPen>& pen,
                                                       const QTransform& toDevice, const QRect& within);
    // The same for a path the worker makes itself, told from others by its identity.
    [[nodiscard]] std::optional<PathCoverage> coverage(const std::shared_ptr<const LazyPath>& path,
                                                       const std::optional<QPen>& pen, const QTransform& toDevice,
                                                       const QRect& within);

    // Called on the interface thread whenever coverages arrived.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // Paths asked for and not ready yet, over the process's life (to tell whether a
    // paint left something out).
    [[nodiscard]] int64_t deferrals() const;
    // Jobs running now.
    [[nodiscard]] int running() const;
    // Waits for every job running now (tests, and the end of the program).
    void join();

private:
    struct State;
    struct Key;
    std::optional<PathCoverage> request(Key key, std::function<QPainterPath()> make, const std::optional<QPen>& pen,
                                        const QTransform& toDevice, const QRect& within);
    std::shared_ptr<State> m_state;
};

} // namespace pellavo::render
