// The table tools of a slide editor: the insert-table command that asks for a size
// and puts a new table on the shown slide.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace pellavo::engine {

class EditorController;
class SlideTableEditing;

class TableTools {
public:
    // The answer of the insert-table dialog: columns and rows, or none when cancelled.
    using SizeAnswer = std::function<void(std::optional<std::pair<int, int>> columnsAndRows)>;

    explicit TableTools(EditorController& controller) : m_controller(controller) {}

    // The window's insert-table dialog; without one nothing is inserted.
    std::function<void(SizeAnswer answer)> showInsertTableDialog;

    [[nodiscard]] SlideTableEditing& editing();
    // Asks for a size and inserts a table of it; done hears the new id (none when
    // cancelled, refused or without a slide).
    void insertTable(std::function<void(std::optional<QString>)> done = nullptr);

private:
    EditorController& m_controller;
};

} // namespace pellavo::engine
