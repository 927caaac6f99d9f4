/*
 * Checks the theming code from cached fonts and text presets, through theme data built by a
 * factory, to a host that animates from one theme to the next. Widgets find their theme by looking
 * up through their parents, so tests set a value on a root and read it from a child. The static
 * parts are compared with literal sizes, weights and palette colours. The animated part runs on
 * the manual clock, with a listening widget that counts the notices it gets.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/system_appearance.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ux_kit/theme/ux_text_styles.h"
#include "ux_kit/theme/ux_theme_factory.h"
#include "ux_kit/theme/ux_theme_host.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <memory>

namespace ux_theme_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// Stands for a control below the themed root. It counts context change events and reports them as
// handled; other events go on to QWidget.
class Listener : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == ContextChangedEvent::eventType()) {
            ++changes;
            return true;
        }
        return QWidget::event(e);
    }
};

// Fixes font, locale and platform, so two themes built here differ only in brightness and palette.
// The two are independent: the high contrast theme below is built with light brightness.
UxThemeData themeOf(OxBrightness b, const OxThemePalette& p)
{
    return UxThemeFactory::build(b, OxFontFamily::notoSans, QLocale(), p, OxTargetPlatform::linuxDesktop);
}

TEST(UxTextStyles, BasesAreCachedPerFamilyAndWeight)
{
    pellavo::ox::testing::kitTestApp();
    QWidget plain;
    QWidget scoped;
    ComponentOxScope manrope;
    // The scope changes the font family only for the widget that carries it; the plain widget
    // stays on Noto Sans.
    manrope.fontFamily = OxFontFamily::manrope;
    setContextValue(&scoped, manrope);

    const auto noto = UxTextStyles::base(&plain, 400);
    // Comparing addresses shows that the same object is shared and not merely an equal font. The
    // noto variable keeps that object alive, so a differing address further down really means
    // another cache entry.
    EXPECT_EQ(noto.get(), UxTextStyles::base(&plain, 400).get());
    EXPECT_EQ(noto->families().value(0), QStringLiteral("Pellavo UI Noto Sans"));
    // QFont tries its families in order, so the second name serves as the fallback when the first
    // is not available.
    EXPECT_EQ(noto->families().value(1), QStringLiteral("Noto Sans"));
    EXPECT_NE(UxTextStyles::base(&scoped, 400).get(), noto.get());
    EXPECT_EQ(UxTextStyles::base(&scoped, 400)->families().value(0), QStringLiteral("Pellavo UI Manrope"));
    EXPECT_NE(UxTextStyles::base(&plain, 600).get(), noto.get());
    EXPECT_EQ(UxTextStyles::base(&plain, 600)->weight(), QFont::DemiBold);
}

TEST(UxTextStyles, PresetsTakeSizesWeightsAndPaletteColours)
{
    pellavo::ox::testing::kitTestApp();
    QWidget root;
    QWidget child(&root);
    // Without a palette in the data, the brightness alone selects the standard dark one. The value
    // is set on the root and read through the child.
    setContextValue(&root, OxThemeData{OxBrightness::dark, std::nullopt});
    const auto& dark = OxThemePalette::standardDark();
    // Expected values for one preset. Header and strong share size 14 and weight 600, so only the
    // muted colour tells them apart.
    struct Row {
        UxTextStyle style;
        int size;
        int weight;
        OxColor color;
    };
    const Row rows[] = {
        {UxTextStyles::label(&child), 13, 500, dark.foreground},
        {UxTextStyles::body(&child), 14, 400, dark.foreground},
        {UxTextStyles::strong(&child), 14, 600, dark.foreground},
        {UxTextStyles::header(&child), 14, 600, dark.textMuted},
        {UxTextStyles::title(&child), 17, 600, dark.foreground},
        {UxTextStyles::caption(&child), 12, 400, dark.textMuted},
        {UxTextStyles::small(&child), 12, 400, dark.foreground},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.style.font.pixelSize(), row.size);
        EXPECT_EQ(row.style.font.weight(), row.weight);
        EXPECT_EQ(row.style.color, row.color);
        EXPECT_TRUE(row.style.ellipsis);
    }
    const auto red = OxColor::fromArgb(0xFFFF0000);
    EXPECT_EQ(UxTextStyles::sized(&child, 20, red, 600).color, red);
    // With no colour given, sized() falls back to the palette's foreground.
    EXPECT_EQ(UxTextStyles::sized(&child, 20).color, dark.foreground);
}

TEST(UxThemeFactory, HighContrastOutlinesAndDropsShadows)
{
    const auto normal = themeOf(OxBrightness::light, OxThemePalette::standardLight());
    const auto& hcp = OxThemePalette::highContrastPalette();
    const auto hc = themeOf(OxBrightness::light, hcp);

    // High contrast trades depth for lines: the dialog gets a 1.5 px outline and a fully
    // transparent shadow, while the normal theme has a shadow and an outline of width 0.
    EXPECT_EQ(hc.dialog.outline.width, 1.5);
    EXPECT_EQ(hc.dialog.outline.color, hcp.foreground);
    EXPECT_EQ(hc.dialog.shadow.a, 0.0);
    EXPECT_EQ(normal.dialog.outline.width, 0);
    EXPECT_EQ(normal.dialog.shadow, OxThemePalette::standardLight().foreground.withAlpha(0.3));
    EXPECT_EQ(hc.divider.color, hcp.configTileDivider);
    EXPECT_EQ(normal.divider.color, OxThemePalette::standardLight().divider);
    EXPECT_EQ(hc.tooltip.outline.color, hcp.chipBorder);
    EXPECT_EQ(normal.tooltip.outline.color, OxThemePalette::standardLight().border);
    EXPECT_EQ(hc.menu.outline.width, 1.5);
    EXPECT_EQ(normal.menu.outline.color, OxThemePalette::standardLight().foreground.withAlpha(0.14));
    EXPECT_EQ(hc.interaction.focus, hcp.foreground.withAlpha(0.12));

    const auto& p = normal.palette;
    // The state's flags are given by position. With the first one on, the item is muted and keeps
    // the arrow cursor. The second selects the hover overlay and the fourth the pressed one, which
    // wins when both are on. A flag inserted in between would change what these lists mean.
    EXPECT_EQ(normal.menuItem.foreground(p, {true}), p.textMuted);
    EXPECT_EQ(normal.menuItem.iconColor(p, {true}), p.textMuted);
    EXPECT_EQ(normal.menuItem.cursor({true}), Qt::ArrowCursor);
    EXPECT_EQ(normal.menuItem.cursor({}), Qt::PointingHandCursor);
    EXPECT_EQ(normal.menuItem.iconColor(p, {}), p.icon);
    EXPECT_EQ(normal.menuItem.overlay(p, {false, true}), OxThemePalette::hoverOverlay(p));
    EXPECT_EQ(normal.menuItem.overlay(p, {false, true, false, true}), OxThemePalette::pressedOverlay(p));
    // With no flag on there is no overlay at all, which differs from a transparent one.
    EXPECT_FALSE(normal.menuItem.overlay(p, {}).has_value());

    // The kit's type scale: pixel size and weight of each role a control uses.
    const struct {
        UxTextRole role;
        int size;
        int weight;
    } scale[] = {
        {UxTextRole::headlineSmall, 24, 600}, {UxTextRole::titleLarge, 20, 600}, {UxTextRole::titleMedium, 17, 600},
        {UxTextRole::titleSmall, 15, 600},    {UxTextRole::labelLarge, 14, 500}, {UxTextRole::labelMedium, 12, 500},
        {UxTextRole::labelSmall, 11, 600},
    };
    for (const auto& row : scale) {
        EXPECT_EQ(normal.textTheme[row.role].size, row.size) << int(row.role);
        EXPECT_EQ(int(normal.textTheme[row.role].weight), row.weight) << int(row.role);
    }
    // Only the sizes of the body roles are checked. The first entry names std::pair so that the
    // braced ones after it get a type.
    for (const auto& [role, size] : {std::pair{UxTextRole::bodyLarge, 14}, {UxTextRole::bodyMedium, 14},
                                     {UxTextRole::bodySmall, 12}})
        EXPECT_EQ(normal.textTheme[role].size, size) << int(role);
    EXPECT_EQ(normal.textTheme[UxTextRole::displayLarge].size, 57);  // left as the toolkit has it
    EXPECT_EQ(normal.selection.selection, p.accent.withAlpha(0.25));
}

TEST(UxThemeFactory, TheQtStyleDrawsNoFocusFrameAndWaitsForTooltips)
{
    pellavo::ox::testing::kitTestApp();
    // createStyle() hands over ownership, so the style is held in a unique_ptr.
    std::unique_ptr<QStyle> style(UxThemeFactory::createStyle());
    EXPECT_EQ(style->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 600);
    EXPECT_EQ(style->pixelMetric(QStyle::PM_ScrollBarExtent), 8);
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionFocusRect option;
    option.rect = image.rect();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter);
    painter.end();
    // The focus rectangle spans the whole image, so a drawn frame would colour this corner. White
    // shows that the style painted nothing there.
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    const auto palette = themeOf(OxBrightness::dark, OxThemePalette::standardDark()).qtPalette();
    EXPECT_EQ(palette.color(QPalette::Window), OxThemePalette::standardDark().surface.toQColor());
}

TEST(UxThemeHost, ThemeChangesAnimateAndFollowTheDesktop)
{
    pellavo::ox::testing::kitTestApp();
    KitClock::shared().setManual(true);
    // Set only around the construction of the appearance object, so a reduced motion setting on
    // the test machine cannot switch the animation off, and later tests do not inherit the
    // variable.
    qputenv("PELLAVO_REDUCE_MOTION", "0");
    // Nothing listens at this bus path, so no desktop portal can answer and the system mode gives
    // the same result on every machine.
    SystemAppearance appearance(QStringLiteral("unix:path=/nonexistent/pellavo-bus"));
    qunsetenv("PELLAVO_REDUCE_MOTION");
    QWidget root;
    Listener control(&root);
    // Declared last and so destroyed first, while the root and the appearance it was given still
    // exist.
    UxThemeHost host(&root, &appearance);
    host.setThemes(themeOf(OxBrightness::light, OxThemePalette::standardLight()),
                   themeOf(OxBrightness::dark, OxThemePalette::standardDark()), OxThemeMode::light);
    EXPECT_EQ(OxThemePalette::of(&control), OxThemePalette::standardLight());  // the first theme: at once

    host.setMode(OxThemeMode::dark);
    // Read after setMode(), so notices sent by the call itself do not count as frames.
    const int before = control.changes;
    KitClock::shared().advance(100);
    const auto halfway = OxThemePalette::of(&control);
    // At 100 ms the red channel must lie strictly between the dark value and 1.0, so neither a
    // jump to the end nor a late start would pass.
    EXPECT_GT(halfway.surface.r, OxThemePalette::standardDark().surface.r);
    EXPECT_LT(halfway.surface.r, 1.0);
    EXPECT_GE(control.changes - before, 5);  // told on every frame
    EXPECT_EQ(root.palette().color(QPalette::Window), halfway.surface.toQColor());
    // Now 200 ms in total, the full length of the change. The palette must equal the dark one
    // exactly, with no rounding left over from blending.
    KitClock::shared().advance(100);
    EXPECT_FALSE(host.isAnimating());
    EXPECT_EQ(OxThemePalette::of(&control), OxThemePalette::standardDark());
    EXPECT_EQ(findContextValue<UxThemeData>(&control)->brightness, OxBrightness::dark);

    // system: the desktop's choice (light without a portal).
    host.setMode(OxThemeMode::system);
    KitClock::shared().advance(200);
    EXPECT_EQ(OxThemePalette::of(&control), OxThemePalette::standardLight());
    // The checks above are EXPECTs, which do not return early, so the shared clock is given back
    // even after one of them fails.
    KitClock::shared().setManual(false);
}

} // namespace ux_theme_test
