/*
 * Paints a progress bar, a loading skeleton with its shimmering bones and a check-box glyph, and
 * describes the first two to assistive technology. Endless motion comes from an OxLoop, which the
 * bar and the skeleton hold just while it is wanted; their sync() creates or deletes it. A tick
 * merely asks for a repaint, and painting then reads the phase from the shared clock. Bones have
 * no motion of their own: they find their skeleton among their ancestors and take colours and
 * phase from it. Changes of value or tick state run through a KitAnimation instead, from what is
 * shown at that moment to the new target.
 */
#include "ox_kit/progress/ox_progress.h"

#include "l10n/localizations_scope.h"
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_accessibility.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/system_appearance.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QAccessibleWidget>
#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::ox {

namespace {

// The curve starts fast and slows towards the end. Input outside 0 to 1 is clamped, so the result
// starts at 0 and ends at 1.
double easeOut(double t)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

// Besides the plain space this takes the no-break and the narrow no-break space, which localised
// texts put between a number and its percent sign.
bool isSpace(QChar c)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

// What the bar is to a screen reader depends on its state, so role and interfaces are worked out
// at each query and never stored.
class ProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Grouping) {}
    OxProgressBar* bar() const { return static_cast<OxProgressBar*>(widget()); }
    // A numeric range is offered just when the visible text is a number too. If a translation says
    // it in words, the bar stays a plain group with that text as its value.
    bool ranged() const
    {
        return bar()->percent().has_value() && OxProgressBar::readsAsPercentNumber(bar()->percentText());
    }
    QAccessible::Role role() const override
    {
        if (!bar()->percent()) {
            return QAccessible::Animation;
        }
        return ranged() ? QAccessible::ProgressBar : QAccessible::Grouping;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return bar()->props().label;
        }
        if (t == QAccessible::Value) {
            return bar()->percentText();
        }
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the second base class matters: with two bases, the value interface lies at
        // another address than the object's start, and a void pointer can't correct that later.
        if (type == QAccessible::ValueInterface && ranged()) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return bar()->percent().value_or(0); }
    // Progress is read-only, so a request to set it is dropped.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }
};

class SkeletonAccessible : public QAccessibleWidget {
public:
    explicit SkeletonAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Grouping) {}
    // Bones are decoration. Both this count and child() hide them, and the two have to agree.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            return static_cast<OxSkeleton*>(widget())->label();
        }
        return QAccessibleWidget::text(t);
    }
};

void registerAccessibles()
{
    // Each constructor calls this, but the static's initialiser runs once, so the factories are
    // registered a single time.
    static const bool once = [] {
        registerKitAccessible(OxProgressBar::staticMetaObject,
                              [](QObject* o) { return new ProgressAccessible(static_cast<QWidget*>(o)); });
        registerKitAccessible(OxSkeleton::staticMetaObject,
                              [](QObject* o) { return new SkeletonAccessible(static_cast<QWidget*>(o)); });
        return true;
    }();
    (void)once;
}

// Either event can change what a widget inherits: a context value was replaced, or the widget now
// has other ancestors.
bool isDependencyEvent(const QEvent* event)
{
    return event->type() == ContextChangedEvent::eventType() || event->type() == QEvent::ParentChange;
}

} // namespace

// A setting found in the widget's context wins over the system's, in both directions: it can allow
// motion that the system reduces. A null context goes straight to the system setting.
bool oxReduceMotionOf(const QWidget* context)
{
    if (context) {
        if (const auto* media = findContextValue<OxMediaSettings>(context, true)) {
            return media->reduceMotion;
        }
    }
    return SystemAppearance::instance().reduceMotion();
}

OxLoop::OxLoop(QObject* owner, std::function<void()> onTick)
{
    auto& clock = KitClock::shared();
    m_startedAt = clock.now();
    m_ticker = clock.addTicker(owner, [fn = std::move(onTick)](int64_t) { fn(); });
}

OxLoop::~OxLoop()
{
    // Without this the clock would go on calling a tick function that captured a widget which may
    // be gone.
    KitClock::shared().removeTicker(m_ticker);
}

