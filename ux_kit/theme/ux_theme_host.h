// Puts a theme on a window's root and keeps it there: the kit theme and the full
// desktop-kit theme as context values, and Qt's palette for the Qt widgets inside
// kit controls. A new theme animates: the palette interpolates over 200 ms (none
// under reduce motion), and every listening control is told on each frame. The
// mode "system" follows the desktop's colour scheme as it changes.
#pragma once

#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/theme/ux_theme_factory.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace pellavo::ox {
class KitAnimation;
class SystemAppearance;
}

namespace pellavo::ux {

// Listeners of the full theme are told when its palette, brightness, platform or
// text theme differ.
bool contextValueNotifies(const UxThemeData& old, const UxThemeData& now);

class UxThemeHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kChangeMs = 200;

    // `appearance` is the desktop's (SystemAppearance::instance() when null).
    explicit UxThemeHost(QWidget* root, ox::SystemAppearance* appearance = nullptr);
    ~UxThemeHost() override;

    // The themes of the light and dark brightness and the mode that picks one.
    void setThemes(const UxThemeData& light, const UxThemeData& dark, ox::OxThemeMode mode, bool animate = true);
    void setMode(ox::OxThemeMode mode, bool animate = true);
    // The theme being shown (between two themes while animating) and the one aimed at.
    [[nodiscard]] const UxThemeData& shown() const { return m_shown; }
    [[nodiscard]] const UxThemeData& target() const { return m_target; }
    [[nodiscard]] bool isAnimating() const;
    // The brightness the mode picks now.
    [[nodiscard]] ox::OxBrightness chosenBrightness() const;

signals:
    void themeShown();

private:
    void retarget(bool animate);
    void show(const UxThemeData& theme);

    QPointer<QWidget> m_root;
    ox::SystemAppearance* m_appearance;
    ox::KitAnimation* m_animation;
    UxThemeData m_light;
    UxThemeData m_dark;
    ox::OxThemeMode m_mode = ox::OxThemeMode::system;
    UxThemeData m_from;
    UxThemeData m_target;
    UxThemeData m_shown;
    bool m_hasTheme = false;
};

} // namespace pellavo::ux
