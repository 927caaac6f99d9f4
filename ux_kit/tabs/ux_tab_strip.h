// The strip of document tabs at the top of the main window: one tab per open
// document, a new-document button after the last, reordering by a sideways drag
// with automatic scrolling at the edges, sideways scrolling by wheel and touchpad
// when the tabs do not fit, arrow keys between tabs and a context menu per tab.
// The strip keeps no document state: the owner passes the tabs and the active id
// and answers the callbacks. Its empty part moves the window.
#pragma once

#include "ux_kit/shortcuts/ux_activator.h"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWheelEvent;

namespace pellavo::ox {
class ComponentOxLocalizations;
class KitAnimation;
}

namespace pellavo::ux {

class UxIconButton;
class UxInteractive;
class UxStripTab;
class UxWindowDragArea;

struct UxTabStripTab {
    QString id;
    QString title;
    // Shown after hovering, as plain text (a file path).
    QString tooltip;
    bool unsaved = false;
    bool operator==(const UxTabStripTab&) const = default;
};

class UxTabStrip : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<UxTabStripTab> tabs{};
        std::optional<QString> activeId{};
        std::function<void(const QString&)> onSelect{};
        std::function<void(const QString&)> onClose{};
        std::function<void(int from, int to)> onReorder{};
        std::function<void()> onNew{};
        std::optional<UxActivator> newTabShortcut{};
        std::optional<UxActivator> closeShortcut{};
        double minTabWidth = 120;
        double maxTabWidth = 220;
    };

    static constexpr int kHeight = 36;
    static constexpr int kNewButtonWidth = 36;
    static constexpr int kEdgeZone = 24;
    static constexpr int kAutoScrollStep = 8;
    static constexpr int kAutoScrollMs = 16;
    static constexpr int kSlideMs = 120;

    explicit UxTabStrip(Props props, QWidget* parent = nullptr);
    ~UxTabStrip() override;

    void setStripProps(Props props);
    [[nodiscard]] const Props& stripProps() const { return m_props; }

    [[nodiscard]] double tabWidth() const { return m_tabWidth; }
    [[nodiscard]] bool scrolls() const { return m_scrolls; }
    [[nodiscard]] double scrollOffset() const { return m_offset; }
    [[nodiscard]] double maxScrollOffset() const;
    // Width of the part the tabs are seen through.
    [[nodiscard]] double viewportWidth() const;
    // Jumps by d, clamped to the scroll extents; nothing when the row does not scroll.
    void scrollBy(double d);
    [[nodiscard]] UxIconButton* newButton() const { return m_newButton; }
    // The tab of an id, or null (a closed tab's widget lingers until after the frame).
    [[nodiscard]] UxStripTab* tabOf(const QString& id) const;
    [[nodiscard]] bool isDragging() const { return m_draggingId.has_value(); }
    [[nodiscard]] bool autoScrolling() const { return m_autoScrollTimer != 0; }
    // The slot index the dragged tab would land in now.
    [[nodiscard]] int dragTarget() const;
    // Lays out the tabs for the current width at once (what a resize does).
    void relayout();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class UxStripTab;
    void layoutTabs(bool animate);
    void placeTab(UxStripTab* tab, double left, bool animate);
    void scheduleReveal();
    void reveal();
    void setOffset(double offset);
    void focusTab(int index);
    void openContextMenu(const QString& id, QPointF global);
    void dragStart(const QString& id);
    void dragUpdate(double dx, QPointF global);
    void dragEnd();
    void applyDragDelta(double dx);
    void autoScrollTick();
    void stopAutoScroll();

    Props m_props;
    UxWindowDragArea* m_dragArea;
    QWidget* m_content;
    QWidget* m_viewport;
    QWidget* m_stack;
    UxIconButton* m_newButton;
    std::map<QString, QPointer<UxStripTab>> m_tabs;
    double m_tabWidth = 0;
    std::optional<double> m_lastMaxWidth;
    bool m_scrolls = false;
    double m_offset = 0;
    double m_total = 0;
    std::optional<QString> m_draggingId;
    int m_dragIndex = 0;
    double m_dragDx = 0;
    int m_autoScrollTimer = 0;
    double m_autoScrollDirection = 0;
    bool m_revealScheduled = false;
    std::vector<QString> m_focusOrder;
    std::shared_ptr<const ox::ComponentOxLocalizations> m_positionTexts;
    QString m_closeLabel;
};

// One tab of the strip. Public for the strip and its tests; the owner never makes one.
class UxStripTab : public QWidget {
    Q_OBJECT
public:
    UxStripTab(UxTabStrip* strip, QWidget* parent);
    ~UxStripTab() override;

    void setTab(const UxTabStripTab& tab, int index, int count, bool active, bool dragging, bool showDivider);
    [[nodiscard]] const UxTabStripTab& tab() const { return m_tab; }
    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] bool showsDivider() const { return m_showDivider; }
    [[nodiscard]] bool showsClose() const;
    // The unsaved dot is drawn now.
    [[nodiscard]] bool showsDot() const;
    // The title is cut and fades out before the button slot.
    [[nodiscard]] bool titleFades() const;
    [[nodiscard]] UxInteractive* surface() const { return m_surface; }
    [[nodiscard]] UxIconButton* closeButton() const { return m_close; }
    // Where the close button and the unsaved dot go, at the face's end (the
    // surface covers the tab: the same in both).
    [[nodiscard]] QRect slotRect() const;
    // The accessible label and value, and the close action's name.
    [[nodiscard]] QString accessibleLabel() const;
    [[nodiscard]] QString accessibleValue() const;
    [[nodiscard]] QString closeLabel() const;
    void close();
    void select();
    // The next setTab applies even when nothing it is given changed (texts, theme).
    void invalidate() { m_configured = false; }

    // Slide bookkeeping of the strip.
    double targetLeft = 0;
    double fromLeft = 0;
    ox::KitAnimation* slide = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintFace(QPainter& p, const QRect& painted, bool hovered, bool focused);
    void refresh();

    UxTabStrip* m_strip;
    UxTabStripTab m_tab;
    int m_index = 0;
    int m_count = 0;
    bool m_active = false;
    bool m_dragging = false;
    bool m_showDivider = false;
    bool m_middlePressed = false;
    std::optional<QPointF> m_downAt;
    bool m_dragStarted = false;
    bool m_configured = false;
    bool m_cancelling = false;
    double m_reportedDx = 0;
    UxInteractive* m_surface;
    UxIconButton* m_close;
    // The face's outline for the face it was made for: a path clipped by a path
    // costs the paint of a dot's slot more than the dot.
    std::optional<std::pair<QRectF, QPainterPath>> m_faceShape;
};

} // namespace pellavo::ux
