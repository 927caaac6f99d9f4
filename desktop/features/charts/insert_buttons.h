// The context toolbar's insert buttons for charts and diagrams: a menu of the
// seven chart types, and a split button whose main part inserts the last diagram
// kind (process until another is picked) with the six kinds in its menu. Both are
// disabled while the editor shows no slide. The last choice lives as long as the
// tab's toolbar and is never stored.
#pragma once

#include "model/chart/chart_enums.h"
#include "ux_kit/toolbar/ux_toolbar.h"
#include "ux_kit/toolbar/ux_toolbar_items.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace pellavo::engine {
class EditorController;
}

namespace pellavo::desktop {

struct InsertButtonMemory {
    model::ChartType lastChart = model::ChartType::column;
    QString lastDiagram = QStringLiteral("process");
};

class InsertMenuButton : public QWidget {
    Q_OBJECT
public:
    enum class Kind { chart, diagram };
    InsertMenuButton(Kind kind, engine::EditorController& editor, std::shared_ptr<InsertButtonMemory> memory,
                     std::function<void(model::ChartType)> insertChart,
                     std::function<void(const QString&)> insertDiagram, QWidget* parent = nullptr);
    ~InsertMenuButton() override;

    [[nodiscard]] ux::UxToolbarMenuButton* button() const { return m_button; }
    // What the button shows and does now.
    [[nodiscard]] const ux::UxToolbarMenuButton::Props& props() const { return m_props; }
    void refresh();

private:
    Kind m_kind;
    engine::EditorController& m_editor;
    std::shared_ptr<InsertButtonMemory> m_memory;
    std::function<void(model::ChartType)> m_insertChart;
    std::function<void(const QString&)> m_insertDiagram;
    ux::UxToolbarMenuButton* m_button = nullptr;
    ux::UxToolbarMenuButton::Props m_props;
    uint64_t m_listener = 0;
};

// The two buttons as toolbar entries sharing one memory.
[[nodiscard]] std::vector<ux::UxToolbarEntry> chartAndDiagramInsertEntries(
    engine::EditorController& editor, std::function<void(model::ChartType)> insertChart,
    std::function<void(const QString&)> insertDiagram, QWidget* context = nullptr);

} // namespace pellavo::desktop
