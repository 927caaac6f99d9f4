#include "ux_kit/values/ux_slider.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_input.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr double kInsetSl = UxSlider::kThumbSlot / 2.0;
constexpr double kTrackSl = 4;
constexpr double kRestSl = 10;
constexpr double kActiveSl = 14;
constexpr int kChangeMsSl = 120;

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}
    UxSlider* slider() const { return static_cast<UxSlider*>(widget()); }
    double clampedValue() const
    {
        const auto& p = slider()->props();
        return std::clamp(p.value, p.min, p.max);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return slider()->props().label;
        }
        if (t == QAccessible::Value) {
            return slider()->spokenValueOf(clampedValue());
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        auto s = QAccessibleWidget::state();
        s.disabled = false;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return clampedValue(); }
    void setCurrentValue(const QVariant& v) override { slider()->setValue(v.toDouble()); }
    QVariant maximumValue() const override { return slider()->props().max; }
    QVariant minimumValue() const override { return slider()->props().min; }
    QVariant minimumStepSize() const override { return slider()->props().step; }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    QString localizedActionDescription(const QString& name) const override
    {
        const auto& p = slider()->props();
        const double next = clampedValue() + (name == increaseAction() ? p.step : -p.step);
        return slider()->spokenValueOf(std::clamp(next, p.min, p.max));
    }
    void doAction(const QString& name) override
    {
        const double step = slider()->props().step;
        if (name == increaseAction()) {
            slider()->setValue(clampedValue() + step);
        } else if (name == decreaseAction()) {
            slider()->setValue(clampedValue() - step);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

} // namespace

UxSlider::UxSlider(Props props, QWidget* parent)
    : QWidget(parent), m_props(std::move(props)), m_animation(new KitAnimation(this))
{
    static const bool registered = [] {
        registerKitAccessible(UxSlider::staticMetaObject,
                              [](QObject* o) { return new SliderAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    (void)registered;
    setObjectName(QStringLiteral("UxSlider"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    connect(m_animation, &KitAnimation::valueChanged, this, [this](double t) {
        m_diameter = m_fromDiameter + (m_toDiameter - m_fromDiameter) * t;
        update();
    });
    connect(&UxFocusVisibility::keyboard(), &KitInput::keyboardModeChanged, this, [this] { update(); });
    setAccessibleName(m_props.label);
}

UxSlider::~UxSlider() = default;

void UxSlider::setProps(Props props)
{
    m_props = std::move(props);
    setAccessibleName(m_props.label);
    update();
}

double UxSlider::clamped(double v) const
{
    return std::clamp(v, m_props.min, m_props.max);
}

double UxSlider::shownValue() const
{
    return clamped(m_dragValue.value_or(m_props.value));
}

double UxSlider::valueAt(double x) const
{
    const double usable = width() - kThumbSlot;
    if (usable <= 0) {
        return m_props.min;
    }
    double t = std::clamp((x - kInsetSl) / usable, 0.0, 1.0);
    if (layoutDirection() == Qt::RightToLeft) {
        t = 1 - t;
    }
    return m_props.min + (m_props.max - m_props.min) * t;
}

QString UxSlider::spokenValueOf(double v) const
{
    return m_props.valueText ? m_props.valueText(v) : QString::number(v);
}

void UxSlider::setValue(double v)
{
    const double next = clamped(v);
    if (m_props.onChanged) {
        m_props.onChanged(next);
    }
    if (m_props.onChangeEnd) {
        m_props.onChangeEnd(next);
    }
}

QSize UxSlider::sizeHint() const
{
    return {160, kHeight};
}

void UxSlider::retargetThumb()
{
    const double target = (m_hovered || m_focused || m_dragValue) ? kActiveSl : kRestSl;
    if (target == m_toDiameter) {
        return;
    }
    m_fromDiameter = m_diameter;
    m_toDiameter = target;
    m_animation->stop();
    m_animation->setDuration(uxMotionDuration(this, kChangeMsSl));
    m_animation->start();
}

void UxSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    const double usable = std::max(0.0, double(width() - kThumbSlot));
    const double range = m_props.max - m_props.min;
    double fraction = range > 0 ? (shownValue() - m_props.min) / range : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double position = rtl ? 1 - fraction : fraction;
    const double cy = height() / 2.0;
    const QRectF track(kInsetSl, cy - kTrackSl / 2, usable, kTrackSl);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.textMuted.withAlpha(palette.textMuted.a * 0.35).toQColor());
    p.drawRoundedRect(track, 2, 2);
    const double thumbX = kInsetSl + usable * position;
    const QRectF filled = rtl ? QRectF(thumbX, track.top(), track.right() - thumbX, kTrackSl)
                              : QRectF(track.left(), track.top(), thumbX - track.left(), kTrackSl);
    p.setBrush(palette.icon.toQColor());
    p.drawRoundedRect(filled, 2, 2);
    p.drawEllipse(QPointF(thumbX, cy), m_diameter / 2, m_diameter / 2);
    if (m_focused && UxFocusVisibility::isKeyboard()) {
        paintUxFocusRing(p, QRectF(rect()), uxFocusRingDecoration(this, 6));
    }
}

void UxSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_pressAt = event->position();
    event->accept();
}

void UxSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        return;
    }
    const double x = event->position().x();
    if (!m_dragValue) {
        if (std::fabs(x - m_pressAt.x()) < QApplication::startDragDistance()) {
            return;
        }
        m_dragValue = valueAt(x);
        retargetThumb();
        update();
        const double first = *m_dragValue;
        if (m_props.onChangeStart) {
            m_props.onChangeStart(first);
        }
        if (m_props.onChanged) {
            m_props.onChanged(first);
        }
        return;
    }
    m_dragValue = valueAt(x);
    update();
    if (m_props.onChanged) {
        m_props.onChanged(*m_dragValue);
    }
}

void UxSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        return;
    }
    m_pressed = false;
    if (m_dragValue) {
        endDrag();
    } else {
        setValue(valueAt(event->position().x()));
    }
}

