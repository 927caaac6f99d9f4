/*
 * Checks how icon values map to names and drawing files, which drawing is chosen for a size and
 * scope, and what ends up in the pixels. The first tests compare the mapping functions with
 * literals and with the committed table. The AssetFolder tests then point the asset lookup at a
 * small temporary folder, so they know which drawings exist, and set it back afterwards because
 * the root is shared by the whole process. The widget tests rely on that restored root: they draw
 * from the built-in set, taking palette and scope from values set on a parent window.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/licence_registry.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/icons/ox_icons.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>
#include <limits>

namespace ox_icon_test {

using namespace pellavo::ox;

TEST(OxIcons, AssetFilesFollowTheNamesButForThree)
{
    // The usual rule turns camel case into snake case and splits digits off as a word of their
    // own: calendarSchedule31 becomes calendar_schedule_31.
    EXPECT_EQ(assetFileOf(OxIcons::calendarSchedule31), QStringLiteral("calendar_schedule_31.svg"));
    EXPECT_EQ(assetFileOf(OxIcons::aIsForAutomatic), QStringLiteral("a_is_for_automatic.svg"));
    // This name and the two calendar names below can't be derived from their values, so they are
    // pinned exactly as the files are spelled.
    EXPECT_EQ(assetFileOf(OxIcons::searchClose), QStringLiteral("seach_close.svg"));
    EXPECT_EQ(assetFileOf(OxIcons::calendarDate), QStringLiteral("history_calendar_date.svg"));
    EXPECT_EQ(assetFileOf(OxIcons::calendarReturn), QStringLiteral("history_calendar_return.svg"));
    EXPECT_EQ(assetFileOf(OxIcons::elapsedTime), QStringLiteral("elapsed_time.svg"));
    // template is a C++ keyword, so the value carries an underscore that its file name drops.
    EXPECT_EQ(assetFileOf(OxIcons::template_), QStringLiteral("template.svg"));
    EXPECT_EQ(textFormOf(OxIcons::zoomOut), QStringLiteral("OxIcons.zoomOut"));
    EXPECT_EQ(oxIconFromName(QStringLiteral("close")), OxIcons::close);
    // The lookup is case sensitive, and an unknown name gives no value instead of a default icon.
    EXPECT_EQ(oxIconFromName(QStringLiteral("Close")), std::nullopt);
}

// The committed map the build copies drawings by: one row per value, in order, with
// the value's own asset file.
TEST(OxIcons, TheDrawingMapCoversEveryValueOnce)
{
    QFile file(QDir::cleanPath(QStringLiteral(PELLAVO_TEST_DATA "/../../icons/ox_icon_files.tsv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int row = 0;
    int placeholders = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Skipped before the row is counted, so row keeps step with the enum's numeric value.
        if (line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // trimmed() has already removed a trailing tab, so a row with an empty last field splits
        // into two and fails the count. A value without a drawing has to say "-" there.
        const QStringList fields = line.split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 3) << line.toStdString();
        // Stops before the cast below can make a value outside the enum, should the file have too
        // many rows.
        ASSERT_LT(row, kOxIconCount);
        const auto icon = static_cast<OxIcons>(row);
        EXPECT_EQ(fields[0], nameOf(icon));
        EXPECT_EQ(fields[1], assetFileOf(icon));
        // The comparison adds 1 or 0.
        placeholders += fields[2] == QLatin1String("-");
        ++row;
    }
    // The loop alone would pass on a file that ends early; this catches missing rows.
    EXPECT_EQ(row, kOxIconCount);
    EXPECT_EQ(kOxIconCount, 662);
    // Brand marks only: the set draws none.
    EXPECT_EQ(placeholders, 19);
}

// A root folder in which close has both a normal and a small drawing, plus has the normal one
// only, and minus has none.
struct AssetFolder : ::testing::Test, pellavo::ox::testing::WithKitApp {
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("assets/icons"));
        QDir(dir.path()).mkpath(QStringLiteral("assets/icons16"));
        // The square covers 4 to 20 of a 24-unit box, which leaves an empty border: tests can
        // probe a painted and an unpainted pixel. Its red differs from the tints used, so untinted
        // paint would show.
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                               "<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" fill=\"#ff0000\"/></svg>";
        for (const char* path : {"assets/icons/close.svg", "assets/icons/plus.svg", "assets/icons16/close.svg"}) {
            // The file closes at the end of each turn, so the drawing is on disk before the root
            // is switched.
            QFile f(dir.path() + QLatin1Char('/') + QLatin1String(path));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(svg);
        }
        OxIconAssets::setRoot(dir.path());
    }
    // Runs before the dir member is destroyed, so the shared root does not stay on a deleted
    // folder.
    void TearDown() override { OxIconAssets::setRoot(QStringLiteral(":/packages/component_ox/")); }
    QTemporaryDir dir;
};

TEST_F(AssetFolder, SmallDrawingsOnlyWhereTheyExistAndAtSixteenOrLess)
{
    ComponentOxScope small;
    small.smallIconVariants = true;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(OxIconAssets::chooseAsset(OxIcons::close, 16, 16, small), QStringLiteral("assets/icons16/close.svg"));
    // 12 by 16 still gets the small drawing, while 17 by 17 below is just past the limit.
    EXPECT_EQ(OxIconAssets::chooseAsset(OxIcons::close, 12, 16, small), QStringLiteral("assets/icons16/close.svg"));
    EXPECT_EQ(OxIconAssets::chooseAsset(OxIcons::plus, 16, 16, small), QStringLiteral("assets/icons/plus.svg"));
    EXPECT_EQ(OxIconAssets::chooseAsset(OxIcons::close, 17, 17, small), QStringLiteral("assets/icons/close.svg"));
    // NaN stands for a size that is not known, and gets the normal drawing.
    EXPECT_EQ(OxIconAssets::chooseAsset(OxIcons::close, nan, nan, small), QStringLiteral("assets/icons/close.svg"));
    // The way back from path to value knows the small folder too, but gives nothing for a file
    // that is not there, as with plus.
    EXPECT_EQ(OxIconAssets::byAssetPath(QStringLiteral("assets/icons16/close.svg")), OxIcons::close);
    EXPECT_EQ(OxIconAssets::byAssetPath(QStringLiteral("assets/icons16/plus.svg")), std::nullopt);
    EXPECT_FALSE(OxIconAssets::hasDrawing(OxIcons::minus));

    // No scope above: the normal drawing, rasterised.
    QWidget window;
    // Size 16 would qualify for the small drawing, so getting the normal one shows that small
    // variants are off by default.
    OxIcon icon(OxIcons::close, 16, std::nullopt, &window);
    EXPECT_EQ(icon.assetPath(), QStringLiteral("assets/icons/close.svg"));
    EXPECT_EQ(ComponentOxScope::of(&icon).iconRendering, OxIconRendering::raster);
    // Set on the parent after the icon was made: the path must follow at once, with no turn of the
    // event loop.
    setContextValue(&window, small);
    EXPECT_EQ(icon.assetPath(), QStringLiteral("assets/icons16/close.svg"));
}

// Paints one icon into a transparent image. Size is in logical units and the image in device
// pixels: 24 at ratio 2 gives 48 by 48 pixels, still painted as a 24 by 24 rectangle.
QImage drawn(OxIcons icon, double size, const OxColor& color, OxIconRendering rendering, double dpr = 1)
{
    QImage image(static_cast<int>(size * dpr), static_cast<int>(size * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    ComponentOxScope scope;
    scope.iconRendering = rendering;
    paintOxIcon(p, QRectF(0, 0, size, size), icon, color, scope, dpr);
    return image;
}

TEST_F(AssetFolder, TintsEveryPaintedPixelAndCachesRastersPerSizeAndRatio)
{
    // The counts below are absolute, so rasters left by earlier tests must go first.
    OxIconAssets::clearCaches();
    const OxColor blue = OxColor::fromArgb(0xFF1040C0);
    const QImage raster = drawn(OxIcons::close, 24, blue, OxIconRendering::raster);
    // The drawing's red never shows: inside its square the colour, outside nothing.
    EXPECT_EQ(raster.pixel(12, 12), 0xFF1040C0u);
    EXPECT_EQ(raster.pixel(1, 1), 0u);
    EXPECT_EQ(OxIconAssets::cachedImages(), 1);
    (void)drawn(OxIcons::close, 24, OxColor::fromArgb(0xFF00FF00), OxIconRendering::raster);
    // Another colour adds no entry: the cached raster is shared between tints.
    EXPECT_EQ(OxIconAssets::cachedImages(), 1);
    (void)drawn(OxIcons::close, 24, blue, OxIconRendering::raster, 2);
    // The same size at ratio 2 needs 48 pixels instead of 24, hence a second entry.
    EXPECT_EQ(OxIconAssets::cachedImages(), 2);

    const QImage vector = drawn(OxIcons::close, 24, blue, OxIconRendering::vector);
    // Vector drawing leaves the raster cache alone.
    EXPECT_EQ(OxIconAssets::cachedImages(), 2);
    // Exact equality is possible because at size 24 one drawing unit is one pixel, so the square's
    // edges fall on pixel borders.
    EXPECT_EQ(vector, raster);

    // Half-transparent colour: half the coverage.
    const QImage half = drawn(OxIcons::close, 24, blue.withAlpha(0.5), OxIconRendering::raster);
    // Half of 255 is 127.5, so rounding either way is accepted.
    EXPECT_NEAR(qAlpha(half.pixel(12, 12)), 128, 1);

    // A value the folder lacks draws the placeholder, visibly.
    const QImage placeholder = drawn(OxIcons::minus, 24, blue, OxIconRendering::raster);
    int painted = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            painted += qAlpha(placeholder.pixel(x, y)) > 0;
        }
    }
    // Out of 576 pixels, more than 40 must carry some ink; the placeholder's exact shape is left
    // open.
    EXPECT_GT(painted, 40);
}

TEST(OxIcon, FollowsThePaletteIconSlot)
{
    pellavo::ox::testing::kitTestApp();
    for (const auto& [brightness, palette, argb] :
         {std::tuple{OxBrightness::light, OxThemePalette::standardLight(), 0xFF323232u},
          std::tuple{OxBrightness::dark, OxThemePalette::standardDark(), 0xFFCDCDCDu}}) {
        QWidget window;
        setContextValue(&window, OxThemeData{brightness, palette});
        // Without a colour of its own the icon takes the one from the palette set on the window,
        // which also owns it.
        auto* icon = new OxIcon(OxIcons::stop, 48, std::nullopt, &window);
        icon->resize(48, 48);
        // Without a real drawing the loop below would measure the placeholder instead.
        ASSERT_TRUE(OxIconAssets::hasDrawing(OxIcons::stop));
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, so the image holds nothing but the
        // icon's ink.
        icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        uint32_t strongest = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x) {
                // Antialiased edge pixels are partly transparent. The most opaque pixel lies
                // inside a stroke and shows the colour unmixed.
                if (qAlpha(image.pixel(x, y)) > qAlpha(strongest)) {
                    strongest = image.pixel(x, y);
                }
            }
        }
        EXPECT_EQ(strongest, argb);
    }
}

TEST(OxIcon, ChangedAfterwardsItDrawsAsIfMadeThatWay)
{
    pellavo::ox::testing::kitTestApp();
    QWidget window;
    setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
    const auto drawn = [](OxIcon* icon) {
        icon->resize(48, 48);
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const OxColor red = OxColor::fromArgb(0xFFFF0000u);
    // Each case pairs a change made to a stop icon of size 48 with the constructor arguments that
    // should give the same picture.
    const struct {
        const char* name;
        std::function<void(OxIcon*)> change;
        OxIcons icon;
        double size;
        std::optional<OxColor> color;
    } cases[] = {
        {"icon", [](OxIcon* i) { i->setIcon(OxIcons::close); }, OxIcons::close, 48, std::nullopt},
        {"colour", [red](OxIcon* i) { i->setColor(red); }, OxIcons::stop, 48, red},
        {"size", [](OxIcon* i) { i->setIconSize(24); }, OxIcons::stop, 24, std::nullopt},
    };
    const QImage before = drawn(new OxIcon(OxIcons::stop, 48, std::nullopt, &window));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* changed = new OxIcon(OxIcons::stop, 48, std::nullopt, &window);
        c.change(changed);
        const QImage expected = drawn(new OxIcon(c.icon, c.size, c.color, &window));
        // Guards the next check: if the change altered nothing visible, equality would prove
        // nothing.
        EXPECT_NE(expected, before);
        EXPECT_EQ(drawn(changed), expected);
        // The hint follows the icon size, not the widget's: in the size case it is 24 by 24
        // although the widget was resized to 48 by 48.
        EXPECT_EQ(changed->sizeHint(), QSize(int(c.size), int(c.size)));
    }
}

TEST(OxIcon, TheSetsLicenceJoinsTheRegistry)
{
    LicenceRegistry registry;
    registerOxIconLicence(registry);
    const auto report = registry.collect();
    // Stops here unless there is exactly one entry, since the checks below index it.
    ASSERT_EQ(report.entries.size(), 1u);
    EXPECT_TRUE(report.failures.isEmpty());
    EXPECT_EQ(report.entries[0].packages, QStringList{QStringLiteral("lucide-static")});
    EXPECT_EQ(report.entries[0].paragraphs.value(0), QStringLiteral("ISC License"));
}

} // namespace ox_icon_test
