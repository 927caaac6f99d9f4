/*
 * Checks the colour conversions and the widgets built on them: the saturation and brightness
 * field, value strips, hex field, picker and toolbar colour button. The conversion tests compare
 * plain values, while the widget tests share a fixture that shows one active window, sends mouse
 * and key events to widgets inside it and records what their callbacks report. Drag starts and
 * ends go to a shared log, colours to vectors of their own, so a test can tell a bracketed drag
 * from a single change. The callbacks do not hand values back to the widgets; a test that needs an
 * owner's update calls setProps itself. Widgets have to be created after the fixture's set-up, and
 * popovers still open are removed at its end.
 */
#include "ox_kit/base/context_values.h"
#include "ox_kit/base/kit_clock.h"
#include "ox_kit/base/kit_text.h"
#include "ox_kit/base/overlay_host.h"
#include "ox_kit/tests/kit_test_app.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"
#include "render/frames/frame_clock.h"
#include "ux_kit/color/ux_color_field.h"
#include "ux_kit/color/ux_color_model.h"
#include "ux_kit/color/ux_color_picker.h"
#include "ux_kit/color/ux_hex_field.h"
#include "ux_kit/color/ux_toolbar_color_button.h"
#include "ux_kit/interactive/ux_interactive.h"
#include "ux_kit/popovers/ux_popover.h"
#include "ux_kit/values/ux_number_field.h"
#include "ux_kit/values/ux_segmented_control.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <cstdlib>

