// The address of the one text body a text session edits: a shape's text, one cell
// of a table, or a slide's speaker notes.
//
// A target holds only ids, so it outlives undo, redo and edits made elsewhere;
// when what it names is gone both operations answer none. Targets of different
// kinds are never equal (a cell session is never taken for the table's own text).
#pragma once

#include "model/base/ref.h"

#include <QString>

#include <optional>
#include <variant>

namespace pellavo::model {
class Change;
class Presentation;
struct TextBody;
enum class EditName : uint8_t;
} // namespace pellavo::model

namespace pellavo::engine {

struct ObjectTextTarget {
    QString objectId;
    bool operator==(const ObjectTextTarget&) const = default;
};

struct TableCellTextTarget {
    QString tableId;
    int row = 0;
    int column = 0;
    bool operator==(const TableCellTextTarget&) const = default;
};

struct SlideNotesTarget {
    QString slideId;
    bool operator==(const SlideNotesTarget&) const = default;
};

using TextEditTarget = std::variant<ObjectTextTarget, TableCellTextTarget, SlideNotesTarget>;

// The addressed body; none when it or its owner is missing. A cell inside a merged
// area answers the merged cell's body.
[[nodiscard]] model::Ref<model::TextBody> textBodyIn(const TextEditTarget& target,
                                                     const model::Presentation& presentation);

// The change storing body at the target, named code ("typing" for a cell without a
// code, always "editNotes" for notes); none when the owner is gone.
[[nodiscard]] std::optional<model::Change> textChangeFor(const TextEditTarget& target,
                                                         const model::Presentation& presentation,
                                                         const model::Ref<model::TextBody>& body,
                                                         std::optional<model::EditName> code = std::nullopt);

// The object id of a shape or cell target; none for notes.
[[nodiscard]] std::optional<QString> targetObjectId(const TextEditTarget& target);

[[nodiscard]] size_t qHash(const TextEditTarget& target, size_t seed = 0);

} // namespace pellavo::engine
