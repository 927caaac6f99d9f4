// Keeps the list of font families an open document uses and the system lacks.
//
// The status bar and the missing-fonts dialog ask `missing` as often as they like: it
// answers the last finished result at once and, when that result is stale (another
// revision, or the font registry changed), starts a scan that runs in slices of at
// most 2 ms after frames, never in a frame right after a thumbnail slice, so the
// thumbnails go first. Listeners hear when a scan finishes. One watch per document
// state, kept by the state itself. Interface thread only.
#pragma once

#include "model/document/presentation.h"
#include "render/fonts/missing_fonts.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class DocumentState;
class ResolveCache;
} // namespace pellavo::model

namespace pellavo::render {
class FontRegistry;
class FrameClock;
} // namespace pellavo::render

namespace pellavo::core {

// The clock the slices run after (the shared one by default; the thumbnails' frame
// count decides which frames are free) and the registry (the shared one).
struct MissingFontsWatchOptions {
    render::FrameClock* frames = nullptr;
    render::FontRegistry* registry = nullptr;
};

class MissingFontsWatch : public std::enable_shared_from_this<MissingFontsWatch> {
public:
    static constexpr std::chrono::microseconds kSlice{2000};

    using Options = MissingFontsWatchOptions;

    // The state's watch, made with options on first use; later options are ignored.
    [[nodiscard]] static MissingFontsWatch& of(model::DocumentState& state, const Options& options = {});

    explicit MissingFontsWatch(const Options& options = {});
    ~MissingFontsWatch();
    MissingFontsWatch(const MissingFontsWatch&) = delete;
    MissingFontsWatch& operator=(const MissingFontsWatch&) = delete;

    // The families of the last finished scan; starts a scan when that one is stale.
    // Never blocks.
    [[nodiscard]] std::vector<render::MissingFont> missing(const model::Presentation& presentation);

    int addListener(std::function<void()> listener);
    void removeListener(int id);

    [[nodiscard]] int64_t scans() const { return m_scans; }
    [[nodiscard]] int64_t slices() const { return m_slices; }
    [[nodiscard]] bool scanning() const { return m_scan != nullptr; }
    // The longest slice so far, for the developer figures.
    [[nodiscard]] std::chrono::microseconds longestSlice() const { return m_longestSlice; }

private:
    struct Running;

    void schedule();
    void run();
    void finish(const std::shared_ptr<Running>& scan);
    [[nodiscard]] std::function<void()> guarded(void (MissingFontsWatch::*step)());

    render::FrameClock& m_frames;
    render::FontRegistry& m_registry;
    std::shared_ptr<model::ResolveCache> m_cache;
    std::optional<model::Presentation> m_presentation;
    int64_t m_generation = -1;
    std::vector<render::MissingFont> m_results;
    std::shared_ptr<Running> m_scan;
    bool m_scheduled = false;
    bool m_started = false;
    int64_t m_scans = 0;
    int64_t m_slices = 0;
    std::chrono::microseconds m_longestSlice{0};
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 1;
};

} // namespace pellavo::core
