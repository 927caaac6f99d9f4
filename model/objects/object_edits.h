// Grouping and ungrouping: edits over several objects that produce a Change.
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
};

} // namespace pellavo::model