double OxLoop::value() const
{
    // A clock that reads earlier than the start counts as 0; otherwise the remainder below would
    // be negative. The phase is at least 0 and less than 1: after two and a quarter periods it is
    // 0.25.
    const int64_t elapsed = std::max<int64_t>(0, KitClock::shared().now() - m_startedAt);
    return static_cast<double>(elapsed % kPeriodMs) / kPeriodMs;
}

// Progress bar.

OxProgressBar::OxProgressBar(Props props, QWidget* parent) : QWidget(parent), m_props(std::move(props))
{
    registerAccessibles();
    setObjectName(QStringLiteral("OxProgressBar"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(m_props.height)));
    if (m_props.value) {
        // The first value appears at once: with both ends equal, displayedValue() gives it
        // whatever the eased fraction is.
        m_from = m_to = clampValue(*m_props.value);
    }
    m_valueAnimation = new KitAnimation(this);
    m_valueAnimation->setDuration(kValueMs);
    connect(m_valueAnimation, &KitAnimation::valueChanged, this, [this](double t) {
        m_eased = easeOut(t);
        update();
    });
    connect(&SystemAppearance::instance(), &SystemAppearance::changed, this, [this] { dependenciesChanged(); });
    dependenciesChanged();
}

OxProgressBar::~OxProgressBar()
{
    delete m_loop;
}

