// A capture shows what a person sees: the dialogs drawn inside the window and the
// program's other windows lying over it, each at its place.
#include "desktop/app/dev/window_capture.h"
#include "desktop/tests/desktop_support.h"
#include "ox_kit/base/overlay_host.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace pellavo::desktop {
namespace {

// Fills its whole rectangle with one opaque colour, so a single pixel read from a picture tells
// which widget lies on top at that place.
class Filled : public QWidget {
public:
    Filled(QColor colour, QWidget* parent = nullptr, Qt::WindowFlags flags = {}) : QWidget(parent, flags), m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

QColor at(const QImage& picture, int x, int y)
{
    return picture.pixelColor(x, y);
}

TEST(WindowCapture, ShowsTheOpenDialogAndTheWindowsAboveTheContentAtTheirPlaces)
{
    apptest::ensureGuiApp();
    QWidget shell(nullptr, Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&shell);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new Filled(Qt::red);
    content->setObjectName(QStringLiteral("desktop-app-capture"));
    layout->addWidget(content);
    // The shell has no layout margins, so a place in the content is the same place in the picture,
    // and the popup's screen position below is 100 plus its place in the content.
    shell.setGeometry(100, 100, 400, 300);
    shell.show();
    apptest::spinUntil([&] { return shell.isVisible() && content->width() == 400; }, 5000);
    ASSERT_EQ(captureBoundary(), content);

    // A modal dialog of the window: its scrim darkens the content around it.
    auto* dialog = new Filled(Qt::green);
    // With no fade, the dialog and its scrim need no waiting time of their own before the picture
    // is taken.
    ox::OverlayRoute::Props props;
    props.fadeMs = 0;
    // The dialog covers x 20 to 139 and y 30 to 109 of the window, so (21, 31) is just inside its
    // corner and (80, 70) is its middle.
    props.place = [](const QRect&, const QWidget&) { return QRect(20, 30, 120, 80); };
    (void)ox::OverlayHost::of(&shell)->push(new ox::OverlayRoute(dialog, props));
    // A popup window of the program lying over the window's lower right corner.
    Filled popup(Qt::blue, nullptr, Qt::Tool | Qt::FramelessWindowHint);
    // The popup starts at (320, 220) of the 400 x 300 content and reaches 70 pixels beyond it both
    // ways, yet the picture must keep the content's size.
    popup.setGeometry(100 + 320, 100 + 220, 150, 150);
    popup.show();
    apptest::spinUntil([&] { return dialog->isVisible() && popup.isVisible(); }, 5000);

    for (qreal dpr : {1.0, 2.0}) {
        const QImage picture = captureWindowPicture(content, dpr);
        ASSERT_EQ(picture.size(), QSize(400, 300) * dpr) << dpr;
        ASSERT_EQ(picture.format(), QImage::Format_RGBA8888);
        // Points are given in window units and scaled to the picture: at a ratio of 2, (80, 70)
        // reads pixel (160, 140).
        const auto px = [&](int x, int y) { return at(picture, int(x * dpr), int(y * dpr)); };
        EXPECT_EQ(px(80, 70), QColor(Qt::green)) << "the dialog's middle, " << dpr;
        EXPECT_EQ(px(21, 31), QColor(Qt::green)) << "the dialog's corner, " << dpr;
        // This point is right of the dialog and above the popup, so it shows plain content under
        // the scrim: still pure red, but darker than 255.
        const QColor dimmed = px(300, 40);
        EXPECT_EQ(dimmed.green(), 0);
        EXPECT_GT(dimmed.red(), 100) << "the content under the scrim";
        EXPECT_LT(dimmed.red(), 200) << "the content under the scrim";
        EXPECT_EQ(px(360, 260), QColor(Qt::blue)) << "the popup window, " << dpr;
        EXPECT_EQ(px(320, 220), QColor(Qt::blue)) << "the popup's corner, " << dpr;
        EXPECT_EQ(px(318, 218), dimmed) << "just outside the popup";
    }

    // Shut, the dialog and the popup leave the content as it is.
    ox::OverlayHost::of(&shell)->current()->remove();
    popup.hide();
    apptest::spinUntil([&] { return !ox::OverlayHost::of(&shell)->current(); }, 5000);
    const QImage bare = captureWindowPicture(content, 1.0);
    EXPECT_EQ(at(bare, 80, 70), QColor(Qt::red));
    EXPECT_EQ(at(bare, 360, 260), QColor(Qt::red));
}

TEST(WindowCapture, WithoutAShownContentThereIsNothingToCapture)
{
    apptest::ensureGuiApp();
    QWidget shell;
    auto* content = new QWidget(&shell);
    content->setObjectName(QStringLiteral("desktop-app-capture"));
    // The child already exists under its name here; not being shown is what makes the answer null.
    EXPECT_EQ(captureBoundary(), nullptr) << "never shown";
    shell.show();
    apptest::spinUntil([&] { return content->isVisible(); }, 5000);
    EXPECT_EQ(captureBoundary(), content);
}

} // namespace
} // namespace pellavo::desktop
