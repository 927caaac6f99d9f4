/*
 * Builds a show, publishes it, and takes it down again in steps that tolerate being called from
 * inside the show itself. startShow gathers the clock, surface, keyboard, bands and media into
 * parts, wraps them in a PresenterRun owned by m_runs, and only then starts it. The session
 * reports its end to ended(), which unpublishes the run at once, queues its removal for a later
 * turn of the event loop and completes the promises handed out by stop().
 */
#include "desktop/features/presenter/desktop_presenter.h"

#include "core/media/desktop_media.h"
#include "core/shortcuts/presentation_keys.h"
#include "engine/stage/laid_out_bands.h"
#include "engine/stage/stage_clock.h"
#include "model/document/document_root.h"
#include "render/slide/slide_renderer.h"

#include <QTimer>

namespace pellavo::desktop {

// The document is copied out of parts before the body moves parts into the run. m_images must stay
// declared ahead of m_pictures, which is built from it.
PresenterRun::PresenterRun(std::unique_ptr<engine::DualWindowSurface> surface, engine::PresentationRun::Parts parts,
                           render::SlideRenderer& renderer, render::PictureResolver images,
                           engine::StagePaintObserver* observer)
    : m_surface(std::move(surface)), m_document(parts.document), m_renderer(renderer), m_images(std::move(images)), m_pictures(m_images),
      m_observer(observer)
{
    // A borrowed pointer: m_surface keeps ownership. It has to be set before parts is moved away.
    parts.surface = m_surface.get();
    m_run = std::make_unique<engine::PresentationRun>(std::move(parts));
}

PresenterRun::~PresenterRun() = default;

DesktopPresenter::DesktopPresenter(engine::PresentationWindowPort& window, engine::SystemKeepAwake& keepAwake,
                                   PresentationSettings& settings, DualScreens& dualScreens, bool manualClock,
                                   engine::ShowTimers* timers)
    : m_window(window), m_keepAwake(keepAwake), m_settings(settings), m_dualScreens(dualScreens),
      m_manualClock(manualClock), m_timers(timers)
{
}

DesktopPresenter::~DesktopPresenter()
{
    // A show still running at exit is ended, not abandoned with the display held.
    if (PresenterRun* run = m_current.value())
        run->session().close();
    m_current.dispose();
    // Removals queued by ended() are bound to m_context, which dies with the presenter, so runs
    // still waiting for one are ended here.
    for (auto& run : m_runs)
        run->assembly().end();
    m_runs.clear();
}

PresenterRun* DesktopPresenter::startShow(render::SlideRenderer& renderer, ox::OxTargetPlatform platform,
                                          const model::Presentation& presentation, ShowRequest show)
{
    if (m_current.value())
        return nullptr;
    const auto root = presentation.find<model::DocumentRoot>(model::Presentation::rootId());
    if (!root || root->slideIds().isEmpty())
        return nullptr;

    engine::PresentationRun::Parts parts;
    parts.document = presentation;
    if (m_manualClock)
        parts.clock = std::make_unique<engine::ManualStageClock>();
    else
        parts.clock = std::make_unique<engine::FrameStageClock>();
    const PresentationSettingsValues settings = m_settings.values().value();
    // The clock must exist by now, since the surface borrows it. Moving parts later moves only the
    // unique_ptr, so the clock object keeps its address.
    auto surface = m_dualScreens.surfaceFor(*parts.clock, std::move(show.stageCopy), settings.hidePointer, platform,
                                            settings.audienceDisplay, presentation, m_window, m_timers);
    parts.keepAwake = &m_keepAwake;
    parts.keyboard = core::presentationKeyboard(platform);
    parts.presenterView = show.presenterView;
    parts.start = show.from;
    // An empty picker is not passed on; parts then keeps its own default.
    if (show.transitions)
        parts.picker = std::move(show.transitions);
    parts.bands = engine::laidOutBands(renderer.layouter());
    if (show.mediaBytes) {
        if (const auto media = core::DesktopMedia::current())
            parts.media = core::DesktopMedia::stageSupport(*media, std::move(show.mediaBytes));
    }

    auto owned = std::make_unique<PresenterRun>(std::move(surface), std::move(parts), renderer, std::move(show.images),
                                                show.observer);
    PresenterRun* run = owned.get();
    m_runs.push_back(std::move(owned));
    m_dualScreens.attach(run->surface(), run->session());
    // Registered before start(), so a show that ends while starting still reaches ended(). The
    // returned pointer stays valid even then, because removal waits for the event loop.
    run->session().onDone([this, run] { ended(run); });
    m_current.set(run);
    run->assembly().start();
    return run;
}

void DesktopPresenter::ended(PresenterRun* run)
{
    if (m_current.value() == run)
        m_current.set(nullptr);
    // The session is inside its own close here; the run goes after this turn.
    QTimer::singleShot(0, &m_context, [this, run] {
        for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
            if (it->get() == run) {
                (*it)->assembly().end();
                m_runs.erase(it);
                break;
            }
        }
    });
    if (!m_current.value()) {
        // The list is emptied before any promise completes, so a completion that calls stop()
        // again adds to a fresh list and not to the one being walked.
        auto stopping = std::move(m_stopping);
        m_stopping.clear();
        for (auto& promise : stopping)
            promise.complete();
    }
}

model::Future<void> DesktopPresenter::stop()
{
    PresenterRun* run = m_current.value();
    if (!run)
        return model::Future<void>::ready();
    model::Promise<void> promise;
    // Stored before the end intent is handled: the session may end within that call, and ended()
    // completes only the promises it finds here.
    m_stopping.push_back(promise);
    run->session().handle(engine::PresentationIntent::end);
    return promise.future();
}

} // namespace pellavo::desktop
