// The application's menu bar, wrapped around the whole application view. On Apple
// platforms the menus would become the platform's own menu bar (nativeMenus(), a
// value; nothing renders it on Linux); everywhere else a bar of drop-down menus is
// drawn above the view, each drop-down one of the kit's context menus.
//
// Item shortcuts are registered with the kit's key dispatcher. While a text field
// has the focus the entries lose every shortcut the field needs for itself, and get
// them back when the focus leaves it; moving into an open menu keeps the field's
// claim. Arrows move through the menus, Escape closes, and openMenu() opens one by
// index for a key binding. Interface thread only.
#pragma once

#include "ux_kit/menu/ux_menu_model.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace pellavo::ux {

class UxInteractive;

class UxMenuBar : public QWidget {
    Q_OBJECT
public:
    // The bar takes ownership of the child.
    UxMenuBar(UxMenuModel model, QWidget* child, QWidget* parent = nullptr);
    ~UxMenuBar() override;

    // The application rebuilds its model whenever labels or enabled states change.
    void setModel(UxMenuModel model);
    [[nodiscard]] QWidget* child() const { return m_child; }
    [[nodiscard]] QWidget* bar() const { return m_bar; }
    [[nodiscard]] const std::vector<UxInteractive*>& buttons() const { return m_buttons; }
    [[nodiscard]] bool usesPlatformMenus() const { return m_usesPlatformMenus; }
    [[nodiscard]] bool textFocused() const { return m_textFocused; }
    [[nodiscard]] int generation() const { return m_generation; }
    // The menus as the bar shows them now (filtered).
    [[nodiscard]] const std::vector<UxSubmenu>& menus() const { return m_filtered; }
    // What the platform's menu bar would be built from.
    [[nodiscard]] std::vector<UxNativeMenu> nativeMenus() const;

    // Opens the drop-down of a top-level menu (highlighting its first row when
    // `keyboard`); out-of-range indices do nothing.
    void openMenu(int index, bool keyboard = true);
    // The open drop-down's index, or -1.
    [[nodiscard]] int openIndex() const { return m_openIndex; }

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void buildBar();
    void registerShortcuts();
    void unregisterShortcuts();
    void focusChanged(QWidget* now);

    UxMenuModel m_model;
    std::vector<UxSubmenu> m_filtered;
    QWidget* m_child;
    QWidget* m_bar;
    std::vector<UxInteractive*> m_buttons;
    std::vector<int> m_shortcuts;
    QMetaObject::Connection m_focusWatch;
    bool m_usesPlatformMenus = false;
    bool m_textFocused = false;
    QPointer<QWidget> m_lastTextFocus;
    QPointer<QWidget> m_focusBeforeMenu;
    int m_generation = 0;
    int m_openIndex = -1;
};

} // namespace pellavo::ux
