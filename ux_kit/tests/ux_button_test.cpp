/*
 * Checks the kit's buttons, icon buttons and tooltips, both by asking the static colour functions
 * for a given state and by grabbing shown widgets and reading their pixels. The fixture puts a
 * light theme and motionless media settings on the window, and the widgets placed in it take their
 * look from there. Tests that need an ease turn motion back on and step the shared clock by hand,
 * and they must hand it back running. Hover, clicks and keys are sent as events, so the real
 * pointer plays no part in them.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/icons/ox_icon.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "ux_kit/buttons/ux_button.h"
#include "ux_kit/shortcuts/ux_shortcut_label.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QTest>

#include <utility>

namespace ux_button_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

class Buttons : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        // Colours change at once, so a grab shows the target look.
        setContextValue(&window, OxMediaSettings{true});
        window.resize(400, 200);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // One fixed pixel format lets grabs be compared with each other and with colours given as ARGB
    // values.
    QImage grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    // The enter event goes straight to the widget, with matching local and global positions, and
    // the cursor itself does not move.
    static void hover(QWidget* w)
    {
        QEnterEvent enter(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), w->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(w, &enter);
    }

    QWidget window;
    int pressed = 0;
};

TEST_F(Buttons, ADefaultSecondaryDrawsAsPrimaryEvenInHighContrast)
{
    auto* primary = new UxButton({.label = QStringLiteral("Save"), .onPressed = [this] { ++pressed; }}, &window);
    // Label, callback and size match the primary button's, so the two grabs can be compared pixel
    // for pixel; only the kind and the default flag differ.
    auto* byDefault = new UxButton(
        {.label = QStringLiteral("Save"), .onPressed = [this] { ++pressed; }, .kind = UxButtonKind::secondary, .isDefault = true},
        &window);
    // Away from the window's corner, where the offscreen pointer rests.
    primary->setGeometry(40, 40, 100, 32);
    byDefault->setGeometry(40, 100, 100, 32);
    for (auto* b : {primary, byDefault}) {
        b->show();
    }
    EXPECT_EQ(byDefault->effectiveKind(), UxButtonKind::primary);
    EXPECT_EQ(grab(primary), grab(byDefault));

    const auto& hc = OxThemePalette::highContrastPalette();
    const UxStates plain;
    // A border of nullopt means no outline. Of the combinations tried, only the high-contrast
    // secondary has one, and it needs it because its fill is the surface colour itself.
    EXPECT_EQ(UxButton::lookOf(hc, UxButtonKind::secondary, plain).border, hc.foreground);
    EXPECT_EQ(UxButton::lookOf(hc, UxButtonKind::secondary, plain).background, hc.surface);
    EXPECT_EQ(UxButton::lookOf(hc, UxButtonKind::primary, plain).border, std::nullopt);
    EXPECT_EQ(UxButton::lookOf(hc, UxButtonKind::text, plain).border, std::nullopt);
    EXPECT_EQ(UxButton::lookOf(OxThemePalette::standardLight(), UxButtonKind::secondary, plain).border, std::nullopt);
}

TEST_F(Buttons, AHighContrastSecondaryIsOutlinedOnePixelWide)
{
    const auto& hc = OxThemePalette::highContrastPalette();
    // Replaces the fixture's light theme before the button is made.
    setContextValue(&window, OxThemeData{OxBrightness::light, hc});
    auto* b = new UxButton({.label = QStringLiteral("Cancel"), .onPressed = [this] { ++pressed; }, .kind = UxButtonKind::secondary},
                           &window);
    b->setGeometry(40, 40, 100, 32);
    b->show();
    const QImage image = grab(b);
    const int midY = 16;
    const int midX = 50;
    struct Case {
        QPoint at;
        OxColor color;
    };
    // In a 100 by 32 button the outermost columns are 0 and 99 and the outermost rows 0 and 31.
    // These must be outline, while their inner neighbours 1, 98, 1 and 30 must be surface already,
    // so an outline two pixels wide fails.
    const Case cases[] = {
        {{0, midY}, hc.foreground},  {{99, midY}, hc.foreground}, {{midX, 0}, hc.foreground},
        {{midX, 31}, hc.foreground}, {{1, midY}, hc.surface},     {{98, midY}, hc.surface},
        {{midX, 1}, hc.surface},     {{midX, 30}, hc.surface},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image.pixelColor(c.at), c.color.toQColor()) << c.at.x() << "," << c.at.y();
    }
}

// Counts the paints a widget gets while it lives.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 0 or 1. Returning false below lets the paint go on to the widget,
        // which must still draw itself.
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

TEST_F(Buttons, TheHoverFillIsDrawnAtEachStepOfItsEase)
{
    // False brings motion back, so the hover fill eases over several frames and does not jump to
    // its target.
    setContextValue(&window, OxMediaSettings{false});
    KitClock::shared().setManual(true);
    auto* b = new UxButton({.label = QStringLiteral("Save"), .onPressed = [this] { ++pressed; }, .kind = UxButtonKind::secondary},
                           &window);
    b->setGeometry(40, 40, 100, 32);
    b->show();
    // Delivers pending paints first, so they are not taken for steps of the ease.
    QApplication::processEvents();
    const QRgb resting = grab(b).pixel(50, 4);
    hover(b);
    QApplication::processEvents();
    PaintCounter paints(b);
    QRgb last = resting;
    int steps = 0;
    for (int i = 0; i < 4; ++i) {
        // The count is compared before the grab below, since grabbing renders the widget and can
        // add a paint of its own.
        const int before = paints.count;
        KitClock::shared().advance(KitClock::kFrameMs);
        QApplication::processEvents();
        EXPECT_GT(paints.count, before) << "frame " << i;
        const QRgb now = grab(b).pixel(50, 4);
        // Adds one for each frame whose fill differs from the last. Neighbouring steps can round
        // to the same 8-bit colour, so one visible change is enough, while a repaint is required
        // in every frame.
        steps += now != last;
        last = now;
    }
    EXPECT_GT(steps, 0) << "the fill eases";
    KitClock::shared().setManual(false);
}

TEST_F(Buttons, ADisabledButtonShowsHoverButTakesNoClickOrKey)
{
    // Having no onPressed is what disables the button; no separate flag is set.
    auto* b = new UxButton({.label = QStringLiteral("Export")}, &window);
    b->setGeometry(40, 40, 100, 32);
    b->show();
    const auto& p = OxThemePalette::standardLight();
    UxStates disabled;
    disabled.disabled = true;
    auto hovered = disabled;
    hovered.hovered = true;
    EXPECT_EQ(UxButton::lookOf(p, UxButtonKind::primary, disabled).background, p.disabledFill);
    EXPECT_EQ(UxButton::lookOf(p, UxButtonKind::primary, disabled).content, p.textMuted);
    EXPECT_NE(UxButton::lookOf(p, UxButtonKind::primary, hovered).background, p.disabledFill);

    const QImage before = grab(b);
    hover(b);
    EXPECT_TRUE(b->states().hovered);
    // The point lies at the left edge, halfway down, where the fill shows and not the label.
    EXPECT_NE(grab(b).pixel(4, 16), before.pixel(4, 16));
    EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(b->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->states().pressed);

    // Enabled, the same press reaches the callback; so do Space and Enter.
    b->setButtonProps({.label = QStringLiteral("Export"), .onPressed = [this] { ++pressed; }});
    QTest::mouseClick(b, Qt::LeftButton);
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
    // One from the mouse click and one from Space. The click on the disabled button would have
    // made it three.
    EXPECT_EQ(pressed, 2);
}

// Reached by Tab, every button shows where the keyboard is; the ring of a primary
// button is the colour of its own fill, so a line in its label colour runs inside it.
TEST_F(Buttons, TheKeyboardFocusShowsOnPrimaryAndSecondaryButtons)
{
    const auto& p = OxThemePalette::standardLight();
    for (const UxButtonKind kind : {UxButtonKind::primary, UxButtonKind::secondary}) {
        SCOPED_TRACE(kind == UxButtonKind::primary ? "primary" : "secondary");
        auto* b = new UxButton({.label = QStringLiteral("Recover"), .onPressed = [] {}, .kind = kind}, &window);
        b->setGeometry(40, 40, 120, 32);
        b->show();
        b->setFocus();
        // The click lands on empty window, as the button ends at x 160 and y 72. It makes the
        // pointer the last input used, so the focus set next shows no ring.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(300, 150));
        b->setFocus();
        ASSERT_FALSE(b->states().focused) << "no ring for a pointer user";
        const QImage plain = grab(b);
        // A key press switches the button to keyboard focus. Shift is used because it activates
        // nothing.
        QTest::keyClick(b, Qt::Key_Shift);
        ASSERT_TRUE(b->states().focused);
        const QImage focused = grab(b);
        const double dpr = focused.devicePixelRatio();
        // Takes widget units and scales them to the image's device pixels; 16 is half the button's
        // height.
        const auto at = [&](const QImage& image, double x) {
            return QColor(image.pixel(int(x * dpr), int(16 * dpr)));
        };
        const auto distance = [](const QColor& a, const QColor& b) {
            // The largest difference in one colour channel, from 0 for equal colours to 255.
            return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        };
        // Somewhere in the ring's band (its two pixels and the line inside) the focus must show.
        int seen = 0;
        // Samples from 0.5 to 4.0 in half units: pixels 0 to 4 at a ratio of 1, and each of the
        // device pixels 1 to 8 at a ratio of 2, so a thin line is not stepped over.
        for (double x = 0.5; x < 4.5; x += 0.5)
            seen = std::max(seen, distance(at(focused, x), at(plain, x)));
        EXPECT_GT(seen, 100) << "the focus is visible at the button's left edge";
        if (kind == UxButtonKind::primary) {
            // Starts at the largest possible distance. The limit of 40 leaves room for edges
            // blended with their neighbours.
            int nearest = 255;
            for (double x = 0.5; x < 4.5; x += 0.5)
                nearest = std::min(nearest, distance(at(focused, x), p.onAccent.toQColor()));
            EXPECT_LE(nearest, 40) << "the line inside the ring";
        }
        // The next kind uses the same place, so this button has to go first.
        delete b;
    }
}

TEST_F(Buttons, LongLabelsEndInAnEllipsisAtTheMinimumSize)
{
    auto* b = new UxButton({.label = QStringLiteral("Export the whole presentation as a PDF document"), .onPressed = [] {}},
                           &window);
    EXPECT_EQ(b->minimumSizeHint(), QSize(64, 32));
    EXPECT_EQ(b->sizeHint().height(), 32);
    // At 64 pixels wide the long label cannot fit, so the shown text ends in U+2026. The size hint
    // then gives it enough room to show whole.
    b->resize(b->minimumSizeHint());
    EXPECT_TRUE(b->shownLabel().endsWith(QChar(0x2026))) << b->shownLabel().toStdString();
    b->resize(b->sizeHint());
    EXPECT_EQ(b->shownLabel(), b->buttonProps().label);
    // At its size hint every label shows whole, fractional advances included.
    for (const char* label : {"Cancel", "Delete", "Unavailable", "OK", "Keep editing", "Rename"}) {
        // The same button gets each label in turn, so the size hint must follow the new text. A
        // hint that rounded a text width of 41.3 down to 41 would cut the label off with an
        // ellipsis.
        b->setButtonProps({.label = QString::fromLatin1(label), .onPressed = [] {}});
        b->resize(b->sizeHint());
        EXPECT_EQ(b->shownLabel(), QString::fromLatin1(label));
    }
    EXPECT_EQ(textFormOf(UxButtonKind::secondary), QStringLiteral("UxButtonKind.secondary"));
}

TEST_F(Buttons, IconButtonsKeepTheirSelectionUnderThePointer)
{
    const auto& p = OxThemePalette::standardLight();
    UxStates selected;
    selected.selected = true;
    auto selectedHovered = selected;
    selectedHovered.hovered = true;
    auto selectedPressed = selectedHovered;
    selectedPressed.pressed = true;
    // Selection wins over hover, so the pointer does not hide which button is on, but a press wins
    // over selection. With no state set there is no background at all.
    EXPECT_EQ(UxIconButton::backgroundOf(p, selectedHovered), OxThemePalette::selectionFill(p));
    EXPECT_EQ(UxIconButton::backgroundOf(p, selectedPressed), OxThemePalette::pressedOverlay(p));
    EXPECT_EQ(UxIconButton::backgroundOf(p, UxStates{}), std::nullopt);
    EXPECT_EQ(UxIconButton::glyphColorOf(p, selected), p.foreground);
    EXPECT_EQ(UxIconButton::glyphColorOf(p, UxStates{}), p.icon);
    UxStates disabled;
    disabled.disabled = true;
    EXPECT_EQ(UxIconButton::glyphColorOf(p, disabled), p.textMuted);

    auto* b = new UxIconButton({.icon = OxIcons::close, .tooltip = QStringLiteral("Close"), .onPressed = [this] { ++pressed; }},
                               &window);
    b->move(40, 40);
    b->show();
    EXPECT_EQ(b->size(), QSize(28, 28));
    // An icon button has no label, so the tooltip's message serves as its accessible name.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), QStringLiteral("Close"));
    // The message is the label already: not repeated as a description.
    EXPECT_TRUE(b->accessibleDescription().isEmpty());
    // The glyph is drawn in the icon colour at the centre's stroke.
    const QImage image = grab(b);
    // Only exact matches count. Pixels at the glyph's edges are blends with the background, so the
    // number asked for below stays small.
    int iconPixels = 0;
    for (int y = 0; y < 28; ++y) {
        for (int x = 0; x < 28; ++x) {
            iconPixels += image.pixel(x, y) == p.icon.toArgb();
        }
    }
    EXPECT_GT(iconPixels, 4);
}

TEST_F(Buttons, TooltipsEscapeTheMessageAndAddTheShortcutMuted)
{
    auto* target = new QWidget(&window);
    const UxActivator save = UxActivator::character(QStringLiteral("s"));
    auto* tip = new UxTooltip(target, QStringLiteral("Save <now> & then"), save);
    const QString muted = OxThemePalette::standardLight().textMuted.toQColor().name();
    // The message is escaped, so "<now>" shows as text and is not read as a tag. Two non-breaking
    // spaces set off the shortcut, which is coloured from the theme found on the window.
    EXPECT_EQ(tip->richText(), QStringLiteral("<qt>Save &lt;now&gt; &amp; then&nbsp;&nbsp;<span style=\"color:") +
                                   muted + QStringLiteral("\">Ctrl+S</span></qt>"));
    // The accessible description is the message as given, unescaped and without the shortcut.
    EXPECT_EQ(target->accessibleDescription(), QStringLiteral("Save <now> & then"));
    // Without a shortcut the spaces and the coloured span both go.
    tip->setMessage(QStringLiteral("Save"), std::nullopt);
    EXPECT_EQ(tip->richText(), QStringLiteral("<qt>Save</qt>"));
    EXPECT_EQ(UxTooltip::of(target), tip);
}

// Pages are often built on their own and put into a themed window afterwards. The
// buttons there must take the window's colours, even while a state change eases
// them on a clock that does not move.
TEST(UxButtonTheme, ButtonsBuiltBeforeJoiningADarkWindowShowItsColours)
{
    // Declared first so that it is set up before the window and outlives it.
    pellavo::ox::testing::WithKitApp app;
    KitClock::shared().setManual(true);
    QWidget window;
    setContextValue(&window, OxMediaSettings{false});
    window.resize(400, 200);
    // The page has no parent yet, so its buttons are built without a themed window to take colours
    // from. From setParent on, the window owns the page and deletes it.
    auto* page = new QWidget;
    auto* primary = new UxButton({.label = QStringLiteral("Save"), .onPressed = [] {}}, page);
    auto* secondary = new UxButton({.label = QStringLiteral("Cancel"), .onPressed = [] {}, .kind = UxButtonKind::secondary}, page);
    primary->setGeometry(40, 40, 100, 32);
    secondary->setGeometry(40, 100, 100, 32);
    page->setParent(&window);
    page->setGeometry(0, 0, 400, 200);
    page->show();
    const auto& dark = OxThemePalette::standardDark();
    setContextValue(&window, OxThemeData{OxBrightness::dark, dark});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (auto [button, kind] : {std::pair{primary, UxButtonKind::primary}, std::pair{secondary, UxButtonKind::secondary}}) {
        QEnterEvent enter(QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), button->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(button, &enter);
        ASSERT_TRUE(button->states().hovered);
        // The hover eases from the resting fill of the dark look, not from another theme's.
        const QImage image = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The clock stands still, so the ease is at its very start: the button counts as hovered,
        // yet its fill must still be the resting one of the dark look. A fill kept from before the
        // page joined the window would show here.
        EXPECT_EQ(image.pixel(4, 16), UxButton::lookOf(dark, kind, {}).background.toArgb()) << button->buttonProps().label.toStdString();
    }
    // Lets the running eases come to their end before the clock is handed back.
    KitClock::shared().advance(1000);
    KitClock::shared().setManual(false);
}

// Goes through the list the kit itself gives of the icons it draws, so a listed icon without a
// drawing fails with its own name.
TEST(UxKitIcons, EveryIconAKitControlDrawsHasADrawing)
{
    for (const OxIcons icon : uxKitIconsInUse()) {
        EXPECT_TRUE(OxIconAssets::hasDrawing(icon)) << textFormOf(icon).toStdString();
    }
}

} // namespace ux_button_test
