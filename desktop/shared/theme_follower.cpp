/*
 * Calls back when the theme palette found at a widget differs from the one last seen. The follower
 * records the palette when made, filters the widget's events and compares again on a context
 * change, so the starting palette itself is not reported.
 */
#include "desktop/shared/theme_follower.h"

#include "ox_kit/base/context_values.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QWidget>

namespace pellavo::desktop {

namespace {

class ThemeFollower final : public QObject {
public:
    ThemeFollower(QWidget* widget, std::function<void()> changed)
        : QObject(widget), m_widget(widget), m_changed(std::move(changed)), m_palette(ox::OxThemePalette::of(widget))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == ox::ContextChangedEvent::eventType()) {
            // Looking again also listens where the widget now is.
            const ox::OxThemePalette now = ox::OxThemePalette::of(m_widget);
            if (!(now == m_palette)) {
                // Stored before the call, so a context change raised inside the callback is
                // compared with the new palette.
                m_palette = now;
                m_changed();
            }
        }
        return false;
    }

private:
    QWidget* m_widget;
    std::function<void()> m_changed;
    ox::OxThemePalette m_palette;
};

} // namespace

void followTheme(QWidget* widget, std::function<void()> changed)
{
    new ThemeFollower(widget, std::move(changed));
}

} // namespace pellavo::desktop
