// The picture of the program's window as a person sees it: the window's content
// with the dialogs and popups drawn inside it above that content, and every other
// visible window of the program laid over it at its place on the screen.
#pragma once

#include <QImage>

class QWidget;

namespace pellavo::desktop {

// The window's content ("desktop-app-capture"), when it is shown; else none.
[[nodiscard]] QWidget* captureBoundary();

// The content's area of its window at `dpr` device pixels per point, in RGBA8888:
// what the window draws there, its overlays included, then each other visible
// top-level window of the program that covers part of it, at its place.
[[nodiscard]] QImage captureWindowPicture(QWidget* boundary, qreal dpr);

} // namespace pellavo::desktop
