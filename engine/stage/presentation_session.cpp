/*
 * Runs one show by passing input to the controller and the controller's states on to the surface.
 * Keys and clicks become intents, handle() turns most of them into controller commands, and the
 * resulting notification reaches changed(), which updates the surface. An ended state leads to
 * close(), which cuts the listener, shuts the surface and releases keep-awake before telling the
 * waiting callbacks. Closing and disposing are separate steps: after close() the state can still
 * be read, while dispose() tears down the controller and surface.
 */
#include "engine/stage/presentation_session.h"

#include "engine/stage/presentation_surface.h"
#include "model/document/slide.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace pellavo::engine {

// Rethrows the exception to learn its dynamic type, so the pointer must not be null.
QString errorTypeName(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const char* mangled = typeid(e).name();
        int status = 0;
        // __cxa_demangle returns a malloc'd buffer, which has to be released with free rather than
        // delete.
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
        // When demangling fails, the raw type name still identifies the error.
        return QString::fromLatin1(status == 0 && name ? name.get() : mangled);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

PresentationSession::PresentationSession(MediaClickSteps& clickSteps, ClickAdvances clickAdvances, StageClock& clock,
                                         SystemKeepAwake& keepAwake, PresentationKeyboard keyboard,
                                         model::Presentation document, bool presenterView, PresentationStart start,
                                         SingleWindowSurface& surface, TransitionPicker picker)
    : m_clickSteps(clickSteps), m_clickAdvances(std::move(clickAdvances)), m_keepAwake(keepAwake),
      m_keyboard(std::move(keyboard)), m_presenterView(presenterView), m_surface(surface),
      m_controller(std::move(document), clock, clickSteps, std::move(start), std::move(picker))
{
}

PresentationSession::~PresentationSession()
{
    dispose();
}

PresentationSession::ClickAdvances PresentationSession::slideClickAdvances(const model::Presentation& document)
{
    // The lambda holds its own copy of the presentation, so it stays valid after the caller's
    // document is gone.
    return [document](const PresentationState& s) {
        if (s.ended || s.atEnd || s.slideCount() == 0 || s.curtain != StageCurtain::none ||
            s.overlay != PresentationOverlay::none)
            return true;
        const auto slide = document.find<model::Slide>(s.slideIds->at(s.index));
        // A slide that is not found, or that has no transition, counts as advancing; only an
        // explicit advanceOnClick of false blocks the click.
        return !slide || !slide->transition() || slide->transition()->advanceOnClick;
    };
}

void PresentationSession::record(const QString& step, const std::exception_ptr& error)
{
    m_problems << step + QStringLiteral(": ") + errorTypeName(error);
}

void PresentationSession::onDone(std::function<void()> callback)
{
    // Tests m_done rather than m_closed: a callback added while close() is still shutting the
    // surface is queued and runs with the others.
    if (m_done)
        callback();
    else
        m_doneCallbacks.push_back(std::move(callback));
}

void PresentationSession::start()
{
    if (m_started)
        return;
    m_started = true;
    // Listening starts before the surface opens, so a state change made during the opening is
    // relayed too.
    m_listener = m_controller.addListener([this] { changed(); });
    try {
        // Caught on its own, so that a failure here does not keep the surface from opening.
        m_keepAwake.enable();
    } catch (...) {
        record(QStringLiteral("keepAwake.enable"), std::current_exception());
    }
    try {
        std::optional<PresentationDisplay> presenter;
        if (m_presenterView) {
            // The presenter goes on the first listed display. Without a presenter view, or with an
            // empty list, open() receives none.
            const std::vector<PresentationDisplay> displays = m_surface.displays();
            if (!displays.empty())
                presenter = displays.front();
        }
        m_surface.open(presenter);
        // Opening does not notify the listener, so the first state is sent by hand.
        m_surface.update(m_controller.state());
    } catch (...) {
        record(QStringLiteral("surface.open"), std::current_exception());
        close();
    }
}

// Runs on each controller notification. The surface gets the state before the ended check, so a
// show that ends by itself still displays its final state.
void PresentationSession::changed()
{
    try {
        m_surface.update(m_controller.state());
    } catch (...) {
        record(QStringLiteral("surface.update"), std::current_exception());
    }
    if (m_controller.state().ended)
        close();
}

void PresentationSession::handle(PresentationIntent intent, std::optional<int> digit)
{
    if (m_closed)
        return;
    try {
        switch (intent) {
        case PresentationIntent::digit:
            // A digit intent without a number, from a binding on another key, does nothing.
            if (digit)
                m_controller.typeDigit(*digit);
            return;
        case PresentationIntent::notes:
            notes();
            return;
        case PresentationIntent::swap:
            m_surface.swap();
            return;
        case PresentationIntent::end:
            close(); // stops listening first: the surface never sees the ended state
            // The listener is gone by now, so this only brings the controller's state to its end
            // and does not come back through changed().
            m_controller.apply(PresentationCommand::end);
            return;
        case PresentationIntent::next: m_controller.apply(PresentationCommand::next); return;
        case PresentationIntent::previous: m_controller.apply(PresentationCommand::previous); return;
        case PresentationIntent::confirm: m_controller.apply(PresentationCommand::confirm); return;
        case PresentationIntent::first: m_controller.apply(PresentationCommand::first); return;
        case PresentationIntent::last: m_controller.apply(PresentationCommand::last); return;
        case PresentationIntent::black: m_controller.apply(PresentationCommand::black); return;
        case PresentationIntent::white: m_controller.apply(PresentationCommand::white); return;
        case PresentationIntent::grid: m_controller.apply(PresentationCommand::grid); return;
        case PresentationIntent::laser: m_controller.apply(PresentationCommand::laser); return;
        case PresentationIntent::pauseTimer: m_controller.apply(PresentationCommand::pauseTimer); return;
        case PresentationIntent::resetTimer: m_controller.apply(PresentationCommand::resetTimer); return;
        case PresentationIntent::help: m_controller.apply(PresentationCommand::help); return;
        }
    } catch (...) {
        record(intentName(intent), std::current_exception());
    }
}

bool PresentationSession::key(const PresentationKeyEvent& event, bool alt, bool primary, bool shift)
{
    // Escape is reported as used after closing so that it does not go on to whatever else handles
    // keys; other keys are left to the caller.
    if (m_closed)
        return event.key == Qt::Key_Escape;
    const std::optional<PresentationKeyHit> hit = m_keyboard.hit(event, alt, primary, shift);
    if (!hit)
        return false;
    // Escape closes what lies over the show (the slide grid, the help card)
    // before it ends the show, as it closes the top layer everywhere else.
    if (hit->intent == PresentationIntent::end) {
        switch (m_controller.state().overlay) {
        case PresentationOverlay::grid: handle(PresentationIntent::grid); return true;
        case PresentationOverlay::help: handle(PresentationIntent::help); return true;
        case PresentationOverlay::none: break;
        }
    }
    handle(hit->intent, hit->digit);
    // True means the key was bound, even if the command behind it failed and was recorded.
    return true;
}

void PresentationSession::click()
{
    if (m_closed)
        return;
    // Starts as true so that a predicate that throws leaves the click advancing.
    bool advances = true;
    try {
        advances = m_clickAdvances(m_controller.state());
    } catch (...) {
        record(QStringLiteral("click"), std::current_exception()); // and it counts as yes
    }
    if (advances)
        handle(PresentationIntent::next);
}

void PresentationSession::pointer(QPointF point)
{
    if (!m_closed)
        m_controller.setPointer(point);
}

void PresentationSession::movePointer(std::optional<QPointF> point)
{
    if (m_closed)
        return;
    if (point)
        m_controller.setPointer(*point);
    else
        m_controller.clearPointer();
}

// With only the audience view showing, the notes would have no place to appear, so the presenter
// view is brought up first. The command is then sent only if the notes are still hidden; in other
// arrangements it is always sent.
void PresentationSession::notes()
{
    if (m_surface.arrangement().value() == PresentationArrangement::audience) {
        m_surface.showPresenter();
        if (!m_controller.state().notesVisible)
            m_controller.apply(PresentationCommand::notes);
        return;
    }
    m_controller.apply(PresentationCommand::notes);
}

void PresentationSession::close()
{
    if (m_closed)
        return;
    // Set before anything is shut down, so a close() or input arriving from the surface during the
    // shutdown returns at once.
    m_closed = true;
    m_controller.removeListener(m_listener);
    try {
        m_surface.close();
    } catch (...) {
        record(QStringLiteral("surface.close"), std::current_exception());
    }
    // A separate try block, so keep-awake is released even when closing the surface failed.
    try {
        m_keepAwake.disable();
    } catch (...) {
        record(QStringLiteral("keepAwake.disable"), std::current_exception());
    }
    // Set before the callbacks run, so an onDone() made from inside one is called at once instead
    // of being added to a list that nobody will run again.
    m_done = true;
    // Moved to a local list, so the loop does not depend on the member while callbacks run.
    const auto callbacks = std::move(m_doneCallbacks);
    m_doneCallbacks.clear();
    for (const auto& callback : callbacks)
        callback();
}

// Does not call close(), so the done callbacks do not run from here. The listener is removed again
// because the session may be disposed without having been closed.
void PresentationSession::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_controller.removeListener(m_listener);
    m_controller.dispose();
    m_surface.dispose();
}

} // namespace pellavo::engine