void UxSlider::endDrag()
{
    if (!m_dragValue) {
        return;
    }
    const double last = *m_dragValue;
    m_dragValue.reset();
    retargetThumb();
    update();
    if (m_props.onChangeEnd) {
        m_props.onChangeEnd(last);
    }
}

bool UxSlider::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::UngrabMouse:
    case QEvent::Hide:
        // The system took the pointer away: the drag ends where it was.
        m_pressed = false;
        endDrag();
        break;
    default:
        if (event->type() == ContextChangedEvent::eventType()) {
            update();
        }
        break;
    }
    return QWidget::event(event);
}

void UxSlider::keyPressEvent(QKeyEvent* event)
{
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) {
        event->ignore();
        return;
    }
    const double base = clamped(m_props.value);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Home:
        setValue(m_props.min);
        break;
    case Qt::Key_End:
        setValue(m_props.max);
        break;
    case Qt::Key_PageUp:
        setValue(base + m_props.pageStep);
        break;
    case Qt::Key_PageDown:
        setValue(base - m_props.pageStep);
        break;
    case Qt::Key_Up:
        setValue(base + m_props.step);
        break;
    case Qt::Key_Down:
        setValue(base - m_props.step);
        break;
    case Qt::Key_Right:
        setValue(base + (rtl ? -m_props.step : m_props.step));
        break;
    case Qt::Key_Left:
        setValue(base + (rtl ? m_props.step : -m_props.step));
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void UxSlider::wheelEvent(QWheelEvent* event)
{
    // Claimed whatever it says, so an enclosing scroll view stays put.
    event->accept();
    const QPoint delta = event->angleDelta();
    const int amount = delta.y() != 0 ? delta.y() : -delta.x();
    if (amount == 0) {
        return;
    }
    const double base = clamped(m_props.value);
    setValue(amount > 0 ? base + m_props.step : base - m_props.step);
}

void UxSlider::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    retargetThumb();
}

void UxSlider::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    retargetThumb();
}

void UxSlider::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_focused = true;
    retargetThumb();
    update();
}

void UxSlider::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_focused = false;
    retargetThumb();
    update();
}

} // namespace pellavo::ux
