// Stacking order and locking of slide objects, as changes.
//
// The stacking order of a container's objects is its children list: the first
// child is drawn first (at the back), the last at the front. These functions read
// one revision and build the Change that the caller hands to its DocumentState.
#pragma once

#include "model/document/change.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo::model {

class Presentation;

class ObjectEdits {
public:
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
