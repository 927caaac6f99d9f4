// What a tab shows around its editor in master view: the master panel where the
// slide panel stands and the banner above the editor. Made the first time master
// view opens and kept; shown exactly while the view is open.
#pragma once

#include <QObject>

#include <functional>

class QBoxLayout;

namespace pellavo::desktop {

class MasterActions;
class MasterBanner;
class MasterPanel;
class DocumentTab;

class MasterViewChrome : public QObject {
    Q_OBJECT
public:
    // The panel goes first into `sidebar`, the banner first into `editorStack`.
    // Without actions the panel's context menu is empty and F2 and Delete do nothing.
    MasterViewChrome(DocumentTab& tab, std::function<MasterActions*()> actions, QBoxLayout* sidebar,
                     QBoxLayout* editorStack);
    ~MasterViewChrome() override;

    // Follows the tab's master view.
    void sync();
    [[nodiscard]] MasterPanel* panel() const { return m_panel; }
    [[nodiscard]] MasterBanner* banner() const { return m_banner; }

private:
    DocumentTab& m_tab;
    std::function<MasterActions*()> m_actions;
    QBoxLayout* m_sidebar;
    QBoxLayout* m_editorStack;
    MasterPanel* m_panel = nullptr;
    MasterBanner* m_banner = nullptr;
};

} // namespace pellavo::desktop
