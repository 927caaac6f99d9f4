/*
 * Builds the engine objects of one show from Parts, wires them together by reference, and takes
 * them down in a fixed order. The session drives the controller, and the driver feeds its timed
 * advances back through the session as ordinary "next" intents.
 */
#include "engine/stage/presentation_run.h"

#include "engine/stage/stage_clock.h"
#include "model/animation/animation_catalog.h"

namespace pellavo::engine {

PresentationRun::PresentationRun(Parts parts)
    : m_clock(std::move(parts.clock)), m_player(model::AnimationCatalog::standard(), std::move(parts.bands)),
      m_steps(m_player), m_transitions(StageTransitions::builtIn()),
      m_media(std::move(parts.media))
{
    // The clock, player and step source are already built by the initializer list, in member
    // order, because the session and driver keep using them.
    const model::Presentation document = parts.document;
    m_session = std::make_unique<PresentationSession>(
        m_steps, PresentationSession::slideClickAdvances(document), *m_clock, *parts.keepAwake,
        std::move(parts.keyboard), document, parts.presenterView, std::move(parts.start), *parts.surface,
        std::move(parts.picker));
    // A frame clock stops notifying once nothing moves: only a timer wakes the driver.
    const bool timers = dynamic_cast<FrameStageClock*>(m_clock.get()) != nullptr;
    m_driver = std::make_unique<AutoAdvanceDriver>(
        m_session->controller(), *m_clock, m_steps, [this] { m_session->handle(PresentationIntent::next); }, timers);
}

PresentationRun::~PresentationRun()
{
    end();
}

void PresentationRun::start()
{
    m_session->start();
    // A failed open closes the session inside start(), and then no driver may run.
    if (!m_session->isClosed())
        m_driver->start();
}

void PresentationRun::end()
{
    if (m_ended)
        return;
    // The destructor calls end() again, so the flag makes the second call do nothing.
    m_ended = true;
    if (m_media && m_media->release)
        m_media->release();
    m_driver->stop();
    m_session->dispose();
    if (auto* frames = dynamic_cast<FrameStageClock*>(m_clock.get()))
        frames->dispose();
}

} // namespace pellavo::engine
