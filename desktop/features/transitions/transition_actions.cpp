/*
 * Turns a choice in the panel into a list of slide replacements and applies the list as one
 * change. The setters only describe an update; edit() runs it on each target slide, passes the
 * result through toStored() and keeps the slides whose transition then differs. applyToAll() works
 * out one stored value and compares it with every slide of the deck. Both end in applyOps(), where
 * an empty list makes no change.
 */
#include "desktop/features/transitions/transition_actions.h"

#include "desktop/features/slide_panel/slide_panel_controller.h"
#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/transition/transition_catalog.h"
#include "model/transition/transition_kind.h"

#include <QSet>

#include <algorithm>

namespace pellavo::desktop {

using model::DeckTransition;
using model::Presentation;
using model::Slide;

namespace {

const QString kFileElement = QStringLiteral("transition");

// Keeps the first of each id in order: a, b, a gives a, b. A slide listed twice would otherwise
// get two operations and be counted twice in the name of the edit.
QStringList withoutRepeats(const QStringList& ids)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString& id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            unique.push_back(id);
        }
    return unique;
}

// One "editTransition" step over the operations; false when there are none.
bool applyOps(model::DocumentState& document, std::vector<model::EntityOp> ops)
{
    if (ops.empty())
        return false;
    // Counted before the list is moved into the change.
    const int count = int(ops.size());
    document.apply(model::Change(std::move(ops), model::ChangeName(model::EditName::editTransition, count)));
    return true;
}

} // namespace

DeckTransition TransitionActions::defaultTransition()
{
    return DeckTransition{QStringLiteral("none"), std::nullopt, 750, true, std::nullopt, {}};
}

std::optional<DeckTransition> TransitionActions::toStored(const DeckTransition& transition)
{
    DeckTransition stored = model::TransitionCatalog::normalized(transition);
    // Duration plays no part: a plain "none" of 2000 ms is still stored as nothing. The timer is
    // tested for being there, not for its value.
    if (stored.type == QLatin1String("none") && stored.advanceOnClick && !stored.advanceAfterMs
        && stored.extras.isEmpty())
        return std::nullopt;
    return stored;
}

std::optional<DeckTransition> TransitionActions::current() const
{
    const auto& id = m_controller.currentSlideId();
    if (!id)
        return std::nullopt;
    const auto slide = m_controller.document().current().find<Slide>(*id);
    return slide ? slide->transition() : std::nullopt;
}

bool TransitionActions::edit(const Update& update)
{
    model::DocumentState& document = m_controller.document();
    const Presentation& p = document.current();
    std::vector<model::EntityOp> ops;
    for (const QString& id : withoutRepeats(m_controller.targetSlideIds())) {
        const auto slide = p.find<Slide>(id);
        if (!slide)
            continue;
        const std::optional<DeckTransition>& old = slide->transition();
        const std::optional<DeckTransition> next = toStored(update(old ? *old : defaultTransition()));
        // Compared in stored form, so a slide without a transition that gets the default back is
        // skipped. One whose transition was not yet normalised counts as changed even if the
        // update returns it as it was.
        if (next == old)
            continue;
        ops.push_back(model::EntityOp{id, slide, slide->copyWith({.transition = next})});
    }
    return applyOps(document, std::move(ops));
}

bool TransitionActions::setType(const QString& type)
{
    const model::TransitionKind* found = model::TransitionKind::named(type);
    const model::TransitionKind& kind = found ? *found : model::TransitionKind::catalog().front();
    // Capturing by reference is enough, as edit() runs the update before it returns and does not
    // keep it.
    return edit([&kind](const DeckTransition& base) {
        DeckTransition next = base;
        next.type = kind.name; // a direction the new kind lacks becomes its default when stored
        // Choosing the same kind again keeps this entry of the extras; only a change of kind drops
        // it. Other extras stay in both cases.
        if (base.type != kind.name)
            next.extras = base.extras.without(kFileElement);
        return next;
    });
}

bool TransitionActions::setDirection(const std::optional<QString>& direction)
{
    return edit([&direction](const DeckTransition& base) {
        // Given as a function, so that a none it returns clears the direction, whereas a field
        // left out stays as it was.
        return base.copyWith({.direction = [&direction] { return direction; }});
    });
}

bool TransitionActions::setDurationMs(int durationMs)
{
    const int clamped = model::clampDurationMs(durationMs);
    return edit([clamped](const DeckTransition& base) { return base.copyWith({.durationMs = clamped}); });
}

bool TransitionActions::setAdvanceOnClick(bool advance)
{
    return edit([advance](const DeckTransition& base) { return base.copyWith({.advanceOnClick = advance}); });
}

bool TransitionActions::setAdvanceAfterMs(std::optional<int> advanceMs)
{
    // None passes through unclamped and switches the timer off.
    const std::optional<int> clamped = advanceMs ? std::optional<int>(model::clampAdvanceMs(*advanceMs)) : std::nullopt;
    return edit([clamped](const DeckTransition& base) {
        return base.copyWith({.advanceAfterMs = [clamped] { return clamped; }});
    });
}

int TransitionActions::applyToAll()
{
    const auto& currentId = m_controller.currentSlideId();
    if (!currentId)
        return 0;
    model::DocumentState& document = m_controller.document();
    const Presentation& p = document.current();
    const auto currentSlide = p.find<Slide>(*currentId);
    if (!currentSlide)
        return 0;
    const std::optional<DeckTransition>& own = currentSlide->transition();
    // A current slide without a transition gives none here, which then clears the transitions of
    // the other slides.
    const std::optional<DeckTransition> stored = toStored(own ? *own : defaultTransition());
    const auto root = p.find<model::DocumentRoot>(Presentation::rootId());
    if (!root)
        return 0;
    std::vector<model::EntityOp> ops;
    for (const QString& id : withoutRepeats(root->slideIds())) {
        const auto slide = p.find<Slide>(id);
        // Slides that already match get no operation: with 10 slides of which 3 match, the result
        // is 7. The current slide is in the list too and changes only if its own transition was
        // not normalised.
        if (!slide || slide->transition() == stored)
            continue;
        ops.push_back(model::EntityOp{id, slide, slide->copyWith({.transition = stored})});
    }
    const int count = int(ops.size());
    return applyOps(document, std::move(ops)) ? count : 0;
}

} // namespace pellavo::desktop
