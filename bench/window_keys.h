// Keys and clicks in the program's main window as a person gives them: through the
// focused widget and the window's shortcuts (QTest delivers a key as the platform
// would, shortcut first).
#pragma once

#include "bench/main_window_run.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace pellavo::bench {

// A key to the focused widget of `window`, or to `fallback` when the focus is elsewhere.
inline void pressKey(QWidget& window, QWidget& fallback, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = QApplication::focusWidget();
    if (!target || !window.isAncestorOf(target))
        target = &fallback;
    QTest::keyClick(target, key, modifiers);
}

// A click on the corner of the editor area, which lies outside the slide and only
// gives the area the focus, then Tab: the first object of the shown slide is selected.
inline void selectFirstObject(QWidget& canvas, QWidget& window, QWidget& fallback)
{
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(4, 4));
    settle(50);
    pressKey(window, fallback, Qt::Key_Tab);
    settle(50);
}

} // namespace pellavo::bench
