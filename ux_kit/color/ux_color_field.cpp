/*
 * Turns pointer drags and keys into colour values for the field and the strip, and paints both.
 * The shared base class tracks the drag and calls the virtual dragStarted, applyPosition and
 * dragEnded; each subclass maps the point to a value and hands it to its report method, which
 * stores it as pending, schedules a repaint and then calls the owner. Keys go straight to report
 * and bypass the drag hooks. Painting reads current(), so the thumb follows a pending value before
 * the owner has answered, and setProps drops that value so the owner's wins.
 */
#include "ux_kit/color/ux_color_field.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_input.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pellavo::ux {

using namespace pellavo::ox;

namespace {

constexpr double kFieldRadiusCf = 4;

// Shift is left out because it selects the larger step. A chord with one of these three is ignored
// by the key handlers, so it can travel on to a parent widget.
bool blockedModifiers(Qt::KeyboardModifiers m)
{
    return m & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier);
}

OxColor ringColor(const OxThemePalette& p)
{
    return p.highContrast ? p.foreground : p.accent;
}

OxColor outlineColor(const OxThemePalette& p)
{
    return p.highContrast ? p.foreground : p.border;
}

// The spoken value is the text the owner put in the props, so it changes with setProps and not
// with a pending value.
class FieldAccessible : public QAccessibleWidget {
public:
    explicit FieldAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Grouping) {}
    QString text(QAccessible::Text t) const override
    {
        // The cast holds because registerAccessibles ties this class to UxSaturationBrightness
        // alone.
        const auto& p = static_cast<UxSaturationBrightness*>(widget())->props();
        if (t == QAccessible::Name) {
            return p.label;
        }
        if (t == QAccessible::Value) {
            return p.valueText;
        }
        return QAccessibleWidget::text(t);
    }
};

class StripAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StripAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Slider) {}
    UxValueStrip* strip() const { return static_cast<UxValueStrip*>(widget()); }
    QString spoken(double v) const
    {
        // The clamp serves localizedActionDescription, which asks for a value one step away: at 1
        // with a step of 0.01 it passes 1.01 and gets the owner's text for 1.
        const auto& p = strip()->props();
        return p.valueText ? p.valueText(std::clamp(v, 0.0, 1.0)) : QString::number(v);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return strip()->props().label;
        }
        if (t == QAccessible::Value) {
            return spoken(strip()->current());
        }
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the exact base must come before the conversion to void*. With two base
        // classes the value interface lies at another address than this, and the caller casts the
        // pointer straight back.
        if (type == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return strip()->current(); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return strip()->props().step; }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    QString localizedActionDescription(const QString& name) const override
    {
        // Describes an action by the value it would lead to: at 0.5 with a step of 0.01, increase
        // speaks the text for 0.51. A name other than increase counts as a decrease.
        const double step = strip()->props().step;
        return spoken(strip()->current() + (name == increaseAction() ? step : -step));
    }
    void doAction(const QString& name) override
    {
        const double step = strip()->props().step;
        if (name == increaseAction()) {
            // Takes the same way as a key press, so the owner hears onChanged but no start or end.
            strip()->stepBy(step);
        } else if (name == decreaseAction()) {
            strip()->stepBy(-step);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

void registerAccessibles()
{
    // The local static runs its initialiser on the first call only, so each constructor may call
    // this without registering the factories twice.
    static const bool once = [] {
        registerKitAccessible(UxSaturationBrightness::staticMetaObject,
                              [](QObject* o) { return new FieldAccessible(static_cast<QWidget*>(o)); });
        registerKitAccessible(UxValueStrip::staticMetaObject,
                              [](QObject* o) { return new StripAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    (void)once;
}

} // namespace

// ---------------------------------------------------------------- drag target

UxColorDragTarget::UxColorDragTarget(QWidget* parent) : QWidget(parent)
{
    registerAccessibles();
    setFocusPolicy(Qt::StrongFocus);
    // Keyboard mode can change while focus stays put, so the ring needs this repaint besides the
    // one on focus events. With this as the context object the connection ends with the widget.
    connect(&UxFocusVisibility::keyboard(), &KitInput::keyboardModeChanged, this, [this] { update(); });
}

void UxColorDragTarget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        // An ignored press of another button is passed on to the parent widget.
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The flag and dragStarted come before the first position, so the owner hears the start before
    // the first change. A click without movement therefore gives start, one change and end.
    m_dragging = true;
    dragStarted();
    applyPosition(event->position());
    event->accept();
}

void UxColorDragTarget::mouseMoveEvent(QMouseEvent* event)
{
    // Filters out moves that belong to no left-button drag, such as those with another button
    // held. During a drag the points may lie outside the widget; the subclasses clamp them.
    if (m_dragging) {
        applyPosition(event->position());
    }
}

void UxColorDragTarget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        end();
    }
}

bool UxColorDragTarget::event(QEvent* event)
{
    switch (event->type()) {
    // A drag that loses the mouse grab or its visible widget may never see a release, so it ends
    // here. Otherwise m_dragging would stay set and the owner would wait for its onChangeEnd.
    case QEvent::UngrabMouse:
    case QEvent::Hide:
        end();
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        update();
        break;
    default:
        // The new context may bring another palette, which painting looks up afresh each time.
        if (event->type() == ContextChangedEvent::eventType()) {
            update();
        }
        break;
    }
    return QWidget::event(event);
}

void UxColorDragTarget::end()
{
    // Release, lost grab and hiding can all arrive for one drag; the flag lets the first one
    // through and drops the rest. It is cleared before the callback, so the owner already sees
    // isDragging() as false.
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    dragEnded();
}

bool UxColorDragTarget::ringDue() const
{
    return hasFocus() && UxFocusVisibility::isKeyboard();
}

// Radius 7 under radius 6 leaves a 1 px rim around the disc. The ring's 2 px pen at radius 9
// covers 8 to 10, which keeps a 1 px gap between rim and ring.
void UxColorDragTarget::paintThumb(QPainter& p, QPointF centre) const
{
    const auto palette = OxThemePalette::of(this);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.foreground.toQColor());
    p.drawEllipse(centre, 7, 7);
    p.setBrush(palette.surface.toQColor());
    p.drawEllipse(centre, 6, 6);
    if (ringDue()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ringColor(palette).toQColor(), 2));
        p.drawEllipse(centre, 9, 9);
    }
}

