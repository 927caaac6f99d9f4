// The table formatting that the table panel, the context toolbar's table group and
// the object context menu share, and the words and icons they show for it.
//
// Every operation works on the edited table's selected cells, or on the whole
// single selected unlocked table, and records at most one "formatObjects" step.
// The tab remembers the last fill, border colour, width and target, so that the
// main part of a button applies them again; that memory lives as long as the
// tab's editor and is never saved.
#pragma once

#include "engine/table_edit/slide_table_editing.h"
#include "model/base/ref.h"
#include "model/style/color.h"
#include "model/table/table_bands.h"
#include "model/table/table_look.h"
#include "model/table/table_op_exception.h"
#include "model/text/text_enums.h"
#include "ox_kit/icons/ox_icons.h"

#include <QString>

#include <array>
#include <optional>

class QWidget;

namespace pellavo::model {
class Fill;
struct StrokeProps;
} // namespace pellavo::model

namespace pellavo::l10n {
struct Locale;
}

namespace pellavo::desktop {

class AppLocalizations;
class ObjectActions;

// What a later click applies again.
struct TableBorderMemory {
    model::Ref<model::ColorValue> fill = model::ThemeColor::make(model::ThemeColorRole::accent1);
    model::Ref<model::ColorValue> borderColor = model::ThemeColor::make(model::ThemeColorRole::text1);
    double borderWidth = 1; // points
    model::TableBorderTarget target = model::TableBorderTarget::all;
};

// Cell formats over the table editing's range, one step each; false when there is
// no table or range, or nothing changed.
namespace TableCells {
bool setAnchor(engine::SlideTableEditing& editing, model::TextAnchor anchor);
bool setBorders(engine::SlideTableEditing& editing, model::TableBorderTarget target,
                const model::Ref<model::StrokeProps>& stroke);
// Null: back to the style's fill; a NoFill: explicitly none.
bool setCellFill(engine::SlideTableEditing& editing, const model::Ref<model::Fill>& fill);
bool setBands(engine::SlideTableEditing& editing, const model::TableBands& bands);
bool setStyle(engine::SlideTableEditing& editing, model::TableLook look,
              model::ThemeColorRole accent = model::ThemeColorRole::accent1);
// The table's built-in (look, accent), none for any other style or without a table.
[[nodiscard]] std::optional<std::pair<model::TableLook, model::ThemeColorRole>> builtInStyle(
    engine::SlideTableEditing& editing);
} // namespace TableCells

class TableTools {
public:
    static constexpr std::array<double, 9> kBorderWidths{0.25, 0.5, 0.75, 1, 1.5, 2.25, 3, 4.5, 6};

    [[nodiscard]] static engine::SlideTableEditing& editing(ObjectActions& actions);
    // The tab's memory, made with its first values on first use.
    [[nodiscard]] static TableBorderMemory& lastBorder(ObjectActions& actions);

    // A target becomes the remembered one and gets the remembered stroke; none
    // removes every border of the range (an explicit empty line on all edges and
    // the facing sides of the neighbours) and keeps the remembered target.
    static bool applyBorders(ObjectActions& actions, std::optional<model::TableBorderTarget> target);
    [[nodiscard]] static model::Ref<model::StrokeProps> borderStroke(ObjectActions& actions);
    static bool setBorderWidth(ObjectActions& actions, double points);
    static bool setBorderColor(ObjectActions& actions, const model::Ref<model::ColorValue>& color);
    // A colour is remembered and filled; null gives an explicit empty fill.
    static bool setFill(ObjectActions& actions, const model::Ref<model::ColorValue>& color);
    // A picked size on the shown slide; false without a slide or when refused.
    static bool insertPicked(ObjectActions& actions, int rows, int columns);
};

inline constexpr std::array<model::TableBorderTarget, 9> kTableBorderTargets{
    model::TableBorderTarget::all,    model::TableBorderTarget::outer,  model::TableBorderTarget::inner,
    model::TableBorderTarget::innerHorizontal, model::TableBorderTarget::innerVertical, model::TableBorderTarget::top,
    model::TableBorderTarget::bottom, model::TableBorderTarget::left,   model::TableBorderTarget::right};
inline constexpr std::array<engine::TableCommand, 11> kTableCommands{
    engine::TableCommand::insertRowAbove, engine::TableCommand::insertRowBelow,  engine::TableCommand::insertColumnLeft,
    engine::TableCommand::insertColumnRight, engine::TableCommand::deleteRows,   engine::TableCommand::deleteColumns,
    engine::TableCommand::deleteTable,    engine::TableCommand::merge,           engine::TableCommand::split,
    engine::TableCommand::distributeRows, engine::TableCommand::distributeColumns};
inline constexpr std::array<model::TableLook, 4> kTableLooks{model::TableLook::medium, model::TableLook::light,
                                                             model::TableLook::grid, model::TableLook::plain};
inline constexpr std::array<model::TextAnchor, 3> kCellAnchors{model::TextAnchor::top, model::TextAnchor::middle,
                                                               model::TextAnchor::bottom};

// None: "No borders".
[[nodiscard]] QString tableBorderTargetLabel(const AppLocalizations& t, std::optional<model::TableBorderTarget> target);
[[nodiscard]] ox::OxIcons tableBorderTargetIcon(std::optional<model::TableBorderTarget> target);
[[nodiscard]] QString tableCommandLabel(const AppLocalizations& t, engine::TableCommand command);
[[nodiscard]] ox::OxIcons tableCommandIcon(engine::TableCommand command);
[[nodiscard]] QString tableLookLabel(const AppLocalizations& t, model::TableLook look);
[[nodiscard]] QString cellAnchorLabel(const AppLocalizations& t, model::TextAnchor anchor);
[[nodiscard]] ox::OxIcons cellAnchorIcon(model::TextAnchor anchor);
// "0.25 pt", "1 pt", "4,5 pt" in the context's locale.
[[nodiscard]] QString borderWidthLabel(const QWidget* context, double points);
// The remembered width when it is one of the offered ones.
[[nodiscard]] std::optional<double> offeredBorderWidth(double points);

} // namespace pellavo::desktop
