// The undo history of an open document.
//
// Steps are changes as applied. The changes of one gesture (a drag, a nudge, a
// typing burst) carry one token and fold into one step while the history stays
// open; a seal, an undo, a redo or a change without token closes it. A gesture
// that ends where it began folds into nothing, leaves no step and gives back the
// redo steps it had discarded. At most 200 steps are kept.
//
// Steps can go stale: a change applied outside the history may overtake some of
// their operations. Undo and redo keep only the operations that still fit the
// current revision and forget steps with none left.
#pragma once

#include "model/document/change.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {

class Presentation;

// Identifies one gesture by identity. Any shared object serves; holding it in a
// step keeps its address from being reused while the step lives.
using GestureToken = std::shared_ptr<const void>;
[[nodiscard]] GestureToken newGestureToken();

// Where the user was: the slide to show and the objects to select when a step is
// undone or redone.
struct ViewAnchor {
    std::optional<QString> slideId;
    std::vector<QString> selectedIds;

    bool operator==(const ViewAnchor&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ViewAnchor(s1, 2 selecionados)"; an absent slide reads "null".
    [[nodiscard]] QString toString() const;
};

struct HistoryStep {
    Change change;       // as applied, possibly merged
    GestureToken gesture; // null: recorded without token
    std::optional<ViewAnchor> anchorBefore;
    std::optional<ViewAnchor> anchorAfter;
};

class UndoHistory {
public:
    static constexpr size_t kMaxSteps = 200;

    [[nodiscard]] bool canUndo() const { return !m_undo.empty(); }
    [[nodiscard]] bool canRedo() const { return !m_redo.empty(); }
    // The undo steps, oldest first.
    [[nodiscard]] const std::vector<HistoryStep>& undoList() const { return m_undo; }
    // The redo steps, newest first.
    [[nodiscard]] std::vector<HistoryStep> redoList() const;
    [[nodiscard]] bool isSealed() const { return m_sealed; }

    // The next recorded change starts a new step.
    void seal();
    // Empties both lists and seals.
    void clear();

    // Records an applied, non-empty change: merges it into the newest step when it
    // carries that step's token and the history is open, else pushes a new step.
    // Empties the redo list, except that a merge folding its step into nothing
    // restores the redo list saved when the gesture began.
    void record(const Change& change, const std::optional<ViewAnchor>& anchorBefore,
                const std::optional<ViewAnchor>& anchorAfter, const GestureToken& gesture);

    // For undo: seals, then takes the newest step whose operations still fit current
    // (after equal to what is stored), keeping only those operations and forgetting
    // steps with none left; moves the kept step onto the redo list and returns it.
    // nullopt when nothing is left to undo.
    [[nodiscard]] std::optional<HistoryStep> takeUndoable(const Presentation& current);
    // For redo: the mirror image (before equal to what is stored; onto the undo list).
    [[nodiscard]] std::optional<HistoryStep> takeRedoable(const Presentation& current);
    // Forgets the step takeUndoable just moved (its replay failed).
    void dropNewestRedo();
    // Forgets the step takeRedoable just moved.
    void dropNewestUndo();

private:
    std::vector<HistoryStep> m_undo; // oldest first
    std::vector<HistoryStep> m_redo; // newest last
    bool m_sealed = true;
    std::optional<std::vector<HistoryStep>> m_redoAtGestureStart;
};

} // namespace pellavo::model
