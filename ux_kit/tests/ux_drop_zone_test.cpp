/*
 * Checks a drop zone by sending it drag enter, leave and drop events directly, with no real drag
 * by the platform. The fixture lays the zone over a whole window, with a button as its content,
 * and records what the drop callback receives. Tests build the URLs from entries in a temporary
 * folder, send enter and then leave or drop, and compare the overlay's state and the recorded
 * calls.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/tests/held_qt_pool.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/drop/ux_drop_zone.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace ux_drop_zone_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// WithKitApp is a base class, so it is set up before the window member is constructed; a QWidget
// needs an application object to exist first. The zone is a child of the window and is destroyed
// with it.
class DropZone : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement. The entries must really exist, since a URL alone does not tell a
        // folder from a file.
        QFile(dir.filePath("deck.pptx")).open(QIODevice::WriteOnly);
        QFile(dir.filePath("notes.odp")).open(QIODevice::WriteOnly);
        QDir(dir.path()).mkdir("talks");
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        window.resize(400, 300);
        button = new QPushButton("Open");
        UxDropZone::Props p;
        p.child = button;
        p.dropHint = "Drop presentations here";
        // Each call adds one entry to both lists, so drops[i] and positions[i] belong to the same
        // drop.
        p.onDrop = [this](const std::vector<UxDroppedFile>& files, QPointF at) {
            drops.push_back(files);
            positions.push_back(at);
        };
        zone = new UxDropZone(p, &window);
        // The window has no layout, so the zone is sized by hand to fill its 400 by 300 pixels.
        zone->setGeometry(window.rect());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    // Puts the local entries first, in the given order, then the extra URLs. The caller owns the
    // returned object and must keep it alive while events use it, because a drag event only points
    // to its data.
    QMimeData* urls(const QStringList& names, const QList<QUrl>& extra = {}) const
    {
        auto* mime = new QMimeData;
        QList<QUrl> list;
        for (const QString& n : names) {
            list << QUrl::fromLocalFile(dir.filePath(n));
        }
        mime->setUrls(list + extra);
        return mime;
    }
    void enter(QMimeData* mime)
    {
        QDragEnterEvent e(QPoint(50, 50), Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(zone, &e);
    }
    void drop(QMimeData* mime, QPoint at = {60, 70})
    {
        QDropEvent e(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(zone, &e);
    }

    QTemporaryDir dir;
    QWidget window;
    QPushButton* button = nullptr;
    UxDropZone* zone = nullptr;
    std::vector<std::vector<UxDroppedFile>> drops;
    std::vector<QPointF> positions;
    int clicks = 0;
};

TEST_F(DropZone, EnterAndLeaveShowTheOverlayAndCallNothing)
{
    std::unique_ptr<QMimeData> mime(urls({"deck.pptx"}));
    enter(mime.get());
    EXPECT_TRUE(zone->isDragging());
    EXPECT_TRUE(zone->overlay()->isVisible());
    // A leave event carries no data: the zone has to end the drag from its own state, without
    // calling onDrop.
    QDragLeaveEvent leave;
    QApplication::sendEvent(zone, &leave);
    EXPECT_FALSE(zone->isDragging());
    EXPECT_FALSE(zone->overlay()->isVisible());
    EXPECT_TRUE(drops.empty());
}

TEST_F(DropZone, FilesAndFoldersKeepTheirOrderAndRemoteItemsAreLeftOut)
{
    // Four items go in and three come out. The web address is left out and the rest keep their
    // order, with only "talks" marked as a folder.
    std::unique_ptr<QMimeData> mime(
        urls({"talks", "deck.pptx", "notes.odp"}, {QUrl("https://example.org/remote.pptx")}));
    enter(mime.get());
    drop(mime.get());
    EXPECT_FALSE(zone->overlay()->isVisible());
    ASSERT_EQ(drops.size(), 1u);
    const std::vector<UxDroppedFile> expected = {
        {dir.filePath("talks"), true}, {dir.filePath("deck.pptx"), false}, {dir.filePath("notes.odp"), false}};
    EXPECT_EQ(drops[0], expected);
    // The default point of drop(), passed on unchanged in the zone's own coordinates.
    EXPECT_EQ(positions[0], QPointF(60, 70));
    EXPECT_EQ(drops[0][0].toString(), "UxDroppedFile(" + dir.filePath("talks") + ")");
}

TEST_F(DropZone, ADropLeftWithNothingCallsNothing)
{
    // No URLs at all, a web address and a network share: none has the file scheme, so nothing is
    // left to deliver. The drop must still end the drag and hide the overlay.
    for (const QList<QUrl>& list : {QList<QUrl>{}, QList<QUrl>{QUrl("https://example.org/a.pptx")},
                                    QList<QUrl>{QUrl("smb://server/share/b.odp")}}) {
        QMimeData mime;
        mime.setUrls(list);
        enter(&mime);
        drop(&mime);
        EXPECT_FALSE(zone->isDragging());
        EXPECT_FALSE(zone->overlay()->isVisible()) << "the overlay clears";
    }
    EXPECT_TRUE(drops.empty());
}

TEST_F(DropZone, TheOverlayLetsClicksThrough)
{
    std::unique_ptr<QMimeData> mime(urls({"deck.pptx"}));
    enter(mime.get());
    ASSERT_TRUE(zone->overlay()->isVisible());
    const QPoint centre = button->geometry().center();
    // childAt() skips widgets that are transparent for mouse events, so finding the button under a
    // visible overlay is the real check. mouseClick() sends straight to the widget it is given and
    // would not notice an overlay in the way.
    EXPECT_EQ(zone->childAt(centre), button);
    QTest::mouseClick(zone->childAt(centre), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// The overlay over a window-sized zone, its translucent fill and the hint's
// stepped shadow, painted while Qt's pool is held busy (as an export's drawing
// threads hold it): on the interface thread, not handed to the pool and waited for.
TEST_F(DropZone, TheOverlayPaintsWithoutWaitingForQtsPool)
{
    std::unique_ptr<QMimeData> mime(urls({"deck.pptx"}));
    enter(mime.get());
    ASSERT_TRUE(zone->overlay()->isVisible());
    // Qt's own styled button stands for the zone's content here, and its style
    // paints with Qt's pool: only the zone and its overlay are looked at.
    button->hide();
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Created only after the window is shown and the overlay is up, so the hold covers the
    // rendering below and not the setup.
    pellavo::ox::testing::HeldQtPool held;
    window.render(&image);
    EXPECT_FALSE(held.end()) << "the drop overlay's painting waited for Qt's pool";
    // The fill tints the zone inside its border, and the hint box shows in the middle.
    const QColor tinted = image.pixelColor(20, 150);
    EXPECT_NE(tinted, window.palette().window().color()) << "the overlay's fill was not painted";
    EXPECT_NE(image.pixelColor(window.width() / 2, window.height() / 2), tinted) << "the hint box was not painted";
}

} // namespace ux_drop_zone_test
