// One started show as the presenter holds it: the click-step source around a new
// animation player, the built-in transitions, the session and the auto-advance
// driver, started once the session has opened and stopped before it is disposed.
// The presenter's windows, stores and media bundle stay the presenter's; this
// assembles the engine's part of a run. Interface thread only.
#pragma once

#include "engine/stage/auto_advance.h"
#include "engine/stage/media_click_steps.h"
#include "engine/stage/presentation_session.h"
#include "engine/stage/stage_media.h"
#include "engine/stage/stage_transitions.h"
#include "model/playback/stage_object_state.h"

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::engine {

class SingleWindowSurface;
class StageClock;

class PresentationRun {
public:
    struct Parts {
        model::Presentation document;
        std::unique_ptr<StageClock> clock;         // owned by the run; a manual clock in proof runs
        SingleWindowSurface* surface = nullptr;    // must outlive the run
        SystemKeepAwake* keepAwake = nullptr;      // must outlive the run
        PresentationKeyboard keyboard{};
        bool presenterView = false;
        PresentationStart start{};
        TransitionPicker picker = &SlideTransitions::pick;
        std::shared_ptr<const model::ParagraphBandSource> bands{};
        std::optional<StageMediaSupport> media{}; // none: the show has no media stage
    };

    explicit PresentationRun(Parts parts);
    ~PresentationRun();
    PresentationRun(const PresentationRun&) = delete;
    PresentationRun& operator=(const PresentationRun&) = delete;

    // Opens the show, then lets it advance on its own.
    void start();
    // Ends the run: play files given back, auto-advance stopped, session and clock let go.
    void end();

    [[nodiscard]] PresentationSession& session() { return *m_session; }
    [[nodiscard]] StageClock& clock() { return *m_clock; }
    [[nodiscard]] MediaClickSteps& steps() { return m_steps; }
    [[nodiscard]] const StageTransitions& transitions() const { return m_transitions; }
    [[nodiscard]] AutoAdvanceDriver& autoAdvance() { return *m_driver; }
    // What a media stage over the show's stage needs; none without media bytes.
    [[nodiscard]] const std::optional<StageMediaSupport>& media() const { return m_media; }

private:
    std::unique_ptr<StageClock> m_clock;
    model::SlideAnimationPlayer m_player;
    MediaClickSteps m_steps;
    StageTransitions m_transitions;
    std::unique_ptr<PresentationSession> m_session;
    std::unique_ptr<AutoAdvanceDriver> m_driver;
    std::optional<StageMediaSupport> m_media;
    bool m_ended = false;
};

} // namespace pellavo::engine
