/*
 * Builds the formatting controls for the selected objects from the current format state, and sends
 * each edit straight to the object formatter. The controls are not updated in place: listeners on
 * the object, text, table and revision notifiers call rebuild(), and build() lays out the sections
 * again from fresh state. A snapshot of the state and palette taken at build time lets the object
 * listener skip changes that would look the same here. Continuous edits such as scrubbing a number
 * or dragging a slider are bracketed by the formatter's begin() and end(), handed to the sections
 * through a shared context.
 */
#include "desktop/features/properties/format_tab.h"

#include "core/format/object_formatter.h"
#include "desktop/features/properties/color_button.h"
#include "desktop/features/properties/format_values.h"
#include "desktop/features/properties/gradient_editor.h"
#include "desktop/features/properties/gradient_stops.h"
#include "desktop/features/properties/image_adjust_section.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/property_fields.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/features/properties/property_units.h"
#include "desktop/features/properties/text_scale.h"
#include "desktop/features/tables/table_panel.h"
#include "desktop/features/text_props/text_box_sections.h"
#include "desktop/features/text_props/text_more_section.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "engine/table_edit/slide_table_editing.h"
#include "engine/text_edit/slide_text_editing.h"
#include "model/style/arrow_head.h"
#include "model/style/dash.h"
#include "model/style/fill.h"
#include "ox_kit/base/kit_text.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/fields/ux_dropdown.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_form_row.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/notices/ux_notice_bar.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"
#include "ux_kit/values/ux_slider.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

using core::FillKind;
using model::ArrowType;
using model::DashPreset;
using model::Ref;

// Several presets share one label: dot and sysDot both read as dotted, and the two dash-dot-dot
// forms read as long dash-dot. The label therefore cannot be turned back into a preset, and the
// dropdown in buildLine() keeps the enum number as its item value instead.
QString dashLabel(const AppLocalizations& t, DashPreset dash)
{
    switch (dash) {
    case DashPreset::solid:
        return t.dashSolid();
    case DashPreset::dot:
    case DashPreset::sysDot:
        return t.dashDotted();
    case DashPreset::sysDash:
        return t.dashShortDash();
    case DashPreset::dash:
        return t.dashDashed();
    case DashPreset::dashDot:
    case DashPreset::sysDashDot:
        return t.dashDashDot();
    case DashPreset::longDash:
        return t.dashLongDash();
    case DashPreset::longDashDot:
    case DashPreset::longDashDotDot:
    case DashPreset::sysDashDotDot:
        return t.dashLongDashDot();
    }
    // Reached by a number that matches none of the enumerators, which then reads as solid.
    return t.dashSolid();
}

// Each arrow type has a label of its own, unlike the dashes. A number outside the enumerators
// falls through the switch and reads as no arrow.
QString arrowLabel(const AppLocalizations& t, ArrowType arrow)
{
    switch (arrow) {
    case ArrowType::none:
        return t.arrowNone();
    case ArrowType::triangle:
        return t.arrowTriangle();
    case ArrowType::stealth:
        return t.arrowStealth();
    case ArrowType::diamond:
        return t.arrowDiamond();
    case ArrowType::oval:
        return t.arrowOval();
    case ArrowType::open:
        return t.arrowOpen();
    }
    return t.arrowNone();
}

