// The application's one presentation service: it starts a show of a deck, holds
// the single running show where the main window and the views see it, and ends it,
// giving back the audience window, the keep-awake hold, the media files, the clock
// and the listeners it took. Which of one or two screens a show uses is the
// surface's decision, made from the displays present and the stored preference.
// Interface thread only.
#pragma once

#include "desktop/features/presenter/presentation_settings.h"
#include "core/media/media_play_files.h"
#include "desktop/features/presenter_windows/dual_screens.h"
#include "engine/editor/notifier.h"
#include "engine/stage/presentation_run.h"
#include "engine/stage/presentation_surface.h"
#include "model/base/future.h"
#include "ox_kit/theme/ox_theme.h"
#include "render/backends/slide_pictures.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::render {
class SlideRenderer;
}

namespace pellavo::engine {
class StagePaintObserver;
}

namespace pellavo::desktop {

// One started show as the views see it.
class PresenterRun {
public:
    PresenterRun(std::unique_ptr<engine::DualWindowSurface> surface, engine::PresentationRun::Parts parts,
                 render::SlideRenderer& renderer, render::PictureResolver images, engine::StagePaintObserver* observer);
    ~PresenterRun();
    PresenterRun(const PresenterRun&) = delete;
    PresenterRun& operator=(const PresenterRun&) = delete;

    [[nodiscard]] engine::PresentationSession& session() { return m_run->session(); }
    [[nodiscard]] engine::DualWindowSurface& surface() { return *m_surface; }
    [[nodiscard]] engine::StageClock& clock() { return m_run->clock(); }
    [[nodiscard]] engine::PresentationRun& assembly() { return *m_run; }
    [[nodiscard]] render::SlideRenderer& renderer() const { return m_renderer; }
    [[nodiscard]] render::SlidePictures& pictures() { return m_pictures; }
    // The decoded pictures by asset id and drawn size, for painters of their own.
    [[nodiscard]] const render::PictureResolver& pictureLookup() const { return m_images; }
    [[nodiscard]] engine::StagePaintObserver* observer() const { return m_observer; }
    [[nodiscard]] const model::Presentation& document() const { return m_document; }

private:
    friend class DesktopPresenter;
    // Declared first: the run's session refers to it, so it goes last.
    std::unique_ptr<engine::DualWindowSurface> m_surface;
    model::Presentation m_document;
    render::SlideRenderer& m_renderer;
    render::PictureResolver m_images;
    render::SlidePictures m_pictures;
    engine::StagePaintObserver* m_observer;
    std::unique_ptr<engine::PresentationRun> m_run;
};

// How one show starts.
struct ShowRequest {
    engine::PresentationStart from{};
    render::PictureResolver images{};
    engine::StagePaintObserver* observer = nullptr;
    StageCopyWriter stageCopy{};
    engine::TransitionPicker transitions{};
    // The bytes of a medium; given, the show plays media.
    core::MediaPlayFiles::Loader mediaBytes{};
    bool presenterView = false;
};

class DesktopPresenter {
public:

    // Every reference outlives the presenter. manualClock runs shows on a manual
    // stage clock (proof runs); timers null: QTimer.
    DesktopPresenter(engine::PresentationWindowPort& window, engine::SystemKeepAwake& keepAwake,
                     PresentationSettings& settings, DualScreens& dualScreens, bool manualClock = false,
                     engine::ShowTimers* timers = nullptr);
    ~DesktopPresenter();
    DesktopPresenter(const DesktopPresenter&) = delete;
    DesktopPresenter& operator=(const DesktopPresenter&) = delete;

    // None while a show runs or for a deck without slides. The run is published
    // before the session opens; it leaves `run` when the session has ended, and is
    // let go after the next turn of the event loop.
    PresenterRun* startShow(render::SlideRenderer& renderer, ox::OxTargetPlatform platform,
                            const model::Presentation& presentation, ShowRequest show = {});
    // Completes once the running show, if any, has ended.
    model::Future<void> stop();

    [[nodiscard]] engine::Notifier<PresenterRun*>& run() { return m_current; }

private:
    void ended(PresenterRun* run);

    engine::PresentationWindowPort& m_window;
    engine::SystemKeepAwake& m_keepAwake;
    PresentationSettings& m_settings;
    DualScreens& m_dualScreens;
    bool m_manualClock;
    engine::ShowTimers* m_timers;
    engine::Notifier<PresenterRun*> m_current{nullptr};
    std::vector<std::unique_ptr<PresenterRun>> m_runs; // the current one and those awaiting disposal
    std::vector<model::Promise<void>> m_stopping;
    QObject m_context;
};

} // namespace pellavo::desktop