namespace ux_color_test {

using namespace pellavo::ox;
using namespace pellavo::ux;

// Takes channels from 0 to 255 in the usual red, green, blue order, while OxColor is filled alpha
// first. An alpha of 51 becomes 51 / 255 = 0.2. The tests compare these doubles exactly, so a
// converted colour has to land on the same whole step of 255.
OxColor rgb(int r, int g, int b, int a = 255)
{
    return OxColor{a / 255.0, r / 255.0, g / 255.0, b / 255.0};
}

TEST(UxColorModel, HexTextAndTypedHex)
{
    // The first number is alpha, which the text leaves out. Green is 0.5 * 255 = 127.5, rounded up
    // to 128, or 80 in hex.
    EXPECT_EQ(uxColorHex(OxColor{1, 1, 0.5, 0}), QStringLiteral("FF8000"));
    // 0.02 * 255 = 5.1 rounds to 5, and a single hex digit is padded to 05.
    EXPECT_EQ(uxColorHex(OxColor{0.2, 0.02, 0, 1}), QStringLiteral("0500FF"));
    struct Case {
        const char* text;
        double fallbackAlpha;
        std::optional<OxColor> expected;
    };
    // Accepted lengths are three, six and eight digits, after one optional # and with outer spaces
    // ignored. Three digits are doubled, so f00 means ff0000, and the last two of eight are the
    // alpha. Text without alpha takes the fallback: 0.5 * 255 = 127.5 becomes 128. Any other
    // length, a second # or a letter past f gives no colour.
    const Case cases[] = {
        {"#12345678", 1, rgb(0x12, 0x34, 0x56, 0x78)},
        {"  f00 ", 1, rgb(255, 0, 0)},
        {"f00", 0.5, rgb(255, 0, 0, 128)},
        {"#aBcDeF", 1, rgb(0xAB, 0xCD, 0xEF)},
        {"12345", 1, std::nullopt},
        {"1", 1, std::nullopt},
        {"1234", 1, std::nullopt},
        {"1234567", 1, std::nullopt},
        {"123456789", 1, std::nullopt},
        {"##123456", 1, std::nullopt},
        {"12345g", 1, std::nullopt},
        {"#", 1, std::nullopt},
        {"", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uxParseHex(QString::fromLatin1(c.text), c.fallbackAlpha), c.expected) << c.text;
    }
}

TEST(UxColorModel, HsvAndHslInDoublesOverEightBitChannels)
{
    struct Case {
        OxColor color;
        UxHsvColor hsv;
        UxHslColor hsl;
    };
    // Each row lists alpha, hue in degrees, saturation, then value or lightness. Full red has
    // value 1 but lightness 0.5, because lightness is the middle between the largest and smallest
    // channel. Greys and black have no hue to compute and must give hue 0 and saturation 0.
    const Case cases[] = {
        {rgb(255, 0, 0), {1, 0, 1, 1}, {1, 0, 1, 0.5}},
        {rgb(0, 0, 255), {1, 240, 1, 1}, {1, 240, 1, 0.5}},
        {rgb(255, 0, 255), {1, 300, 1, 1}, {1, 300, 1, 0.5}},
        {rgb(0, 0, 0), {1, 0, 0, 0}, {1, 0, 0, 0}},
        {rgb(128, 128, 128, 51), {0.2, 0, 0, 128 / 255.0}, {0.2, 0, 0, 128 / 255.0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uxHsvOf(c.color), c.hsv) << c.color.toHex().toStdString();
        EXPECT_EQ(uxHslOf(c.color), c.hsl) << c.color.toHex().toStdString();
        EXPECT_EQ(uxColorOf(c.hsv), c.color);
        EXPECT_EQ(uxColorOf(c.hsl), c.color);
    }
    // Hue 360 is red again; a colour is always built from whole 8-bit channels.
    EXPECT_EQ(uxColorOf(UxHsvColor{1, 360, 1, 1}), rgb(255, 0, 0));
    // The largest channel is 0.5 * 255 = 127.5, rounded to 128. The smallest is half of that
    // before rounding, 63.75, giving 64, and green lies midway at 95.6, giving 96.
    EXPECT_EQ(uxColorOf(UxHsvColor{1, 30, 0.5, 0.5}), rgb(128, 96, 64));
    // Every 8-bit colour survives HSV and back.
    for (int v = 0; v < 256; v += 17) {
        // The three channels run in different directions to mix light, dark, strong and weak
        // colours over 16 samples. For v = 17 the colour is 17, 238, 119.
        const OxColor c = rgb(v, 255 - v, (v * 7) % 256);
        EXPECT_EQ(uxColorOf(uxHsvOf(c)), c) << v;
        EXPECT_EQ(uxColorOf(uxHslOf(c)), c) << v;
    }
}

// Owns the window that the tests put their widgets in. Widgets are made with it as parent, so Qt
// deletes them together with it unless a test deletes one earlier.
class ColorWidgets : public ::testing::Test, protected pellavo::ox::testing::WithKitApp {
protected:
    void SetUp() override
    {
        // The clock is shared by the whole process, so TearDown has to switch manual mode off
        // again for whatever runs next.
        KitClock::shared().setManual(true);
        // The theme is set on the window before any child exists. The strip thumb test reads its
        // expected ring colour from this same light palette.
        setContextValue(&window, OxThemeData{OxBrightness::light, OxThemePalette::standardLight()});
        setContextValue(&window, OxMediaSettings{true});
        window.resize(600, 700);
        // A second place for the focus to go: a test moves the focus here to make an edited field
        // lose it. It sits in the bottom right corner, clear of the widgets placed near the top
        // left.
        other = new QLineEdit(&window);
        other->setGeometry(560, 660, 30, 28);
        window.show();
        // Focus changes reach widgets only in an active window, and the hex field test depends on
        // them. If this fails, the test body does not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        if (auto* host = OverlayHost::of(&window)) {
            // Ends when the host has no current route, so nested popovers are removed one after
            // another, whichever assertion a test stopped at.
            while (auto* r = host->current()) {
                r->remove();
            }
        }
        QCoreApplication::processEvents();
        KitClock::shared().setManual(false);
    }
    // Selecting everything first makes the typed text replace the old content. Nothing is
    // committed here: the caller still has to press Return or move the focus away.
    static void typeInto(QLineEdit* input, const QString& text)
    {
        input->setFocus();
        input->selectAll();
        QTest::keyClicks(input, text);
    }
    // Sends one key press without a release. Qt offers a key that a widget ignores to its parents
    // in turn, so an accepted value of false means that none of them took it.
    static void sendKey(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = {}, bool* accepted = nullptr)
    {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(w, &press);
        if (accepted) {
            *accepted = press.isAccepted();
        }
    }

    // A press at the first point, moves through the rest and a release at the last.
    static void drag(QWidget* w, std::initializer_list<QPointF> points)
    {
        // Events are delivered directly and at once, with exactly the position given, even outside
        // the widget. As in Qt's own events, a move names no button as its cause and lists the
        // left one as held, and the release lists none as held.
        auto send = [w](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
            QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        };
        send(QEvent::MouseButtonPress, *points.begin(), Qt::LeftButton);
        for (auto it = points.begin() + 1; it != points.end(); ++it) {
            send(QEvent::MouseMove, *it, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, *(points.end() - 1), Qt::NoButton);
    }

    QWidget window;
    QLineEdit* other = nullptr;
    std::vector<QString> log;
};

// The field shows its hue at full saturation in its top right corner and follows a
// new hue; a screen reader hears its label as its name and the value text as its value.
TEST_F(ColorWidgets, TheFieldShowsItsHueAndSpeaksItsLabelAndValue)
{
    UxSaturationBrightness::Props props;
    props.hsv = {1, 0, 0, 0};  // the thumb at the bottom left, away from the corner
    props.label = QStringLiteral("Saturation and brightness");
    props.valueText = QStringLiteral("0 %, 0 %");
    auto* field = new UxSaturationBrightness(props, &window);
    field->setGeometry(10, 10, 200, 100);
    field->show();
    // Grabs the field anew at each call, so it shows the latest props. In a field of 200 by 100
    // the pixel at 195, 4 stands for saturation 0.975 and brightness 0.96: the main channel is
    // near 245 and the others near 6, well inside the limits below.
    const auto corner = [&] { return field->grab().toImage().pixelColor(195, 4); };
    const QColor red = corner();
    EXPECT_GT(red.red(), 220);
    EXPECT_LT(std::max(red.green(), red.blue()), 40);
    // Only the hue changes here, so a field that kept a painted copy of the old hue would still
    // show red.
    props.hsv.hue = 240;
    field->setProps(props);
    const QColor blue = corner();
    EXPECT_GT(blue.blue(), 220);
    EXPECT_LT(std::max(blue.red(), blue.green()), 40);

    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), props.label);
    EXPECT_EQ(node->text(QAccessible::Value), props.valueText);
}

