// One running show: the controller with its state, the surface that shows it, the
// show's keys and the keep-awake service. The session relays every new state to
// the surface, turns clicks into "next" when the slide allows it, and closes itself
// once the state says the show has ended.
//
// A show never stops on a failure: every failure of the surface, of keep-awake, of
// the click predicate or of a command is appended to problems as the step's name
// and the error's type name, and the show goes on (or, for a failed open, closes).
// After close, input is ignored and only Escape reports itself used. Interface
// thread only.
#pragma once

#include "engine/stage/presentation_controller.h"
#include "engine/stage/presentation_keyboard.h"

#include <QPointF>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace pellavo::engine {

class MediaClickSteps;
class SingleWindowSurface;
class StageClock;

// Keeps the display awake while a show runs; either call may throw.
class SystemKeepAwake {
public:
    virtual ~SystemKeepAwake() = default;
    virtual void enable() = 0;
    virtual void disable() = 0;
};

// "std::runtime_error" for the current exception; "unknown" for a non-exception.
[[nodiscard]] QString errorTypeName(const std::exception_ptr& error);

class PresentationSession {
public:
    // Whether a click may advance the show in this state.
    using ClickAdvances = std::function<bool(const PresentationState&)>;

    // Every reference must outlive the session.
    PresentationSession(MediaClickSteps& clickSteps, ClickAdvances clickAdvances, StageClock& clock,
                        SystemKeepAwake& keepAwake, PresentationKeyboard keyboard, model::Presentation document,
                        bool presenterView, PresentationStart start, SingleWindowSurface& surface,
                        TransitionPicker picker = {});
    ~PresentationSession();
    PresentationSession(const PresentationSession&) = delete;
    PresentationSession& operator=(const PresentationSession&) = delete;

    // A click advances when the show has ended, is at the end screen, has no slides,
    // shows a curtain or an overlay, or the slide's transition lets clicks advance.
    [[nodiscard]] static ClickAdvances slideClickAdvances(const model::Presentation& document);

    [[nodiscard]] const PresentationState& state() const { return m_controller.state(); }
    [[nodiscard]] PresentationController& controller() { return m_controller; }
    [[nodiscard]] const QStringList& problems() const { return m_problems; }
    [[nodiscard]] bool isClosed() const { return m_closed; }
    [[nodiscard]] bool isDone() const { return m_done; }
    // Runs once the session has closed (at once when it has).
    void onDone(std::function<void()> callback);

    // Opens the show once: keep-awake, the surface, the first state.
    void start();
    void handle(PresentationIntent intent, std::optional<int> digit = std::nullopt);
    // Whether the key was used.
    bool key(const PresentationKeyEvent& event, bool alt, bool primary, bool shift);
    // A click on the stage or in the audience window.
    void click();
    // The laser position in slide fractions.
    void pointer(QPointF point);
    // The laser position, or none when the pointer left the slide.
    void movePointer(std::optional<QPointF> point);
    void notes();
    // Closes once: the surface, keep-awake, then the done callbacks.
    void close();
    void dispose();

private:
    void changed();
    void record(const QString& step, const std::exception_ptr& error);

    MediaClickSteps& m_clickSteps;
    ClickAdvances m_clickAdvances;
    SystemKeepAwake& m_keepAwake;
    PresentationKeyboard m_keyboard;
    bool m_presenterView;
    SingleWindowSurface& m_surface;
    PresentationController m_controller;
    uint64_t m_listener = 0;
    bool m_started = false;
    bool m_closed = false;
    bool m_done = false;
    bool m_disposed = false;
    std::vector<std::function<void()>> m_doneCallbacks;
    QStringList m_problems;
};

} // namespace pellavo::engine
