/*
 * Builds toolbar buttons that insert a chart or a diagram and remember the last choice. refresh()
 * rebuilds the whole set of button properties from the current slide and the shared memory; it
 * runs at construction, when the slide id changes and after a pick. A pick writes the memory first
 * and then, on a later turn of the event loop, refreshes the button and calls the insert function.
 * The controller must outlive the buttons, which hold it by reference.
 */
#include "desktop/features/charts/insert_buttons.h"

#include "core/l10n/generated/pellavo_core_localizations.h"
#include "core/l10n/model_labels.h"
#include "desktop/features/charts/chart_edits.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "model/diagram/diagram_kinds.h"
#include "ox_kit/icons/ox_icons.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

namespace pellavo::desktop {

InsertMenuButton::InsertMenuButton(Kind kind, engine::EditorController& editor,
                                   std::shared_ptr<InsertButtonMemory> memory,
                                   std::function<void(model::ChartType)> insertChart,
                                   std::function<void(const QString&)> insertDiagram, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_editor(editor), m_memory(std::move(memory)),
      m_insertChart(std::move(insertChart)), m_insertDiagram(std::move(insertDiagram))
{
    setObjectName(kind == Kind::chart ? QStringLiteral("toolbar-chart") : QStringLiteral("toolbar-diagram"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new ux::UxToolbarMenuButton({}, this);
    layout->addWidget(m_button);
    QPointer<InsertMenuButton> self = this;
    m_listener = editor.slideId().addListener([self] {
        if (self)
            self->refresh();
    });
    refresh();
}

InsertMenuButton::~InsertMenuButton()
{
    // A disposed controller keeps its listeners untouched, but it is still asked, so the object
    // itself must exist here.
    if (!m_editor.disposed())
        m_editor.slideId().removeListener(m_listener);
}

void InsertMenuButton::refresh()
{
    const auto t = appTextsOf(this);
    const auto core = coreTextsOf(this);
    const bool hasSlide = m_editor.slideId().value().has_value();
    ux::UxToolbarMenuButton::Props props;
    QPointer<InsertMenuButton> self = this;
    if (m_kind == Kind::chart) {
        // The menu value is the enum as an int and onSelected casts it back, so both sides must
        // keep the same form.
        for (model::ChartType type : chartTypesOffered())
            props.items.push_back({int(type), core::chartTypeLabel(*core, type), chartTypeIcon(type)});
        props.value = int(m_memory->lastChart);
        props.tooltip = t->chartInsertTooltip();
        // With no slide the callback stays empty, which leaves the button disabled.
        if (hasSlide)
            props.onSelected = [self](const QVariant& v) {
                if (!self)
                    return;
                const auto type = model::ChartType(v.toInt());
                self->m_memory->lastChart = type;
                // Copied here so the delayed call carries its own function. The timer has the
                // button as its context and does not fire once the button is gone.
                const auto insert = self->m_insertChart;
                // After the menu has closed: the dialog takes the focus from here.
                QTimer::singleShot(0, self, [self, insert, type] {
                    if (self)
                        self->refresh();
                    if (insert)
                        insert(type);
                });
            };
    } else {
        for (const QString& kind : model::DiagramKinds::known())
            props.items.push_back({kind, diagramKindLabel(*core, kind), diagramKindIcon(kind)});
        props.value = m_memory->lastDiagram;
        props.split = true;
        props.tooltip = t->diagramInsertTooltip();
        if (hasSlide)
            props.onSelected = [self](const QVariant& v) {
                if (!self)
                    return;
                const QString kind = v.toString();
                self->m_memory->lastDiagram = kind;
                const auto insert = self->m_insertDiagram;
                // Delayed like a chart pick; it also keeps refresh() from replacing this callback
                // while it is running.
                QTimer::singleShot(0, self, [self, insert, kind] {
                    if (self)
                        self->refresh();
                    if (insert)
                        insert(kind);
                });
            };
    }
    // Copied before the move below, so props() reports what the button was given.
    m_props = props;
    m_button->setMenuButtonProps(std::move(props));
}

std::vector<ux::UxToolbarEntry> chartAndDiagramInsertEntries(engine::EditorController& editor,
                                                             std::function<void(model::ChartType)> insertChart,
                                                             std::function<void(const QString&)> insertDiagram,
                                                             QWidget* context)
{
    using Kind = InsertMenuButton::Kind;
    // Captured by value in both entries, so a button built again later still starts from the last
    // choice.
    auto memory = std::make_shared<InsertButtonMemory>();
    engine::EditorController* target = &editor;
    // If the context is gone by the time an entry is built, data() gives null and the button is
    // made without a parent.
    const QPointer<QWidget> texts = context;
    const auto make = [=](Kind kind) {
        return ux::UxToolbarEntry{.build = [=]() -> QWidget* {
            // Made inside the context, so its first texts are the window's; the toolbar moves it.
            return new InsertMenuButton(kind, *target, memory, insertChart, insertDiagram, texts.data());
        }};
    };
    return {make(Kind::chart), make(Kind::diagram)};
}

} // namespace pellavo::desktop