TEST_F(ColorWidgets, TheFieldAndStripsReportOnPressMoveAndKeysAndBracketOnlyDrags)
{
    std::vector<UxHsvColor> colors;
    UxSaturationBrightness::Props fieldProps;
    fieldProps.hsv = {1, 200, 0.95, 0.5};
    fieldProps.onChanged = [&](const UxHsvColor& c) { colors.push_back(c); };
    fieldProps.onChangeStart = [&] { log.push_back("start"); };
    fieldProps.onChangeEnd = [&] { log.push_back("end"); };
    auto* field = new UxSaturationBrightness(fieldProps, &window);
    field->setGeometry(10, 10, 200, 100);
    field->show();

    // From the very corner (QTest reads a null point as the centre) to below the field.
    drag(field, {QPointF(0, 0), QPointF(100, 300)});
    // One report for the press and one for the move; the release adds none.
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0], (UxHsvColor{1, 200, 0, 1}));
    // Halfway across gives saturation 100 / 200 = 0.5. A y of 300 in a field 100 high would give
    // brightness 1 - 3 = -2, which is clamped to 0.
    EXPECT_EQ(colors[1], (UxHsvColor{1, 200, 0.5, 0}));
    EXPECT_EQ(log, (std::vector<QString>{"start", "end"}));

    // Keys accumulate from what was reported, clamp, and never bracket.
    UxSaturationBrightness::Props keyed;
    // The drag left the field at 0.5 and 0. These props have to put it back to 0.95 and 0.5, or
    // the key results below would start from the wrong place.
    keyed.hsv = {1, 200, 0.95, 0.5};
    keyed.onChanged = [&](const UxHsvColor& c) { colors.push_back(c); };
    field->setProps(keyed);
    colors.clear();
    log.clear();
    sendKey(field, Qt::Key_Right, Qt::ShiftModifier);
    sendKey(field, Qt::Key_Up);
    sendKey(field, Qt::Key_Up);
    // Starts as true so that the check below passes only if the field really refuses the key.
    bool accepted = true;
    sendKey(field, Qt::Key_Up, Qt::ControlModifier, &accepted);
    EXPECT_FALSE(accepted);
    // The three accepted keys each report once, and Up with Control reports nothing.
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0].saturation, 1);
    // Two steps of 0.01 from 0.5. The props were not updated in between, so the second step has to
    // build on the first one's result; otherwise this would be 0.51.
    EXPECT_DOUBLE_EQ(colors[2].value, 0.52);
    EXPECT_TRUE(log.empty());

    std::vector<double> ts;
    UxValueStrip::Props stripProps;
    stripProps.value = 0.5;
    stripProps.label = QStringLiteral("Hue");
    stripProps.step = 0.05;
    stripProps.onChanged = [&](double t) { ts.push_back(t); };
    stripProps.onChangeStart = [&] { log.push_back("start"); };
    stripProps.onChangeEnd = [&] { log.push_back("end"); };
    auto* strip = new UxValueStrip(stripProps, &window);
    // The thumb's centre travels from x = 6 to x = 206, which is the width less 6 at each end. A
    // position is therefore (x - 6) / 200.
    strip->setGeometry(10, 120, 212, 18);
    strip->show();
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(6, 9));
    // A click without any movement still counts as a drag, with a start and an end.
    EXPECT_EQ(log, (std::vector<QString>{"start", "end"}));
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(106, 9));
    QTest::mouseMove(strip, QPoint(3, 9));
    QTest::mouseMove(strip, QPoint(206, 9));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(206, 9));
    // The click at 6 gives 0 and the press at 106 gives 0.5. The move to 3 would give -0.015 and
    // is clamped to 0, and the move to 206 gives 1. Neither release reports a value.
    EXPECT_EQ(ts, (std::vector<double>{0, 0.5, 0, 1}));
    ts.clear();
    log.clear();
    sendKey(strip, Qt::Key_Home, Qt::ShiftModifier);
    sendKey(strip, Qt::Key_End, Qt::ShiftModifier);
    sendKey(strip, Qt::Key_Left, Qt::ShiftModifier);
    strip->setLayoutDirection(Qt::RightToLeft);
    sendKey(strip, Qt::Key_Left);
    // Home and End go to the ends even with Shift held. Left with Shift then takes ten steps of
    // 0.05, from 1 to 0.5. In a right-to-left layout Left points towards larger values, so one
    // plain step gives 0.55.
    EXPECT_EQ(ts, (std::vector<double>{0, 1, 0.5, 0.55}));
    // This strip has both bracket callbacks set, so an empty log shows that its keys report values
    // without them.
    EXPECT_TRUE(log.empty());
    sendKey(strip, Qt::Key_Up, Qt::AltModifier, &accepted);
    EXPECT_FALSE(accepted);
}

