// The Format tab's body for a table: its built-in style and accent, the highlighted
// parts, and the selected cells' fill, borders, border colour and width, alignment
// and the table commands. It keeps nothing: each rebuild reads the table, the
// range and the tab's remembered border settings anew.
#pragma once

#include "desktop/features/properties/panel_body.h"

#include <cstdint>
#include <functional>
#include <vector>

class QVBoxLayout;

namespace pellavo::desktop {

class ObjectActions;

class TablePanel : public PanelBody {
    Q_OBJECT
public:
    explicit TablePanel(ObjectActions& actions, QWidget* parent = nullptr);
    ~TablePanel() override;

    // Whether the Format tab shows this panel: one selected object, a table.
    [[nodiscard]] static bool shows(ObjectActions& actions);
    // Fills a column with the panel's sections (the Format tab's body shares it).
    static void buildInto(ObjectActions& actions, QWidget& column, QVBoxLayout& layout);

protected:
    void build(QWidget& column, QVBoxLayout& layout) override;

private:
    ObjectActions& m_actions;
    std::vector<std::function<void()>> m_unlisten;
};

} // namespace pellavo::desktop
