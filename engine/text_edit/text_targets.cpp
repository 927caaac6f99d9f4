/*
 * Resolves a target's ids against the presentation passed in, anew on each call, and reads or
 * replaces the text body found there. Reading and writing use the same lookups, so a body read
 * through a merged cell is stored back at the same owning cell. Nothing is changed in place: a
 * write builds a new entity and returns it in a Change, which the caller has to apply.
 */
#include "engine/text_edit/text_targets.h"

#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/table_ops.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"

#include <QHash>

namespace pellavo::engine {

using namespace model;

namespace {

// The table and the owning position of (row, column), or none when either is gone.
std::optional<std::pair<Ref<TableObject>, CellPosition>> targetCellOf(const TableCellTextTarget& target,
                                                                const Presentation& presentation)
{
    // The table may have changed since the target was made, so its kind and the indexes are
    // checked before ownerOf is asked.
    const auto table = entityCast<TableObject>(presentation[target.tableId]);
    if (!table || target.row < 0 || target.column < 0)
        return std::nullopt;
    const TableModel& grid = *table->model();
    if (target.row >= grid.rowCount() || target.column >= grid.columnCount())
        return std::nullopt;
    // A position inside a merged area becomes that of its owner: if (0, 0) owns an area that takes
    // in (1, 1), a target at (1, 1) answers (0, 0).
    return std::pair{table, grid.ownerOf(target.row, target.column)};
}

} // namespace

Ref<TextBody> textBodyIn(const TextEditTarget& target, const Presentation& presentation)
{
    if (const auto* object = std::get_if<ObjectTextTarget>(&target)) {
        const auto shape = entityCast<ShapeObject>(presentation[object->objectId]);
        return shape ? shape->text() : nullptr;
    }
    if (const auto* cell = std::get_if<TableCellTextTarget>(&target)) {
        const auto found = targetCellOf(*cell, presentation);
        if (!found)
            return nullptr;
        return found->first->model()->cellAt(found->second.row, found->second.column).body;
    }
    // std::get throws for any other kind, so a new kind of target needs its own branch above this
    // line.
    const auto& notes = std::get<SlideNotesTarget>(target);
    const auto slide = entityCast<Slide>(presentation[notes.slideId]);
    return slide ? slide->notes() : nullptr;
}

std::optional<Change> textChangeFor(const TextEditTarget& target, const Presentation& presentation,
                                    const Ref<TextBody>& body, std::optional<EditName> code)
{
    if (const auto* object = std::get_if<ObjectTextTarget>(&target)) {
        const auto shape = entityCast<ShapeObject>(presentation[object->objectId]);
        if (!shape)
            return std::nullopt;
        return Change({EntityOp{object->objectId, shape, shape->withText(body)}}, code.value_or(EditName::typing));
    }
    if (const auto* cell = std::get_if<TableCellTextTarget>(&target)) {
        const auto found = targetCellOf(*cell, presentation);
        if (!found)
            return std::nullopt;
        const auto& [table, owner] = *found;
        // The cell data is copied so that its other fields are kept and the table in the
        // presentation, which others may still hold, keeps its old cell.
        auto data = std::make_shared<TableCellData>(table->model()->cellAt(owner.row, owner.column));
        data->body = body;
        const auto model = TableOps::withCell(table->model(), owner.row, owner.column, std::move(data));
        return Change({EntityOp{cell->tableId, table, table->withModel(model)}}, code.value_or(EditName::typing));
    }
    const auto& notes = std::get<SlideNotesTarget>(target);
    const auto slide = entityCast<Slide>(presentation[notes.slideId]);
    if (!slide)
        return std::nullopt;
    return Change({EntityOp{notes.slideId, slide, slide->withNotes(body)}}, EditName::editNotes);
}

std::optional<QString> targetObjectId(const TextEditTarget& target)
{
    if (const auto* object = std::get_if<ObjectTextTarget>(&target))
        return object->objectId;
    if (const auto* cell = std::get_if<TableCellTextTarget>(&target))
        return cell->tableId;
    return std::nullopt;
}

size_t qHash(const TextEditTarget& target, size_t seed)
{
    // The kind is mixed in first, so a shape and a slide with the same id start from different
    // seeds. The leading :: is needed because this function's own name hides Qt's global
    // overloads.
    seed = ::qHash(target.index(), seed);
    if (const auto* object = std::get_if<ObjectTextTarget>(&target))
        return ::qHash(object->objectId, seed);
    if (const auto* cell = std::get_if<TableCellTextTarget>(&target))
        return qHashMulti(seed, cell->tableId, cell->row, cell->column);
    return ::qHash(std::get<SlideNotesTarget>(target).slideId, seed);
}

} // namespace pellavo::engine
