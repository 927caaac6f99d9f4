// The second tab of the properties pane: position, size and rotation as numbers,
// the keep-ratio lock, quarter turns and flips, stacking order, alignment and
// distribution, the lock flag, and the editor's snapping and grid options.
// Geometry goes through the formatter, commands through the tab's object actions,
// snapping to the editor's view options (not the document).
#pragma once

#include "desktop/features/properties/panel_body.h"
#include "engine/editor/notifier.h"

namespace pellavo::desktop {

class ArrangeTab : public PanelBody {
    Q_OBJECT
public:
    ArrangeTab(ObjectActions& actions, QWidget* parent = nullptr);
    ~ArrangeTab() override;

    // A latched keep ratio, or a single picture or media object, whose ratio always stays.
    [[nodiscard]] bool keepsRatio() const;

protected:
    void build(QWidget& column, QVBoxLayout& layout) override;

private:
    ObjectActions& m_actions;
    engine::NotifierListenerId m_stateListener = 0;
    engine::NotifierListenerId m_summaryListener = 0;
    engine::NotifierListenerId m_viewListener = 0;
    engine::NotifierListenerId m_intentListener = 0;
};

} // namespace pellavo::desktop
