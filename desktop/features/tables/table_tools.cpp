/*
 * Carries out table formatting and maps border targets, commands, looks and anchors to their
 * labels and icons. The TableCells setters each wrap a TableOps call in editCells, which hands
 * them the model and the range and takes back the resulting model. TableTools sits on top and adds
 * the TableBorderMemory kept with the editor: a chosen colour, width or target is stored first,
 * then borderStroke builds a stroke from that memory and setBorders applies it. The order matters,
 * since a stroke built before the store would carry the old value.
 */
#include "desktop/features/tables/table_tools.h"

#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/property_units.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "model/edits/table_ops.h"
#include "model/objects/table_object.h"
#include "model/style/fill.h"
#include "model/style/stroke_props.h"
#include "model/table/table_model.h"
#include "model/table/table_style_def.h"

#include <cmath>
#include <memory>

namespace pellavo::desktop {

using model::CellRange;
using model::Ref;
using model::TableModel;
using model::TableOps;

namespace {

// Names this memory's slot among the controller's companions. lastBorder casts what it finds there
// without a check at run time, so nothing else may be stored under this key.
const QString kMemoryKey = QStringLiteral("pellavo-table-tools");

} // namespace

namespace TableCells {

bool setAnchor(engine::SlideTableEditing& editing, model::TextAnchor anchor)
{
    return editing.editCells([anchor](const Ref<TableModel>& m, const CellRange& r) {
        return TableOps::verticalAnchor(m, r, anchor);
    });
}

bool setBorders(engine::SlideTableEditing& editing, model::TableBorderTarget target, const Ref<model::StrokeProps>& stroke)
{
    return editing.editCells([target, stroke](const Ref<TableModel>& m, const CellRange& r) {
        return TableOps::putBorders(m, r, target, stroke);
    });
}

bool setCellFill(engine::SlideTableEditing& editing, const Ref<model::Fill>& fill)
{
    return editing.editCells(
        [fill](const Ref<TableModel>& m, const CellRange& r) { return TableOps::fillCells(m, r, fill); });
}

bool setBands(engine::SlideTableEditing& editing, const model::TableBands& bands)
{
    // The range goes unused, as the bands belong to the whole table.
    return editing.editCells(
        [bands](const Ref<TableModel>& m, const CellRange&) { return TableOps::withBands(m, bands); });
}

bool setStyle(engine::SlideTableEditing& editing, model::TableLook look, model::ThemeColorRole accent)
{
    // A table with a styleId goes on to withBuiltInStyle even when its style matches the pair;
    // otherwise a match hands back the very m that came in.
    return editing.editCells([look, accent](const Ref<TableModel>& m, const CellRange&) {
        // The same built-in style again is no change, so it records no step.
        if (!m->styleId && model::TableStyleDef::builtInLook(m->style) == std::pair{look, accent})
            return m;
        return TableOps::withBuiltInStyle(m, look, accent);
    });
}

std::optional<std::pair<model::TableLook, model::ThemeColorRole>> builtInStyle(engine::SlideTableEditing& editing)
{
    const auto table = editing.table();
    if (!table)
        return std::nullopt;
    return model::TableStyleDef::builtInLook(table->model()->style);
}

} // namespace TableCells

engine::SlideTableEditing& TableTools::editing(ObjectActions& actions)
{
    return engine::SlideTableEditing::of(actions.controller());
}

TableBorderMemory& TableTools::lastBorder(ObjectActions& actions)
{
    // Kept beside the tab's editor, so it goes with the tab.
    auto& slot = actions.controller().companions[kMemoryKey];
    // slot is a reference into the companions, so the assignment stores the new memory there and
    // later calls find the same one. That lets setBorderWidth hold its reference while
    // applyBorders asks for the memory again.
    if (!slot)
        slot = std::make_shared<TableBorderMemory>();
    return *static_cast<TableBorderMemory*>(slot.get());
}

Ref<model::StrokeProps> TableTools::borderStroke(ObjectActions& actions)
{
    const TableBorderMemory& last = lastBorder(actions);
    // A new object each time, so a later change of the remembered width does not reach strokes
    // already handed out.
    auto stroke = std::make_shared<model::StrokeProps>();
    stroke->fill = model::ColorFill::make(last.borderColor);
    // The memory counts in points and the stroke in EMU, 12700 to a point: 2.25 becomes 28575.
    stroke->width = pointsToEmu(last.borderWidth);
    stroke->dash = model::Dash(model::DashPreset::solid);
    return stroke;
}

bool TableTools::applyBorders(ObjectActions& actions, std::optional<model::TableBorderTarget> target)
{
    if (!target) {
        auto none = std::make_shared<model::StrokeProps>();
        none->fill = model::NoFill::instance();
        // Returns before the memory is touched: with bottom remembered, clearing the borders and
        // then choosing 3 points draws a 3 point bottom border.
        return TableCells::setBorders(editing(actions), model::TableBorderTarget::all, none);
    }
    // Stored before the edit, so the target is remembered even when setBorders returns false.
    lastBorder(actions).target = *target;
    return TableCells::setBorders(editing(actions), *target, borderStroke(actions));
}

bool TableTools::setBorderWidth(ObjectActions& actions, double points)
{
    TableBorderMemory& last = lastBorder(actions);
    // Has to precede applyBorders, which reads the width back through borderStroke.
    last.borderWidth = points;
    return applyBorders(actions, last.target);
}

bool TableTools::setBorderColor(ObjectActions& actions, const Ref<model::ColorValue>& color)
{
    TableBorderMemory& last = lastBorder(actions);
    // The colour joins the remembered width and target: after 3 points on outer, a new colour
    // redraws the outer edges at 3 points.
    last.borderColor = color;
    return applyBorders(actions, last.target);
}

bool TableTools::setFill(ObjectActions& actions, const Ref<model::ColorValue>& color)
{
    // Choosing no fill leaves the remembered fill alone; only a real colour replaces it.
    if (!color)
        return TableCells::setCellFill(editing(actions), model::NoFill::instance());
    lastBorder(actions).fill = color;
    return TableCells::setCellFill(editing(actions), model::ColorFill::make(color));
}

bool TableTools::insertPicked(ObjectActions& actions, int rows, int columns)
{
    // Asked first, so without a current slide no insertion is tried.
    if (!actions.controller().slideId().value())
        return false;
    return actions.insertTable(rows, columns);
}

QString tableBorderTargetLabel(const AppLocalizations& t, std::optional<model::TableBorderTarget> target)
{
    using T = model::TableBorderTarget;
    if (!target)
        return t.noBorders();
    switch (*target) {
    case T::all: return t.allBorders();
    case T::outer: return t.outsideBorders();
    case T::inner: return t.insideBorders();
    case T::innerHorizontal: return t.insideHorizontalBorders();
    case T::innerVertical: return t.insideVerticalBorders();
    case T::top: return t.topBorder();
    case T::bottom: return t.bottomBorder();
    case T::left: return t.leftBorder();
    case T::right: return t.rightBorder();
    }
    // Reached only by a value outside the cases. The switch has no default, so a compiler that
    // checks enum switches can point out an enumerator without a label.
    return {};
}

ox::OxIcons tableBorderTargetIcon(std::optional<model::TableBorderTarget> target)
{
    using T = model::TableBorderTarget;
    if (!target)
        return ox::OxIcons::borderNone;
    if (*target == T::all)
        return ox::OxIcons::borderAll;
    if (*target == T::outer)
        return ox::OxIcons::borderOuter;
    // The other seven targets share one icon, so their buttons differ by label alone.
    return ox::OxIcons::borders;
}

QString tableCommandLabel(const AppLocalizations& t, engine::TableCommand command)
{
    using C = engine::TableCommand;
    switch (command) {
    case C::insertRowAbove: return t.insertRowAbove();
    case C::insertRowBelow: return t.insertRowBelow();
    case C::insertColumnLeft: return t.insertColumnLeft();
    case C::insertColumnRight: return t.insertColumnRight();
    case C::deleteRows: return t.deleteRows();
    case C::deleteColumns: return t.deleteColumns();
    case C::deleteTable: return t.deleteTable();
    case C::merge: return t.mergeCells();
    case C::split: return t.splitCells();
    case C::distributeRows: return t.distributeRows();
    case C::distributeColumns: return t.distributeColumns();
    }
    return {};
}

ox::OxIcons tableCommandIcon(engine::TableCommand command)
{
    using C = engine::TableCommand;
    using I = ox::OxIcons;
    switch (command) {
    case C::insertRowAbove: return I::rowInsertAbove;
    case C::insertRowBelow: return I::rowInsertBelow;
    case C::insertColumnLeft: return I::columnInsertLeft;
    case C::insertColumnRight: return I::columnInsertRight;
    case C::deleteRows: return I::rowDelete;
    case C::deleteColumns: return I::columnDelete;
    case C::deleteTable: return I::trashCan;
    case C::merge: return I::mergeCells;
    case C::split: return I::splitCells;
    case C::distributeRows: return I::rowHeight;
    case C::distributeColumns: return I::columnWidth;
    }
    // Some icon has to be returned for a value that no case covers, where tableCommandLabel can
    // return an empty string.
    return I::borders;
}

QString tableLookLabel(const AppLocalizations& t, model::TableLook look)
{
    switch (look) {
    case model::TableLook::medium: return t.tableLookMedium();
    case model::TableLook::light: return t.tableLookLight();
    case model::TableLook::grid: return t.tableLookGrid();
    case model::TableLook::plain: return t.tableLookPlain();
    }
    return {};
}

QString cellAnchorLabel(const AppLocalizations& t, model::TextAnchor anchor)
{
    switch (anchor) {
    case model::TextAnchor::top: return t.cellAlignTop();
    case model::TextAnchor::middle: return t.cellAlignMiddle();
    case model::TextAnchor::bottom: return t.cellAlignBottom();
    }
    return {};
}

ox::OxIcons cellAnchorIcon(model::TextAnchor anchor)
{
    switch (anchor) {
    case model::TextAnchor::top: return ox::OxIcons::textAlignTop;
    case model::TextAnchor::middle: return ox::OxIcons::textAlignMiddle;
    case model::TextAnchor::bottom: return ox::OxIcons::textAlignBottom;
    }
    // Falls back to the top icon, while cellAnchorLabel gives an empty text for the same value.
    return ox::OxIcons::textAlignTop;
}

QString borderWidthLabel(const QWidget* context, double points)
{
    // The number is formatted for the context, but the space and the unit follow it in every
    // locale.
    return formatDecimal(context, points) + QStringLiteral(" ") + appTextsOf(context)->pointsUnit();
}

std::optional<double> offeredBorderWidth(double points)
{
    // Exact comparison works because the panel's choices are the very doubles of this list: 2.25
    // is found, while 2 gives nullopt and is not rounded to a neighbour.
    for (double w : TableTools::kBorderWidths)
        if (w == points)
            return w;
    return std::nullopt;
}

} // namespace pellavo::desktop
