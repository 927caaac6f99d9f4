// How menus open: over 250 ms the surface fades in during the first third, the
// list unrolls from the top (emphasised deceleration) and the entries fade in one
// after another, each over 0.4 of the time, the last ending at the end. Under
// reduced motion a menu shows whole at once.
#pragma once

#include <QObject>

#include <utility>

class QWidget;

namespace pellavo::ox {
class KitAnimation;
}

namespace pellavo::ux {

// The surface's alpha factor at animation value t.
[[nodiscard]] double uxMenuSurfaceFade(double t);
// Entry i of n fades in over this part of the animation.
[[nodiscard]] std::pair<double, double> uxMenuRevealInterval(int i, int n);
// Entry i of n's opacity at t (ease-out within its interval).
[[nodiscard]] double uxMenuRevealOpacity(int i, int n, double t);
// The share of the list's height shown at t.
[[nodiscard]] double uxMenuRevealHeight(double t);

// The animation value of one menu: 0 to 1 linearly over 250 ms on the kit clock.
class UxMenuAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 250;

    // With playOnMount false the menu shows its end state until play().
    UxMenuAnimation(QWidget* context, bool playOnMount);
    ~UxMenuAnimation() override;

    [[nodiscard]] double value() const { return m_value; }
    // Restarts from 0, or jumps to 1 when the context asks for reduced motion.
    void play();

signals:
    void valueChanged(double value);

private:
    void set(double value);

    QWidget* m_context;
    ox::KitAnimation* m_animation;
    double m_value;
};

} // namespace pellavo::ux