double OxProgressBar::clampValue(double v)
{
    // NaN needs its own check, as std::clamp would return it unchanged and it would reach the
    // rounding in percent().
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

void OxProgressBar::setProps(Props props)
{
    // Must be read before the new props replace the old ones.
    const bool hadValue = m_props.value.has_value();
    m_props = std::move(props);
    setFixedHeight(static_cast<int>(std::ceil(m_props.height)));
    if (m_props.value) {
        const double v = clampValue(*m_props.value);
        if (hadValue && v == m_to) {
            // Nothing moves.
        } else if (hadValue && !m_reducedMotion) {
            // The shown value has to be taken before m_to and m_eased change, since it is computed
            // from them. Halfway (eased 0.5) from 0 to 0.8 the bar shows 0.4; a new target of 0.6
            // then starts from 0.4, without a jump.
            m_from = displayedValue();
            m_to = v;
            m_eased = 0;
            m_valueAnimation->start();
        } else {
            // Coming from the indeterminate state, or with reduced motion, the bar goes straight
            // to the value.
            m_from = m_to = v;
            m_valueAnimation->stop();
            m_eased = 1;
        }
    }
    sync();
    update();
    if (m_props.value) {
        announceLiveValue(this, percentText());
    }
}

void OxProgressBar::dependenciesChanged()
{
    m_reducedMotion = oxReduceMotionOf(this);
    sync();
}

void OxProgressBar::sync()
{
    // The loop exists exactly while there is no value and motion is allowed. After deleting it no
    // tick will follow, so the bar has to ask for one more repaint to show its still state.
    const bool wanted = !m_props.value && !m_reducedMotion;
    if (wanted && !m_loop) {
        m_loop = new OxLoop(this, [this] { update(); });
    } else if (!wanted && m_loop) {
        delete m_loop;
        m_loop = nullptr;
        update();
    }
}

double OxProgressBar::displayedValue() const
{
    return m_from + (m_to - m_from) * m_eased;
}

std::optional<double> OxProgressBar::loopValue() const
{
    return m_loop ? std::optional<double>(m_loop->value()) : std::nullopt;
}

// A piece 0.35 wide travels from before the left end to past the right one and is cut to the
// track. Phase 0 gives x = -0.35 and the empty pair {0, 0}; phase 0.5 gives {0.325, 0.675}; close
// to 1 it shrinks away at the right. Without a phase the still piece is the one of phase 0.5, in
// the middle.
std::pair<double, double> OxProgressBar::indeterminateSegment(std::optional<double> phase)
{
    if (!phase) {
        return {0.325, 0.675};
    }
    const double x = *phase * 1.35 - 0.35;
    return {std::clamp(x, 0.0, 1.0), std::clamp(x + 0.35, 0.0, 1.0)};
}

std::pair<double, double> OxProgressBar::segment() const
{
    if (m_props.value) {
        return {0.0, displayedValue()};
    }
    return indeterminateSegment(loopValue());
}

std::optional<int> OxProgressBar::percent() const
{
    if (!m_props.value) {
        return std::nullopt;
    }
    // Uses the target and not the animated value, so spoken text doesn't run through the steps
    // between. Halves round up: 0.125 is 12.5 and becomes 13.
    return static_cast<int>(std::lround(clampValue(*m_props.value) * 100));
}

QString OxProgressBar::percentText() const
{
    const auto p = percent();
    if (!p) {
        return {};
    }
    const auto* scope = findContextValue<l10n::LocalizationsScope>(this, false);
    return ComponentOxLocalizations::of(scope)->progressPercent(*p);
}

// Strips outer spaces, one percent sign at either end and the spaces inside it, then wants a
// number in the C locale. "50 %" and "%50" pass; "%" alone, or any text with words, does not.
bool OxProgressBar::readsAsPercentNumber(const QString& text)
{
    QStringView rest(text);
    auto trim = [&] {
        while (!rest.isEmpty() && isSpace(rest.front())) {
            rest = rest.mid(1);
        }
        while (!rest.isEmpty() && isSpace(rest.back())) {
            rest.chop(1);
        }
    };
    trim();
    // The sign on either side: "50%", "50 %", "%50" (Turkish).
    if (rest.endsWith(u'%')) {
        rest.chop(1);
    } else if (rest.startsWith(u'%')) {
        rest = rest.mid(1);
    }
    trim();
    if (rest.isEmpty()) {
        return false;
    }
    bool ok = false;
    (void)QLocale::c().toDouble(rest, &ok);
    return ok;
}

QSize OxProgressBar::sizeHint() const
{
    return {100, static_cast<int>(std::ceil(m_props.height))};
}

bool OxProgressBar::event(QEvent* event)
{
    if (isDependencyEvent(event)) {
        dependenciesChanged();
    }
    return QWidget::event(event);
}

void OxProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto palette = OxThemePalette::of(this);
    const double w = width();
    const double h = m_props.height;
    const double r = h / 2;
    QPainterPath track;
    track.addRoundedRect(QRectF(0, 0, w, h), r, r);
    p.fillPath(track, palette.skeletonBase.toQColor());
    const auto [start, end] = segment();
    // An empty segment, such as value 0 or phase 0, draws nothing.
    if (start < end) {
        p.save();
        // A piece shorter than the track is high can't have the full corner radius, so unclipped
        // it would stick out of the rounded ends.
        p.setClipPath(track);
        // Right to left, the segment is mirrored: on a track 200 wide, 0 to 0.3 starts at 200 *
        // 0.7 = 140 and reaches the right edge.
        const double left = layoutDirection() == Qt::RightToLeft ? w * (1 - end) : w * start;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(left, 0, w * (end - start), h), r, r);
        p.fillPath(bar, palette.progress.toQColor());
        p.restore();
    }
    if (palette.highContrast) {
        // The half-pixel inset keeps the one-pixel outline inside the track.
        p.setPen(QPen(palette.foreground.toQColor(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), r - 0.5, r - 0.5);
    }
}

// Skeleton.

OxSkeleton::OxSkeleton(QString label, QWidget* parent) : QWidget(parent), m_label(std::move(label))
{
    registerAccessibles();
    setObjectName(QStringLiteral("OxSkeleton"));
    setAccessibleName(m_label);
    connect(&SystemAppearance::instance(), &SystemAppearance::changed, this, [this] { sync(); });
    sync();
}

OxSkeleton::~OxSkeleton()
{
    delete m_loop;
}

