// Keeps a view in its window's colours. Parts that take the palette's colours
// when they are made (the canvas's backdrop, the notes' text) are told when the
// palette above a widget is another: on every step of the window's eased change
// from one theme to the next, and once more on the last. Interface thread only.
#pragma once

#include <functional>

class QWidget;

namespace pellavo::desktop {

// The follower lives as a child of `widget` and goes with it.
void followTheme(QWidget* widget, std::function<void()> changed);

} // namespace pellavo::desktop