// A strip's track is outlined, whatever it is filled with: a white track stands
// out of a white panel by its outline alone.
TEST_F(ColorWidgets, AStripsTrackIsOutlined)
{
    UxValueStrip::Props props;
    props.value = 0;
    props.label = QStringLiteral("Hue");
    props.paintTrack = [](QPainter& p, const QRectF& track) { p.fillRect(track, Qt::white); };
    auto* strip = new UxValueStrip(props, &window);
    strip->setGeometry(10, 120, 212, UxValueStrip::kHeight);
    strip->show();
    const QImage image = strip->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The track is centred in the strip's height; top is its first row and bottom its last.
    const int top = (UxValueStrip::kHeight - UxValueStrip::kTrack) / 2;
    const int bottom = top + UxValueStrip::kTrack - 1;
    // Far from the thumb (at the start): the edges of the track, against its middle.
    const auto at = [&](int x, int y) { return image.pixelColor(x, y).name(QColor::HexArgb); };
    for (const int x : {100, 180}) {
        EXPECT_EQ(at(x, UxValueStrip::kHeight / 2), QStringLiteral("#ffffffff")) << "x " << x;
        // The upper outline is looked for on the track's first row and compared with the white
        // middle. The lower one is looked for one row below the track's last and compared with the
        // bare strip two rows further down.
        EXPECT_NE(at(x, top), at(x, UxValueStrip::kHeight / 2)) << "no outline on the top edge at x " << x;
        EXPECT_NE(at(x, bottom + 1), at(x, bottom + 3)) << "no outline on the bottom edge at x " << x;
    }
}