void OxSkeleton::setLabel(QString label)
{
    if (label == m_label) {
        return;
    }
    m_label = std::move(label);
    setAccessibleName(m_label);
    // A hidden skeleton stays quiet here; event() announces it when it is shown.
    if (isVisible()) {
        announceLiveRegion(this);
    }
}

void OxSkeleton::sync()
{
    const bool wanted = !oxReduceMotionOf(this);
    if (wanted && !m_loop) {
        // One shimmer for every bone: repainting the skeleton repaints them all.
        m_loop = new OxLoop(this, [this] { update(); });
    } else if (!wanted && m_loop) {
        delete m_loop;
        m_loop = nullptr;
        update();
    }
}

std::optional<double> OxSkeleton::loopValue() const
{
    return m_loop ? std::optional<double>(m_loop->value()) : std::nullopt;
}

OxColor OxSkeleton::baseColor() const
{
    return OxThemePalette::of(this).skeletonBase;
}

OxColor OxSkeleton::highlightColor() const
{
    return OxThemePalette::of(this).skeletonHighlight;
}

OxSkeleton* OxSkeleton::maybeOf(const QWidget* widget)
{
    // Starts at the parent, so a skeleton doesn't find itself, and the nearest of several nested
    // ones wins.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* s = qobject_cast<OxSkeleton*>(w)) {
            return s;
        }
    }
    return nullptr;
}

bool OxSkeleton::event(QEvent* event)
{
    if (event->type() == QEvent::Show) {
        announceLiveRegion(this);
    }
    if (isDependencyEvent(event)) {
        sync();
    }
    return QWidget::event(event);
}

OxSkeletonBone::OxSkeletonBone(std::optional<double> width, double height, QWidget* parent)
    : QWidget(parent), m_width(width), m_height(height)
{
    setObjectName(QStringLiteral("OxSkeletonBone"));
    // A bone without a width takes the room it is given; one with a width may become narrower but
    // not wider.
    setSizePolicy(width ? QSizePolicy::Maximum : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(static_cast<int>(std::ceil(height)));
}

double OxSkeletonBone::layoutWidth(std::optional<double> width, double minWidth, double maxWidth)
{
    if (width) {
        // The inner max keeps the upper bound from falling below the lower one, for which
        // std::clamp is undefined. A width of 120 between 0 and 80 gives 80.
        return std::clamp(*width, minWidth, std::max(minWidth, maxWidth));
    }
    // With neither a width nor a finite limit there is nothing to fill, so the minimum is used.
    return std::isfinite(maxWidth) ? maxWidth : minWidth;
}

QSize OxSkeletonBone::sizeHint() const
{
    return {static_cast<int>(std::ceil(m_width.value_or(0))), static_cast<int>(std::ceil(m_height))};
}

// Computes for one point the colour that paintEvent() draws there. Both repeat the same band
// position and stops, so a change to one needs the same change in the other.
OxColor OxSkeletonBone::colorAt(QPointF point) const
{
    const OxSkeleton* skeleton = OxSkeleton::maybeOf(this);
    if (!skeleton) {
        return kFlat;
    }
    const OxColor base = skeleton->baseColor();
    const auto t = skeleton->loopValue();
    const double W = skeleton->width();
    if (!t || W <= 0) {
        return base;
    }
    // The band is placed against the skeleton's box, so all bones show it in step.
    const double d = mapTo(skeleton, QPoint(0, 0)).x();
    // The band's left edge in the bone's coordinates; the band is as wide as the skeleton, W, and
    // travels 2W per period. With W = 400, the bone at d = 100 and t = 0.5, left is -100: the band
    // covers the skeleton exactly and its peak lies at 100 in the bone, 200 in the skeleton.
    const double left = -d + 2 * W * *t - W;
    const double f = (point.x() - left) / W;
    const OxColor high = skeleton->highlightColor();
    if (f <= 0.35 || f >= 0.65) {
        return base;
    }
    // Rises to the highlight at the band's middle and falls again: f = 0.425 gives 0.075 / 0.15,
    // halfway between the two colours.
    return f <= 0.5 ? lerp(base, high, (f - 0.35) / 0.15) : lerp(high, base, (f - 0.5) / 0.15);
}

void OxSkeletonBone::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    const OxSkeleton* skeleton = OxSkeleton::maybeOf(this);
    if (!skeleton) {
        p.fillPath(shape, kFlat.toQColor());
        return;
    }
    const OxColor base = skeleton->baseColor();
    const auto t = skeleton->loopValue();
    const double W = skeleton->width();
    if (!t || W <= 0) {
        p.fillPath(shape, base.toQColor());
        return;
    }
    const double d = mapTo(skeleton, QPoint(0, 0)).x();
    const double left = -d + 2 * W * *t - W;
    // Beyond its two ends a gradient continues with its end colours, both the base colour here, so
    // the part of a bone outside the band is plain.
    QLinearGradient band(left, 0, left + W, 0);
    const QColor b = base.toQColor();
    band.setColorAt(0.0, b);
    band.setColorAt(0.35, b);
    band.setColorAt(0.5, skeleton->highlightColor().toQColor());
    band.setColorAt(0.65, b);
    band.setColorAt(1.0, b);
    p.fillPath(shape, band);
}

