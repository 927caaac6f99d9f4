/*
 * Turns a selection's format state into the list of controls in the row, works out the texts and
 * drop-down items they show, and carries a picked value back to the formatter as a stroke or
 * shadow. The state holds widths and radii in EMU while the row speaks in points, with kPoint
 * converting between them. A stroke sent to the formatter may leave its colour or its width unset,
 * so the stroke functions take the current state to decide which part has to be filled in. They
 * share the remembered stroke colour: pickStroke writes it, applyStroke and applyLineWidth read
 * it.
 */
#include "desktop/features/context_toolbar/context_toolbar_model.h"

#include "model/shapes/connector_kind.h"
#include "model/style/fill.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

QString toolbarControlName(ToolbarControl control)
{
    // Indexed by the enum's numeric value, so the order has to match ToolbarControl entry for
    // entry: stroke has the value 15 and finds "stroke" at index 15. A control added to the enum
    // needs its name at the same position, or later controls take a neighbour's name and the last
    // one reads past the end.
    static const char* const names[] = {
        "undo",          "redo",         "leading",       "separator",  "textBox",     "shape",
        "picture",       "table",        "media",         "align",         "distribute", "group",       "ungroup",
        "order",         "fill",         "stroke",        "lineWidth",  "dash",        "startArrow",
        "endArrow",      "connectorKind", "shadow",       "opacity",    "cornerRadius", "changeShape",
        "formatPainter", "crop",         "replacePicture", "resetPicture", "tableGroup", "textGroup",
        "idle",          "trailing"};
    return QString::fromLatin1(names[size_t(control)]);
}

std::vector<ToolbarControl> composeContextToolbar(const ToolbarInputs& inputs)
{
    using C = ToolbarControl;
    // The chart and diagram buttons belong between the table and media buttons;
    // they join when their dialogs land.
    std::vector<C> row{C::undo,  C::redo,    C::leading, C::separator, C::textBox,
                       C::shape, C::picture, C::table,   C::media};
    const auto& summary = inputs.summary;
    if (summary.count >= 1) {
        row.push_back(C::separator);
        // A lone group gets align, ungroup and order; two shapes get align, distribute, group and
        // order; a lone shape gets none of these and goes straight on to its format controls.
        const bool singleGroup = summary.count == 1 && summary.hasGroup;
        if (summary.count > 1 || singleGroup) {
            row.push_back(C::align);
            if (!singleGroup)
                row.push_back(C::distribute);
            row.push_back(singleGroup ? C::ungroup : C::group);
            row.push_back(C::order);
        }
        const core::ObjectFormatState& state = inputs.state ? *inputs.state : core::ObjectFormatState::empty();
        if (!state.ids.isEmpty()) {
            // The order of the branches decides: a selected table wins over whatever the state's
            // flags say, then come pictures, then connectors. The last branch serves shapes,
            // charts and mixed selections, so it adds its controls by what the state can take.
            if (inputs.tableSelected) {
                row.insert(row.end(), {C::tableGroup, C::separator, C::textGroup});
            } else if (state.allImages) {
                row.insert(row.end(), {C::crop, C::replacePicture, C::opacity, C::stroke, C::lineWidth});
                if (state.canRound)
                    row.push_back(C::cornerRadius);
                row.insert(row.end(), {C::shadow, C::resetPicture});
            } else if (state.allConnectors) {
                row.insert(row.end(), {C::stroke, C::lineWidth, C::dash, C::startArrow, C::endArrow, C::connectorKind,
                                       C::shadow, C::opacity, C::formatPainter});
            } else {
                if (state.canFill)
                    row.push_back(C::fill);
                // A chart draws its lines from its own model: no line to set on it.
                if (state.canStroke)
                    row.insert(row.end(), {C::stroke, C::lineWidth, C::dash});
                row.insert(row.end(), {C::shadow, C::opacity});
                if (state.canRound)
                    row.push_back(C::cornerRadius);
                if (state.preset)
                    row.push_back(C::changeShape);
                row.push_back(C::formatPainter);
            }
            // The table branch has already added the text group; without the first test a table
            // with text would get it twice.
            if (!inputs.tableSelected && state.hasText && !state.allImages && !state.allConnectors)
                row.insert(row.end(), {C::separator, C::textGroup});
        }
    } else if (inputs.hasIdle) {
        row.insert(row.end(), {C::separator, C::idle});
    }
    row.push_back(C::trailing);
    return row;
}

