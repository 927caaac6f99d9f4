// Menus drawn inside the window: the kit's context menus and the drop-downs of the
// in-window menu bar. A menu is an overlay entry of the window's host, opened at a
// global position, animated in (see ux_menu_animation.h), and closed by choosing
// an item, Escape, or a press anywhere outside every open menu.
//
// A context menu is a toggle for the control that opened it: the primary-button
// press on that control that closes the menu is remembered with the press count,
// and the show() its click then asks for answers at once without opening the menu
// again. Interface thread only.
#pragma once

#include "model/base/future.h"
#include "ux_kit/menu/ux_menu_model.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace pellavo::ux {

class UxMenuAnimation;
class UxMenuPanel;

// One entry's view in a menu: an item or submenu row, or a divider.
class UxMenuEntryView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { item, submenu, divider };

    UxMenuEntryView(const UxMenuEntry& entry, bool leadingSlot, QWidget* parent = nullptr);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString& label() const { return m_label; }
    // The shortcut text shown at the row's end ("" for none).
    [[nodiscard]] const QString& shortcutText() const { return m_shortcut; }
    [[nodiscard]] bool canChoose() const;
    // Every row of a list reserves the leading slot when one of them needs it.
    [[nodiscard]] bool hasLeadingSlot() const { return m_leadingSlot; }
    [[nodiscard]] const UxMenuItem* item() const;
    [[nodiscard]] const UxSubmenu* submenu() const;
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool on);
    // 0..1, the staggered reveal's share of this row.
    void setOpacity(double opacity);
    [[nodiscard]] double opacity() const { return m_opacity; }

    // Told when the row is chosen by the pointer, or hovered.
    std::function<void(UxMenuEntryView*)> onChoose;
    std::function<void(UxMenuEntryView*)> onHover;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Kind m_kind;
    UxMenuEntry m_entry;
    bool m_leadingSlot;
    QString m_label;
    QString m_shortcut;
    bool m_highlighted = false;
    double m_opacity = 1;
};

// The views of a list of entries: provided items dropped, dividers only between
// rows, and a leading slot for all when any row has a check state.
[[nodiscard]] std::vector<UxMenuEntryView*> uxMenuEntryViews(QWidget* context, const std::vector<UxMenuEntry>& entries);

// The surface of one open menu.
class UxMenuPanel : public QWidget {
    Q_OBJECT
public:
    UxMenuPanel(QWidget* anchor, const std::vector<UxMenuEntry>& entries, QWidget* parent = nullptr);
    ~UxMenuPanel() override;

    [[nodiscard]] const std::vector<UxMenuEntryView*>& views() const { return m_views; }
    [[nodiscard]] UxMenuAnimation* animation() const { return m_animation; }
    [[nodiscard]] QWidget* anchor() const { return m_anchor; }
    [[nodiscard]] int highlighted() const { return m_highlighted; }
    [[nodiscard]] int paintCount() const { return m_paints; }
    // Moves the highlight over the rows that can be chosen (or opened), wrapping.
    void moveHighlight(int step);
    void highlight(int index);

    // Left (-1) and Right (+1) from a menu of the menu bar; none for context menus.
    std::function<void(int)> onNavigate;
    // Told once, when the menu closes for any reason.
    std::function<void()> onClosed;

    // Closes the menu (and the menus opened from it).
    void close(bool byPress = false);
    [[nodiscard]] bool isClosing() const { return m_closing; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class UxContextMenu;
    void choose(UxMenuEntryView* view);
    void openSubmenu(UxMenuEntryView* view, bool highlightFirst = true);
    void reveal(double t);

    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_returnFocus;
    QPointer<UxMenuPanel> m_parentMenu;
    model::Promise<void> m_closed;
    std::vector<UxMenuEntryView*> m_views;
    UxMenuAnimation* m_animation;
    QPointer<UxMenuPanel> m_child;
    QTimer* m_hoverOpen;
    QPointer<UxMenuEntryView> m_hovered;
    int m_highlighted = -1;
    int m_fullHeight = 0;
    int m_paints = 0;
    bool m_closing = false;
};

struct UxContextMenuOptions {
    // Left and Right keys, for the menu bar's drop-downs.
    std::function<void(int)> onNavigate;
    // Keyboard opening highlights the first row.
    bool highlightFirst = false;
    // Where the focus goes when the menu closes; none: where it was at show().
    QPointer<QWidget> returnFocus;
};

class UxContextMenu {
public:
    using Options = UxContextMenuOptions;

    // Opens a menu of the entries with its top-left corner at the global position
    // (moved in to fit the window); answers once it has closed.
    static model::Future<void> show(QWidget* anchor, const std::vector<UxMenuEntry>& entries, QPointF globalPosition,
                                    Options options = {});
    // Open menus, the first opened first.
    [[nodiscard]] static std::vector<UxMenuPanel*> openMenus();
    static void closeAll();
};

} // namespace pellavo::ux
