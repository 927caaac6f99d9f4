// The right-hand inspector of a document tab: the format, arrange, animations and
// objects tabs
// over the tab's object actions. It keeps only which tab shows (the format tab at
// first, whatever the selection later does) and a focus node, registered under its
// object actions so other parts of the window find the pane of a tab.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace pellavo::core {
class TabFocusNode;
}

namespace pellavo::ux {
class UxPane;
}

namespace pellavo::desktop {

class ObjectActions;

class PropertiesPane : public QWidget {
    Q_OBJECT
public:
    enum Tab : int { format = 0, arrange = 1, animations = 2, objects = 3 };

    PropertiesPane(ObjectActions& actions, std::function<void()> onClose, QWidget* parent = nullptr);
    ~PropertiesPane() override;

    // The pane now shows another document tab's actions; its registry entry moves.
    void setActions(ObjectActions& actions);
    void selectTab(int index);
    [[nodiscard]] int selectedTab() const { return m_index; }
    [[nodiscard]] QWidget* content() const { return m_content; }
    [[nodiscard]] ux::UxPane* pane() const { return m_pane; }
    [[nodiscard]] const std::shared_ptr<core::TabFocusNode>& focusNode() const { return m_focus; }

    // The focus node of the pane showing these actions, if any.
    [[nodiscard]] static std::shared_ptr<core::TabFocusNode> focusFor(const ObjectActions& actions);

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void show(int index);
    // The tab bar's labels in the window's language.
    void retitle();

    ObjectActions* m_actions;
    std::function<void()> m_onClose;
    std::shared_ptr<core::TabFocusNode> m_focus;
    ux::UxPane* m_pane;
    QWidget* m_content = nullptr;
    int m_index = format;
};

} // namespace pellavo::desktop
