/*
 * Fills the arrange panel with sections for position and size, stacking order, alignment, locking
 * and snapping. Changes in the format state, the selection summary, the view options or the
 * gesture intents call for a rebuild, and build() makes the sections from the values current at
 * that moment. The widgets' handlers write back through the formatter, the object actions or the
 * controller, so a change returns to the panel by way of those notifiers. The section builders
 * share one ArrangeForm, which lives only for the build() call, so handlers must hold the
 * long-lived objects and not the form.
 */
#include "desktop/features/properties/arrange_tab.h"

#include "core/format/object_formatter.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/properties/property_fields.h"
#include "desktop/features/properties/property_row.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/forms/ux_checkbox.h"
#include "ux_kit/forms/ux_section.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

namespace pellavo::desktop {

using engine::EditorCommand;
using model::ObjectType;

ArrangeTab::ArrangeTab(ObjectActions& actions, QWidget* parent) : PanelBody(parent), m_actions(actions)
{
    setObjectName(QStringLiteral("arrange-tab"));
    engine::EditorController& c = m_actions.controller();
    // Four sources are watched because each feeds the sections: the state gives the frame, the
    // summary the lock box and ratio rule, the view options the alignment and snap controls, and
    // the intents the latched ratio and no-snap flags.
    m_stateListener = m_actions.state().addListener([this] { rebuild(); });
    m_summaryListener = c.summary().addListener([this] { rebuild(); });
    m_viewListener = c.viewOptions().addListener([this] { rebuild(); });
    m_intentListener = c.intents().addListener([this] { rebuild(); });
    // Listeners only hear later changes, so the first content is asked for here.
    rebuild();
}

// The listeners capture `this` and must be gone before the tab is. Removal goes through m_actions,
// so the actions and their controller have to outlive the tab.
ArrangeTab::~ArrangeTab()
{
    engine::EditorController& c = m_actions.controller();
    m_actions.state().removeListener(m_stateListener);
    c.summary().removeListener(m_summaryListener);
    c.viewOptions().removeListener(m_viewListener);
    c.intents().removeListener(m_intentListener);
}

// Decides whether a typed width or height scales the other side too. A latched intent wins for any
// selection; without it, only a lone image or media object keeps its ratio. One image gives true,
// while an image selected with a shape has a count of 2 and gives false.
bool ArrangeTab::keepsRatio() const
{
    engine::EditorController& c = m_actions.controller();
    if (c.intents().latched().keepProportions)
        return true;
    const engine::SelectionSummary& summary = c.summary().value();
    return summary.count == 1 && summary.types.size() == 1 &&
           (summary.types.count(ObjectType::image) || summary.types.count(ObjectType::media));
}

namespace {

// What the sections of the tab share: where they go, what runs the commands and
// formats the selection, and the bracket of a scrub.
struct ArrangeForm {
    // Parent given to the widgets as they are made; buttons are later moved into their row.
    QWidget& column;
    ObjectActions& actions;
    engine::EditorController& c;
    core::ObjectFormatter& f;
    std::shared_ptr<const AppLocalizations> t;
    // Its begin and end callbacks go to the number fields, so a whole scrub is bracketed by the
    // formatter's begin() and end().
    SectionContext context;
};

// The object name is "arrange-" followed by the command's name, so each command should appear on
// one button only if buttons are to be looked up by name.
ux::UxIconButton* commandButton(const ArrangeForm& form, EditorCommand command, ox::OxIcons icon,
                                const QString& tooltip, int quarterTurns = 0)
{
    ObjectActions& actions = form.actions;
    // Asked once, when the button is made; it stays correct only because the tab is rebuilt on
    // changes. The lambda captures the actions object through a reference, not the form, and so
    // may run long after build() has returned.
    const bool enabled = actions.canRun(command);
    auto* button = new ux::UxIconButton({.icon = icon,
                                         .tooltip = tooltip,
                                         .onPressed = enabled ? std::function<void()>([&actions, command] {
                                             (void)actions.run(command);
                                         })
                                                              : std::function<void()>(),
                                         .quarterTurns = quarterTurns},
                                        &form.column);
    button->setObjectName(QStringLiteral("arrange-") + engine::editorCommandName(command));
    button->setEnabled(enabled);
    return button;
}

// Lays the buttons out from the left, with the stretch at the end taking the spare width so they
// are not spread apart.
QWidget* buttonRow(const ArrangeForm& form, std::vector<QWidget*> buttons)
{
    auto* row = new QWidget(&form.column);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 0, 8, 0);
    h->setSpacing(4);
    for (QWidget* b : buttons) {
        // The buttons were made as children of the column; the row takes them over, so they move
        // and are deleted with it.
        b->setParent(row);
        h->addWidget(b);
    }
    h->addStretch(1);
    return row;
}

// The lock between width and height, latched as a gesture intent.
QWidget* keepRatioButton(const ArrangeForm& form, bool keep)
{
    engine::IntentSource* intents = &form.c.intents();
    auto* lock = new ux::UxIconButton({.icon = keep ? ox::OxIcons::lock : ox::OxIcons::lockOpen,
                                       .tooltip = form.t->arrangeLockAspectRatio(),
                                       .onPressed =
                                           [intents] {
                                               // The latched intents are read at the press, not
                                               // when the button was built. A fresh value is then
                                               // filled with the flipped ratio flag and the old
                                               // noSnap, since leaving noSnap out would drop a
                                               // latched no-snap. Any other intent goes back to its
                                               // default.
                                               const engine::GestureIntents latched = intents->latched();
                                               engine::GestureIntents next;
                                               next.keepProportions = !latched.keepProportions;
                                               next.noSnap = latched.noSnap;
                                               intents->latch(next);
                                           },
                                       .selected = keep},
                                      &form.column);
    lock->setObjectName(QStringLiteral("arrange-keep-ratio"));
    return lock;
}

// Row for the angle of a single object; positionSection decides when it is shown.
QWidget* rotationRow(const ArrangeForm& form, double degrees)
{
    core::ObjectFormatter& f = form.f;
    ux::UxNumberField::Props rotation;
    rotation.value = degrees;
    // The remainder folds full turns away, so 360 is stored as 0 and 370 as 10. Only the rotation
    // is named in the change, leaving position and size unset.
    rotation.onChanged = [&f](double v) { (void)f.setFrame({.rotation = std::fmod(v, 360.0)}); };
    rotation.onScrubStart = form.context.begin;
    rotation.onScrubEnd = form.context.end;
    rotation.unit = QStringLiteral("°");
    rotation.min = 0;
    // The largest angle below a full turn that one decimal can show; a fine step of 0.1 likewise
    // matches that single decimal.
    rotation.max = 359.9;
    rotation.step = 1;
    rotation.largeStep = 15;
    rotation.fineStep = 0.1;
    rotation.decimals = 1;
    rotation.semanticLabel = form.t->rotation();
    auto* field = new ux::UxNumberField(std::move(rotation), &form.column);
    field->setObjectName(QStringLiteral("arrange-rotation"));
    return new PropertyRow({.label = form.t->rotation()}, {field}, nullptr, &form.column);
}

// Needs a state whose frame is present, as it is dereferenced without a check; build() makes that
// test.
QWidget* positionSection(const ArrangeForm& form, const core::ObjectFormatState& state, bool keep)
{
    const auto& t = form.t;
    core::ObjectFormatter& f = form.f;
    const model::ObjectFrame frame = *state.frame;
    std::vector<QWidget*> rows;
    // Builds one labelled length field and appends it to `rows`, so the order of the calls is the
    // order on screen. Every field gets the scrub callbacks, and `trailing` puts an extra widget
    // at the end of its row.
    const auto lengthRow = [&](const QString& key, const QString& label, double value, std::function<void(double)> set,
                               std::optional<double> min, QWidget* trailing = nullptr) {
        auto* field = makeLengthField({.value = value,
                                       .onChanged = std::move(set),
                                       .semanticLabel = label,
                                       .min = min,
                                       .onScrubStart = form.context.begin,
                                       .onScrubEnd = form.context.end},
                                      &form.column);
        field->setObjectName(key);
        rows.push_back(new PropertyRow({.label = label}, {field}, trailing, &form.column));
    };
    // The setters name just one side of the frame each, so typing an x leaves y and the size unset
    // in the change. `f` is itself a reference, so the lambda refers to the formatter and not to
    // this function's local. Position has no minimum, unlike width and height.
    lengthRow(QStringLiteral("arrange-x"), t->axisX(), frame.x, [&f](double v) { (void)f.setFrame({.x = v}); },
              std::nullopt);
    lengthRow(QStringLiteral("arrange-y"), t->axisY(), frame.y, [&f](double v) { (void)f.setFrame({.y = v}); },
              std::nullopt);
    QWidget* lock = keepRatioButton(form, keep);
    // `keep` is copied into the handler at build time. Toggling the latch changes the intents,
    // which rebuilds the tab, and the new handlers then carry the new value.
    lengthRow(QStringLiteral("arrange-width"), t->widthLabel(), frame.width,
              [&f, keep](double v) { (void)f.setFrame({.width = v, .keepRatio = keep}); }, 12700.0, lock);
    lengthRow(QStringLiteral("arrange-height"), t->heightLabel(), frame.height,
              [&f, keep](double v) { (void)f.setFrame({.height = v, .keepRatio = keep}); }, 12700.0);
    // The angle field needs one object to speak for, and is left out when the selection is all
    // connectors. The rotate and flip buttons below are still added in both cases and rely on
    // canRun() for their enabled state.
    if (state.ids.size() == 1 && !state.allConnectors)
        rows.push_back(rotationRow(form, frame.rotation));
    rows.push_back(buttonRow(
        form, {commandButton(form, EditorCommand::rotateLeft, ox::OxIcons::rotate90, t->rotateLeft90(), 0),
               commandButton(form, EditorCommand::rotateRight, ox::OxIcons::rotate90, t->rotateRight90()),
               commandButton(form, EditorCommand::flipHorizontal, ox::OxIcons::flipHorizontal, t->flipHorizontal()),
               commandButton(form, EditorCommand::flipVertical, ox::OxIcons::flipVertical, t->flipVertical())}));
    auto* position =
        new ux::UxInspectorSection({.title = t->arrangePositionAndSize()}, std::move(rows), {}, &form.column);
    position->setObjectName(QStringLiteral("arrange-position"));
    return position;
}

// Takes no state of its own: whether a button is enabled comes from canRun() for its command, so
// the section can be built without a frame.
QWidget* orderSection(const ArrangeForm& form)
{
    const auto& t = form.t;
    auto* order = new ux::UxInspectorSection(
        {.title = t->order()},
        {buttonRow(form,
                   {commandButton(form, EditorCommand::bringToFront, ox::OxIcons::bringToFront, t->bringToFront()),
                    commandButton(form, EditorCommand::bringForward, ox::OxIcons::bringForward, t->bringForward()),
                    commandButton(form, EditorCommand::sendBackward, ox::OxIcons::sendBackward, t->sendBackward()),
                    commandButton(form, EditorCommand::sendToBack, ox::OxIcons::sendToBack, t->sendToBack())})},
        {}, &form.column);
    order->setObjectName(QStringLiteral("arrange-order"));
    return order;
}

QWidget* alignSection(const ArrangeForm& form, const engine::EditorViewOptions& view)
{
    const auto& t = form.t;
    engine::EditorController& c = form.c;
    ux::UxSegmentedControl<bool>::Props relative;
    // The segment values are the alignToSlide option itself, false for the selection and true for
    // the slide, so the chosen value is stored without translation.
    relative.segments = {{false, t->arrangeAlignToSelection(), std::nullopt, true},
                         {true, t->arrangeAlignToSlide(), std::nullopt, true}};
    relative.selected = {view.alignToSlide};
    relative.expanded = true;
    relative.label = t->arrangeAlignRelativeTo();
    relative.onChanged = [&c](std::set<bool> chosen) {
        // An empty set has no first element to read, so a cleared choice leaves the option as it
        // was.
        if (!chosen.empty())
            c.setViewOptions(c.viewOptions().value().copyWith({.alignToSlide = *chosen.begin()}));
    };
    auto* relativeControl = new ux::UxSegmentedControl<bool>(std::move(relative), &form.column);
    relativeControl->setObjectName(QStringLiteral("arrange-align-to"));
    auto* align = new ux::UxInspectorSection(
        {.title = t->align()},
        {buttonRow(form, {commandButton(form, EditorCommand::alignLeft, ox::OxIcons::alignLeft, t->alignLeft()),
                          commandButton(form, EditorCommand::alignCenter, ox::OxIcons::alignCenterH, t->alignCenter()),
                          commandButton(form, EditorCommand::alignRight, ox::OxIcons::alignRight, t->alignRight()),
                          commandButton(form, EditorCommand::alignTop, ox::OxIcons::alignTop, t->alignTop()),
                          commandButton(form, EditorCommand::alignMiddle, ox::OxIcons::alignMiddleV, t->alignMiddle()),
                          commandButton(form, EditorCommand::alignBottom, ox::OxIcons::alignBottom, t->alignBottom())}),
         buttonRow(form, {commandButton(form, EditorCommand::distributeHorizontally, ox::OxIcons::distributeH,
                                        t->distributeHorizontally()),
                          commandButton(form, EditorCommand::distributeVertically, ox::OxIcons::distributeV,
                                        t->distributeVertically())}),
         new PropertyRow({}, {relativeControl}, nullptr, &form.column)},
        {}, &form.column);
    align->setObjectName(QStringLiteral("arrange-align"));
    return align;
}

QWidget* lockSection(const ArrangeForm& form, const engine::SelectionSummary& summary)
{
    ObjectActions& actions = form.actions;
    // Three states: true, false, or no value for a mixed selection. With three objects of which
    // two are locked, allLocked is false and anyLocked is true, so neither branch sets it and the
    // box gets no value.
    std::optional<bool> locked;
    if (summary.count == 1)
        locked = summary.allLocked;
    else if (summary.allLocked)
        locked = true;
    else if (!summary.anyLocked)
        locked = false;
    ux::UxCheckbox::Props lockBox{.value = locked, .label = form.t->arrangeLockedToggle()};
    // With nothing selected the box has no handler, so it cannot run a lock command on an empty
    // selection.
    if (summary.count > 0)
        lockBox.onChanged = [&actions](bool on) { (void)actions.run(on ? EditorCommand::lock : EditorCommand::unlock); };
    auto* lockWidget = new ux::UxCheckbox(std::move(lockBox), &form.column);
    lockWidget->setObjectName(QStringLiteral("arrange-locked"));
    auto* section = new ux::UxInspectorSection({.title = form.t->arrangeLockSection()}, {lockWidget}, {}, &form.column);
    section->setObjectName(QStringLiteral("arrange-lock"));
    return section;
}

// The three boxes differ only in the option they show and the single change they make. The guides
// box also depends on the latched noSnap, which is why the tab listens to the intents.
QWidget* snapSection(const ArrangeForm& form, const engine::EditorViewOptions& view)
{
    const auto& t = form.t;
    engine::EditorController& c = form.c;
    const bool noSnap = c.intents().latched().noSnap;
    // Makes a box whose handler applies `change` to the view options held at the time of the
    // click, so options changed since the build are not overwritten. The handler copies `change`,
    // because the parameter is gone once this lambda returns, while `c` refers to the controller
    // itself.
    const auto viewBox = [&](const QString& key, const QString& label, bool value,
                             std::function<engine::EditorViewOptions::Changes(bool)> change) {
        auto* box = new ux::UxCheckbox({.value = value,
                                        .onChanged =
                                            [&c, change](bool on) {
                                                c.setViewOptions(c.viewOptions().value().copyWith(change(on)));
                                            },
                                        .label = label},
                                       &form.column);
        box->setObjectName(key);
        return box;
    };
    auto* snap = new ux::UxInspectorSection(
        {.title = t->arrangeSnapSection()},
        {viewBox(QStringLiteral("arrange-snap-guides"), t->arrangeSnapToGuides(), view.snapToGuides && !noSnap,
                 [](bool on) { return engine::EditorViewOptions::Changes{.snapToGuides = on}; }),
         viewBox(QStringLiteral("arrange-snap-grid"), t->arrangeSnapToGrid(), view.snapToGrid,
                 [](bool on) { return engine::EditorViewOptions::Changes{.snapToGrid = on}; }),
         viewBox(QStringLiteral("arrange-show-grid"), t->arrangeShowGrid(), view.grid,
                 [](bool on) { return engine::EditorViewOptions::Changes{.grid = on}; })},
        {}, &form.column);
    snap->setObjectName(QStringLiteral("arrange-snap"));
    return snap;
}

} // namespace

