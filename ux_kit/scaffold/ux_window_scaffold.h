// The body of the main window: a sidebar on the left that slides in and out,
// resizes by dragging its edge, collapses when dragged too narrow and gives up
// width when the window is too narrow for the content; a 1 px divider; the main
// content in the rest. The scaffold stores nothing: it reports the width and the
// visibility a drag chose, and the owner passes them back.
//
// UxPane is the kit's tabbed side panel: a header of page tabs with a close button
// over the selected page.
#pragma once

#include "ux_kit/tabs/ux_tab_bar.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::ox {
class KitAnimation;
}

namespace pellavo::ux {

class UxIconButton;

// The sidebar's drag handle: 8 px wide, the column-resize cursor, a drag after
// Qt's drag distance.
class UxPaneDivider : public QWidget {
    Q_OBJECT
public:
    explicit UxPaneDivider(QWidget* parent = nullptr);

    std::function<void()> onDragStart;
    std::function<void(double dx)> onDragUpdate;
    std::function<void()> onDragEnd;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<double> m_downX;
    double m_lastX = 0;
    bool m_dragging = false;
};

class UxWindowScaffold : public QWidget {
    Q_OBJECT
public:
    struct Props {
        double sidebarWidth = 280;
        bool sidebarVisible = true;
        std::function<void(double)> onSidebarWidthChanged{};
        std::function<void(bool)> onSidebarVisibleChanged{};
        double minContentWidth = 480;
    };

    static constexpr double kMinSidebar = 200;
    static constexpr double kMaxSidebar = 480;
    static constexpr double kCollapseSlack = 48;
    static constexpr int kSlideMs = 180;

    // Takes ownership of both views.
    UxWindowScaffold(QWidget* sidebar, QWidget* child, Props props, QWidget* parent = nullptr);
    ~UxWindowScaffold() override;

    // Without `animate` the sidebar shows or hides at once (the owner puts another
    // view in its place rather than the user hiding it).
    void setScaffoldProps(Props props, bool animate = true);
    [[nodiscard]] const Props& scaffoldProps() const { return m_props; }

    // The sidebar's share now (0 hidden, 1 shown) before easing.
    [[nodiscard]] double sidebarValue() const { return m_value; }
    // The width the sidebar's content is laid out at, and the width it occupies.
    [[nodiscard]] double sidebarFullWidth() const { return m_fullWidth; }
    [[nodiscard]] double sidebarShownWidth() const { return m_shownWidth; }
    [[nodiscard]] UxPaneDivider* handle() const { return m_handle; }
    [[nodiscard]] QWidget* sidebarClip() const { return m_clip; }
    [[nodiscard]] QWidget* content() const { return m_child; }

    // The sidebar's full width for a requested width, a window width and an eased share.
    [[nodiscard]] static double layoutWidth(double requested, double available, double eased, double minContent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    void dragStart();
    void dragUpdate(double dx);
    void dragEnd();

    Props m_props;
    QWidget* m_clip;
    QWidget* m_sidebar;
    QWidget* m_child;
    UxPaneDivider* m_handle;
    ox::KitAnimation* m_animation;
    double m_value = 0;
    double m_from = 0;
    double m_to = 0;
    double m_fullWidth = 0;
    double m_shownWidth = 0;
    std::optional<double> m_override;
    double m_dragStartWidth = 0;
    double m_dragSum = 0;
    bool m_collapsed = false;
};

class UxPane : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<UxTab> tabs{};
        int selectedIndex = 0;
        std::function<void(int)> onTabSelected{};
        std::function<void()> onClose{};
    };

    static constexpr int kHeaderHeight = 44;
    // Between the tabs and the header's buttons.
    static constexpr int kTabsGap = 8;

    // Takes ownership of the actions and of the child (the selected page).
    UxPane(Props props, std::vector<QWidget*> actions, QWidget* child, QWidget* parent = nullptr);

    void setPaneProps(Props props);
    void setChild(QWidget* child);
    [[nodiscard]] UxTabBar* tabBar() const { return m_bar; }
    [[nodiscard]] UxIconButton* closeButton() const { return m_close; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Props m_props;
    UxTabBar* m_bar;
    std::vector<QWidget*> m_actions;
    UxIconButton* m_close;
    QWidget* m_child;
};

} // namespace pellavo::ux
