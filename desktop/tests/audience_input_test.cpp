// What the audience window sends back: real Qt events in, messages out.
#include "desktop/features/presenter_windows/audience_input.h"
#include "desktop/features/presenter_windows/audience_keys.h"
#include "desktop/tests/desktop_support.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest/QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace audience_input_test {

using namespace pellavo;
using namespace pellavo::desktop;

// Sends Qt key and mouse events to a plain widget and checks the messages that AudienceInput hands
// back. The fixture gives it four callbacks: one collects messages in a list, one counts
// full-screen requests, one reports the laser and one gives the slide's rectangle. Tests clear the
// list between steps, so each index counts from the latest clear.
struct AudienceInputTest : apptest::GuiFirst, ::testing::Test {
    AudienceInputTest()
    {
        window.resize(400, 300);
        // The slide fills y 50 to 250 of the 300 pixel high window, which leaves a band of 50
        // above and below it for the pointer test.
        new AudienceInput(&window, {[this](const QVariantMap& m) { sent.push_back(m); }, [this] { ++fullScreens; },
                                    [this] { return laser; }, [] { return QRectF(0, 50, 400, 200); }});
    }
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers mods, const QString& text, bool repeat = false)
    {
        QKeyEvent e(type, k, mods, text, repeat);
        QCoreApplication::sendEvent(&window, &e);
    }

    QWidget window;
    std::vector<QVariantMap> sent;
    int fullScreens = 0;
    // Read through the callback, so a test can switch it after the input object exists.
    bool laser = false;
};

TEST_F(AudienceInputTest, KeysTravelWithTheirPhaseAndF11OnlyTogglesFullScreen)
{
    key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, {});
    key(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, {}, true); // the repeat's release
    key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, {}, true);
    key(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, {});
    // Four events give three messages: the release that belongs to an auto-repeat is dropped,
    // otherwise a held key would look released between repeats.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].value("t"), QVariant("tecla"));
    EXPECT_EQ(sent[0].value("logica").toInt(), int(Qt::Key_Right));
    EXPECT_EQ(sent[0].value("fase"), QVariant("down"));
    EXPECT_EQ(sent[1].value("fase"), QVariant("repeat"));
    EXPECT_EQ(sent[2].value("fase"), QVariant("up"));
    EXPECT_FALSE(sent[2].contains("char"));

    sent.clear();
    key(QEvent::KeyPress, Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"));
    key(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x11"));
    ASSERT_EQ(sent.size(), 2u);
    // Only these fields are carried over, with no modifier among them, so the keypad flag read
    // back below has to come from them.
    const nlohmann::ordered_json numpad{{"t", "tecla"},
                                        {"logica", sent[0].value("logica").toInt()},
                                        {"fisica", 0},
                                        {"fase", "down"},
                                        {"char", "5"}};
    const engine::PresentationKeyEvent back = audienceKeyEvent(numpad);
    EXPECT_EQ(back.key, Qt::Key_5);
    EXPECT_TRUE(back.keypad);
    EXPECT_TRUE(sent[1].value("primary").toBool());
    EXPECT_TRUE(sent[1].value("shift").toBool());
    EXPECT_FALSE(sent[1].value("alt").toBool());

    sent.clear();
    key(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, {});
    key(QEvent::KeyRelease, Qt::Key_F11, Qt::NoModifier, {});
    key(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, {});
    // Two presses toggle twice; the release between them neither toggles nor sends a message.
    EXPECT_EQ(fullScreens, 2);
    EXPECT_TRUE(sent.empty());
}

TEST_F(AudienceInputTest, ClicksAlwaysAndThePointerOnlyWithTheLaserOverTheSlide)
{
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(10, 10));
    // One message for two clicks: the right button sends nothing.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("t"), QVariant("clique"));
    sent.clear();
    const auto move = [&](QPointF at) {
        QMouseEvent e(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &e);
    };
    move({200, 150});
    EXPECT_TRUE(sent.empty());
    laser = true;
    move({100, 100});
    move({100, 20}); // the band above the slide
    // Only the first move counts, since y 20 lies above the slide's top at 50.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("t"), QVariant("ponteiro"));
    // Positions are fractions of the slide, not of the window: x is 100 / 400 and y is (100 - 50)
    // / 200.
    EXPECT_DOUBLE_EQ(sent[0].value("x").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(sent[0].value("y").toDouble(), 0.25);
}

} // namespace audience_input_test
