/*
 * Inserts, edits and converts diagrams through the editor and runs the dialogs that lead to those
 * changes. Insertion places and selects the diagram, then hands it to editDiagram, which sends a
 * known kind to the diagram editor and another kind to a notice offering conversion. The functions
 * that change the document work at once, while those that show a dialog answer later through a
 * future. In each dialog the confirming button and the continuation share a flag, set before the
 * dialog is popped, so the answer tells whether a change was made and not merely that the dialog
 * closed.
 */
#include "desktop/features/diagrams/diagram_commands.h"

#include "core/diagrams/core_diagrams.h"
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/features/diagrams/diagram_editor.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/diagram/diagram_kinds.h"
#include "model/document/document_state.h"
#include "model/document/undo_history.h"
#include "model/edits/diagram_ops.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/object_frame.h"
#include "model/objects/diagram_object.h"
#include "ox_kit/icons/ox_icons.h"
#include "render/slide/slide_renderer.h"
#include "ux_kit/dialogs/ux_dialog.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QPointer>

namespace pellavo::desktop {

// Kinds are compared case-sensitively. diagramKindIcon tests the same six strings, so a new kind
// has to be added to both chains or it gets a proper label with the generic icon, or the reverse.
QString diagramKindLabel(const core::PellavoCoreLocalizations& texts, const QString& kind)
{
    if (kind == QLatin1String("list"))
        return texts.diagramKindList();
    if (kind == QLatin1String("process"))
        return texts.diagramKindProcess();
    if (kind == QLatin1String("cycle"))
        return texts.diagramKindCycle();
    if (kind == QLatin1String("hierarchy"))
        return texts.diagramKindHierarchy();
    if (kind == QLatin1String("matrix"))
        return texts.diagramKindMatrix();
    if (kind == QLatin1String("timeline"))
        return texts.diagramKindTimeline();
    return QStringLiteral("SmartArt");
}

ox::OxIcons diagramKindIcon(const QString& kind)
{
    if (kind == QLatin1String("list"))
        return ox::OxIcons::listBulleted;
    if (kind == QLatin1String("process"))
        return ox::OxIcons::arrowRight;
    if (kind == QLatin1String("cycle"))
        return ox::OxIcons::repeat;
    if (kind == QLatin1String("hierarchy"))
        return ox::OxIcons::outlineTree;
    if (kind == QLatin1String("matrix"))
        return ox::OxIcons::grid;
    if (kind == QLatin1String("timeline"))
        return ox::OxIcons::timeline;
    return ox::OxIcons::diagram;
}

QString diagramColorsLabel(const core::PellavoCoreLocalizations& texts, const QString& colors)
{
    if (colors == QLatin1String("colorful"))
        return texts.diagramColorColorful();
    // The accent number is the last character: "accent3" gives 3. An empty string, or one that
    // does not end in a digit, counts as accent 1; the empty case is tested first because back()
    // needs a character.
    const QChar last = colors.isEmpty() ? QChar() : colors.back();
    return texts.diagramColorAccent(last.isDigit() ? last.digitValue() : 1);
}

std::optional<QString> DiagramCommands::insertIntoEditor(engine::EditorController& editor,
                                                         const core::PellavoCoreLocalizations& texts,
                                                         const QString& kind)
{
    if (!editor.slideId().value())
        return std::nullopt;
    // Open group editing is left before anything is built, since the diagram is created on the
    // slide itself. This has already happened when a later step fails and none is returned.
    editor.exitGroup(true);
    const QString slideId = *editor.slideId().value();
    const model::Box slide = editor.scene()->slideBox();
    // On a slide of 1000 by 500 the frame is 700 by 300 with its corner at (150, 100), so the
    // margins on opposite sides are equal.
    const double width = 0.7 * slide.width;
    const double height = 0.6 * slide.height;
    const model::EmuFrame frame =
        model::ObjectFrame{(slide.width - width) / 2, (slide.height - height) / 2, width, height}.toEmu();
    const model::Presentation& current = editor.document().current();
    // The id is chosen before the objects are built, because the creation, the insertion and the
    // final selection all have to name the same diagram. The predicate reports ids the
    // presentation already contains.
    const QString id = editor.idSource().next(model::IdKind::object,
                                              [&current](const QString& candidate) { return current.contains(candidate); });
    // Building the objects and inserting them are both inside the try, so a model limit hit in
    // either step ends as none, with the selection call below not reached.
    try {
        const model::DiagramItems items = core::CoreDiagrams::defaultItems(texts, kind);
        const auto objects = model::DiagramOps::createDiagram(current, id, slideId, frame, kind, items,
                                                              editor.idSource(), texts.diagramObjectName());
        if (!editor.insertObjects(objects, model::EditName::create, {}, QStringList{id}))
            return std::nullopt;
    } catch (const model::ModelLimitException&) {
        return std::nullopt;
    }
    editor.selectIds({id});
    return id;
}

bool DiagramCommands::applyEdit(engine::EditorController& editor, const QString& diagramId,
                                const model::DiagramItems& items, const QString& kind,
                                const model::DiagramOptions& options)
{
    model::DocumentState& state = editor.document();
    const model::DiagramEdit edit =
        model::DiagramOps::editDiagram(state.current(), diagramId, editor.idSource(), items, kind, options);
    // No change means nothing is applied, so an edit without effect adds no undo step.
    if (!edit.change)
        return false;
    // The same anchor serves before and after because the edit keeps the diagram's id, unlike
    // convertToShapes, where the object is replaced.
    const model::ViewAnchor anchor{editor.slideId().value(), {diagramId}};
    state.apply(*edit.change, {.anchorBefore = anchor, .anchorAfter = anchor});
    return true;
}

bool DiagramCommands::canEdit(engine::EditorController& editor, const QString& objectId)
{
    const auto diagram = editor.document().current().find<model::DiagramObject>(objectId);
    // The null test has to come first: an id that is missing or belongs to another type of object
    // finds no diagram to ask.
    return diagram && !diagram->base().locked && model::DiagramKinds::isKnown(diagram->diagramKind());
}

model::Future<bool> DiagramCommands::openEditor(QWidget* context, engine::EditorController& editor,
                                                render::SlideRenderer& renderer, const QString& diagramId)
{
    // The diagram is checked before the dialog is built, so a locked or missing one answers false
    // without showing anything.
    if (!context || !context->isVisible() || !canEdit(editor, diagramId))
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(context);
    auto* content = new DiagramEditor(editor, renderer, diagramId, context);
    // The button can outlive the content widget, so its lambda holds a guarded pointer, which
    // turns null when the widget is destroyed.
    QPointer<DiagramEditor> shown = content;
    // Shared by the button and the continuation, since this function has returned by the time
    // either runs. It stays false on cancel, and also when apply() reports that nothing was
    // recorded.
    auto recorded = std::make_shared<bool>(false);
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, shown),
        {t->diagramEditorConfirm(),
         [shown, recorded] {
             if (!shown)
                 return;
             // An invalid outline keeps the dialog open with its notice.
             if (!shown->state().outlineValid())
                 return;
             *recorded = shown->state().apply();
             ux::uxPopRoute(shown, std::nullopt);
         },
         ux::UxButtonKind::primary, true},
    };
    return ux::showUxDialog(context, t->diagramEditorTitle(), std::move(actions), std::nullopt, content,
                            ux::UxDialogSize::large)
        .then(context, [recorded](const ox::RouteResult&) { return *recorded; });
}

