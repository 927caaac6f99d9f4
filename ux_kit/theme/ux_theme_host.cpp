/*
 * Shows the light or dark theme that the mode picks on a window's root, blending the palette from
 * what is on screen to the new theme. Changes of theme, mode or desktop appearance meet in
 * retarget(), which sets the two ends and starts the animation. Each animation value then builds a
 * frame and passes it to show(), the one place that writes themes to the root.
 */
#include "ux_kit/theme/ux_theme_host.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/system_appearance.h"
#include "ux_kit/interactive/ux_interactive.h"

#include <QDateTime>
#include <QPalette>
#include <QWidget>

namespace pellavo::ux {

using namespace pellavo::ox;

// The component themes are not compared, as the factory derives them from the palette and the text
// theme.
bool contextValueNotifies(const UxThemeData& old, const UxThemeData& now)
{
    return !(old.palette == now.palette) || old.brightness != now.brightness || old.platform != now.platform ||
           !(old.textTheme == now.textTheme);
}

UxThemeHost::UxThemeHost(QWidget* root, SystemAppearance* appearance)
    : QObject(root), m_root(root), m_appearance(appearance ? appearance : &SystemAppearance::instance()),
      m_animation(new KitAnimation(this))
{
    // The standard ease of the toolkit's theme change.
    m_animation->setBezier(0.25, 0.1, 0.25, 1.0);
    connect(m_animation, &KitAnimation::valueChanged, this, [this](double t) {
        // Only the palette is blended; brightness, platform and text theme are the target's from
        // the first frame on.
        UxThemeData frame = m_target;
        frame.palette = OxThemePalette::interpolate(m_from.palette, m_target.palette, t);
        // The palette is read before the frame moves into the call: arguments may be
        // made in either order.
        const auto palette = frame.palette;
        show(UxThemeFactory::withComponentThemes(std::move(frame), palette, m_target.platform));
    });
    // The motion setting is renewed in every mode, and before the retarget; only the system mode
    // picks its theme again.
    connect(m_appearance, &SystemAppearance::changed, this, [this] {
        setContextValue(m_root.data(), OxMediaSettings{m_appearance->reduceMotion()});
        if (m_mode == OxThemeMode::system) {
            retarget(true);
        }
    });
    setContextValue(root, OxMediaSettings{m_appearance->reduceMotion()});
}

UxThemeHost::~UxThemeHost() = default;

bool UxThemeHost::isAnimating() const
{
    return m_animation->isRunning();
}

OxBrightness UxThemeHost::chosenBrightness() const
{
    switch (m_mode) {
    case OxThemeMode::light:
        return OxBrightness::light;
    case OxThemeMode::dark:
        return OxBrightness::dark;
    case OxThemeMode::system:
        return m_appearance->prefersDark() ? OxBrightness::dark : OxBrightness::light;
    case OxThemeMode::scheduled:
        return scheduledBrightness(QDateTime::currentDateTime().time().hour());
    }
    return OxBrightness::light;
}

void UxThemeHost::setThemes(const UxThemeData& light, const UxThemeData& dark, OxThemeMode mode, bool animate)
{
    m_light = light;
    m_dark = dark;
    m_mode = mode;
    retarget(animate);
}

// Call setThemes() first: until then both stored themes are default-made, and this would aim at
// one of them.
void UxThemeHost::setMode(OxThemeMode mode, bool animate)
{
    m_mode = mode;
    retarget(animate);
}

void UxThemeHost::retarget(bool animate)
{
    if (!m_root) {
        return;
    }
    const UxThemeData& next = chosenBrightness() == OxBrightness::dark ? m_dark : m_light;
    // Starting from m_shown lets a change in mid-animation go on from the colours on screen. The
    // first theme has nothing to blend from, so it starts at itself with a duration of 0.
    m_from = m_hasTheme ? m_shown : next;
    m_target = next;
    const int ms = animate && m_hasTheme ? uxMotionDuration(m_root, kChangeMs, false) : 0;
    m_hasTheme = true;
    m_animation->setDuration(ms);
    m_animation->start();
}

void UxThemeHost::show(const UxThemeData& theme)
{
    if (!m_root) {
        return;
    }
    m_shown = theme;
    setContextValue(m_root.data(), theme.ox());
    setContextValue(m_root.data(), theme);
    m_root->setPalette(theme.qtPalette());
    emit themeShown();
}

} // namespace pellavo::ux