// ---------------------------------------------------------------- field

UxSaturationBrightness::UxSaturationBrightness(Props props, QWidget* parent) : UxColorDragTarget(parent)
{
    setObjectName(QStringLiteral("UxColorPicker"));
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProps(std::move(props));
}

void UxSaturationBrightness::setProps(Props props)
{
    m_props = std::move(props);
    // From here current() returns the owner's colour again, even if it refused or altered the
    // reported one.
    m_pending.reset();
    setFocusPolicy(m_props.enabled ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(m_props.label);
    update();
}

QSize UxSaturationBrightness::sizeHint() const
{
    return {240, 150};
}

void UxSaturationBrightness::report(const UxHsvColor& hsv)
{
    // Pending must be stored before the owner is called: the owner may answer with setProps inside
    // onChanged, and storing it afterwards would override that answer.
    m_pending = hsv;
    update();
    if (m_props.onChanged) {
        m_props.onChanged(hsv);
    }
}

void UxSaturationBrightness::applyPosition(QPointF local)
{
    // At least 1, so a widget without a size does not divide by zero.
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    // Hue and alpha carry over from the current colour. In a field of 240 by 150 the point (60,
    // 30) gives saturation 0.25 and value 1 - 0.2 = 0.8; points outside stick to the nearest edge.
    UxHsvColor next = current();
    next.saturation = std::clamp(local.x() / w, 0.0, 1.0);
    next.value = 1 - std::clamp(local.y() / h, 0.0, 1.0);
    report(next);
}

void UxSaturationBrightness::dragStarted()
{
    if (m_props.onChangeStart) {
        m_props.onChangeStart();
    }
}

void UxSaturationBrightness::dragEnded()
{
    if (m_props.onChangeEnd) {
        m_props.onChangeEnd();
    }
}

void UxSaturationBrightness::keyPressEvent(QKeyEvent* event)
{
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (blockedModifiers(mods)) {
        event->ignore();
        return;
    }
    // One percent per key, ten with Shift. At an edge the clamped value is still reported, even
    // though it has not changed.
    const double step = (mods & Qt::ShiftModifier) ? 0.1 : 0.01;
    UxHsvColor next = current();
    switch (event->key()) {
    case Qt::Key_Right:
        next.saturation = std::clamp(next.saturation + step, 0.0, 1.0);
        break;
    case Qt::Key_Left:
        next.saturation = std::clamp(next.saturation - step, 0.0, 1.0);
        break;
    case Qt::Key_Up:
        next.value = std::clamp(next.value + step, 0.0, 1.0);
        break;
    case Qt::Key_Down:
        next.value = std::clamp(next.value - step, 0.0, 1.0);
        break;
    default:
        // Returns before report, so an unrelated key neither changes the colour nor calls the
        // owner.
        event->ignore();
        return;
    }
    event->accept();
    report(next);
}

// Black of growing opacity over a white-to-hue ramp multiplies the ramp by the value, which is the
// HSV formula, so no pixel needs its own conversion. At the centre for hue 0 the ramp gives about
// (255, 128, 128) and half black makes it (128, 64, 64), the colour of saturation 0.5 and value
// 0.5.
QImage UxSaturationBrightness::gradientImage(double hue, QSize pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient across(0, 0, pixels.width(), 0);
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, uxColorOf(UxHsvColor{1, hue, 1, 1}).toQColor());
    // Must come first and be opaque: a new QImage holds uninitialised pixels, and this fill covers
    // them all.
    p.fillRect(image.rect(), across);
    QLinearGradient down(0, 0, 0, pixels.height());
    down.setColorAt(0, QColor(0, 0, 0, 0));
    down.setColorAt(1, QColor(0, 0, 0, 255));
    p.fillRect(image.rect(), down);
    return image;
}