namespace ToolbarValues {

namespace {

template <class Items, class T>
bool among(const Items& items, T value)
{
    return std::find(items.begin(), items.end(), value) != items.end();
}

// The common width in points while the line shows.
std::optional<double> visibleWidth(const core::ObjectFormatState& state)
{
    if (state.lineOn != true || !state.strokeWidth)
        return std::nullopt;
    return double(*state.strokeWidth) / double(kPoint);
}

// A null fill or an empty width leaves that part of the stroke unset, which is how callers change
// the colour without the width and the reverse.
model::Ref<model::StrokeProps> strokeWith(const model::Ref<model::Fill>& fill, std::optional<int64_t> width)
{
    auto stroke = std::make_shared<model::StrokeProps>();
    stroke->fill = fill;
    stroke->width = width;
    return stroke;
}

} // namespace

std::optional<double> lineWidthShown(const core::ObjectFormatState& state)
{
    return visibleWidth(state);
}

std::optional<double> lineWidthItem(const core::ObjectFormatState& state)
{
    const auto width = visibleWidth(state);
    if (!width)
        return std::nullopt;
    // Compared in EMU with half a unit of tolerance, enough for floating-point error but not for a
    // real difference: 9525 finds the 0.75 item, while 9526 finds none although lineWidthShown
    // still gives about 0.75.
    for (double item : kLineWidths)
        if (std::abs(item * double(kPoint) - double(*state.strokeWidth)) < 0.5)
            return item;
    return std::nullopt;
}

std::optional<int> opacityShown(const core::ObjectFormatState& state)
{
    if (!state.opacity)
        return std::nullopt;
    return int(std::round(*state.opacity * 100));
}

std::optional<int> opacityItem(const core::ObjectFormatState& state)
{
    // The lookup uses the rounded percentage, so 0.896 is shown as 90 and selects the 90 item,
    // while 0.85 is shown as 85 and selects nothing.
    const auto shown = opacityShown(state);
    return shown && among(kOpacities, *shown) ? shown : std::nullopt;
}

std::optional<int> cornerShown(const core::ObjectFormatState& state)
{
    if (!state.cornerRadius)
        return std::nullopt;
    return int(std::round(double(*state.cornerRadius) / double(kPoint)));
}

std::optional<int> cornerItem(const core::ObjectFormatState& state)
{
    // Stricter than opacity: the radius must be a whole number of points before it can match.
    // 25400 EMU selects the 2 item; 30000 EMU is also shown as 2 after rounding but selects
    // nothing.
    if (!state.cornerRadius || *state.cornerRadius % kPoint != 0)
        return std::nullopt;
    const auto shown = cornerShown(state);
    return shown && among(kCornerRadii, *shown) ? shown : std::nullopt;
}

engine::EditorToolSpec toolFor(const QString& preset)
{
    using K = engine::EditorToolKind;
    if (preset == QLatin1String("line"))
        return {.kind = K::line};
    if (preset == QLatin1String("straightConnector1"))
        return {.kind = K::connector, .connectorKind = model::ConnectorKind::straight};
    if (preset == QLatin1String("bentConnector3"))
        return {.kind = K::connector, .connectorKind = model::ConnectorKind::elbow};
    if (preset == QLatin1String("curvedConnector3"))
        return {.kind = K::connector, .connectorKind = model::ConnectorKind::curved};
    // Presets are matched by their exact name, so another connector preset such as
    // "bentConnector2" also ends up here and is drawn by the shape tool.
    return {.kind = K::shape, .variant = preset};
}

bool pickStroke(core::ObjectFormatter& formatter, const core::ObjectFormatState& state, ContextToolbarMemory& memory,
                const model::Ref<model::ColorValue>& picked)
{
    // Returns before the memory is touched, so applyStroke can still bring back the last real
    // colour afterwards.
    if (!picked) // no colour: the line goes, its width stays
        return formatter.setStroke(strokeWith(model::NoFill::instance(), std::nullopt));
    memory.lastStroke = picked;
    // A colour on a line without width would not be seen, hence the 1 pt. A width already there,
    // say 6350 EMU, is left out of the stroke and so stays.
    const bool noWidth = !state.strokeWidth || *state.strokeWidth <= 0;
    return formatter.setStroke(strokeWith(model::ColorFill::make(picked), noWidth ? std::optional<int64_t>(kPoint)
                                                                                   : std::nullopt));
}

bool applyStroke(core::ObjectFormatter& formatter, const core::ObjectFormatState& state,
                 const ContextToolbarMemory& memory)
{
    const model::Ref<model::Fill> fill = memory.lastStroke ? model::Ref<model::Fill>(model::ColorFill::make(memory.lastStroke))
                                                           : model::Ref<model::Fill>(model::NoFill::instance());
    const bool thin = !state.strokeWidth || *state.strokeWidth < 1;
    return formatter.setStroke(strokeWith(fill, thin ? std::optional<int64_t>(kPoint) : std::nullopt));
}

bool applyLineWidth(core::ObjectFormatter& formatter, const core::ObjectFormatState& state,
                    const ContextToolbarMemory& memory, double points)
{
    const auto width = int64_t(std::round(points * double(kPoint)));
    model::Ref<model::Fill> fill;
    // A line that is already on keeps its colour because the fill stays null. Otherwise a width
    // alone would leave the line hidden, so a colour goes with it, text1 if none is remembered.
    if (state.lineOn != true) {
        const model::Ref<model::ColorValue> colour =
            memory.lastStroke ? memory.lastStroke : model::ThemeColor::make(model::ThemeColorRole::text1);
        fill = model::ColorFill::make(colour);
    }
    return formatter.setStroke(strokeWith(fill, width));
}

bool toggleShadow(core::ObjectFormatter& formatter, const core::ObjectFormatState& state)
{
    // Anything but a plain true switches the shadow on, so a selection that does not agree on it
    // takes two clicks to lose its shadows.
    if (state.shadowOn == true)
        return formatter.setShadow(model::OuterShadow::none());
    auto shadow = std::make_shared<model::OuterShadow>();
    shadow->visible = true;
    shadow->color = model::FixedColor::make(0x000000, 0.4);
    // The offsets and the blur are in EMU: 3 pt to the right, 3 pt down and a 4 pt blur.
    shadow->dx = 38100;
    shadow->dy = 38100;
    shadow->blur = 50800;
    return formatter.setShadow(shadow);
}

std::optional<double> parseFontSize(const QString& text)
{
    QString cleaned;
    for (const QChar c : text)
        if (!c.isSpace())
            cleaned += c == QLatin1Char(',') ? QLatin1Char('.') : c;
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 1 || value > 4000)
        return std::nullopt;
    return value;
}

QString fontSizeText(const std::optional<int>& hundredths)
{
    if (!hundredths)
        return {};
    // Halves round away from zero: 1050 gives "11" and 1040 gives "10", so the text can differ
    // from the exact size.
    return QString::number(int(std::round(double(*hundredths) / 100)));
}

} // namespace ToolbarValues

} // namespace pellavo::desktop
