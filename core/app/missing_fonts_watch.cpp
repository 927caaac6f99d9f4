/*
 * Finds a presentation's missing fonts in short slices between frames and keeps the last finished
 * result. missing() answers at once and starts a scan when the presentation or the font registry's
 * revision has changed; schedule and run then take turns until the scan is done, and finish stores
 * the result and tells the listeners. Frame callbacks hold weak pointers, so the watch must be
 * owned by a shared_ptr and may be destroyed while one is pending.
 */
#include "core/app/missing_fonts_watch.h"

#include "model/document/document_state.h"
#include "model/resolve/resolver.h"
#include "render/fonts/font_registry.h"
#include "render/frames/frame_clock.h"
#include "render/frames/frame_count.h"

namespace pellavo::core {

namespace {

const QString kCompanion = QStringLiteral("missing-fonts-watch");

} // namespace

// One scan with the presentation and registry revision it began with, which decide whether it
// still answers a later request.
struct MissingFontsWatch::Running {
    model::Presentation presentation;
    int64_t generation = 0;
    render::MissingFontsScan scan;

    Running(const render::FontRegistry& registry, const model::Presentation& p,
            std::shared_ptr<model::ResolveCache> cache)
        : presentation(p), generation(registry.revision()), scan(registry, p, std::move(cache))
    {
    }
};

MissingFontsWatch& MissingFontsWatch::of(model::DocumentState& state, const Options& options)
{
    // One watch per document state; the options count only in the call that creates it.
    auto watch = std::static_pointer_cast<MissingFontsWatch>(state.companion(kCompanion));
    if (!watch) {
        watch = std::make_shared<MissingFontsWatch>(options);
        state.setCompanion(kCompanion, watch);
    }
    return *watch;
}

MissingFontsWatch::MissingFontsWatch(const Options& options)
    : m_frames(options.frames ? *options.frames : render::FrameClock::shared()),
      m_registry(options.registry ? *options.registry : render::FontRegistry::shared()),
      m_cache(std::make_shared<model::ResolveCache>())
{
    render::FrameCount::ensure();
}

MissingFontsWatch::~MissingFontsWatch() = default;

std::vector<render::MissingFont> MissingFontsWatch::missing(const model::Presentation& presentation)
{
    const int64_t generation = m_registry.revision();
    if (!m_scan && m_presentation && m_presentation->sameAs(presentation) && m_generation == generation)
        return m_results;
    // A scan for the same input goes on. Otherwise it is replaced, and callers get the previous
    // results until the new one ends.
    if (!(m_scan && m_scan->presentation.sameAs(presentation) && m_scan->generation == generation)) {
        m_scan = std::make_shared<Running>(m_registry, presentation, m_cache);
        m_started = false;
        schedule();
    }
    return m_results;
}

std::function<void()> MissingFontsWatch::guarded(void (MissingFontsWatch::*step)())
{
    return [weak = weak_from_this(), step] {
        if (const auto self = weak.lock())
            ((*self).*step)();
    };
}

void MissingFontsWatch::schedule()
{
    // At most one callback chain is pending; run clears the flag before it schedules the next
    // slice.
    if (m_scheduled)
        return;
    m_scheduled = true;
    m_frames.addPostFrameCallback([weak = weak_from_this()] {
        const auto self = weak.lock();
        if (!self)
            return;
        if (self->m_started) {
            self->run();
            return;
        }
        // A new scan waits one more frame, so opening or editing never pays for it
        // in the frame that shows the change.
        self->m_frames.addPostFrameCallback(self->guarded(&MissingFontsWatch::run));
        self->m_frames.requestFrame();
    });
    m_frames.requestFrame();
}

void MissingFontsWatch::run()
{
    m_scheduled = false;
    if (!m_scan)
        return;
    // When not idle, the slice is skipped and tried again on a later frame.
    if (render::BackgroundSlices::idle()) {
        ++m_slices;
        m_started = true;
        // A reference of its own keeps the scan alive when m_scan is replaced or, in finish,
        // reset.
        const std::shared_ptr<Running> scan = m_scan;
        const auto start = std::chrono::steady_clock::now();
        const bool done = scan->scan.step(kSlice);
        m_longestSlice = std::max(m_longestSlice, std::chrono::duration_cast<std::chrono::microseconds>(
                                                      std::chrono::steady_clock::now() - start));
        if (done) {
            finish(scan);
            return;
        }
    }
    schedule();
}

void MissingFontsWatch::finish(const std::shared_ptr<Running>& scan)
{
    // A scan replaced in the meantime must not overwrite the state of its successor.
    if (scan != m_scan)
        return;
    m_scan.reset();
    m_started = false;
    m_presentation = scan->presentation;
    m_generation = scan->generation;
    m_results = scan->scan.results();
    ++m_scans;
    m_cache->removeMissing(scan->presentation);
    // Results are stored by now, so a listener may call missing(). The copy allows listeners to be
    // added or removed during the loop, and the lookup skips those removed by an earlier one.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners) {
        if (m_listeners.contains(id))
            listener();
    }
}

int MissingFontsWatch::addListener(std::function<void()> listener)
{
    const int id = m_nextListener++;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void MissingFontsWatch::removeListener(int id)
{
    m_listeners.erase(id);
}

} // namespace pellavo::core
