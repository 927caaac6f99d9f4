/*
 * Builds the menu of slide-object commands for the current selection and shows it at a canvas
 * point. The open function turns the request point into slide and screen coordinates, then has the
 * entry list assembled from what the controller reports at that moment: the selection summary, the
 * format state and the single selected id. Choices run later, from callbacks that hold plain
 * pointers to the actions, the controller or the table editing, so those objects must outlive the
 * menu. Whether an item is enabled is decided once while building and does not follow later
 * changes.
 */
#include "desktop/features/canvas_area/object_context_menu.h"

#include "core/shortcuts/shortcut_table.h"
#include "desktop/features/diagrams/diagram_commands.h"
#include "desktop/features/properties/object_actions.h"
#include "desktop/features/shapes_images/shapes_images_commands.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/shared/app_texts.h"
#include "engine/editor/editor_controller.h"
#include "desktop/features/tables/table_tools.h"
#include "engine/table_edit/slide_table_editing.h"
#include "model/document/document_state.h"
#include "model/edits/diagram_ops.h"
#include "model/objects/chart_object.h"
#include "model/objects/media_object.h"
#include "ux_kit/menu/ux_context_menu.h"

#include <QPointer>

namespace pellavo::desktop::ObjectContextMenu {

using engine::EditorCommand;
using ux::UxMenuDivider;
using ux::UxMenuEntry;
using ux::UxMenuItem;
using ux::UxSubmenu;

namespace {

// The Linux desktop key binding is looked up whatever the running platform is. An action without a
// binding there would simply leave the item without a key hint.
std::optional<ux::UxActivator> shortcutOf(core::ShortcutAction action)
{
    return core::ShortcutTable::forAction(action).activatorFor(ox::OxTargetPlatform::linuxDesktop);
}

// Turns an editor command into an item whose enabled flag is sampled from canRun now, while the
// command itself runs when the item is chosen. The callback keeps a pointer to the actions rather
// than the reference parameter, because it runs after this function has returned. Without a
// shortcut argument the item shows no key hint.
UxMenuItem commandItem(ObjectActions& actions, EditorCommand command, const QString& label,
                       std::optional<core::ShortcutAction> shortcut = std::nullopt)
{
    ObjectActions* target = &actions;
    return UxMenuItem{.label = label,
                      .onSelected = [target, command] { target->run(command); },
                      .activator = shortcut ? shortcutOf(*shortcut) : std::nullopt,
                      .enabled = actions.canRun(command)};
}

// Entries placed ahead of the general ones when a table is selected. Row, column and cell commands
// go to the table editing of the controller, which also decides whether they are enabled; borders
// go through the actions instead. The border and anchor items carry no enabled check of their own.
std::vector<UxMenuEntry> tableEntries(const AppLocalizations& t, ObjectActions& actions)
{
    using T = engine::TableCommand;
    auto& table = engine::SlideTableEditing::of(actions.controller());
    ObjectActions* target = &actions;
    auto* editing = &table;
    // This helper captures by reference and must not leave the function, but the callback it
    // creates copies the editing pointer and the command, so the finished item can be kept.
    const auto item = [&](T command, const QString& label) -> UxMenuEntry {
        return UxMenuItem{.label = label,
                          .onSelected = [editing, command] { editing->run(command); },
                          .enabled = table.canRun(command)};
    };
    UxSubmenu borders{.label = t.borders(), .entries = {}};
    // The fourth choice is an empty optional, not a missing value: it gets its own label and is
    // passed to applyBorders like the three named targets, so the submenu has four items.
    for (auto border : {std::optional(model::TableBorderTarget::all), std::optional(model::TableBorderTarget::outer),
                        std::optional(model::TableBorderTarget::inner), std::optional<model::TableBorderTarget>()})
        borders.entries.push_back(UxMenuItem{.label = tableBorderTargetLabel(t, border),
                                             .onSelected = [target, border] { (void)TableTools::applyBorders(*target, border); }});
    UxSubmenu anchors{.label = t.alignmentInCell(), .entries = {}};
    for (model::TextAnchor anchor : kCellAnchors)
        anchors.entries.push_back(UxMenuItem{.label = cellAnchorLabel(t, anchor), .onSelected = [editing, anchor] {
                                                 (void)TableCells::setAnchor(*editing, anchor);
                                             }});
    // The closing divider separates the table block from cut, copy and paste, which the caller
    // appends directly behind it.
    return {UxSubmenu{.label = t.tableInsertAction(),
                      .entries = {item(T::insertRowAbove, t.insertRowAbove()), item(T::insertRowBelow, t.insertRowBelow()),
                                  item(T::insertColumnLeft, t.insertColumnLeft()),
                                  item(T::insertColumnRight, t.insertColumnRight())}},
            UxSubmenu{.label = t.deleteAction(),
                      .entries = {item(T::deleteRows, t.deleteRows()), item(T::deleteColumns, t.deleteColumns()),
                                  item(T::deleteTable, t.deleteTable())}},
            item(T::merge, t.mergeCells()),
            item(T::split, t.splitCells()),
            item(T::distributeRows, t.distributeRows()),
            item(T::distributeColumns, t.distributeColumns()),
            std::move(borders),
            std::move(anchors),
            UxMenuDivider{}};
}

} // namespace

// Assembles the list from top to bottom: table block, clipboard, order and align, group and lock,
// formatting, then entries that depend on the kind of object. Commands built with commandItem stay
// in the list greyed out when they cannot run, whereas the object-specific ones further down are
// added on a condition and are otherwise absent.
std::vector<UxMenuEntry> entries(QWidget* context, ObjectActions& actions, model::Vec2 at)
{
    const auto t = appTextsOf(context);
    engine::EditorController& controller = actions.controller();
    ObjectActions* target = &actions;
    // Built before the selection is examined because both the empty-selection menu and the full
    // one use it. The slide point is copied into the callback, so the paste lands where the menu
    // was requested, not where the pointer is when the item is chosen.
    const UxMenuItem paste{.label = t->contextMenuPasteHere(),
                           .onSelected = [target, at] { target->paste(at); },
                           .activator = shortcutOf(core::ShortcutAction::paste),
                           .enabled = actions.canRun(EditorCommand::paste)};
    const auto summary = controller.summary().value();
    // With nothing selected the menu ends here with two items, paste and select all; the code
    // below may assume at least one object.
    if (summary.count == 0)
        return {paste, commandItem(actions, EditorCommand::selectAll, t->contextMenuSelectAll(),
                                   core::ShortcutAction::selectAll)};

    std::vector<UxMenuEntry> out;
    if (actions.isTableSelected())
        out = tableEntries(*t, actions);
    out.push_back(commandItem(actions, EditorCommand::cut, t->contextMenuCut(), core::ShortcutAction::cut));
    out.push_back(commandItem(actions, EditorCommand::copy, t->contextMenuCopy(), core::ShortcutAction::copy));
    out.push_back(paste);
    out.push_back(commandItem(actions, EditorCommand::duplicate, t->duplicate(), core::ShortcutAction::duplicate));
    out.push_back(commandItem(actions, EditorCommand::delete_, t->deleteAction()));
    out.push_back(UxMenuDivider{});
    out.push_back(UxSubmenu{.label = t->order(),
                            .entries = {commandItem(actions, EditorCommand::bringToFront, t->bringToFront()),
                                        commandItem(actions, EditorCommand::bringForward, t->bringForward()),
                                        commandItem(actions, EditorCommand::sendBackward, t->sendBackward()),
                                        commandItem(actions, EditorCommand::sendToBack, t->sendToBack())}});
    out.push_back(UxSubmenu{.label = t->align(),
                            .entries = {commandItem(actions, EditorCommand::alignLeft, t->alignLeft()),
                                        commandItem(actions, EditorCommand::alignCenter, t->alignCenter()),
                                        commandItem(actions, EditorCommand::alignRight, t->alignRight()),
                                        commandItem(actions, EditorCommand::alignTop, t->alignTop()),
                                        commandItem(actions, EditorCommand::alignMiddle, t->alignMiddle()),
                                        commandItem(actions, EditorCommand::alignBottom, t->alignBottom()),
                                        UxMenuDivider{},
                                        commandItem(actions, EditorCommand::distributeHorizontally,
                                                    t->distributeHorizontally()),
                                        commandItem(actions, EditorCommand::distributeVertically,
                                                    t->distributeVertically())}});
    // One slot serves both commands. Ungroup wins whenever it can run; otherwise Group is shown,
    // disabled if the selection cannot be grouped.
    if (actions.canRun(EditorCommand::ungroup))
        out.push_back(commandItem(actions, EditorCommand::ungroup, t->ungroup(), core::ShortcutAction::ungroup));
    else
        out.push_back(commandItem(actions, EditorCommand::group, t->group(), core::ShortcutAction::group));
    // A single locked object is enough to offer Unlock: with three objects selected and one
    // locked, the menu shows Unlock and not Lock.
    if (summary.anyLocked)
        out.push_back(commandItem(actions, EditorCommand::unlock, t->unlock()));
    else
        out.push_back(commandItem(actions, EditorCommand::lock, t->lock()));
    out.push_back(UxMenuDivider{});
    out.push_back(UxMenuItem{.label = t->copyFormatting(),
                             .onSelected = [target] { target->copyFormat(); },
                             .activator = shortcutOf(core::ShortcutAction::copyFormatting),
                             .enabled = actions.canCopyFormat()});
    out.push_back(UxMenuItem{.label = t->pasteFormatting(),
                             .onSelected = [target] { target->pasteFormat(); },
                             .activator = shortcutOf(core::ShortcutAction::pasteFormatting),
                             .enabled = actions.canPasteFormat()});
    const core::ObjectFormatState state = actions.state().value();
    // Crop needs exactly one object and that object must be an image, while the crop-to-shape
    // submenu below needs just one image somewhere in the selection. Two images, or an image with
    // a text box, therefore get the submenu but not Crop.
    if (state.allImages && state.ids.size() == 1)
        out.push_back(UxMenuItem{.label = t->crop(), .onSelected = [target] { target->crop(); }});
    if (actions.editPointsTarget())
        out.push_back(UxMenuItem{.label = t->editPoints(), .onSelected = [target] { target->editPoints(); }});
    if (summary.types.count(model::ObjectType::image) > 0)
        out.push_back(UxSubmenu{.label = t->cropToShape(), .entries = ShapesImagesCommands::maskEntries(context, actions)});
    if (const auto single = controller.selection().value().single()) {
        // The callbacks below outlive the selection value read here, so they take their own copy
        // of the id. The widget is held through a QPointer, which turns null if the window goes
        // away before an item is chosen.
        const QString id = *single;
        QPointer<QWidget> where = context;
        engine::EditorController* editor = &controller;
        // This reference serves the checks made while building. The callbacks leave it out and go
        // through the controller, because the current document may have been replaced by the time
        // they run.
        const model::Presentation& document = controller.document().current();
        // A locked chart gets no edit entry, which matches the chart editor's own refusal to open
        // on one.
        if (const auto chart = document.find<model::ChartObject>(id); chart && !chart->base().locked)
            out.push_back(UxMenuItem{.label = t->chartEditTitle(), .onSelected = [editor, id] { editor->activate(id); }});
        if (DiagramCommands::canEdit(controller, id))
            out.push_back(UxMenuItem{.label = t->diagramEditMenu(), .onSelected = [editor, id] { editor->activate(id); }});
        if (model::DiagramOps::isEditable(document, id))
            out.push_back(UxMenuItem{.label = t->convertToShapes(),
                                     .onSelected = [editor, id] { (void)DiagramCommands::convertToShapes(*editor, id); }});
        if (controller.document().current().find<model::MediaObject>(id))
            out.push_back(UxMenuItem{.label = t->mediaOptionsMenuItem(),
                                     .onSelected = [target, where, id] { target->editMediaOptions(where, id); }});
        // Added for any single selected object, whatever its type, and so outside the type checks
        // above.
        out.push_back(UxMenuItem{.label = t->altTextMenu(), .onSelected = [target, where] { target->editAltText(where); }});
    }
    return out;
}

void open(QWidget* canvas, ObjectActions& actions, const engine::EditorContextMenuRequest& request)
{
    // A canvas without visible area has no meaningful point to convert, so the request is dropped
    // before any coordinates are computed.
    if (!canvas || !canvas->isVisible() || canvas->width() <= 0 || canvas->height() <= 0)
        return;
    // The same request point is needed twice: in slide units for the paste position, and in screen
    // pixels for placing the menu. The entries get the top-level window as their context, so
    // dialogs opened from them belong to the window rather than to the canvas.
    const model::Vec2 at = actions.controller().viewport().toSlide(request.x, request.y);
    const QPointF global = canvas->mapToGlobal(QPointF(request.x, request.y));
    (void)ux::UxContextMenu::show(canvas, entries(canvas->window(), actions, at), global);
}

} // namespace pellavo::desktop::ObjectContextMenu
