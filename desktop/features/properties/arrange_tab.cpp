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
    m_stateListener = m_actions.state().addListener([this] { rebuild(); });
    m_summaryListener = c.summary().addListener([this] { rebuild(); });
    m_viewListener = c.viewOptions().addListener([this] { rebuild(); });
    m_intentListener = c.intents().addListener([this] { rebuild(); });
    rebuild();
}

ArrangeTab::~ArrangeTab()
{
    engine::EditorController& c = m_actions.controller();
    m_actions.state().removeListener(m_stateListener);
    c.summary().removeListener(m_summaryListener);
    c.viewOptions().removeListener(m_viewListener);
    c.intents().removeListener(m_intentListener);
}

bool ArrangeTab::keepsRatio() const
{
    engine::EditorController& c = m_actions.controller();
    if (c.intents().latched().keepProportions)
        return true;
    const engine::SelectionSummary& summary = c.summary().value();
    return summary.count == 1 && summary.types.size() == 1 &&
           (summary.types.count(ObjectType::image) || summary.types.count(ObjectType::media));
}

void ArrangeTab::build(QWidget& column, QVBoxLayout& layout)
{
    const core::ObjectFormatState& state = m_actions.state().value();
    engine::EditorController& c = m_actions.controller();
    const engine::SelectionSummary& summary = c.summary().value();
    const engine::EditorViewOptions& view = c.viewOptions().value();
    core::ObjectFormatter& f = m_actions.formatter();
    ObjectActions& actions = m_actions;
    const auto t = appTextsOf(&column);
    SectionContext context{m_actions, {}, gestureStart([&f] { f.begin(); }), gestureEnd([&f] { f.end(); })};

    const auto commandButton = [&](EditorCommand command, ox::OxIcons icon, const QString& tooltip,
                                   int quarterTurns = 0) {
        const bool enabled = actions.canRun(command);
        auto* button = new ux::UxIconButton({.icon = icon,
                                             .tooltip = tooltip,
                                             .onPressed = enabled ? std::function<void()>([&actions, command] {
                                                 (void)actions.run(command);
                                             })
                                                                  : std::function<void()>(),
                                             .quarterTurns = quarterTurns},
                                            &column);
        button->setObjectName(QStringLiteral("arrange-") + engine::editorCommandName(command));
        button->setEnabled(enabled);
        return button;
    };
    const auto buttonRow = [&](std::vector<QWidget*> buttons) {
        auto* row = new QWidget(&column);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(8, 0, 8, 0);
        h->setSpacing(4);
        for (QWidget* b : buttons) {
            b->setParent(row);
            h->addWidget(b);
        }
        h->addStretch(1);
        return row;
    };

    if (state.frame) {
        const model::ObjectFrame frame = *state.frame;
        const bool keep = keepsRatio();
        std::vector<QWidget*> rows;
        const auto lengthRow = [&](const QString& key, const QString& label, double value,
                                   std::function<void(double)> set, std::optional<double> min,
                                   QWidget* trailing = nullptr) {
            auto* field = makeLengthField({.value = value,
                                           .onChanged = std::move(set),
                                           .semanticLabel = label,
                                           .min = min,
                                           .onScrubStart = context.begin,
                                           .onScrubEnd = context.end},
                                          &column);
            field->setObjectName(key);
            rows.push_back(new PropertyRow({.label = label}, {field}, trailing, &column));
        };
        lengthRow(QStringLiteral("arrange-x"), t->axisX(), frame.x, [&f](double v) { (void)f.setFrame({.x = v}); },
                  std::nullopt);
        lengthRow(QStringLiteral("arrange-y"), t->axisY(), frame.y, [&f](double v) { (void)f.setFrame({.y = v}); },
                  std::nullopt);
        engine::IntentSource* intents = &c.intents();
        auto* lock = new ux::UxIconButton({.icon = keep ? ox::OxIcons::lock : ox::OxIcons::lockOpen,
                                           .tooltip = t->arrangeLockAspectRatio(),
                                           .onPressed =
                                               [intents] {
                                                   const engine::GestureIntents latched = intents->latched();
                                                   engine::GestureIntents next;
                                                   next.keepProportions = !latched.keepProportions;
                                                   next.noSnap = latched.noSnap;
                                                   intents->latch(next);
                                               },
                                           .selected = keep},
                                          &column);
        lock->setObjectName(QStringLiteral("arrange-keep-ratio"));
        lengthRow(QStringLiteral("arrange-width"), t->widthLabel(), frame.width,
                  [&f, keep](double v) { (void)f.setFrame({.width = v, .keepRatio = keep}); }, 12700.0, lock);
        lengthRow(QStringLiteral("arrange-height"), t->heightLabel(), frame.height,
                  [&f, keep](double v) { (void)f.setFrame({.height = v, .keepRatio = keep}); }, 12700.0);
        if (state.ids.size() == 1 && !state.allConnectors) {
            ux::UxNumberField::Props rotation;
            rotation.value = frame.rotation;
            rotation.onChanged = [&f](double v) { (void)f.setFrame({.rotation = std::fmod(v, 360.0)}); };
            rotation.onScrubStart = context.begin;
            rotation.onScrubEnd = context.end;
            rotation.unit = QStringLiteral("°");
            rotation.min = 0;
            rotation.max = 359.9;
            rotation.step = 1;
            rotation.largeStep = 15;
            rotation.fineStep = 0.1;
            rotation.decimals = 1;
            rotation.semanticLabel = t->rotation();
            auto* field = new ux::UxNumberField(std::move(rotation), &column);
            field->setObjectName(QStringLiteral("arrange-rotation"));
            rows.push_back(new PropertyRow({.label = t->rotation()}, {field}, nullptr, &column));
        }
        rows.push_back(buttonRow({commandButton(EditorCommand::rotateLeft, ox::OxIcons::rotate90, t->rotateLeft90(), 0),
                                  commandButton(EditorCommand::rotateRight, ox::OxIcons::rotate90, t->rotateRight90()),
                                  commandButton(EditorCommand::flipHorizontal, ox::OxIcons::flipHorizontal,
                                                t->flipHorizontal()),
                                  commandButton(EditorCommand::flipVertical, ox::OxIcons::flipVertical,
                                                t->flipVertical())}));
        auto* position = new ux::UxInspectorSection({.title = t->arrangePositionAndSize()}, std::move(rows), {}, &column);
        position->setObjectName(QStringLiteral("arrange-position"));
        layout.addWidget(position);
    }

    auto* order = new ux::UxInspectorSection(
        {.title = t->order()},
        {buttonRow({commandButton(EditorCommand::bringToFront, ox::OxIcons::bringToFront, t->bringToFront()),
                    commandButton(EditorCommand::bringForward, ox::OxIcons::bringForward, t->bringForward()),
                    commandButton(EditorCommand::sendBackward, ox::OxIcons::sendBackward, t->sendBackward()),
                    commandButton(EditorCommand::sendToBack, ox::OxIcons::sendToBack, t->sendToBack())})},
        {}, &column);
    order->setObjectName(QStringLiteral("arrange-order"));
    layout.addWidget(order);

    ux::UxSegmentedControl<bool>::Props relative;
    relative.segments = {{false, t->arrangeAlignToSelection(), std::nullopt, true},
                         {true, t->arrangeAlignToSlide(), std::nullopt, true}};
    relative.selected = {view.alignToSlide};
    relative.expanded = true;
    relative.label = t->arrangeAlignRelativeTo();
    relative.onChanged = [&c](std::set<bool> chosen) {
        if (!chosen.empty())
            c.setViewOptions(c.viewOptions().value().copyWith({.alignToSlide = *chosen.begin()}));
    };
    auto* relativeControl = new ux::UxSegmentedControl<bool>(std::move(relative), &column);
    relativeControl->setObjectName(QStringLiteral("arrange-align-to"));
    auto* align = new ux::UxInspectorSection(
        {.title = t->align()},
        {buttonRow({commandButton(EditorCommand::alignLeft, ox::OxIcons::alignLeft, t->alignLeft()),
                    commandButton(EditorCommand::alignCenter, ox::OxIcons::alignCenterH, t->alignCenter()),
                    commandButton(EditorCommand::alignRight, ox::OxIcons::alignRight, t->alignRight()),
                    commandButton(EditorCommand::alignTop, ox::OxIcons::alignTop, t->alignTop()),
                    commandButton(EditorCommand::alignMiddle, ox::OxIcons::alignMiddleV, t->alignMiddle()),
                    commandButton(EditorCommand::alignBottom, ox::OxIcons::alignBottom, t->alignBottom())}),
         buttonRow({commandButton(EditorCommand::distributeHorizontally, ox::OxIcons::distributeH,
                                  t->distributeHorizontally()),
                    commandButton(EditorCommand::distributeVertically, ox::OxIcons::distributeV,
                                  t->distributeVertically())}),
         new PropertyRow({}, {relativeControl}, nullptr, &column)},
        {}, &column);
    align->setObjectName(QStringLiteral("arrange-align"));
    layout.addWidget(align);

    std::optional<bool> locked;
    if (summary.count == 1)
        locked = summary.allLocked;
    else if (summary.allLocked)
        locked = true;
    else if (!summary.anyLocked)
        locked = false;
    ux::UxCheckbox::Props lockBox{.value = locked, .label = t->arrangeLockedToggle()};
    if (summary.count > 0)
        lockBox.onChanged = [&actions](bool on) { (void)actions.run(on ? EditorCommand::lock : EditorCommand::unlock); };
    auto* lockWidget = new ux::UxCheckbox(std::move(lockBox), &column);
    lockWidget->setObjectName(QStringLiteral("arrange-locked"));
    auto* lockSection = new ux::UxInspectorSection({.title = t->arrangeLockSection()}, {lockWidget}, {}, &column);
    lockSection->setObjectName(QStringLiteral("arrange-lock"));
    layout.addWidget(lockSection);

    const bool noSnap = c.intents().latched().noSnap;
    const auto viewBox = [&](const QString& key, const QString& label, bool value,
                             std::function<engine::EditorViewOptions::Changes(bool)> change) {
        auto* box = new ux::UxCheckbox({.value = value,
                                        .onChanged =
                                            [&c, change](bool on) {
                                                c.setViewOptions(c.viewOptions().value().copyWith(change(on)));
                                            },
                                        .label = label},
                                       &column);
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
        {}, &column);
    snap->setObjectName(QStringLiteral("arrange-snap"));
    layout.addWidget(snap);
}

} // namespace pellavo::desktop
