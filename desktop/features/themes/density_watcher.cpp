/*
 * Turns bursts of document and slide events into one delayed density examination, and its result
 * into a child widget. Listeners only call schedule; when the timer runs out, fire examines the
 * slide and calls rebuild if the finding differs. Both the timer id and the listener ids use 0 for
 * none.
 */
#include "desktop/features/themes/density_watcher.h"

#include "engine/editor/notifier.h"
#include "model/document/document_state.h"
#include "ox_kit/base/kit_clock.h"

#include <QHBoxLayout>

namespace pellavo::desktop {

// Builds the child at once with no finding, then schedules the first examination without waiting
// for an event.
DensityWatcher::DensityWatcher(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    listen();
    rebuild();
    schedule();
}

// The listeners capture `this`, so they must be gone before the widget is.
DensityWatcher::~DensityWatcher()
{
    if (m_timer)
        clock().cancel(m_timer);
    unlisten();
}

ox::KitClock& DensityWatcher::clock() const
{
    return m_props.clock ? *m_props.clock : ox::KitClock::shared();
}

void DensityWatcher::listen()
{
    if (m_props.document)
        m_documentListener = m_props.document->addListener([this](const model::DocumentEvent&) { schedule(); });
    if (m_props.currentSlide)
        m_slideListener = m_props.currentSlide->addListener([this] { schedule(); });
}

void DensityWatcher::unlisten()
{
    if (m_props.document && m_documentListener)
        m_props.document->removeListener(m_documentListener);
    if (m_props.currentSlide && m_slideListener)
        m_props.currentSlide->removeListener(m_slideListener);
    m_documentListener = 0;
    m_slideListener = 0;
}

// Which sources differ is worked out before m_props is replaced, as the old pointers are needed to
// remove the old listeners. An unchanged source keeps its listener.
void DensityWatcher::setWatcherProps(Props props)
{
    const bool otherDocument = props.document != m_props.document;
    const bool otherSlide = props.currentSlide != m_props.currentSlide;
    if (otherDocument && m_props.document && m_documentListener) {
        m_props.document->removeListener(m_documentListener);
        m_documentListener = 0;
    }
    if (otherSlide && m_props.currentSlide && m_slideListener) {
        m_props.currentSlide->removeListener(m_slideListener);
        m_slideListener = 0;
    }
    m_props = std::move(props);
    if (otherDocument && m_props.document)
        m_documentListener = m_props.document->addListener([this](const model::DocumentEvent&) { schedule(); });
    if (otherSlide && m_props.currentSlide)
        m_slideListener = m_props.currentSlide->addListener([this] { schedule(); });
}

// Each call replaces the pending timer. With a delay of 300 ms, events at 0, 100 and 250 ms lead
// to one examination at about 550 ms.
void DensityWatcher::schedule()
{
    if (m_timer)
        clock().cancel(m_timer);
    m_timer = clock().singleShot(m_props.delayMs, this, [this] {
        m_timer = 0;
        fire();
    });
}

std::optional<core::DenseText> DensityWatcher::worst(const std::vector<core::DenseText>& findings)
{
    std::optional<core::DenseText> out;
    // The strict comparison keeps the earlier of equals: scales 0.8, 0.6, 0.6 give the second
    // finding.
    for (const core::DenseText& f : findings)
        if (!out || f.fontScale < out->fontScale)
            out = f;
    return out;
}

// Without a slide, document or layouter the result is none, which clears an earlier finding and
// does not count as an examination.
void DensityWatcher::fire()
{
    std::optional<core::DenseText> result;
    const auto slide = m_props.currentSlide ? m_props.currentSlide->value() : std::nullopt;
    if (slide && m_props.document && m_props.layouter) {
        ++m_examinations;
        result = worst(core::DensityCheck::findDenseText(m_props.document->current(), *slide, *m_props.layouter));
    }
    if (result == m_finding)
        return;
    m_finding = result;
    rebuild();
}

void DensityWatcher::rebuild()
{
    // The old child goes before the builder runs, so the two never share the layout. A missing
    // builder or a null result leaves the watcher empty.
    delete m_child;
    m_child = nullptr;
    ++m_builds;
    if (m_props.builder)
        m_child = m_props.builder(this, m_finding);
    if (m_child)
        layout()->addWidget(m_child);
}

} // namespace pellavo::desktop
