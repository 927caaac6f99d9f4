/*
 * Opens the chart editor dialog on a chart and inserts new charts, returning futures that complete
 * once the dialog has closed. The dialog works on a draft held by the editor's state; the document
 * changes when the confirm action passes that draft to applyChartModel. Inserting puts the starter
 * chart into the document first and then takes the same path as editing an existing one.
 */
#include "desktop/features/charts/chart_commands.h"

#include "core/charts/core_charts.h"
#include "desktop/features/charts/chart_edits.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_command.h"
#include "engine/editor/editor_controller.h"
#include "model/document/document_state.h"
#include "model/entity/model_limits.h"
#include "model/objects/chart_object.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QPointer>

namespace pellavo::desktop {

ChartClipboardReader ChartCommands::readerOf(std::shared_ptr<engine::EditorClipboardPort> port)
{
    if (!port)
        return {};
    // The reader owns a share of the port, so the port stays alive as long as the reader does.
    // Empty text is reported as no text, which the paste code answers with its message about
    // missing cells.
    return [port](std::function<void(std::optional<QString>)> reply) {
        port->read([reply](const engine::ClipboardContent& content) {
            reply(content.text.isEmpty() ? std::nullopt : std::optional<QString>(content.text));
        });
    };
}

model::Future<bool> ChartCommands::openEditor(QWidget* context, engine::EditorController& editor,
                                              render::SlideRenderer& renderer, const QString& chartId,
                                              ChartClipboardReader clipboard)
{
    if (!context || !context->isVisible())
        return model::Future<bool>::ready(false);
    const auto chart = editor.document().current().find<model::ChartObject>(chartId);
    if (!chart || chart->base().locked)
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(context);
    auto* content = new ChartEditor(editor, renderer, chartId, std::move(clipboard), context);
    QPointer<ChartEditor> shown = content;
    // Shared by the confirm action and the continuation that runs after closing. It starts as
    // false, so cancelling or dismissing the dialog yields false without any further code.
    auto recorded = std::make_shared<bool>(false);
    engine::EditorController* target = &editor;
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {t->chartEditorConfirm(),
         [shown, recorded, target, chartId] {
             // The content may already be destroyed when the action fires; its state must not be
             // touched then.
             if (!shown)
                 return;
             ChartEditorState& state = shown->state();
             // A refused cell keeps the dialog open with the grid's message.
             if (!state.commitPendingEdit())
                 return;
             // The draft is applied against the document as it is now, which can still refuse it
             // on its limits. The dialog closes in that case too, and the result is false.
             try {
                 *recorded = applyChartModel(*target, chartId, state.model());
             } catch (const model::ModelLimitException&) {
                 *recorded = false;
             }
             ux::uxPopRoute(shown, std::nullopt);
         },
         ux::UxButtonKind::primary, true},
    };
    // The flag is read inside the continuation and not here, since it receives its value while the
    // dialog is open.
    return ux::showUxDialog(context, t->chartEditTitle(), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::large)
        .then(context, [recorded](const ox::RouteResult&) { return *recorded; });
}

model::Future<std::optional<QString>> ChartCommands::insertChart(QWidget* context,
                                                                 std::shared_ptr<engine::EditorController> editor,
                                                                 render::SlideRenderer& renderer,
                                                                 model::ChartType type)
{
    using Answer = std::optional<QString>;
    if (!context || !editor || editor->disposed())
        return model::Future<Answer>::ready(std::nullopt);
    const model::ChartModel starter = core::CoreCharts::defaultModel(*coreTextsOf(context), type);
    // Insertion happens before the dialog opens, so the editor has a real chart id to work on. Of
    // the starter model, the categories and series are handed over along with the type.
    const auto id = editor->insertChart(type, model::ChartData{starter.categories, starter.series});
    if (!id)
        return model::Future<Answer>::ready(std::nullopt);
    const QString inserted = *id;
    // The editor is held until the dialog is gone.
    return openEditor(context, *editor, renderer, inserted, readerOf(editor->clipboard))
        .then(context, [inserted, editor](bool) { return Answer(inserted); });
}

} // namespace pellavo::desktop