namespace {

// The rows are created by the callers with the column as parent and are moved into the section
// here, so a caller's vector must not be used afterwards. The key becomes the object name under
// which the section can be looked up.
QWidget* section(QWidget& column, const QString& title, const QString& key, std::vector<QWidget*> rows)
{
    auto* widget = new ux::UxInspectorSection({.title = title}, std::move(rows), {}, &column);
    widget->setObjectName(key);
    return widget;
}

// Returns the pointer with its own type, so a widget can be created, named and put in a row list
// within a single expression.
template <class W>
W* named(W* widget, const QString& key)
{
    widget->setObjectName(key);
    return widget;
}

// A null colour gives nullopt, which the colour button takes to mean mixed, so callers can pass a
// state colour on without checking it first.
std::optional<QColor> shown(const Ref<model::FixedColor>& color)
{
    if (!color)
        return std::nullopt;
    return displayColorOf(*color);
}

// The percentage as the interface writes it, for a value 0..1.
QString percentText(const AppLocalizations& t, double value)
{
    // Rounds instead of truncating, because products of decimal fractions can land just below the
    // whole number: 0.29 * 100 is 28.999999999999996 in a double, which a plain int conversion
    // would show as 28 and lround turns into 29.
    return t.percentValue(int(std::lround(value * 100)));
}

} // namespace

// The listeners capture this and the destructor reads the notifiers through the actions again, so
// the actions must outlive the tab.
FormatTab::FormatTab(ObjectActions& actions, QWidget* parent) : PanelBody(parent), m_actions(actions)
{
    setObjectName(QStringLiteral("format-tab"));
    // Only this listener compares before rebuilding. The object state also carries the frame, so
    // it changes during moves that alter nothing shown here.
    m_stateListener = m_actions.state().addListener([this] {
        if (showsOtherThanBuilt())
            rebuild();
    });
    // The text, open-section and table cell notifiers hold values that are not part of the stored
    // snapshot, so the comparison could not notice their changes and these listeners rebuild every
    // time.
    m_textListener = engine::SlideTextEditing::of(m_actions.controller()).format().addListener([this] { rebuild(); });
    m_moreListener = TextMoreSection::open().addListener([this] { rebuild(); });
    m_cellsListener = engine::SlideTableEditing::of(m_actions.controller()).state().addListener([this] { rebuild(); });
    // A table's style and bands change without changing the format state.
    m_revisionListener = m_actions.controller().revision().addListener([this] {
        // A revision can come from any edit, so the rebuild is limited to the time when the table
        // panel is what the tab shows.
        if (TablePanel::shows(m_actions))
            rebuild();
    });
    // Makes the first content directly instead of waiting for a notifier to fire.
    rebuild();
}

// Each id goes back to the notifier that issued it. A listener added in the constructor needs its
// counterpart here, or its lambda would keep a pointer to a destroyed tab.
FormatTab::~FormatTab()
{
    m_actions.state().removeListener(m_stateListener);
    engine::SlideTextEditing::of(m_actions.controller()).format().removeListener(m_textListener);
    TextMoreSection::open().removeListener(m_moreListener);
    engine::SlideTableEditing::of(m_actions.controller()).state().removeListener(m_cellsListener);
    m_actions.controller().revision().removeListener(m_revisionListener);
}

// The tab shows no position or size: a move, or its undo, leaves it as it is.
core::ObjectFormatState FormatTab::shownPart(const core::ObjectFormatState& state)
{
    // Works on a copy, so the live state keeps its frame. Both sides of the comparison have to
    // pass through here: build() stores the reduced form, and a full state set against it would
    // differ whenever a frame is present.
    core::ObjectFormatState shown = state;
    shown.frame.reset();
    return shown;
}

// The test for m_built comes first because the later terms dereference it; before the first build
// the answer is simply true. The palette is compared separately, as a theme can change its colours
// while the object state stays equal.
bool FormatTab::showsOtherThanBuilt() const
{
    return !m_built || !(shownPart(m_actions.state().value()) == m_built->state)
        || themeSwatchesOf(m_actions.controller()) != m_built->palette;
}

