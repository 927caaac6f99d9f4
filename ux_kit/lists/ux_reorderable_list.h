// A vertical list of equal-height rows that the user reorders by dragging a row or
// with Alt+Up and Alt+Down, with its own keyboard focus, auto-scrolling while a
// drag nears an edge, a drop indicator line and a floating copy of the dragged
// row. The list never reorders its data: it reports a move and the owner rebuilds
// it in the new order. Only the rows in view exist.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pellavo::ux {

class UxReorderableList;

// Handed to the row builder; carries nothing yet.
struct UxReorderableItemState {};

// The wrapper of one row: pointer, focus ring and the row's accessible actions.
class UxReorderableRow : public QWidget {
    Q_OBJECT
public:
    UxReorderableRow(UxReorderableList* list, QWidget* parent);
    int index = -1;
    QPointer<QWidget> content;
    [[nodiscard]] UxReorderableList* list() const { return m_list; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    UxReorderableList* m_list;
};

class UxReorderableList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kDoubleClickMs = 450;
    static constexpr double kEdgeZone = 32;
    static constexpr double kMaxSpeed = 900;  // px/s at the edge and beyond
    static constexpr double kDraggedOpacity = 0.35;

    struct Props {
        int itemCount = 0;
        // The content of row `index`; the list owns what it answers.
        std::function<QWidget*(QWidget& context, int index, UxReorderableItemState)> itemBuilder;
        std::function<void(int from, int to)> onReorder;
        std::function<void(int index)> onActivate;
        std::function<void(int index)> onDelete;  // none ignores Delete and Backspace
        double itemExtent = 32;
        std::function<QString(int index)> itemLabel;
        QString semanticLabel;
    };

    // A move offered to assistive technology for a row.
    struct MoveAction {
        QString label;
        int to = 0;
        bool operator==(const MoveAction&) const = default;
    };

    explicit UxReorderableList(Props props, QWidget* parent = nullptr);
    ~UxReorderableList() override;

    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }

    [[nodiscard]] std::optional<int> focusedIndex() const { return m_focused; }
    [[nodiscard]] std::optional<int> draggingIndex() const { return m_dragging; }
    [[nodiscard]] double scrollOffset() const { return m_offset; }
    // The slot a drop would go to now, and whether the indicator shows it.
    [[nodiscard]] int insertionSlot() const;
    [[nodiscard]] bool indicatorVisible() const;
    [[nodiscard]] QWidget* indicator() const { return m_indicator; }
    [[nodiscard]] QWidget* draggedCopy() const { return m_copy; }
    [[nodiscard]] UxReorderableRow* row(int index) const;
    [[nodiscard]] int pageSize() const;

    [[nodiscard]] std::vector<MoveAction> moveActions(int index) const;
    void move(int from, int to);
    void focusRow(int index);

    // Used by the rows.
    void rowPressed(UxReorderableRow* row, QMouseEvent* event);
    void rowMoved(UxReorderableRow* row, QMouseEvent* event);
    void rowReleased(UxReorderableRow* row, QMouseEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void layoutRows();
    void updateRange();
    void setOffset(double offset);
    void startDrag(int index, double y);
    void endDrag();
    void drop();
    void tick(int64_t now);
    void tapped(int index);
    void placeOverlays();

    Props m_props;
    std::map<int, UxReorderableRow*> m_rows;
    std::vector<UxReorderableRow*> m_spare;
    QWidget* m_indicator = nullptr;
    QWidget* m_copy = nullptr;
    QPointer<QWidget> m_copyContent;
    double m_offset = 0;
    bool m_hasFocus = false;
    std::optional<int> m_focused;
    std::optional<int> m_dragging;
    double m_pointerY = 0;
    double m_grabOffset = 0;
    int m_ticker = 0;
    int64_t m_tickStart = 0;
    int64_t m_lastTick = 0;
    std::optional<int> m_lastTapIndex;
    std::optional<int64_t> m_lastTapTime;
    // The press that may become a tap or a drag.
    std::optional<int> m_pressIndex;
    QPointF m_pressAt;
    uint64_t m_pressId = 0;
    bool m_keyFilter = false;
};

} // namespace pellavo::ux
