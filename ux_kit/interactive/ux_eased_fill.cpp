/*
 * Blends an owner's fill between colours: retarget() restarts the animation from the colour last
 * shown, each tick mixes and repaints, and shown() hands the painter that mix or, at rest, the
 * caller's colour.
 */
#include "ux_kit/interactive/ux_eased_fill.h"

#include "ox_kit/base/kit_clock.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QWidget>

namespace pellavo::ux {

using namespace pellavo::ox;

UxEasedFill::UxEasedFill(QWidget* owner) : m_owner(owner), m_animation(new KitAnimation(owner))
{
    QObject::connect(m_animation, &KitAnimation::valueChanged, owner, [this](double t) {
        m_shown = lerp(m_from, m_target, t);
        m_owner->update();
    });
}

void UxEasedFill::retarget(const OxColor& target, int ms, bool animate)
{
    if (m_hasShown && target == m_target) {
        return;
    }
    m_from = m_hasShown ? m_shown : target;
    m_target = target;
    m_hasShown = true;
    m_animation->stop();
    m_animation->setDuration(animate ? uxMotionDuration(m_owner, ms) : 0);
    m_shown = m_from;
    m_animation->start();
    m_owner->update();
}

const OxColor& UxEasedFill::shown(const OxColor& resting)
{
    // Also records the resting colour as the target, so a later retarget() starts from what was
    // painted.
    if (!m_animation->isRunning()) {
        m_shown = m_target = resting;
        m_hasShown = true;
    }
    return m_shown;
}

} // namespace pellavo::ux