void FormatTab::build(QWidget& column, QVBoxLayout& layout)
{
    const core::ObjectFormatState& state = m_actions.state().value();
    // Recorded before the early returns below, so the empty hint and the table panel count as
    // built content too. Recorded later, those two cases would leave the snapshot stale and the
    // state listener would compare against the wrong selection.
    m_built = Built{shownPart(state), themeSwatchesOf(m_actions.controller())};
    const auto t = appTextsOf(&column);
    if (state.ids.isEmpty()) {
        layout.addWidget(named(new ux::UxEmptyState({.title = t->nothingSelected(), .message = t->formatEmptyHint()},
                                                    {}, &column),
                               QStringLiteral("format-empty")));
        return;
    }
    // The table panel replaces all the sections below, including the reset button, so nothing
    // after this point runs for a table.
    if (TablePanel::shows(m_actions)) {
        TablePanel::buildInto(m_actions, column, layout);
        return;
    }
    core::ObjectFormatter& f = m_actions.formatter();
    // The context is a local of this call, while the widgets live on after it. Handlers must copy
    // what they need from it, as the begin and end callbacks are copied below, and not keep a
    // reference to the context itself.
    SectionContext context{m_actions, themeSwatchesOf(m_actions.controller()), gestureStart([&f] { f.begin(); }),
                           gestureEnd([&f] { f.end(); })};
    // The can... flags decide whether a section exists at all, whereas shadow, opacity and image
    // adjustment are added without a test here. The order of these calls is the order on screen.
    if (state.canFill)
        buildFill(context, column, layout);
    if (state.canStroke)
        buildLine(context, column, layout);
    buildShadow(context, column, layout);
    buildOpacity(context, column, layout);
    layout.addWidget(new ImageAdjustSection(context, &column));
    if (state.canRound)
        buildCorners(context, column, layout);
    if (state.hasText) {
        layout.addWidget(new TextBoxSection(context, &column));
        layout.addWidget(new ParagraphSection(context, &column));
        layout.addWidget(new TextMoreSection(context, &column));
    }
    // With nothing to reset the handler is an empty function as well as the button being disabled.
    // The formatter is captured by reference, which holds because it is reached through the
    // actions and not created here.
    auto* reset = new ux::UxButton({.label = t->shapeFormatReset(),
                                    .onPressed = state.canReset ? std::function<void()>([&f] { (void)f.resetAppearance(); })
                                                                : std::function<void()>(),
                                    .kind = ux::UxButtonKind::secondary,
                                    .icon = ox::OxIcons::reset},
                                   &column);
    reset->setObjectName(QStringLiteral("format-reset"));
    reset->setEnabled(state.canReset);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 0);
    row->addWidget(reset);
    row->addStretch(1);
    layout.addLayout(row);
}

