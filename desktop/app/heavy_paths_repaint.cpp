/*
 * Asks every visible widget of the program to repaint whenever the shared heavy path jobs notify
 * their listeners, from construction until the destructor removes the listener.
 */
#include "desktop/app/heavy_paths_repaint.h"

#include "render/canvas/heavy_path_jobs.h"

#include <QApplication>
#include <QWidget>

namespace pellavo::desktop {

HeavyPathsRepaint::HeavyPathsRepaint()
{
    m_listener = render::HeavyPathJobs::shared().addListener([] {
        // A window's own repaint leaves its children's pixels as they were.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            window->update();
            // `findChildren` searches recursively by default, so deeply nested views are reached
            // too.
            for (QWidget* widget : window->findChildren<QWidget*>())
                if (widget->isVisible())
                    widget->update();
        }
    });
}

HeavyPathsRepaint::~HeavyPathsRepaint()
{
    render::HeavyPathJobs::shared().removeListener(m_listener);
}

} // namespace pellavo::desktop