TEST_F(ColorWidgets, TheHexFieldCommitsValidDigitsAndKeepsWhatIsBeingTyped)
{
    std::vector<OxColor> submitted;
    UxHexField::Props props{.color = rgb(255, 0, 0),
                            .label = QStringLiteral("Hex"),
                            .errorText = QStringLiteral("Invalid"),
                            .onSubmitted = [&](const OxColor& c) { submitted.push_back(c); }};
    auto* hex = new UxHexField(props, &window);
    hex->setGeometry(10, 10, 120, 28);
    hex->show();
    EXPECT_EQ(hex->text(), QStringLiteral("FF0000"));

    typeInto(hex->input(), QStringLiteral("#12345678"));
    QTest::keyClick(hex->input(), Qt::Key_Return);
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0], rgb(0x12, 0x34, 0x56, 0x78));
    // The alpha is submitted, but the field shows the six colour digits alone. It takes them from
    // its own submission, as no new props have arrived.
    EXPECT_EQ(hex->text(), QStringLiteral("123456"));

    props.color = rgb(255, 0, 0, 128);
    hex->setProps(props);
    typeInto(hex->input(), QStringLiteral("f00"));
    QTest::keyClick(hex->input(), Qt::Key_Return);
    ASSERT_EQ(submitted.size(), 2u);
    // Three digits carry no alpha, so the one in the current props is used, here 128 / 255.
    EXPECT_EQ(submitted[1].a, 128 / 255.0);

    // The warning is a live region: announced when it shows, not again while it stays.
    int announced = 0;
    // Counts only changes from a region directly inside this hex field. The callback refers to
    // local variables, so it has to be removed before they go out of scope.
    const int observer = addLiveRegionObserver([&](QObject* region, LiveChange) { announced += region->parent() == hex; });
    typeInto(hex->input(), QStringLiteral("12x345"));
    EXPECT_EQ(hex->text(), QStringLiteral("12345"));  // the x never gets in
    QTest::keyClick(hex->input(), Qt::Key_Return);
    // Five digits are no colour, so Return shows the warning and submits nothing; the text stays
    // so that it can be corrected.
    EXPECT_TRUE(hex->hasWarning());
    EXPECT_EQ(hex->text(), QStringLiteral("12345"));
    EXPECT_EQ(announced, 1);
    // A colour from elsewhere does not overwrite the typed text.
    props.color = rgb(0, 0, 255);
    hex->setProps(props);
    EXPECT_EQ(hex->text(), QStringLiteral("12345"));
    EXPECT_EQ(announced, 1);
    // The warning going away is not announced.
    QTest::keyClicks(hex->input(), QStringLiteral("6"));
    // Typing clears the warning at once, before Return checks the text again.
    EXPECT_FALSE(hex->hasWarning());
    EXPECT_EQ(announced, 1);
    QTest::keyClick(hex->input(), Qt::Key_Backspace);
    QTest::keyClick(hex->input(), Qt::Key_Return);
    EXPECT_TRUE(hex->hasWarning());
    EXPECT_EQ(announced, 2);
    // New words for a warning still shown are announced.
    props.errorText = QStringLiteral("Not a colour");
    hex->setProps(props);
    EXPECT_EQ(announced, 3);
    removeLiveRegionObserver(observer);
    bool accepted = false;
    sendKey(hex->input(), Qt::Key_Escape, {}, &accepted);
    EXPECT_TRUE(accepted);
    // Escape goes back to the colour in the latest props, the blue set during typing, and not to
    // the red that was there when typing began.
    EXPECT_EQ(hex->text(), QStringLiteral("0000FF"));
    EXPECT_FALSE(hex->hasWarning());
    sendKey(hex->input(), Qt::Key_Escape, {}, &accepted);
    // With nothing left to undo the key is passed on, so that whatever surrounds the field can
    // react to Escape.
    EXPECT_FALSE(accepted);

    typeInto(hex->input(), QStringLiteral("12345"));
    other->setFocus();
    // Losing the focus drops an invalid text quietly: no warning, no submission, and the owner's
    // colour is shown again.
    EXPECT_FALSE(hex->hasWarning());
    EXPECT_EQ(hex->text(), QStringLiteral("0000FF"));
    EXPECT_EQ(submitted.size(), 2u);
}

// Adds a picker whose reports are collected but not echoed, so whatever it shows after a change
// comes from its own state.
class Picker : public ColorWidgets {
protected:
    UxColorPicker::Props props(OxColor color, bool showAlpha = false)
    {
        return {.color = color,
                .onChanged = [this](const OxColor& c) { reported.push_back(c); },
                .onChangeStart = [this] { log.push_back("start"); },
                .onChangeEnd = [this] { log.push_back("end"); },
                .swatches = {rgb(255, 0, 0), rgb(128, 128, 128), rgb(0, 0, 255, 128)},
                .showAlpha = showAlpha,
                .initialFormat = UxColorFormat::hex};
    }
    void make(OxColor color, bool showAlpha = false)
    {
        picker = new UxColorPicker(props(color, showAlpha), &window);
        picker->setGeometry(10, 10, 260, 400);
        picker->show();
        QApplication::processEvents();
    }
    // Index 1 is RGB, 2 is HSL and 3 is HSB.
    void chooseFormat(int index)
    {
        QTest::mouseClick(picker->formatSelector()->segmentAt(index), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // The entry index counts within the format chosen last: 0 is red in RGB but hue in HSL and
    // HSB. Choose the format first. The list is asked for again at each call instead of being kept
    // across a format change.
    void enter(int entry, const QString& text)
    {
        auto* input = picker->numberEntries().at(entry)->input();
        typeInto(input, text);
        QTest::keyClick(input, Qt::Key_Return);
    }
    // The strip works from 0 to 1; this turns its position into degrees to compare with the hue.
    double hueStrip() const { return picker->hueStrip()->current() * 360; }

    UxColorPicker* picker = nullptr;
    std::vector<OxColor> reported;
};

TEST_F(Picker, DraggingIntoBlackAndBackKeepsHueAndSaturation)
{
    make(rgb(0x33, 0x66, 0xCC));
    const UxHsvColor start = picker->hsv();
    auto* field = picker->field();
    // The start colour has hue 220 and saturation 153 / 204 = 0.75. Pressing at that same share of
    // the width keeps the saturation nearly unchanged, so only the brightness moves.
    const int x = static_cast<int>(std::round(start.saturation * field->width()));
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(x, 10));
    QTest::mouseMove(field, QPoint(x, field->height() + 40));
    EXPECT_EQ(reported.back(), rgb(0, 0, 0));
    QTest::mouseMove(field, QPoint(x, 0));
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(x, 0));
    // Black carries neither hue nor saturation. Both can return only if the picker keeps its own
    // HSV values during the drag instead of working them out from the last reported colour.
    EXPECT_EQ(picker->hsv().hue, start.hue);
    // Compared with the pointer's position and not with 0.75, because x was rounded to a whole
    // pixel.
    EXPECT_DOUBLE_EQ(picker->hsv().saturation, x / double(field->width()));
    EXPECT_EQ(log, (std::vector<QString>{"start", "end"}));
    EXPECT_GE(reported.size(), 3u);
}

