// Where the window's undo and redo go: to the text being typed in the active tab's
// editor while a text session is open there, else to the editor's document
// history; with no active tab nowhere.
#pragma once

#include "model/document/change.h"

#include <optional>

namespace pellavo::engine {
class EditorController;
class SlideTextEditing;
} // namespace pellavo::engine

namespace pellavo::desktop {

// What the active tab offers to undo through.
struct UndoTarget {
    engine::EditorController* editor = nullptr;
    // The editor's in-place text editing; none where the tab has none.
    engine::SlideTextEditing* text = nullptr;
};

// The name of the document step undone or redone; none when a text session took
// it, when there was nothing to step, or without a tab.
std::optional<model::ChangeName> routeUndo(const std::optional<UndoTarget>& activeTab);
std::optional<model::ChangeName> routeRedo(const std::optional<UndoTarget>& activeTab);

} // namespace pellavo::desktop
