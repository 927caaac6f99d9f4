// The kit's horizontal slider for a continuous value in a fixed range: a thin
// track, the filled part up to the value and a round thumb that grows while
// hovered, focused or dragged. Taps, drags, keys and the wheel (one step per
// event, never scrolling a panel around it) report at once; a drag is bracketed by
// onChangeStart and onChangeEnd, and every single step ends with onChangeEnd too,
// so the owner records one undoable edit per gesture.
#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo::ox {
class KitAnimation;
}

namespace pellavo::ux {

class UxSlider : public QWidget {
    Q_OBJECT
public:
    struct Props {
        double value = 0;
        std::function<void(double)> onChanged{};
        std::function<void(double)> onChangeStart{};
        std::function<void(double)> onChangeEnd{};
        double min = 0;
        double max = 1;
        double step = 0.05;
        double pageStep = 0.25;
        QString label{};
        std::function<QString(double)> valueText{};
    };

    static constexpr int kHeight = 28;
    static constexpr int kThumbSlot = 14;

    explicit UxSlider(Props props, QWidget* parent = nullptr);
    ~UxSlider() override;

    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    // The value shown now: the drag's while one runs, else the clamped value.
    [[nodiscard]] double shownValue() const;
    // The value under a local x (mirrored right to left).
    [[nodiscard]] double valueAt(double x) const;
    [[nodiscard]] bool isDragging() const { return m_dragValue.has_value(); }
    [[nodiscard]] double thumbDiameter() const { return m_diameter; }
    // Sets a value as keys, taps and the spoken actions do: changed, then end.
    void setValue(double v);
    [[nodiscard]] QString spokenValueOf(double v) const;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] double clamped(double v) const;
    void endDrag();
    void retargetThumb();

    Props m_props;
    bool m_focused = false;
    bool m_hovered = false;
    std::optional<double> m_dragValue;
    bool m_pressed = false;
    QPointF m_pressAt;
    ox::KitAnimation* m_animation;
    double m_diameter = 10;
    double m_fromDiameter = 10;
    double m_toDiameter = 10;
};

} // namespace pellavo::ux
