// The custom title bar's handle on the window: a pointer drag moves the window
// (the desktop does the moving), and two taps within 300 ms and 100 px perform the
// title-bar double-click action. The child still gets every pointer event; the area
// only watches. Both act on UxWindow::current(), and do nothing without one.
#pragma once

#include <QPointF>
#include <QWidget>

#include <optional>

namespace pellavo::ux {

class UxWindowDragArea : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPairMs = 300;
    static constexpr double kPairDistance = 100;

    // The area takes ownership of the child.
    explicit UxWindowDragArea(QWidget* child, QWidget* parent = nullptr);
    ~UxWindowDragArea() override;

    [[nodiscard]] QWidget* child() const { return m_child; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void pointer(QEvent* event);
    void tapUp(QPointF global);
    void cancelTimer();

    QWidget* m_child;
    std::optional<QPointF> m_downAt;
    bool m_panning = false;
    std::optional<QPointF> m_lastTap;
    int m_timer = 0;
};

} // namespace pellavo::ux