model::Future<bool> DiagramCommands::editDiagram(QWidget* context, engine::EditorController& editor,
                                                 render::SlideRenderer& renderer, const QString& diagramId)
{
    const auto diagram = editor.document().current().find<model::DiagramObject>(diagramId);
    // An id that finds no diagram also falls through to openEditor, whose canEdit test then
    // answers false.
    if (diagram && !model::DiagramKinds::isKnown(diagram->diagramKind()))
        return showSmartArtNotice(context, editor, diagramId);
    return openEditor(context, editor, renderer, diagramId);
}

model::Future<bool> DiagramCommands::showSmartArtNotice(QWidget* context, engine::EditorController& editor,
                                                        const QString& objectId)
{
    if (!context || !context->isVisible())
        return model::Future<bool>::ready(false);
    const auto t = appTextsOf(context);
    auto converted = std::make_shared<bool>(false);
    QPointer<QWidget> where = context;
    // The lambda below keeps this bare pointer, so the editor has to live for as long as the
    // notice can be confirmed.
    engine::EditorController* target = &editor;
    std::vector<ux::UxDialogAction> actions{
        ux::uxCancelAction(context, where),
        {t->convertToShapes(),
         [where, converted, target, objectId] {
             *converted = convertToShapes(*target, objectId).has_value();
             // The result is stored before the pop, because closing the dialog is what leads to
             // the continuation that reads it. A conversion that fails closes the notice as well
             // and answers false.
             if (where)
                 ux::uxPopRoute(where, std::nullopt);
         },
         ux::UxButtonKind::primary, true},
    };
    return ux::showUxDialog(context, t->smartArtTitle(), std::move(actions), t->smartArtNotice())
        .then(context, [converted](const ox::RouteResult&) { return *converted; });
}

