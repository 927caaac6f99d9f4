// Menus chosen as a person chooses them: a click on a menu's name in the bar,
// then on each row of the drop-downs it opens.
#pragma once

#include "desktop/app/pellavo_window.h"
#include "ux_kit/menu/ux_context_menu.h"
#include "ux_kit/menu/ux_menu_animation.h"
#include "ux_kit/menu/ux_menu_bar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace pellavo::desktop::apptest {

// Clicks the row of an open menu (a drop-down of the bar or of a field).
inline void chooseMenuRow(const QString& label)
{
    ux::UxMenuEntryView* row = nullptr;
    QStringList shown;
    // The row of a menu that has finished opening: one still unfolding is
    // shorter than its rows, and a press below its edge closes it.
    (void)QTest::qWaitFor([&] {
        shown.clear();
        for (auto* panel : ux::UxContextMenu::openMenus())
            for (auto* view : panel->views()) {
                shown << view->label();
                if (view->label() == label && view->isVisible() && panel->animation()->value() >= 1.0)
                    row = view;
            }
        return row != nullptr;
    }, 5000);
    ASSERT_TRUE(row) << label.toStdString() << " among " << shown.join(u',').toStdString();
    ASSERT_TRUE(row->canChoose()) << label.toStdString() << " is disabled";
    QTest::mouseClick(row, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Chooses an entry of the window's menu bar: `menu`, then each row of `path`.
inline void chooseFromMenuBar(const PellavoWindow& window, const QString& menu, const QStringList& path)
{
    // As long as a person takes to reach the bar: the window's menus follow
    // what just changed (an ended show, a new selection) after a frame.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto& menus = window.menuBar()->menus();
    const auto top = std::find_if(menus.begin(), menus.end(), [&](const auto& m) { return m.label == menu; });
    ASSERT_NE(top, menus.end()) << menu.toStdString();
    QTest::mouseClick(window.menuBar()->buttons()[size_t(top - menus.begin())], Qt::LeftButton);
    for (const QString& label : path)
        chooseMenuRow(label);
}

} // namespace pellavo::desktop::apptest
