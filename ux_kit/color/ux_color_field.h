// The colour picker's pointer controls: the saturation/brightness field
// (saturation grows to the right, brightness upwards, for the current hue) and
// the value strip (a horizontal slider over 0..1 whose track its owner paints:
// the picker's hue and alpha). Both take focus, show a round thumb with a ring in
// keyboard mode and report every change at once: on the press, on every move and
// on each key. Pointer drags are bracketed by onChangeStart and onChangeEnd; keys
// never are. What they last reported (`pending`) is their value until the owner
// answers with new props, so two quick key presses accumulate.
//
// The field paints from a gradient image made once per hue and size: a drag
// changes only saturation and brightness, so it only moves the thumb.
#pragma once

#include "ux_kit/color/ux_color_model.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace pellavo::ux {

// The press, move and release behaviour the field and the strip share.
class UxColorDragTarget : public QWidget {
    Q_OBJECT
public:
    explicit UxColorDragTarget(QWidget* parent = nullptr);
    [[nodiscard]] bool isDragging() const { return m_dragging; }

protected:
    virtual void applyPosition(QPointF local) = 0;
    virtual void dragStarted() = 0;
    virtual void dragEnded() = 0;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    // The thumb's look, shared by both.
    void paintThumb(QPainter& p, QPointF centre) const;
    [[nodiscard]] bool ringDue() const;

private:
    void end();
    bool m_dragging = false;
};

class UxSaturationBrightness : public UxColorDragTarget {
    Q_OBJECT
public:
    struct Props {
        UxHsvColor hsv;
        bool enabled = true;
        QString label;
        QString valueText;
        std::function<void(const UxHsvColor&)> onChanged;
        std::function<void()> onChangeStart;
        std::function<void()> onChangeEnd;
    };

    explicit UxSaturationBrightness(Props props, QWidget* parent = nullptr);
    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    // The pending value, else the property.
    [[nodiscard]] UxHsvColor current() const { return m_pending.value_or(m_props.hsv); }

    // The white-to-hue and clear-to-black gradients of a hue at a pixel size.
    [[nodiscard]] static QImage gradientImage(double hue, QSize pixels);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void applyPosition(QPointF local) override;
    void dragStarted() override;
    void dragEnded() override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void report(const UxHsvColor& hsv);

    Props m_props;
    std::optional<UxHsvColor> m_pending;
    QImage m_cache;
    double m_cacheHue = -1;
};

class UxValueStrip : public UxColorDragTarget {
    Q_OBJECT
public:
    struct Props {
        double value = 0;
        bool enabled = true;
        QString label;
        std::function<QString(double)> valueText;
        double step = 0.01;
        std::function<void(QPainter&, const QRectF&)> paintTrack;
        std::function<void(double)> onChanged;
        std::function<void()> onChangeStart;
        std::function<void()> onChangeEnd;
    };

    static constexpr int kHeight = 18;
    static constexpr int kTrack = 12;

    explicit UxValueStrip(Props props, QWidget* parent = nullptr);
    void setProps(Props props);
    [[nodiscard]] const Props& props() const { return m_props; }
    [[nodiscard]] double current() const;
    // Moves by ±step as a key does (the spoken increase and decrease).
    void stepBy(double amount);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void applyPosition(QPointF local) override;
    void dragStarted() override;
    void dragEnded() override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void report(double t);

    Props m_props;
    std::optional<double> m_pending;
};

} // namespace pellavo::ux
