// Keeps a view in its window's language. Whenever the localizations above a
// widget are replaced by those of another language, the view's `changed` runs at
// once, inside the event that installs them, so every text of the window turns
// in the same frame as the settings that asked for it. Nothing runs for a scope
// set again in the same language, nor while the widget waits outside a window
// that has none. Interface thread only.
#pragma once

#include <functional>

class QWidget;

namespace pellavo::desktop {

// The follower lives as a child of `widget` and goes with it.
void followLanguage(QWidget* widget, std::function<void()> changed);

} // namespace pellavo::desktop
