/*
 * Keeps undo and redo steps on two stacks with the newest step at the back. record adds to the
 * undo stack, while takeUndoable and takeRedoable move a step to the opposite stack before the
 * caller replays it; the two drop methods take it off again if that replay fails. The seal flag
 * and the saved redo list carry the state of an open gesture from one record call to the next.
 */
#include "model/document/undo_history.h"

#include "model/base/hash.h"
#include "model/base/invariant.h"
#include "model/base/text_form.h"
#include "model/document/presentation.h"

namespace pellavo::model {

GestureToken newGestureToken()
{
    // The address is the identity, not the stored 0: each call allocates, so tokens alive together
    // compare unequal.
    return std::make_shared<const int>(0);
}

size_t ViewAnchor::hash() const
{
    return hashAll(slideId, selectedIds);
}

QString ViewAnchor::toString() const
{
    return QStringLiteral("ViewAnchor(") + slideId.value_or(QStringLiteral("null")) + QStringLiteral(", ")
        + intText(int64_t(selectedIds.size())) + QStringLiteral(" selecionados)");
}

std::vector<HistoryStep> UndoHistory::redoList() const
{
    return std::vector<HistoryStep>(m_redo.rbegin(), m_redo.rend());
}

void UndoHistory::seal()
{
    m_sealed = true;
    // No later change can merge into the newest step once sealed, so the saved redo steps could
    // not be given back any more.
    m_redoAtGestureStart.reset();
}

void UndoHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
    seal();
}

void UndoHistory::record(const Change& change, const std::optional<ViewAnchor>& anchorBefore,
                         const std::optional<ViewAnchor>& anchorAfter, const GestureToken& gesture)
{
    // Returns before any state changes, so an empty change neither clears the redo list nor closes
    // an open gesture.
    if (change.isEmpty())
        return;
    const bool merges = gesture && !m_sealed && !m_undo.empty() && m_undo.back().gesture == gesture;
    if (!merges) {
        // The copy must be taken before the clear below, and only by a gesture's first change, as
        // later ones find the redo list already empty. With redo steps A and B, a drag from 0 to 5
        // saves them; moving back to 0 merges to nothing and restores both.
        if (gesture && !m_redo.empty())
            m_redoAtGestureStart = m_redo;
        else
            m_redoAtGestureStart.reset();
    }
    m_redo.clear();

    if (merges) {
        HistoryStep newest = std::move(m_undo.back());
        m_undo.pop_back();
        Change merged = Change::merge(newest.change, change);
        if (merged.isEmpty()) {
            // The gesture ended where it began: no step, and the redo steps it discarded are back.
            if (m_redoAtGestureStart)
                m_redo = *m_redoAtGestureStart;
        } else {
            // The merged step spans the whole gesture: the first anchorBefore stays, and the
            // latest anchorAfter wins if one was given.
            m_undo.push_back(HistoryStep{std::move(merged), gesture, std::move(newest.anchorBefore),
                                         anchorAfter ? anchorAfter : std::move(newest.anchorAfter)});
        }
    } else {
        m_undo.push_back(HistoryStep{change, gesture, anchorBefore, anchorAfter});
    }
    m_sealed = !gesture;
    // Undo and redo only move steps between the lists, so trimming here is enough to keep both
    // within the limit.
    while (m_undo.size() > kMaxSteps)
        m_undo.erase(m_undo.begin());
}

namespace {

// The operations of step that still fit current; the very same change when all do.
std::optional<HistoryStep> stillFitting(const HistoryStep& step, const Presentation& current, bool forUndo)
{
    std::vector<EntityOp> kept;
    // Each operation is judged alone. If a step changed a and b from 1 to 2 and b has since become
    // 3, undo keeps only the operation on a.
    for (const EntityOp& op : step.change.ops())
        if (entityEquals(forUndo ? op.after : op.before, current[op.id]))
            kept.push_back(op);
    if (kept.empty())
        return std::nullopt;
    if (kept.size() == step.change.ops().size())
        return step;
    return HistoryStep{Change(std::move(kept), step.change.name()), step.gesture, step.anchorBefore, step.anchorAfter};
}

} // namespace

std::optional<HistoryStep> UndoHistory::takeUndoable(const Presentation& current)
{
    seal();
    while (!m_undo.empty()) {
        HistoryStep newest = std::move(m_undo.back());
        m_undo.pop_back();
        if (auto kept = stillFitting(newest, current, true)) {
            // The reduced step is stored, so a redo covers only what this undo replays. Steps with
            // nothing left were already popped and are gone from both lists.
            m_redo.push_back(*kept);
            return kept;
        }
    }
    return std::nullopt;
}

std::optional<HistoryStep> UndoHistory::takeRedoable(const Presentation& current)
{
    // A redone step still carries its token; without the seal, a later change of that gesture
    // could merge into it.
    seal();
    while (!m_redo.empty()) {
        HistoryStep newest = std::move(m_redo.back());
        m_redo.pop_back();
        if (auto kept = stillFitting(newest, current, false)) {
            m_undo.push_back(*kept);
            return kept;
        }
    }
    return std::nullopt;
}

// Call it directly after takeUndoable, because it removes whichever step is newest.
void UndoHistory::dropNewestRedo()
{
    PELLAVO_ASSERT(!m_redo.empty(), "only the step takeUndoable just moved onto the redo list is dropped");
    if (!m_redo.empty())
        m_redo.pop_back();
}

void UndoHistory::dropNewestUndo()
{
    PELLAVO_ASSERT(!m_undo.empty(), "only the step takeRedoable just moved onto the undo list is dropped");
    if (!m_undo.empty())
        m_undo.pop_back();
}

} // namespace pellavo::model