std::optional<QString> DiagramCommands::convertToShapes(engine::EditorController& editor, const QString& objectId)
{
    model::DocumentState& state = editor.document();
    if (!model::DiagramOps::isEditable(state.current(), objectId))
        return std::nullopt;
    const model::Presentation& current = state.current();
    // Only a proposal for the replacement's id: it is passed to the conversion, and the loop below
    // looks up the one really used.
    const QString newId = editor.idSource().next(
        model::IdKind::object, [&current](const QString& candidate) { return current.contains(candidate); });
    const auto change = model::DiagramOps::convertToShapes(current, objectId, editor.idSource(), newId);
    if (!change)
        return std::nullopt;
    // The change names the id it gave the replacement: the created entity that
    // takes the old one's place in its parent.
    QString made = newId;
    for (const model::EntityOp& op : change->ops()) {
        // An op without a before and with an after creates an entity; ops that alter or remove one
        // are passed over. The search stops at the first creation, so the order of the ops
        // matters. If none is found, the proposed id stands.
        if (!op.before && op.after) {
            made = op.id;
            break;
        }
    }
    const std::optional<QString> slide = editor.slideId().value();
    // The anchors differ because the old object exists only before the step and its replacement
    // only after it. With a shared anchor, one side would name an object that is not in the
    // document.
    state.apply(*change, {.anchorBefore = model::ViewAnchor{slide, {objectId}},
                          .anchorAfter = model::ViewAnchor{slide, {made}}});
    // Selected after the change is applied, since the replacement is not in the document until
    // then.
    editor.selectIds({made});
    return made;
}

model::Future<std::optional<QString>> DiagramCommands::insertDiagram(QWidget* context,
                                                                     std::shared_ptr<engine::EditorController> editor,
                                                                     render::SlideRenderer& renderer,
                                                                     const QString& kind)
{
    using Answer = std::optional<QString>;
    if (!context || !editor || editor->disposed())
        return model::Future<Answer>::ready(std::nullopt);
    const auto id = insertIntoEditor(*editor, *coreTextsOf(context), kind);
    if (!id)
        return model::Future<Answer>::ready(std::nullopt);
    const QString inserted = *id;
    // The editor's answer is dropped on purpose: the diagram is already in the document, so
    // cancelling the dialog still yields its id. Capturing the shared pointer keeps the editor
    // alive while the dialog, which holds it by reference, is open.
    return editDiagram(context, *editor, renderer, inserted)
        .then(context, [inserted, editor](bool) { return Answer(inserted); });
}

} // namespace pellavo::desktop