TEST_F(Picker, TypedChannelsKeepTheHueOfGreys)
{
    make(rgb(0x33, 0x66, 0xCC));
    chooseFormat(1);  // RGB
    ASSERT_EQ(picker->format(), UxColorFormat::rgb);
    enter(0, QStringLiteral("0"));
    enter(1, QStringLiteral("0"));
    const double hue = picker->hsv().hue;
    // With red and green at 0 only the blue 204 remains, which is hue 240. This also shows that
    // the second entry builds on the first without an update from the owner.
    EXPECT_EQ(hue, 240);
    enter(2, QStringLiteral("0"));
    EXPECT_EQ(reported.back(), rgb(0, 0, 0));
    EXPECT_EQ(picker->hsv().hue, hue);
    EXPECT_EQ(picker->hsv().saturation, 0);
    // The strip has to agree with the kept hue; 0 here would mean that it follows the black colour
    // instead.
    EXPECT_DOUBLE_EQ(hueStrip(), hue);

    // HSB: 400 is clamped to 360 by the entry and kept as 0.
    chooseFormat(3);
    enter(0, QStringLiteral("400"));
    EXPECT_EQ(picker->hsv().hue, 0);

    // HSL on a grey: the hue moves, the colour does not.
    picker->setProps(props(rgb(128, 128, 128)));
    reported.clear();
    chooseFormat(2);
    enter(0, QStringLiteral("120"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], rgb(128, 128, 128));
    EXPECT_EQ(picker->hsv().hue, 120);
    // An owner echoing the grey back does not reset the hue.
    picker->setProps(props(reported[0]));
    EXPECT_EQ(picker->hsv().hue, 120);
    // Switching formats reports nothing and keeps the colour.
    reported.clear();
    chooseFormat(0);
    chooseFormat(3);
    chooseFormat(0);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(picker->currentColor(), rgb(128, 128, 128));
    // Typed channels and format changes are single steps, so neither starts or ends a drag.
    EXPECT_TRUE(log.empty());
}

TEST_F(Picker, AGreyFromTheOwnerKeepsTheHueShown)
{
    // Greys and black have no hue of their own: the strip stays where it was, so that
    // adding saturation back returns to the colour family the person was in.
    const struct {
        OxColor from;
        OxColor to;
        std::optional<double> hue; // none: the hue shown before
    } cases[] = {
        {rgb(0x33, 0x66, 0xCC), rgb(128, 128, 128), std::nullopt},
        {rgb(0x33, 0x66, 0xCC), rgb(255, 255, 255), std::nullopt},
        {rgb(0x33, 0x66, 0xCC), rgb(0, 0, 0), std::nullopt},
        {rgb(0x33, 0x66, 0xCC), rgb(0, 255, 0), 120.0},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh picker, as a kept hue would leak into the next one. On the first
        // round the pointer is null, and deleting null does nothing.
        delete picker;
        make(c.from);
        const double before = picker->hsv().hue;
        picker->setProps(props(c.to));
        SCOPED_TRACE(c.to.toHex().toStdString());
        EXPECT_EQ(picker->currentColor(), c.to);
        // Green has a hue of its own, 120, and replaces the old one; the three colours without a
        // hue leave it at 220.
        EXPECT_DOUBLE_EQ(picker->hsv().hue, c.hue.value_or(before));
        EXPECT_DOUBLE_EQ(hueStrip(), c.hue.value_or(before));
    }
    // Colours that come from the owner are not reported back, which would otherwise send updates
    // round in a circle.
    EXPECT_TRUE(reported.empty());
}

