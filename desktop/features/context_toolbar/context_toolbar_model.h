// What the context toolbar shows for a selection, and what its value controls do.
//
// The row is composed from the editor's selection summary and the format state of
// the tab's object actions; nothing is remembered but the last colours and shape a
// user applied (`ContextToolbarMemory`, lost with the toolbar). Every rule here is
// a plain function over those values, so the widget only lays them out.
#pragma once

#include "core/format/object_formatter.h"
#include "engine/editor/editor_tool.h"
#include "engine/editor/editor_values.h"
#include "model/base/ref.h"
#include "model/style/color.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::desktop {

enum class ToolbarControl : uint8_t {
    // The fixed group.
    undo,
    redo,
    leading,
    separator,
    textBox,
    shape,
    picture,
    table,
    media,
    // Arrange.
    align,
    distribute,
    group,
    ungroup,
    order,
    // Shapes, connectors and pictures.
    fill,
    stroke,
    lineWidth,
    dash,
    startArrow,
    endArrow,
    connectorKind,
    shadow,
    opacity,
    cornerRadius,
    changeShape,
    formatPainter,
    crop,
    replacePicture,
    resetPicture,
    // Whole groups built elsewhere.
    tableGroup,
    textGroup,
    idle,
    trailing,
};
[[nodiscard]] QString toolbarControlName(ToolbarControl control); // "lineWidth"

struct ToolbarInputs {
    engine::SelectionSummary summary;
    const core::ObjectFormatState* state = nullptr;
    bool tableSelected = false;
    bool hasIdle = false;
};

// The row left to right, separators included.
[[nodiscard]] std::vector<ToolbarControl> composeContextToolbar(const ToolbarInputs& inputs);

// The last values applied from the toolbar, for the main part of its buttons.
struct ContextToolbarMemory {
    model::Ref<model::ColorValue> lastFill = model::ThemeColor::make(model::ThemeColorRole::accent1);
    model::Ref<model::ColorValue> lastStroke = model::ThemeColor::make(model::ThemeColorRole::text1);
    model::Ref<model::ColorValue> lastTextColor = model::ThemeColor::make(model::ThemeColorRole::accent2);
    QString lastShape = QStringLiteral("rect");
};

namespace ToolbarValues {

inline constexpr std::array<double, 9> kLineWidths{0.25, 0.5, 0.75, 1, 1.5, 2.25, 3, 4.5, 6};
inline constexpr std::array<int, 10> kOpacities{100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
inline constexpr std::array<int, 8> kCornerRadii{0, 2, 4, 8, 12, 16, 24, 32};
inline constexpr std::array<model::DashPreset, 7> kDashes{
    model::DashPreset::solid,   model::DashPreset::sysDot,   model::DashPreset::sysDash,    model::DashPreset::dash,
    model::DashPreset::dashDot, model::DashPreset::longDash, model::DashPreset::longDashDot};
inline constexpr int64_t kPoint = 12700;

// The drop-down's item (in points) and the text it shows; none when mixed, hidden
// or not among the items.
[[nodiscard]] std::optional<double> lineWidthItem(const core::ObjectFormatState& state);
[[nodiscard]] std::optional<double> lineWidthShown(const core::ObjectFormatState& state);
[[nodiscard]] std::optional<int> opacityItem(const core::ObjectFormatState& state);
[[nodiscard]] std::optional<int> opacityShown(const core::ObjectFormatState& state);
[[nodiscard]] std::optional<int> cornerItem(const core::ObjectFormatState& state);
[[nodiscard]] std::optional<int> cornerShown(const core::ObjectFormatState& state);

// The tool a gallery shape draws with: lines and the three connectors have tools
// of their own, everything else is the shape tool with the preset.
[[nodiscard]] engine::EditorToolSpec toolFor(const QString& preset);

// A picked line colour (null: no colour) on the targets: the colour is remembered
// and gets a 1 pt line when the common width is absent or zero.
bool pickStroke(core::ObjectFormatter& formatter, const core::ObjectFormatState& state, ContextToolbarMemory& memory,
                const model::Ref<model::ColorValue>& picked);
// The main part: the remembered colour, 1 pt when the width is absent or below 1 EMU.
bool applyStroke(core::ObjectFormatter& formatter, const core::ObjectFormatState& state,
                 const ContextToolbarMemory& memory);
// A width in points; a hidden line gets the remembered colour as well.
bool applyLineWidth(core::ObjectFormatter& formatter, const core::ObjectFormatState& state,
                    const ContextToolbarMemory& memory, double points);
bool toggleShadow(core::ObjectFormatter& formatter, const core::ObjectFormatState& state);

// --- Text group ---------------------------------------------------------------------
inline constexpr std::array<int, 23> kFontSizes{8,  9,  10, 11, 12, 14, 16, 18, 20, 24, 28, 32,
                                                36, 40, 44, 48, 54, 60, 66, 72, 80, 88, 96};
inline constexpr std::array<int, 6> kLineSpacings{100000, 115000, 150000, 200000, 250000, 300000};

// Typed text with blanks removed and a decimal comma read as a point; a number from
// 1 to 4000 points, else none.
[[nodiscard]] std::optional<double> parseFontSize(const QString& text);
// The size box's text: the common size in whole points, empty when sizes differ.
[[nodiscard]] QString fontSizeText(const std::optional<int>& hundredths);

} // namespace ToolbarValues

} // namespace pellavo::desktop
