#include "desktop/app/dev/window_capture.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace pellavo::desktop {

namespace {

int layerOf(const QWidget* top)
{
    switch (top->windowType()) {
    case Qt::ToolTip: return 3;
    case Qt::Popup: return 2;
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool: return 1;
    default: return 0;
    }
}

} // namespace

QWidget* captureBoundary()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == u"desktop-app-capture" && top->isVisible())
            return top;
        if (auto* found = top->findChild<QWidget*>(QStringLiteral("desktop-app-capture")); found && found->isVisible())
            return found;
    }
    return nullptr;
}

QImage captureWindowPicture(QWidget* boundary, qreal dpr)
{
    QImage picture((QSizeF(boundary->size()) * dpr).toSize(), QImage::Format_RGBA8888);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    // Routes and toasts are children of the window above the content, so the
    // window itself draws the content's area.
    QWidget* window = boundary->window();
    const QRect area(boundary->mapTo(window, QPoint(0, 0)), boundary->size());
    window->render(&picture, QPoint(), QRegion(area));
    const QRect onScreen(boundary->mapToGlobal(QPoint(0, 0)), boundary->size());
    std::vector<QWidget*> above;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || top->isMinimized() || top->windowType() == Qt::Desktop)
            continue;
        if (QRect(top->mapToGlobal(QPoint(0, 0)), top->size()).intersects(onScreen))
            above.push_back(top);
    }
    // Qt keeps no stacking order of its own to read: windows lie lowest, then
    // dialogs and tool windows, then popups, then tooltips.
    std::stable_sort(above.begin(), above.end(), [](QWidget* a, QWidget* b) { return layerOf(a) < layerOf(b); });
    QPainter painter(&picture);
    for (QWidget* top : above)
        top->render(&painter, top->mapToGlobal(QPoint(0, 0)) - onScreen.topLeft());
    return picture;
}

} // namespace pellavo::desktop