TEST_F(Picker, EachStripsThumbStandsOutOfItsTrack)
{
    // Alpha is shown because its strip is checked too. Hue 210 and alpha 128 put both thumbs near
    // the middle, away from the ends of their tracks.
    make(rgb(40, 120, 200, 128), true);
    const auto& palette = OxThemePalette::standardLight();
    const QColor ring = palette.foreground.toQColor();
    for (auto* strip : {picker->hueStrip(), picker->alphaStrip()}) {
        ASSERT_EQ(strip->height(), UxValueStrip::kHeight);
        const QImage image = strip->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The centre of the thumb, the reverse of reading a position from the pointer: a strip 212
        // wide at 0.5 gives 0.5 * 200 + 6 = 106.
        const int x = static_cast<int>(strip->current() * (strip->width() - 12) + 6);
        // The track covers rows 3 to 14; the thumb's ring reaches a row past it on each side.
        for (const int y : {2, UxValueStrip::kHeight - 3}) {
            const QColor shown = image.pixelColor(x, y);
            // The three channel differences are added up, and a total of 24 leaves room for
            // smoothed edges.
            EXPECT_LE(std::abs(shown.red() - ring.red()) + std::abs(shown.green() - ring.green()) +
                          std::abs(shown.blue() - ring.blue()),
                      24)
                << strip->props().label.toStdString() << " row " << y;
        }
    }
}