// Adds the sections from top to bottom. Values are read afresh from the notifiers on each call,
// and nothing here is kept for the next one.
void ArrangeTab::build(QWidget& column, QVBoxLayout& layout)
{
    const core::ObjectFormatState& state = m_actions.state().value();
    engine::EditorController& c = m_actions.controller();
    core::ObjectFormatter& f = m_actions.formatter();
    // The form is a local of this call, but the formatter, actions and controller it refers to are
    // not, which is what the handlers rely on. The begin and end pair wraps the formatter's own,
    // and must be handed on together so that a started scrub is also ended.
    const ArrangeForm form{column, m_actions, c, f, appTextsOf(&column),
                           SectionContext{m_actions, {}, gestureStart([&f] { f.begin(); }),
                                          gestureEnd([&f] { f.end(); })}};
    // Without a frame there is nothing to fill the position fields with, so that section is
    // dropped; the others do not need one and stay.
    if (state.frame)
        layout.addWidget(positionSection(form, state, keepsRatio()));
    layout.addWidget(orderSection(form));
    layout.addWidget(alignSection(form, c.viewOptions().value()));
    layout.addWidget(lockSection(form, c.summary().value()));
    layout.addWidget(snapSection(form, c.viewOptions().value()));
}

} // namespace pellavo::desktop