// Check-box glyph.

OxCheckBox::OxCheckBox(Props props, QWidget* parent) : QWidget(parent), m_props(props)
{
    setObjectName(QStringLiteral("OxCheckBox"));
    setFixedSize(kSize, kSize);
    // The first state is shown without animation.
    m_shown = filled() ? 1 : 0;
    m_animation = new KitAnimation(this);
    // Control points on the diagonal make the curve a straight line, so t moves evenly.
    m_animation->setBezier(0, 0, 1, 1);
    m_animation->setDuration(kEaseMs);
    connect(m_animation, &KitAnimation::valueChanged, this, [this](double t) {
        // The target is read at each step from the current props, and m_from is the level at which
        // the last change began.
        const double target = filled() ? 1 : 0;
        m_shown = m_from + (target - m_from) * t;
        update();
    });
}

void OxCheckBox::setProps(Props props)
{
    if (props == m_props) {
        return;
    }
    const bool wasFilled = filled();
    m_props = props;
    // Just a change of filled() animates; other changes are a plain repaint. Starting from m_shown
    // lets a click in mid-fade turn back from the level reached, say 0.4.
    if (filled() != wasFilled) {
        m_from = m_shown;
        m_animation->start();
    }
    update();
}

void OxCheckBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    // Drawn at 24 px and scaled to the size the glyph is given.
    p.scale(width() / double(kSize), height() / double(kSize));
    const auto palette = OxThemePalette::of(this);
    const OxColor fill = palette.accent.withAlpha(palette.accent.a * m_shown);
    const OxColor border = lerp(palette.foreground, palette.accent, m_shown);
    // Inset by half the 1.5 pen, so the border isn't cut off at the widget's edge.
    const QRectF box = QRectF(0, 0, kSize, kSize).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    p.fillPath(shape, fill.toQColor());
    p.setPen(QPen(border.toQColor(), 1.5));
    p.drawPath(shape);
    // The mark follows the state at once, while the fill fades: on clearing, it is gone before the
    // colour is.
    if (!filled()) {
        return;
    }
    // The glyph, 18 px centred, with round ends.
    QPen pen(palette.onAccent.toQColor(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c(kSize / 2.0, kSize / 2.0);
    // Mixed takes precedence and shows a dash. Otherwise, around the centre (12, 12), the tick
    // runs from (6.5, 12.5) down to (10.25, 16.25) and up to (17.75, 7.75).
    if (m_props.mixed) {
        p.drawLine(QPointF(c.x() - 5.5, c.y()), QPointF(c.x() + 5.5, c.y()));
    } else {
        QPainterPath tick;
        tick.moveTo(c.x() - 5.5, c.y() + 0.5);
        tick.lineTo(c.x() - 1.75, c.y() + 4.25);
        tick.lineTo(c.x() + 5.75, c.y() - 4.25);
        p.drawPath(tick);
    }
}

} // namespace pellavo::ox