TEST_F(Picker, HexAlphaAndSwatches)
{
    make(rgb(255, 0, 0, 51));
    typeInto(picker->hexField()->input(), QStringLiteral("00ff0080"));
    QTest::keyClick(picker->hexField()->input(), Qt::Key_Return);
    EXPECT_EQ(reported.back(), rgb(0, 255, 0, 51));  // no alpha shown: alpha kept

    picker->setProps(props(rgb(0, 0, 255), true));
    typeInto(picker->hexField()->input(), QStringLiteral("00ff0080"));
    QTest::keyClick(picker->hexField()->input(), Qt::Key_Return);
    EXPECT_EQ(reported.back(), rgb(0, 255, 0, 128));

    // A swatch equal but for alpha is not marked; the grey swatch keeps the hue.
    picker->setProps(props(rgb(0, 0, 255), true));
    const auto& tiles = picker->swatchTiles();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_FALSE(tiles[2]->props().selected);
    QTest::mouseClick(tiles[0], Qt::LeftButton, {}, QPoint(5, 5));
    // The mark follows the picker's own colour; the owner has not confirmed the red yet.
    EXPECT_TRUE(picker->swatchTiles()[0]->props().selected);
    QTest::mouseClick(tiles[1], Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(reported.back(), rgb(128, 128, 128));
    EXPECT_EQ(picker->hsv().hue, 0);
    // An alpha of 128 / 255 is 50.2 percent and is written as a whole number.
    EXPECT_EQ(UxColorPicker::swatchText(rgb(255, 0, 0, 128)), QStringLiteral("#FF0000 50%"));
    EXPECT_TRUE(log.empty());
}

class ColorButton : public ColorWidgets {
protected:
    UxToolbarColorButton::Props props(std::optional<OxColor> color)
    {
        UxToolbarColorButton::Props p;
        p.icon = OxIcons::placeholder;
        p.tooltip = QStringLiteral("Fill");
        p.color = color;
        // An empty optional stands for no colour at all, which is different from a transparent
        // one.
        p.onChanged = [this](std::optional<OxColor> c) { picks.push_back(c); };
        p.noneLabel = QStringLiteral("No fill");
        p.onChangeStart = [this] { log.push_back("start"); };
        p.onChangeEnd = [this] { log.push_back("end"); };
        return p;
    }
    void make(UxToolbarColorButton::Props p)
    {
        button = new UxToolbarColorButton(std::move(p), &window);
        button->move(20, 20);
        button->show();
        QApplication::processEvents();
    }
    // Looks for the panel inside the current overlay route at each call and gives null when no
    // route is open. The tests use it to ask whether the panel is open, so a pointer kept from
    // before the panel closed should not be used again.
    UxColorButtonPanel* panel() const
    {
        auto* route = OverlayHost::of(const_cast<QWidget*>(static_cast<const QWidget*>(&window)))->current();
        return route ? route->findChild<UxColorButtonPanel*>() : nullptr;
    }

    UxToolbarColorButton* button = nullptr;
    std::vector<std::optional<OxColor>> picks;
};

TEST_F(ColorButton, NoColourOpensAtBlackAndTheRowReportsNoneAndCloses)
{
    make(props(std::nullopt));
    EXPECT_EQ(button->spokenValue(), QStringLiteral("No fill"));
    QTest::mouseClick(button->chevronPart(), Qt::LeftButton, {}, QPoint(5, 5));
    auto* p = panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->picker()->currentColor(), rgb(0, 0, 0));
    ASSERT_NE(p->noneRow(), nullptr);
    EXPECT_TRUE(p->noneRow()->props().selected);

    // A drag in the picker reports many colours and leaves the panel open.
    auto* field = p->picker()->field();
    QTest::mousePress(field, Qt::LeftButton, {}, QPoint(field->width() - 1, 1));
    QTest::mouseMove(field, QPoint(field->width() / 2, 2));
    QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(field->width() / 2, 2));
    // The press and the move each report a colour, and the panel has to stay open through both.
    EXPECT_GE(picks.size(), 2u);
    EXPECT_TRUE(picks.back().has_value());
    // The row loses its mark although the button's props still say no colour, so the panel tracks
    // the choice itself.
    EXPECT_FALSE(p->noneRow()->props().selected);
    EXPECT_EQ(panel(), p);
    EXPECT_EQ(log, (std::vector<QString>{"start", "end"}));

    QTest::mouseClick(p->noneRow(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(picks.back(), std::nullopt);
    // Pending events run before the panel is looked for; from here on p may no longer exist.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(ColorButton, TheIconRunsTheOwnersActionAndTheOtherWaysOpenThePanel)
{
    int pressed = 0;
    auto p = props(rgb(255, 0, 0));
    p.onPressed = [&] { ++pressed; };
    make(p);
    EXPECT_EQ(button->spokenValue(), QStringLiteral("#FF0000"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button->iconPart());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Value), QStringLiteral("#FF0000"));
    QTest::mouseClick(button->iconPart(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(pressed, 1);
    // With an action of the owner's set, a left click on the icon runs it and opens nothing.
    EXPECT_EQ(panel(), nullptr);
    QTest::mouseClick(button->iconPart(), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->picker()->currentColor(), rgb(255, 0, 0));
    auto* route = qobject_cast<UxPopoverRoute*>(OverlayHost::of(&window)->current());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->popoverLayout().width, UxToolbarColorButton::kPopoverWidth);
    EXPECT_EQ(route->popoverLayout().maxHeight, UxToolbarColorButton::kPopoverMaxHeight);
    EXPECT_EQ(route->fullRect().width(), 260);
    // Closed by hand, so that the next checks start without a panel and can show which key opens
    // one.
    OverlayHost::of(&window)->current()->remove();
    QCoreApplication::processEvents();

    bool accepted = true;
    sendKey(button->iconPart(), Qt::Key_Down, Qt::ShiftModifier, &accepted);
    // Down with Shift is passed on and opens nothing, while Down with Alt opens the panel.
    EXPECT_FALSE(accepted);
    EXPECT_EQ(panel(), nullptr);
    sendKey(button->iconPart(), Qt::Key_Down, Qt::AltModifier, &accepted);
    EXPECT_NE(panel(), nullptr);
}

TEST_F(ColorButton, DisabledItDoesNothingAndDimsItsBar)
{
    make(props(rgb(255, 0, 0)));
    // Taken before the props change, since the same button is used for both pictures.
    const QImage enabled = button->iconPart()->grab().toImage();
    auto off = props(rgb(255, 0, 0));
    // Having no change callback is what disables the button.
    off.onChanged = nullptr;
    button->setProps(off);
    const QImage disabled = button->iconPart()->grab().toImage();
    QTest::mouseClick(button->chevronPart(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(button->iconPart(), Qt::RightButton, {}, QPoint(5, 5));
    sendKey(button->iconPart(), Qt::Key_Down);
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(button->iconPart()->focusPolicy(), Qt::NoFocus);
    // The bar's middle: opaque red enabled, red at 40 % over the surface disabled.
    const QPoint bar(enabled.width() / 2, enabled.height() / 2 + 8 - 2);
    const QColor on = enabled.pixelColor(bar);
    const QColor dim = disabled.pixelColor(bar);
    EXPECT_EQ(on.red(), 255);
    EXPECT_LT(on.green(), 10);
    // Red at 40 percent lets 60 percent of the surface through. On a white surface green is 0.6 *
    // 255 = 153, while the opaque bar has almost none.
    EXPECT_GT(dim.green(), 100);
}

} // namespace ux_color_test