void FormatTab::buildFill(SectionContext& context, QWidget& column, QVBoxLayout& layout)
{
    const core::ObjectFormatState& state = m_actions.state().value();
    const auto t = appTextsOf(&column);
    core::ObjectFormatter& f = m_actions.formatter();
    std::vector<QWidget*> rows;
    // The set stays empty for a mixed selection, where fillKind is unset, and for a picture fill,
    // which has no segment of its own. In both cases no segment is highlighted.
    std::set<FillKind> selected;
    if (state.fillKind && *state.fillKind != FillKind::picture)
        selected.insert(*state.fillKind);
    // These three are copied out of the state because the handler below runs later, when the state
    // reference may already show other values.
    const Ref<model::GradientFill> gradient = state.gradient;
    const Ref<model::ColorValue> value = state.fillValue;
    const Ref<model::FixedColor> resolved = state.fillColor;
    ux::UxSegmentedControl<FillKind>::Props kinds;
    kinds.segments = {{FillKind::none, t->shapeFillNone(), ox::OxIcons::block, true},
                      {FillKind::solid, t->shapeFillSolid(), ox::OxIcons::fillSolid, true},
                      {FillKind::gradient, t->shapeFillGradient(), ox::OxIcons::gradientLinear, true}};
    kinds.selected = selected;
    kinds.expanded = true;
    kinds.label = t->formatFill();
    // An empty set, meaning that no segment is left chosen, is ignored, so the fill stays as it
    // was.
    kinds.onChanged = [&f, gradient, value, resolved](std::set<FillKind> chosen) {
        if (chosen.empty())
            return;
        switch (*chosen.begin()) {
        case FillKind::none:
            (void)f.setFill(model::NoFill::instance());
            break;
        case FillKind::solid: {
            // Picks the colour in order of preference: the first gradient stop, then the present
            // fill value, then accent 1. A gradient from red to blue becomes solid red, while a
            // shape that had neither gradient nor value starts with the theme accent.
            Ref<model::ColorValue> color = model::ThemeColor::make(model::ThemeColorRole::accent1);
            if (gradient && !gradient->stops.empty() && gradient->stops.front().color)
                color = gradient->stops.front().color;
            else if (value)
                color = value;
            (void)f.setFill(model::ColorFill::make(color));
            break;
        }
        // Starts from the resolved fixed colour, not from the fill value, which may be a theme
        // reference. It can be null here when the selection has no single colour.
        case FillKind::gradient:
            (void)f.setFill(GradientStops::newGradientFill(resolved));
            break;
        // No segment offers a picture, so this case exists only to cover the enum and changes
        // nothing.
        case FillKind::picture:
            break;
        }
    };
    rows.push_back(named(new ux::UxSegmentedControl<FillKind>(std::move(kinds), &column),
                         QStringLiteral("format-fill-kind")));
    // An unset fillKind does not equal any kind, so a mixed selection gets neither the colour row
    // nor the gradient editor, just the segments.
    if (state.fillKind == FillKind::solid) {
        auto* button = makeColorButton({.icon = ox::OxIcons::fillColor,
                                        .tooltip = t->chooseFill(),
                                        .color = shown(resolved),
                                        .palette = context.palette,
                                        .onPicked = [&f](const Ref<model::ColorValue>& c) {
                                            (void)f.setFill(model::ColorFill::make(c));
                                        },
                                        .onStart = context.begin,
                                        .onEnd = context.end},
                                       &column);
        button->setObjectName(QStringLiteral("format-fill-color"));
        // Shows the resolved colour even when the fill is stored as a theme reference. Without a
        // resolved colour the text stays empty.
        auto* hex = new ox::KitText(&column);
        hex->setObjectName(QStringLiteral("format-fill-hex"));
        const ux::UxTextStyle caption = ux::UxTextStyles::caption(&column);
        ox::KitText::Props text;
        // The mask drops everything above the lower 24 bits, and the padding keeps leading zeros:
        // 0xFF00FF0A becomes 00ff0a and then #00FF0A.
        if (resolved)
            text.text = QStringLiteral("#%1").arg(resolved->rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
        text.font = caption.font;
        text.color = caption.color;
        hex->setProps(text);
        rows.push_back(new PropertyRow({.label = t->color()}, {button, hex}, nullptr, &column));
    }
    // Needs the gradient itself as well as the kind, since the editor is built around an existing
    // gradient and has nothing to edit without one.
    if (state.fillKind == FillKind::gradient && gradient) {
        auto* editor = new GradientEditor({.gradient = gradient,
                                           .palette = context.palette,
                                           .onChanged = [&f](const Ref<model::GradientFill>& g) { (void)f.setFill(g); },
                                           .onStart = context.begin,
                                           .onEnd = context.end},
                                          &column);
        editor->setContentsMargins(12, 0, 12, 0);
        rows.push_back(editor);
    }
    layout.addWidget(section(column, t->formatFill(), QStringLiteral("format-fill"), std::move(rows)));
}

// Each control sends a new StrokeProps with only its own field filled in. Colour, width and dash
// are thus edited separately, and a selection with different widths does not have one width
// written to all when just its colour is changed.
void FormatTab::buildLine(SectionContext& context, QWidget& column, QVBoxLayout& layout)
{
    const core::ObjectFormatState& state = m_actions.state().value();
    const auto t = appTextsOf(&column);
    core::ObjectFormatter& f = m_actions.formatter();
    std::vector<QWidget*> rows;
    // A line switched on keeps a width of its own; one resolved from the theme or
    // the defaults does not count, so a shape without one gets 1 pt.
    std::vector<std::optional<int64_t>> own;
    // Reads the strokes stored on the objects, not the resolved width in the state. Every target
    // adds one entry, empty if it has no stroke or its stroke has no width, so objects without a
    // width still take part in the result.
    for (const auto& target : f.targets()) {
        const model::Ref<model::StrokeProps>& stroke = target->object()->base().appearance->stroke;
        own.push_back(stroke ? stroke->width : std::nullopt);
    }
    const std::optional<int64_t> width = core::ObjectFormatter::common(own);
    // A selection made up wholly of connectors gets no on/off box; it gets the arrowhead rows
    // further down instead.
    if (!state.allConnectors) {
        rows.push_back(named(new ux::UxCheckbox({.value = state.lineOn,
                                                 .onChanged =
                                                     [&f, width](bool on) {
                                                         // The width was worked out when the section was
                                                         // built and is captured by value, so switching on
                                                         // passes the objects' own width back and not the
                                                         // resolved one shown in the field.
                                                         if (on) {
                                                             (void)f.setStroke(FormatValues::lineOn(width));
                                                             return;
                                                         }
                                                         // Off is written as an explicit no-fill, which is
                                                         // different from leaving the fill unset. The width
                                                         // is not mentioned in this edit.
                                                         auto off = std::make_shared<model::StrokeProps>();
                                                         off->fill = model::NoFill::instance();
                                                         (void)f.setStroke(off);
                                                     },
                                                 .label = t->shapeFormatWithOutline()},
                                                &column),
                             QStringLiteral("format-line-on")));
    }
    // lineOn has three states. Unset compares unequal to false, so a selection where some objects
    // have a line still gets the rows; only a definite off hides them.
    if (state.lineOn != false) {
        auto* button = makeColorButton({.icon = ox::OxIcons::strokeColor,
                                        .tooltip = t->chooseOutline(),
                                        .color = shown(state.strokeColor),
                                        .palette = context.palette,
                                        .onPicked =
                                            [&f](const Ref<model::ColorValue>& c) {
                                                auto stroke = std::make_shared<model::StrokeProps>();
                                                stroke->fill = model::ColorFill::make(c);
                                                (void)f.setStroke(stroke);
                                            },
                                        .onStart = context.begin,
                                        .onEnd = context.end},
                                       &column);
        button->setObjectName(QStringLiteral("format-line-color"));
        rows.push_back(new PropertyRow({.label = t->color()}, {button}, nullptr, &column));
        // Widths are stored in EMU, 12700 to the point: 19050 is shown as 1.5 pt. Without a common
        // width the value stays unset, so the field does not claim a number.
        std::optional<double> points;
        if (state.strokeWidth)
            points = double(*state.strokeWidth) / 12700.0;
        auto* widthField = makePointsField({.value = points,
                                            .onChanged =
                                                [&f](double pt) {
                                                    auto stroke = std::make_shared<model::StrokeProps>();
                                                    stroke->width = pointsToEmu(pt);
                                                    (void)f.setStroke(stroke);
                                                },
                                            .semanticLabel = t->weight(),
                                            .max = 100,
                                            .onScrubStart = context.begin,
                                            .onScrubEnd = context.end},
                                           &column);
        widthField->setObjectName(QStringLiteral("format-line-width"));
        rows.push_back(new PropertyRow({.label = t->weight()}, {widthField}, nullptr, &column));
        ux::UxDropdown::Props dash;
        // Offers one preset for each distinct label, seven in all, so no text appears twice.
        // Choosing the dotted entry writes sysDot, and the entry with dashes and dots writes
        // dashDot. A preset added here should bring a label of its own.
        for (const DashPreset preset : {DashPreset::solid, DashPreset::sysDot, DashPreset::sysDash, DashPreset::dash,
                                        DashPreset::dashDot, DashPreset::longDash, DashPreset::longDashDot})
            dash.items.push_back({int(preset), dashLabel(*t, preset)});
        if (state.dash)
            dash.value = int(*state.dash);
        dash.semanticLabel = t->dash();
        dash.onChanged = [&f](const QVariant& v) {
            auto stroke = std::make_shared<model::StrokeProps>();
            stroke->dash = model::Dash(DashPreset(v.toInt()));
            (void)f.setStroke(stroke);
        };
        rows.push_back(new PropertyRow({.label = t->dash()},
                                       {named(new ux::UxDropdown(std::move(dash), &column),
                                              QStringLiteral("format-line-dash"))},
                                       nullptr, &column));
        if (state.allConnectors) {
            // Captures by reference, which is fine because it is called twice below and is gone
            // when this function returns. The dropdown handler inside outlives it and therefore
            // copies start.
            const auto arrowRow = [&](bool start) {
                ux::UxDropdown::Props arrows;
                for (const ArrowType type : {ArrowType::none, ArrowType::triangle, ArrowType::stealth,
                                             ArrowType::diamond, ArrowType::oval, ArrowType::open})
                    arrows.items.push_back({int(type), arrowLabel(*t, type)});
                // Unset when the connectors differ at this end; the dropdown then gets no value.
                const std::optional<ArrowType> current = start ? state.startArrow : state.endArrow;
                if (current)
                    arrows.value = int(*current);
                const QString label = start ? t->startArrowhead() : t->endArrowhead();
                arrows.semanticLabel = label;
                arrows.onChanged = [&f, start](const QVariant& v) {
                    const ArrowType type = ArrowType(v.toInt());
                    // The end that is not being edited is passed as nullopt, so choosing a start
                    // arrow does not bring the end arrow into the edit.
                    if (start)
                        (void)f.setArrows(type, std::nullopt);
                    else
                        (void)f.setArrows(std::nullopt, type);
                };
                auto* dropdown = named(new ux::UxDropdown(std::move(arrows), &column),
                                       start ? QStringLiteral("format-start-arrow") : QStringLiteral("format-end-arrow"));
                rows.push_back(new PropertyRow({.label = label}, {dropdown}, nullptr, &column));
            };
            arrowRow(true);
            arrowRow(false);
        }
    }
    layout.addWidget(section(column, t->shapeFormatOutlineSection(), QStringLiteral("format-line"), std::move(rows)));
}

// Unlike a stroke, a shadow is sent whole: each handler starts from a copy of the present shadow
// and changes one aspect, so the others are kept.
void FormatTab::buildShadow(SectionContext& context, QWidget& column, QVBoxLayout& layout)
{
    const core::ObjectFormatState& state = m_actions.state().value();
    const auto t = appTextsOf(&column);
    core::ObjectFormatter& f = m_actions.formatter();
    std::vector<QWidget*> rows;
    rows.push_back(named(new ux::UxCheckbox({.value = state.shadowOn,
                                             .onChanged =
                                                 [&f](bool on) {
                                                     (void)f.setShadow(on ? FormatValues::defaultShadow()
                                                                          : FormatValues::shadowOff());
                                                 },
                                             .label = t->shapeFormatWithShadow()},
                                            &column),
                         QStringLiteral("format-shadow-on")));
    // The detail rows need a definite on. Both off and mixed leave just the checkbox, because the
    // rows edit one concrete shadow.
    if (state.shadowOn == true && state.shadow) {
        // Copied by value, since the handlers run after this function has returned. A shadow that
        // is present but not visible is replaced by the default one, so the fields start from
        // usable numbers.
        const model::OuterShadow base = state.shadow->visible ? *state.shadow : *FormatValues::defaultShadow();
        std::optional<QColor> color;
        // The cast is valid for a fixed colour only, so the kind is tested first; for other kinds
        // the button gets no colour.
        if (base.color && base.color->isFixed())
            color = displayColorOf(base.color->as<model::FixedColor>());
        auto* button = makeColorButton({.icon = ox::OxIcons::dropShadow,
                                        .tooltip = t->shadowColor(),
                                        .color = color,
                                        .palette = context.palette,
                                        .onPicked =
                                            [&f, base](const Ref<model::ColorValue>& c) {
                                                // base is const inside the lambda and serves every
                                                // later pick, so the change is made on a fresh copy.
                                                auto shadow = std::make_shared<model::OuterShadow>(base);
                                                shadow->visible = true;
                                                shadow->color = c;
                                                (void)f.setShadow(shadow);
                                            },
                                        .onStart = context.begin,
                                        .onEnd = context.end},
                                       &column);
        button->setObjectName(QStringLiteral("format-shadow-color"));
        rows.push_back(new PropertyRow({.label = t->color()}, {button}, nullptr, &column));
        // Distance and angle are two views of one offset, and shadowAt() needs both. Each field
        // passes its own new value with the other as it was at build time: with 4 pt at 45
        // degrees, entering 90 in the angle field calls shadowAt(base, 4, 90).
        const double distance = FormatValues::shadowDistance(base);
        const double angle = FormatValues::shadowAngle(base);
        auto* distanceField = makePointsField({.value = distance,
                                               .onChanged =
                                                   [&f, base, angle](double pt) {
                                                       (void)f.setShadow(FormatValues::shadowAt(base, pt, angle));
                                                   },
                                               .semanticLabel = t->shadowDistance(),
                                               .max = 200,
                                               .onScrubStart = context.begin,
                                               .onScrubEnd = context.end},
                                              &column);
        distanceField->setObjectName(QStringLiteral("format-shadow-distance"));
        rows.push_back(new PropertyRow({.label = t->shadowDistance()}, {distanceField}, nullptr, &column));
        ux::UxNumberField::Props angleProps;
        angleProps.value = angle;
        angleProps.onChanged = [&f, base, distance](double degrees) {
            (void)f.setShadow(FormatValues::shadowAt(base, distance, degrees));
        };
        angleProps.onScrubStart = context.begin;
        angleProps.onScrubEnd = context.end;
        angleProps.unit = QStringLiteral("°");
        angleProps.min = 0;
        // Stops at 359 because 360 would be the same direction as 0. From 45, a normal step leads
        // to 60 and a large one to 90.
        angleProps.max = 359;
        angleProps.step = 15;
        angleProps.largeStep = 45;
        angleProps.fineStep = 0.1;
        angleProps.decimals = 0;
        angleProps.semanticLabel = t->angle();
        auto* angleField = named(new ux::UxNumberField(std::move(angleProps), &column),
                                 QStringLiteral("format-shadow-angle"));
        rows.push_back(new PropertyRow({.label = t->angle()}, {angleField}, nullptr, &column));
        // Blur is held in EMU, so 50800 is shown as 4 pt, and pointsToEmu() converts the entry
        // back before it is stored.
        auto* blurField = makePointsField({.value = double(base.blur) / 12700.0,
                                           .onChanged =
                                               [&f, base](double pt) {
                                                   auto shadow = std::make_shared<model::OuterShadow>(base);
                                                   shadow->visible = true;
                                                   shadow->blur = pointsToEmu(pt);
                                                   (void)f.setShadow(shadow);
                                               },
                                           .semanticLabel = t->blur(),
                                           .max = 200,
                                           .onScrubStart = context.begin,
                                           .onScrubEnd = context.end},
                                          &column);
        blurField->setObjectName(QStringLiteral("format-shadow-blur"));
        rows.push_back(new PropertyRow({.label = t->blur()}, {blurField}, nullptr, &column));
    }
    layout.addWidget(section(column, t->shapeFormatShadowSection(), QStringLiteral("format-shadow"), std::move(rows)));
}

// The slider and the readout beside it are both filled from the state, and the slider's drag is
// bracketed by the begin and end callbacks like the number fields.
void FormatTab::buildOpacity(SectionContext& context, QWidget& column, QVBoxLayout& layout)
{
    const core::ObjectFormatState& state = m_actions.state().value();
    const auto t = appTextsOf(&column);
    core::ObjectFormatter& f = m_actions.formatter();
    // A shared pointer of its own, captured by valueText below, keeps the texts alive for as long
    // as the slider can ask for them.
    const std::shared_ptr<const AppLocalizations> texts = t;
    ux::UxSlider::Props slider;
    // A slider needs some position, so a mixed selection puts it at full opacity. The readout
    // below stays empty in that case, which is what tells mixed apart from a real 100 percent.
    slider.value = state.opacity.value_or(1.0);
    slider.onChanged = [&f](double v) { (void)f.setOpacity(v); };
    // The slider passes its value along and the gesture callbacks take none, so these lambdas drop
    // it. They copy the callbacks because the context does not outlive build().
    slider.onChangeStart = [begin = context.begin](double) { begin(); };
    slider.onChangeEnd = [end = context.end](double) { end(); };
    // Opacity runs from 0 to 1, so these steps are 5 and 25 percentage points.
    slider.step = 0.05;
    slider.pageStep = 0.25;
    slider.label = t->opacity();
    slider.valueText = [texts](double v) { return percentText(*texts, v); };
    auto* sliderWidget = named(new ux::UxSlider(std::move(slider), &column), QStringLiteral("format-opacity"));
    auto* readout = new ox::KitText(&column);
    readout->setObjectName(QStringLiteral("format-opacity-readout"));
    const ux::UxTextStyle body = ux::UxTextStyles::sized(&column, 12);
    ox::KitText::Props text;
    if (state.opacity)
        text.text = percentText(*t, *state.opacity);
    text.font = body.font;
    text.color = body.color;
    text.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // Digits of equal width keep the number steady as it changes.
    text.tabularFigures = true;
    readout->setProps(text);
    // A fixed width keeps the slider from changing length between texts such as 5% and 100%.
    // Rounding up avoids losing a fraction of a pixel: a scaled 48.4 becomes 49.
    readout->setFixedWidth(int(std::ceil(scaledWidth(44))));
    auto* row = new PropertyRow({}, {sliderWidget, readout}, nullptr, &column);
    layout.addWidget(section(column, t->opacityLabel(), QStringLiteral("format-opacity-section"), {row}));
}

// Called only if the state says the selection can be rounded. The radius is converted from EMU to
// points for display and back on entry, so 63500 is shown as 5 pt.
void FormatTab::buildCorners(SectionContext& context, QWidget& column, QVBoxLayout& layout)
{
    const core::ObjectFormatState& state = m_actions.state().value();
    const auto t = appTextsOf(&column);
    core::ObjectFormatter& f = m_actions.formatter();
    std::optional<double> points;
    // Without a common radius the field gets no value, so differing corners are not shown as zero;
    // an entry then sets the radius through the formatter.
    if (state.cornerRadius)
        points = double(*state.cornerRadius) / 12700.0;
    auto* field = makePointsField({.value = points,
                                   .onChanged = [&f](double pt) { (void)f.setCornerRadius(pointsToEmu(pt)); },
                                   .semanticLabel = t->cornerRadius(),
                                   .max = 1000,
                                   .onScrubStart = context.begin,
                                   .onScrubEnd = context.end},
                                  &column);
    field->setObjectName(QStringLiteral("format-corner-radius"));
    auto* row = new PropertyRow({.label = t->shapeFormatCornerRadius()}, {field}, nullptr, &column);
    layout.addWidget(section(column, t->cornerRadius(), QStringLiteral("format-corners"), {row}));
}

} // namespace pellavo::desktop
