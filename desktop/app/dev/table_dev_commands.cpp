/*
 * Bench commands that inspect and edit the table of the active tab. Each handler takes the tab's
 * ObjectActions, reads its parameters with defaults, drives the same table editing objects the
 * program uses, and answers a future that is already finished. Most answers end in tableState(),
 * read after the change, so a caller sees the result of its command at once. A missing tab, table
 * or command name comes back as JSON in place of the state.
 */
#include "desktop/app/dev/table_dev_commands.h"

#include "desktop/features/properties/object_actions.h"
#include "desktop/features/tables/table_tools.h"
#include "engine/editor/editor_controller.h"
#include "engine/table_edit/slide_table_editing.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_format_commands.h"
#include "engine/text_edit/text_targets.h"
#include "model/base/text_form.h"
#include "model/document/document_state.h"
#include "model/document/presentation.h"
#include "model/objects/object_container.h"
#include "model/objects/table_object.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/table/table_style_def.h"
#include "model/text/text_body.h"

#include <cmath>

namespace pellavo::desktop {

using namespace pellavo::model;
using engine::SlideTableEditing;

namespace {

// "TableCommand.insertRowAbove" -> "insertRowAbove".
QString bareName(const QString& text)
{
    // Without a dot lastIndexOf gives -1, so mid(0) returns the whole text.
    return text.mid(text.lastIndexOf(u'.') + 1);
}

// Names are compared exactly, case included, and only commands listed in kTableCommands can be
// reached; the three lookups below work the same way on their own lists.
std::optional<engine::TableCommand> tableCommandNamed(const QString& name)
{
    for (const engine::TableCommand command : kTableCommands)
        if (bareName(engine::tableCommandText(command)) == name)
            return command;
    return std::nullopt;
}

std::optional<TableBorderTarget> borderTargetNamed(const QString& name)
{
    for (const TableBorderTarget target : kTableBorderTargets)
        if (bareName(toString(target)) == name)
            return target;
    return std::nullopt;
}

std::optional<TextAnchor> anchorNamed(const QString& name)
{
    for (const TextAnchor anchor : kCellAnchors)
        if (valueName(anchor) == name)
            return anchor;
    return std::nullopt;
}

std::optional<TableLook> lookNamed(const QString& name)
{
    for (const TableLook look : kTableLooks)
        if (tableLookName(look) == name)
            return look;
    return std::nullopt;
}

DevJson cellPair(int row, int column)
{
    return DevJson::array({row, column});
}

DevJson noTable()
{
    return {{"error", "nenhuma tabela selecionada"}};
}

// The state is read here, after the caller's change has run. update() overwrites keys of the same
// name, so what a handler puts in `first` ("ok", "feito") must not reuse a state key.
DevJson withState(DevJson first, ObjectActions& actions)
{
    first.update(TableDevCommands::tableState(actions));
    return first;
}

model::Future<DevJson> ready(DevJson value)
{
    return model::Future<DevJson>::ready(std::move(value));
}

// Opens the table for cell editing, without its text, unless one is open.
void openForCells(SlideTableEditing& editing, const TableObject& table)
{
    // A table that is already open keeps its cell mode and selection. The result of editTable is
    // dropped, so callers check for themselves that cell mode was reached.
    if (!editing.inCellMode())
        (void)editing.editTable(table.id(), std::nullopt, false);
}

} // namespace

TableDevCommands::TableDevCommands(Services services, QObject* parent)
    : QObject(parent), m_tabs(std::move(services), this)
{
}

bool TableDevCommands::registerInto(DevRegistry& registry)
{
    // These strings are what a caller sends to pick a handler; renaming one breaks the scripts
    // that use it.
    return registerMethods(registry, this, {
        {"tabela", &TableDevCommands::table},
        {"tabelaInserir", &TableDevCommands::insert},
        {"tabelaAbrir", &TableDevCommands::open},
        {"tabelaSelecionar", &TableDevCommands::select},
        {"tabelaComando", &TableDevCommands::command},
        {"tabelaTab", &TableDevCommands::tab},
        {"tabelaTexto", &TableDevCommands::text},
        {"tabelaFormatar", &TableDevCommands::format},
    });
}

// Builds the common answer from three sources: the table model for shape and contents, the table
// editing state for the cell and range, and the text editor for the cell being typed in. The same
// keys are present with or without a table, so a reader can tell "no table" by null values and
// need not test for missing keys.
DevJson TableDevCommands::tableState(ObjectActions& actions)
{
    SlideTableEditing& editing = TableTools::editing(actions);
    engine::EditorController& controller = actions.controller();
    const Ref<TableObject> found = editing.table();
    const engine::TableEditState& state = editing.state().value();

    DevJson out;
    out["tabela"] = found ? DevJson(found->id().toStdString()) : DevJson(nullptr);
    if (found) {
        const TableModel& model = *found->model();
        const EmuFrame frame = found->base().frameOrZero();
        DevJson merged = DevJson::array();
        DevJson texts = DevJson::array();
        DevJson fills = DevJson::array();
        for (int r = 0; r < model.rowCount(); ++r) {
            DevJson rowTexts = DevJson::array();
            DevJson rowFills = DevJson::array();
            for (int c = 0; c < model.columnCount(); ++c) {
                const TableCellData& cell = model.cellAt(r, c);
                // Only the cell that owns a merge is listed, so each merge appears once. An owner
                // at row 0, column 1 spanning two rows and one column gives [0, 1, 2, 1].
                if (!cell.covered && (cell.rowSpan > 1 || cell.columnSpan > 1))
                    merged.push_back(DevJson::array({r, c, cell.rowSpan, cell.columnSpan}));
                // A covered cell has null for text, which keeps it apart from an empty cell and
                // keeps each row at columnCount() entries.
                rowTexts.push_back(cell.covered ? DevJson(nullptr) : DevJson(cell.body->plainText().toStdString()));
                rowFills.push_back(fillText(cell.fill));
            }
            texts.push_back(std::move(rowTexts));
            fills.push_back(std::move(rowFills));
        }
        const auto look = TableStyleDef::builtInLook(model.style.get());
        out["linhas"] = model.rowCount();
        out["colunas"] = model.columnCount();
        // Left, top, width and height in points, where 12700 EMU make one point.
        out["caixa"] = DevJson::array({emuToPoints(double(frame.x())), emuToPoints(double(frame.y())),
                                       emuToPoints(double(frame.width())), emuToPoints(double(frame.height()))});
        out["mescladas"] = merged;
        out["textos"] = texts;
        out["preenchimentos"] = fills;
        out["visual"] = look ? DevJson(tableLookName(look->first).toStdString()) : DevJson(nullptr);
        out["estiloDoArquivo"] = model.styleId.value_or(QString()).toStdString();
        out["faixas"] = model.bands.toString().toStdString();
    } else {
        // Must name each key the branch above sets, or the answer's shape would depend on whether
        // a table was found.
        for (const char* key : {"linhas", "colunas", "caixa", "mescladas", "textos", "preenchimentos", "visual",
                                "estiloDoArquivo", "faixas"})
            out[key] = nullptr;
    }
    const CellRange range = state.range();
    const auto cell = engine::SlideTextEditing::of(controller).cellTarget();
    out["aberta"] = editing.inCellMode();
    out["celula"] = cellPair(state.row, state.column);
    out["intervalo"] = DevJson::array({range.firstRow, range.firstColumn, range.lastRow, range.lastColumn});
    // Asked of the text editor, not of the table state: a cell can be selected in "celula" while
    // no text is being edited, and this is then null.
    out["editando"] = cell ? cellPair(cell->row, cell->column) : DevJson(nullptr);
    out["desfazer"] = undoNameOf(controller);
    return out;
}

model::Future<DevJson> TableDevCommands::table(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    if (!actions)
        return ready(DevTabAccess::noActiveTab());
    engine::EditorController& controller = actions->controller();
    // "primeira" selects the first table among the slide's direct children before the state is
    // read. With no slide or no table there, the selection stays as it was.
    if (devFlag(p, "primeira") && controller.slideId().value()) {
        const Presentation& deck = controller.document().current();
        if (const ObjectContainer* slide = ObjectContainer::of(deck[*controller.slideId().value()])) {
            for (const QString& id : slide->children()) {
                if (deck.find<TableObject>(id)) {
                    controller.selectIds({id});
                    break;
                }
            }
        }
    }
    return ready(tableState(*actions));
}

model::Future<DevJson> TableDevCommands::insert(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    if (!actions)
        return ready(DevTabAccess::noActiveTab());
    const int rows = devInteger(p, "linhas", 4);
    const int columns = devInteger(p, "colunas", 3);
    // Sizes the model refuses are reported by the editor as the panel's insert does.
    const bool made = TableTools::editing(*actions).insertTable(columns, rows).has_value();
    return ready(withState({{"ok", made}}, *actions));
}

model::Future<DevJson> TableDevCommands::open(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    // Without an active tab there is no editing object and so no table, and the answer is the "no
    // table" error instead of the one for a missing tab.
    SlideTableEditing* editing = actions ? &TableTools::editing(*actions) : nullptr;
    const Ref<TableObject> found = editing ? editing->table() : nullptr;
    if (!found)
        return ready(noTable());
    openForCells(*editing, *found);
    // Opening may not have taken effect, so the cell is chosen only in cell mode. "texto" decides
    // whether the cell's text opens too.
    if (editing->inCellMode())
        editing->selectCell(devInteger(p, "linha", 0), devInteger(p, "coluna", 0), devFlag(p, "texto"));
    return ready(tableState(*actions));
}

model::Future<DevJson> TableDevCommands::select(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    if (!actions)
        return ready(DevTabAccess::noActiveTab());
    SlideTableEditing& editing = TableTools::editing(*actions);
    const Ref<TableObject> found = editing.table();
    if (!found)
        return ready(noTable());
    openForCells(editing, *found);
    // Asks for the table that is really open, since openForCells() may have left nothing open; the
    // state is then answered without a new selection.
    if (const Ref<TableObject> open = editing.editedTable()) {
        const CellRange range = open->model()->clampRange(
            CellRange(devInteger(p, "l0", 0), devInteger(p, "c0", 0), devInteger(p, "l1", 0), devInteger(p, "c1", 0)));
        // The grown range's first corner owns its cell, so it becomes the anchor as
        // given; the text of a cell being edited closes.
        editing.selectCell(range.firstRow, range.firstColumn, false, false);
        // The last argument extends from the anchor set just before, so the two calls must keep
        // this order. Corners 0,0 and 1,2 without merges become selectCell(0, 0) and then an
        // extension to (1, 2).
        editing.selectCell(range.lastRow, range.lastColumn, false, true);
    }
    return ready(tableState(*actions));
}

model::Future<DevJson> TableDevCommands::command(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    if (!actions)
        return ready(DevTabAccess::noActiveTab());
    const auto name = devParam(p, "nome");
    const auto command = name ? tableCommandNamed(*name) : std::nullopt;
    // A missing "nome" and an unknown one end here alike; the missing one is reported as "null".
    if (!command)
        return ready({{"error", ("comando desconhecido: " + name.value_or(QStringLiteral("null"))).toStdString()}});
    const bool ran = TableTools::editing(*actions).run(*command);
    return ready(withState({{"ok", ran}}, *actions));
}

model::Future<DevJson> TableDevCommands::tab(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    if (!actions)
        return ready(DevTabAccess::noActiveTab());
    SlideTableEditing& editing = TableTools::editing(*actions);
    // Unlike open and select, this does not open the table: outside cell mode nothing moves and
    // "ok" is false.
    const bool moved = editing.inCellMode() && editing.moveByTab(devInteger(p, "passo", 1));
    return ready(withState({{"ok", moved}}, *actions));
}

model::Future<DevJson> TableDevCommands::text(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    const Ref<TableObject> found = actions ? TableTools::editing(*actions).table() : nullptr;
    if (!found)
        return ready(noTable());
    const int row = devInteger(p, "linha", 0);
    const int column = devInteger(p, "coluna", 0);
    const TableModel& model = *found->model();
    // Checked before the target is built, because the indexes come straight from the caller. A
    // table of 4 rows takes rows 0 to 3.
    if (row < 0 || column < 0 || row >= model.rowCount() || column >= model.columnCount())
        return ready({{"error", "célula fora da tabela"}});
    DocumentState& document = actions->controller().document();
    // Builds the change from the document directly, without opening the cell or moving the
    // selection. A missing "texto" writes empty text.
    const auto change = engine::textChangeFor(engine::TableCellTextTarget{found->id(), row, column}, document.current(),
                                              TextBody::plain(devParam(p, "texto").value_or(QString())));
    if (change) {
        // A refused change is handed to the tab's own rejection report and does not escape the
        // handler; the state answered below then shows what the document still holds.
        try {
            document.apply(*change);
        } catch (const std::exception& error) {
            actions->rejected(error);
        }
        // Closes the undo entry after the edit, so a following change does not join it.
        document.sealHistory();
    }
    return ready(tableState(*actions));
}

// Applies the parameters that are present in a fixed order: fill, borders, anchor, bold, look.
// "feito" lists those that reported a change, so a word that is not recognised or a call that
// changed nothing is seen by its absence, not by an error.
model::Future<DevJson> TableDevCommands::format(const DevParams& p)
{
    ObjectActions* actions = m_tabs.activeActions();
    if (!actions)
        return ready(DevTabAccess::noActiveTab());
    SlideTableEditing& editing = TableTools::editing(*actions);
    TableBorderMemory& last = TableTools::lastBorder(*actions);
    DevJson done = DevJson::array();

    if (const auto fill = devParam(p, "preenchimento")) {
        bool changed = false;
        // Three outcomes are kept apart: "estilo" passes a null fill, so the cell has none of its
        // own; a hex colour sets that colour; "nenhum" sets an explicit NoFill.
        if (*fill == QStringLiteral("estilo")) {
            changed = TableCells::setCellFill(editing, nullptr);
        } else if (const Ref<ColorValue> color = *fill == QStringLiteral("nenhum") ? nullptr : hexColorParam(*fill)) {
            changed = TableTools::setFill(*actions, color);
        } else {
            // Anything that is not a colour clears the cells as "nenhum" does.
            changed = TableCells::setCellFill(editing, NoFill::instance());
        }
        if (changed)
            done.push_back("preenchimento");
    }
    const auto borders = devParam(p, "bordas");
    const auto target = borders ? borderTargetNamed(*borders) : std::nullopt;
    // Stored before the colour and width calls, so they already run with the new target in the
    // shared border memory. An unknown word leaves the remembered target alone.
    if (target)
        last.target = *target;
    // In the lines that update this flag the call stands left of ||, so it runs even when an
    // earlier one has already changed something; the other way round, || would skip it.
    bool bordered = false;
    if (const auto color = devParam(p, "corBorda"))
        if (const Ref<ColorValue> value = hexColorParam(*color))
            bordered = TableTools::setBorderColor(*actions, value) || bordered;
    if (const auto width = devParam(p, "espessura")) {
        double points = 0;
        // A width that does not parse, or parses to infinity or NaN, is ignored. Spaces around it
        // are allowed: " 1.5 " gives 1.5 points.
        if (model::parseDouble(QStringView(*width).trimmed(), points) && std::isfinite(points))
            bordered = TableTools::setBorderWidth(*actions, points) || bordered;
    }
    // A target name draws once more; any other word takes every border away.
    if (borders)
        bordered = TableTools::applyBorders(*actions, target ? std::optional(last.target) : std::nullopt) || bordered;
    if (bordered)
        done.push_back("bordas");
    if (const auto anchor = devParam(p, "ancora")) {
        if (const auto value = anchorNamed(*anchor); value && TableCells::setAnchor(editing, *value))
            done.push_back("ancora");
    }
    // Runs the bold toggle and does not set a fixed state. It runs only when isActive(bold)
    // answers true; otherwise "negrito" is left out of "feito".
    if (devFlag(p, "negrito")) {
        engine::SlideTextEditing& text = engine::SlideTextEditing::of(actions->controller());
        const engine::TextFormatCommand bold = engine::ToggleRun{engine::RunToggle::bold};
        if (text.isActive(bold)) {
            text.runFormat(bold);
            done.push_back("negrito");
        }
    }
    if (const auto look = devParam(p, "visual")) {
        // The look is always set with the theme's accent1 role; no parameter chooses another
        // colour.
        if (const auto value = lookNamed(*look); value && TableCells::setStyle(editing, *value, ThemeColorRole::accent1))
            done.push_back("visual");
    }
    return ready(withState({{"feito", done}}, *actions));
}

} // namespace pellavo::desktop