void UxSaturationBrightness::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    const auto hsv = current();
    const double dpr = devicePixelRatioF();
    // The image is made in device pixels to stay sharp: 240 by 150 at a ratio of 1.5 becomes 360
    // by 225.
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // An empty size is skipped because a null image cannot be painted on. m_cacheHue starts at -1,
    // outside the hue range, so the first paint builds the image.
    if (!pixels.isEmpty() && (m_cache.size() != pixels || m_cacheHue != hsv.hue)) {
        m_cache = gradientImage(hsv.hue, pixels);
        // Set after the gradients were drawn in raw pixels; from now on drawImage shows the image
        // at the widget's logical size.
        m_cache.setDevicePixelRatio(dpr);
        m_cacheHue = hsv.hue;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kFieldRadiusCf, kFieldRadiusCf);
    p.save();
    p.setClipPath(shape);
    p.drawImage(QPointF(0, 0), m_cache);
    // Drops the clip before the outline is drawn, or the outer half of its stroke would be cut
    // away.
    p.restore();
    p.setPen(QPen(outlineColor(palette).toQColor(), 0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // The inverse of applyPosition: saturation 0.25 and value 0.8 land on (60, 30) in a field of
    // 240 by 150.
    paintThumb(p, QPointF(hsv.saturation * width(), (1 - hsv.value) * height()));
}

// ---------------------------------------------------------------- strip

UxValueStrip::UxValueStrip(Props props, QWidget* parent) : UxColorDragTarget(parent)
{
    setObjectName(QStringLiteral("UxColorPicker"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProps(std::move(props));
}

void UxValueStrip::setProps(Props props)
{
    m_props = std::move(props);
    m_pending.reset();
    setFocusPolicy(m_props.enabled ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(m_props.label);
    update();
}

double UxValueStrip::current() const
{
    return m_pending.value_or(m_props.value);
}

QSize UxValueStrip::sizeHint() const
{
    return {200, kHeight};
}

void UxValueStrip::report(double t)
{
    // Stored ahead of the callback for the same reason as in the field: a setProps from inside
    // onChanged has to clear it.
    m_pending = t;
    update();
    if (m_props.onChanged) {
        m_props.onChanged(t);
    }
}

void UxValueStrip::stepBy(double amount)
{
    // Builds on the pending value, so two steps of 0.01 from 0.5 reach 0.52 even if the owner has
    // not answered in between.
    report(std::clamp(current() + amount, 0.0, 1.0));
}

void UxValueStrip::applyPosition(QPointF local)
{
    // The thumb's centre travels from 6 px to width - 6 px. At width 200 that leaves 188 px, and x
    // = 100 gives 94 / 188 = 0.5. A strip of 12 px or less has no travel and reports 0.
    const double usable = width() - 12.0;
    report(usable > 0 ? std::clamp((local.x() - 6) / usable, 0.0, 1.0) : 0.0);
}

void UxValueStrip::dragStarted()
{
    if (m_props.onChangeStart) {
        m_props.onChangeStart();
    }
}

void UxValueStrip::dragEnded()
{
    if (m_props.onChangeEnd) {
        m_props.onChangeEnd();
    }
}

void UxValueStrip::keyPressEvent(QKeyEvent* event)
{
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (blockedModifiers(mods)) {
        event->ignore();
        return;
    }
    // Ten steps with Shift: for the picker's hue strip, whose step is 1/360, that is ten degrees
    // instead of one.
    const double step = (mods & Qt::ShiftModifier) ? m_props.step * 10 : m_props.step;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Up:
        stepBy(step);
        break;
    case Qt::Key_Down:
        stepBy(-step);
        break;
    case Qt::Key_Right:
        stepBy(rtl ? -step : step);
        break;
    case Qt::Key_Left:
        stepBy(rtl ? step : -step);
        break;
    case Qt::Key_Home:
        report(0);
        break;
    case Qt::Key_End:
        report(1);
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void UxValueStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    // Centres the 12 px track in the height: in an 18 px strip it runs from y = 3 to y = 15.
    const QRectF track(0, (height() - kTrack) / 2.0, width(), kTrack);
    if (m_props.paintTrack) {
        // The owner's painter may set a clip, pen and brush, as the picker's alpha track does;
        // without the restore its clip would also cut the outline and the thumb.
        p.save();
        m_props.paintTrack(p, track);
        p.restore();
    }
    p.setPen(QPen(outlineColor(palette).toQColor(), 0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track, 6, 6);
    // The owner's value is not limited on the way in, so the thumb is kept on the track here.
    const double v = std::clamp(current(), 0.0, 1.0);
    paintThumb(p, QPointF(v * (width() - 12) + 6, height() / 2.0));
}

} // namespace pellavo::ux
