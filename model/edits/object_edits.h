// Edits over several objects that produce a Change: grouping and ungrouping,
// stacking order and locking. The stacking order of a container's objects is its
// children list: the first child is drawn first (at the back), the last at the front.
#pragma once

#include "model/document/change.h"
#include "model/document/presentation.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace pellavo::model {

class RandomIdSource;

struct ObjectEdits {
    // Groups the outermost of the objects (at least two, all with one parent) into
    // a new group at the z-position of the topmost member. The group frame is the
    // union of the members' resolved bounds rounded outward to whole EMU, and its
    // child extent the same rectangle, so members keep their coordinates (and carry
    // their resolved frame explicitly). Change named group; none when nothing can
    // be grouped. Ids that are not objects throw as Presentation::require does.
    [[nodiscard]] static std::optional<std::pair<Change, QString>> group(const Presentation& presentation,
                                                                         const QStringList& ids,
                                                                         RandomIdSource& idSource);

    // Releases the children of the selected groups (diagrams are not ungrouped)
    // into each group's parent at the group's place, every child framed so that it
    // stays where it was drawn (rotation and flips of the group carried over).
    // Effects on the removed groups go; connector ends glued to them are detached.
    // Change named ungroup with the released ids; none when no group is selected.
    [[nodiscard]] static std::optional<std::pair<Change, QStringList>> ungroup(const Presentation& presentation,
                                                                              const QStringList& ids);

    // Moves the selection one step (or, with toEnd, all the way) towards the front
    // (forward) or the back. Only the selected objects that share the container of
    // the first one (after dropping nested ids) move, as a block in their own order:
    // one step forward puts them just above the first unselected object above the
    // frontmost selected one. None when nothing would move. Throws std::logic_error
    // when the first remaining id names no slide object.
    [[nodiscard]] static std::optional<Change> reorder(const Presentation& presentation, const QStringList& ids,
                                                       bool forward, bool toEnd);

    // The children of the container that are among ids, as a block in the
    // container's order, placed at index (clamped) among the other children. Ids that
    // are not children are ignored. "reorderObjects" with the number of moving
    // children as count; no operation when the order stays. Throws std::logic_error
    // when the container is missing or holds no objects.
    [[nodiscard]] static Change moveToIndex(const Presentation& presentation, const QString& containerId,
                                            const QStringList& ids, int index);

    // Sets the locked flag of the slide objects among ids that differ; "lock" or
    // "unlock" with the number of ids given as count. May be empty.
    [[nodiscard]] static Change setLocked(const Presentation& presentation, const QStringList& ids, bool locked);
};

} // namespace pellavo::model
