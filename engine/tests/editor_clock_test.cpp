/*
 * Checks the two editor clocks. The manual one starts at a given microsecond count and fires its
 * timers inside advance, so times and order can be compared exactly. The system one runs on the Qt
 * event loop, so that test first makes sure of an application and then pumps events. The same test
 * goes on to send key events to a window and read the modifiers back.
 */
#include "engine/base/editor_clock.h"
#include "engine/input/input_profile.h"
#include "engine/tests/test_app.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace editor_clock_test {

using namespace pellavo::engine;

TEST(ManualEditorClock, FiresDueTimersInOrderOnlyWhenMoved)
{
    ManualEditorClock clock(1000);
    std::vector<int> fired;
    std::vector<int64_t> firedAt;
    clock.startTimer(200, [&] { fired.push_back(2); });
    clock.startTimer(100, [&] {
        fired.push_back(1);
        firedAt.push_back(clock.nowMicros());
        // Falls due within the same advance, after the timer above.
        clock.startTimer(150, [&] {
            fired.push_back(3);
            firedAt.push_back(clock.nowMicros());
        });
    });
    const EditorClock::TimerId cancelled = clock.startTimer(120, [&] { fired.push_back(99); });
    clock.startTimer(200, [&] { fired.push_back(4); }); // same time as the first: after it
    clock.cancelTimer(cancelled);

    // The clock stands at 1099 after this, one microsecond before the earliest timer is due at
    // 1100.
    clock.advance(99);
    EXPECT_TRUE(fired.empty());
    // Moves from 1099 to 1599. Timer 1 fires at 1100 and starts timer 3 for 1100 + 150 = 1250; 2
    // and 4 fire at 1200 in the order they were started.
    clock.advance(500);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(firedAt, (std::vector<int64_t>{1100, 1250}));
    EXPECT_EQ(clock.nowMicros(), 1599);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(SystemEditorClock, FiresOnTheEventLoopUnlessCancelled)
{
    pellavo::engine::testing::ensureTestApp();
    EditorClock& clock = EditorClock::system();
    const int64_t before = clock.nowMicros();
    int fired = 0;
    int cancelledFired = 0;
    clock.startTimer(0, [&] { ++fired; });
    clock.cancelTimer(clock.startTimer(0, [&] { ++cancelledFired; }));
    // The loop is bounded, so a timer that fails to fire ends in a failed check and not in a hang.
    for (int i = 0; i < 1000 && fired == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelledFired, 0);
    EXPECT_GE(clock.nowMicros(), before);

    // The modifiers read are those the keyboard holds now, whatever an
    // earlier key of the run left held.
    QWindow window;
    QTest::keyPress(&window, Qt::Key_Control, Qt::ControlModifier);
    InputModifiers primary;
    primary.primary = true;
    EXPECT_EQ(InputModifiers::read(InputProfile::linuxDesktop()), primary);
    QTest::keyRelease(&window, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(InputModifiers::read(InputProfile::linuxDesktop()), InputModifiers::none());
}

} // namespace editor_clock_test
