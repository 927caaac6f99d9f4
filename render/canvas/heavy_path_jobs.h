// Heavy paths rastered off the interface thread.
//
// A heavy path (path_raster.h) takes the bounded raster a good part of a second at
// the editor's size; on the interface thread that is a window that stops answering.
// A canvas painting there (the default for a canvas made on that thread) asks these
// jobs for the path's coverage instead: a coverage rastered before for the same
// path, transform, window and pen is laid over the brush at once; otherwise a
// worker ("pellavo.heavypath") rasters it, nothing is drawn for the path meanwhile,
// and the listeners hear on the interface thread when it is there, so that views
// paint again and thumbnails drawn without it are drawn anew. A coverage answers
// only for the path it was made from. The coverages are kept for the last few paths
// asked for, and for those a view painting under a hold (HeavyPathHold) needs
// together, so that a slide of any number of heavy paths comes to be painted whole.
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
#include <vector>

namespace pellavo::render {

class HeavyPathHold;

class HeavyPathJobs {
public:
    // What is kept: the coverages asked for last, by anyone, up to keptCoverages of
    // them, and besides them those the latest passes of the living holds asked for;
    // all of them, with the paths they were made from, within keptBytes. A coverage
    // that a hold would keep past keptBytes is dropped when it is made, unheard:
    // its view stays without it, and settles, rather than pushing out the others.
    struct Limits {
        size_t keptCoverages = 8;
        int64_t keptBytes = int64_t(256) << 20;
    };

    // What tells one coverage from another (opaque).
    struct Key;

    // The interface thread's.
    static HeavyPathJobs& shared();
    HeavyPathJobs();
    explicit HeavyPathJobs(Limits limits);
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
    // Coverages kept now, and their bytes with those of the paths kept for them.
    [[nodiscard]] size_t keptCoverages() const;
    [[nodiscard]] int64_t keptBytes() const;
    // Waits for every job running now (tests, and the end of the program).
    void join();

private:
    friend class HeavyPathHold;
    struct State;
    std::optional<PathCoverage> request(Key key, std::function<QPainterPath()> make, const std::optional<QPen>& pen,
                                        const QTransform& toDevice, const QRect& within);
    std::shared_ptr<State> m_state;
};

// The heavy paths one view paints together: a slide in the editor, a thumbnail.
// Without a hold, a view needing more coverages at once than are kept for anyone
// would never be painted whole: each one arriving pushes out another it needs, the
// view paints again and asks for that one anew. What the latest pass under a hold
// asked for stays kept while the hold lives. The interface thread's, as the jobs are.
class HeavyPathHold {
public:
    explicit HeavyPathHold(HeavyPathJobs& jobs = HeavyPathJobs::shared());
    ~HeavyPathHold(); // what it kept goes back under the jobs' count
    HeavyPathHold(const HeavyPathHold&) = delete;
    HeavyPathHold& operator=(const HeavyPathHold&) = delete;

    // While a pass lives, the coverages this thread asks these jobs for are the
    // pass's; when it ends, they are what the hold keeps, in place of what the pass
    // before asked for (none: the hold keeps nothing). A pass inside another takes
    // the requests until it ends.
    class Pass {
    public:
        explicit Pass(HeavyPathHold& hold);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        friend class HeavyPathJobs;
        HeavyPathHold& m_hold;
        std::vector<HeavyPathJobs::Key> m_keys;
        Pass* m_outer = nullptr;
    };

private:
    friend class HeavyPathJobs;
    void keep(std::vector<HeavyPathJobs::Key> keys);
    std::weak_ptr<HeavyPathJobs::State> m_state;
    int m_id = 0;
};

} // namespace pellavo::render
