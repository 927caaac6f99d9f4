#include "engine/table_edit/table_tools.h"

#include "engine/editor/editor_controller.h"
#include "engine/table_edit/slide_table_editing.h"

#include <memory>

namespace pellavo::engine {

SlideTableEditing& TableTools::editing()
{
    return SlideTableEditing::of(m_controller);
}

void TableTools::insertTable(std::function<void(std::optional<QString>)> done)
{
    const auto finish = [done](std::optional<QString> id) {
        if (done)
            done(std::move(id));
    };
    if (!m_controller.slideId().value() || !showInsertTableDialog) {
        finish(std::nullopt);
        return;
    }
    // The dialog may answer after the tools or the editor are gone: the companion
    // lives exactly as long as its controller.
    (void)editing();
    const std::weak_ptr<void> alive = m_controller.companions[QStringLiteral("pellavo-table-editing")];
    EditorController* controller = &m_controller;
    showInsertTableDialog([controller, alive, finish](std::optional<std::pair<int, int>> size) {
        if (!size || alive.expired() || controller->disposed()) {
            finish(std::nullopt);
            return;
        }
        finish(SlideTableEditing::of(*controller).insertTable(size->first, size->second));
    });
}

} // namespace pellavo::engine
