/*
 * Applies a text format command to table cells as if the whole text of each were selected. cellsIn
 * pairs cell positions with resolved bodies, runProps reads those to settle one set of run
 * properties for all cells, and apply writes into the model's own bodies, leaving commands that
 * are not about runs to TextFormatLogic cell by cell. The entries must belong to the model they
 * are used with, since cells are found again by row and column.
 */
#include "engine/table_edit/cell_text_format.h"

#include "model/edits/table_ops.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_table.h"
#include "model/table/table_model.h"
#include "model/text/text_body.h"
#include "model/text/text_edits.h"

namespace pellavo::engine {

using namespace model;

namespace {

// The cell's body as commands see it: one empty paragraph at least, unique keys.
Ref<TextBody> cellBodyOf(const TableModel& model, int row, int column)
{
    return TextBody::normalized(model.cellAt(row, column).body);
}

// The body with props over every run and over every paragraph's end.
Ref<TextBody> withRunProps(const Ref<TextBody>& body, const RunProps& props)
{
    const BodyTextEdits edits = BodyTextEdits::forBody(*body);
    const qsizetype length = body->content->length();
    Ref<TextContent> content = edits.updateRuns(body->content, 0, length, [&props](const Ref<RunProps>& run) {
        return RunProps::merge(run, props);
    });
    // Runs alone are not enough: an empty paragraph has none, so formatting an empty cell would
    // leave no trace without its end properties.
    std::vector<Ref<Paragraph>> paragraphs = content->paragraphs;
    bool ends = false;
    for (auto& paragraph : paragraphs) {
        const Ref<RunProps> end = RunProps::inherit(std::make_shared<const RunProps>(props), *paragraph->props->runDefaults);
        if (refEquals(end, paragraph->props->runDefaults))
            continue;
        paragraph = paragraph->copyWith(paragraph->props->copyWith({.runDefaults = end}));
        ends = true;
    }
    if (ends)
        content = TextContent::make(std::move(paragraphs));
    // Hands back the same body object when nothing changed, which apply relies on to skip the
    // cell.
    return content == body->content ? body : TextBody::withContent(body, content);
}

} // namespace

namespace CellTextFormat {

std::vector<CellTextEntry> cellsIn(const TableModel& model, const ResolvedTable& resolved, const CellRange& range)
{
    std::vector<CellTextEntry> out;
    // The resolved table may be absent or of another size than the model, say two rows against
    // three; positions taken from the model would then not fit it, so no cells are returned.
    if (!resolved.model || resolved.model->rowCount() != model.rowCount() ||
        resolved.model->columnCount() != model.columnCount() || model.rowCount() == 0 || model.columnCount() == 0)
        return out;
    for (const CellPosition position : model.ownersIn(model.clampRange(range))) {
        out.push_back({position.row, position.column, resolved.cellAt(position.row, position.column).body});
    }
    return out;
}

Ref<RunProps> runProps(const TextFormatCommand& command, const std::vector<CellTextEntry>& cells)
{
    if (const auto* format = std::get_if<FormatRuns>(&command))
        return std::make_shared<const RunProps>(format->props);
    const auto* toggle = std::get_if<ToggleRun>(&command);
    if (!toggle)
        return nullptr;
    // A toggle switches off only if all the text already has it. With two bold cells and one
    // plain, the result is bold on for all three; the next toggle turns it off. Runs without text
    // have no say, and an empty paragraph is judged by its end properties.
    bool everywhere = true;
    for (const CellTextEntry& cell : cells) {
        for (const auto& paragraph : cell.body->paragraphs) {
            if (paragraph->runs.empty())
                everywhere = everywhere && TextFormatLogic::hasToggle(toggle->toggle, *paragraph->endProps);
            for (const auto& run : paragraph->runs)
                if (!run->text.isEmpty())
                    everywhere = everywhere && TextFormatLogic::hasToggle(toggle->toggle, *run->props);
        }
    }
    return std::make_shared<const RunProps>(TextFormatLogic::toggled(toggle->toggle, !everywhere));
}

bool canApply(const TextFormatCommand& command, const TableModel& model, const std::vector<CellTextEntry>& cells)
{
    if (std::holds_alternative<ToggleRun>(command) || std::holds_alternative<FormatRuns>(command))
        return !cells.empty();
    // One willing cell is enough, because apply passes over those that refuse.
    for (const CellTextEntry& cell : cells) {
        const Ref<TextBody> body = cellBodyOf(model, cell.row, cell.column);
        if (TextFormatLogic::canApply(command, *body, 0, int(body->content->length())))
            return true;
    }
    return false;
}

Ref<TableModel> apply(const TextFormatCommand& command, const Ref<TableModel>& model,
                      const std::vector<CellTextEntry>& cells)
{
    // Settled once, before any cell changes; decided cell by cell, a toggle would flip a mixed
    // selection instead of making it uniform.
    const Ref<RunProps> props = runProps(command, cells);
    Ref<TableModel> out = model;
    for (const CellTextEntry& cell : cells) {
        const Ref<TextBody> body = cellBodyOf(*out, cell.row, cell.column);
        const int length = int(body->content->length());
        Ref<TextBody> result;
        if (props) {
            result = withRunProps(body, *props);
        } else {
            if (!TextFormatLogic::canApply(command, *body, 0, length))
                continue;
            result = TextFormatLogic::apply(command, body, *cell.body, 0, length);
        }
        // The first test is for the same object, the second compares values with the stored body,
        // so a cell is not rewritten without a real change. If no cell changes, the caller gets
        // its own model back.
        if (result == body || *result == *out->cellAt(cell.row, cell.column).body)
            continue;
        // Copies the cell first so that everything but its body is kept; each edit builds on the
        // model left by the previous one.
        auto data = std::make_shared<TableCellData>(out->cellAt(cell.row, cell.column));
        data->body = result;
        out = TableOps::withCell(out, cell.row, cell.column, std::move(data));
    }
    return out;
}

} // namespace CellTextFormat

} // namespace pellavo::engine
