/*
 * Sends an undo or redo to the open text session of the active tab if there is one, and otherwise
 * to the document history, reporting the name of a document step that was taken.
 */
#include "desktop/features/canvas_area/undo_routing.h"

#include "engine/editor/editor_controller.h"
#include "engine/text_edit/slide_text_editing.h"
#include "engine/text_edit/text_edit_session.h"

namespace pellavo::desktop {

namespace {

std::optional<model::ChangeName> route(const std::optional<UndoTarget>& tab, bool redo)
{
    if (!tab || !tab->editor)
        return std::nullopt;
    if (tab->text)
        if (const auto session = tab->text->session().value()) {
            (void)(redo ? session->redo() : session->undo());
            return std::nullopt;
        }
    engine::EditorController& editor = *tab->editor;
    // The name is read before stepping, because the step moves the history and its next undo or
    // redo entry would then be a different one.
    const std::optional<model::ChangeName> name = redo ? editor.history().value().redo : editor.history().value().undo;
    const bool stepped = redo ? editor.redo() : editor.undo();
    return stepped ? name : std::nullopt;
}

} // namespace

std::optional<model::ChangeName> routeUndo(const std::optional<UndoTarget>& activeTab)
{
    return route(activeTab, false);
}

std::optional<model::ChangeName> routeRedo(const std::optional<UndoTarget>& activeTab)
{
    return route(activeTab, true);
}

} // namespace pellavo::desktop
