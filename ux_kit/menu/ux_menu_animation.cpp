/*
 * Turns one linear value from 0 to 1 into the curves a menu opens with: surface alpha, list height
 * and row opacity. The free functions keep no menu state; UxMenuAnimation owns the value, which
 * the kit animation feeds through set(), and valueChanged goes out only when it differs from the
 * last one.
 */
#include "ux_kit/menu/ux_menu_animation.h"

#include "ox_kit/base/kit_clock.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QEasingCurve>

#include <algorithm>

namespace pellavo::ux {

namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

} // namespace

double uxMenuSurfaceFade(double t)
{
    return std::clamp(3 * t, 0.0, 1.0);
}

std::pair<double, double> uxMenuRevealInterval(int i, int n)
{
    // The starts are spread over the first 0.6 so that the last row ends at 1: with four rows the
    // step is 0.2 and row 3 runs from 0.6 to 1. A single row takes step 0, which also avoids a
    // division by zero.
    const double step = n >= 2 ? 0.6 / (n - 1) : 0;
    return {i * step, i * step + 0.4};
}

double uxMenuRevealOpacity(int i, int n, double t)
{
    if (t <= 0 || t >= 1) {
        return std::clamp(t, 0.0, 1.0);
    }
    static const QEasingCurve easeOut = bezier(0, 0, 0.58, 1);
    const auto [begin, end] = uxMenuRevealInterval(i, n);
    const double local = std::clamp((t - begin) / (end - begin), 0.0, 1.0);
    return easeOut.valueForProgress(local);
}

double uxMenuRevealHeight(double t)
{
    if (t >= 1) {
        return 1;
    }
    static const QEasingCurve emphasizedDecelerate = bezier(0.05, 0.7, 0.1, 1);
    return emphasizedDecelerate.valueForProgress(std::clamp(t, 0.0, 1.0));
}

UxMenuAnimation::UxMenuAnimation(QWidget* context, bool playOnMount)
    : QObject(context), m_context(context), m_animation(new ox::KitAnimation(this)), m_value(playOnMount ? 0 : 1)
{
    m_animation->setDuration(kDurationMs);
    connect(m_animation, &ox::KitAnimation::valueChanged, this, &UxMenuAnimation::set);
    if (playOnMount) {
        play();
    }
}

UxMenuAnimation::~UxMenuAnimation() = default;

void UxMenuAnimation::play()
{
    if (reduceMotionOf(m_context, false)) {
        m_animation->stop();
        set(1);
        return;
    }
    set(0);
    m_animation->start();
}

void UxMenuAnimation::set(double value)
{
    if (value == m_value) {
        return;
    }
    m_value = value;
    emit valueChanged(value);
}

} // namespace pellavo::ux
