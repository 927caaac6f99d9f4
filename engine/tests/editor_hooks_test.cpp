// What the editor offers its area and chrome besides routed input: the system cursors,
// the busy cursors of the tools, waiting for a gesture to end, the icon picker, the
// clipboard picture of copied objects, and Qt's events turned into editor input.
#include "engine/editor/pointer_adapter.h"
#include "engine/editor/qt_input_events.h"
#include "engine/editor/selection_frame.h"
#include "engine/editor/selection_picture.h"
#include "engine/tests/editor_deck.h"
#include "engine/tests/stage_fixture.h"

#include "model/geometry/path_data.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <set>

namespace editor_hooks_test {

using namespace editor_deck;

// Checks the mapping pair by pair and then as a whole. The set collects what qtCursorShape
// returns, so two editor cursors that share one shape collapse into one entry and the size falls
// short of 13.
TEST(EditorCursors, EachIsItsOwnSystemCursor)
{
    const std::vector<std::pair<EditorCursor, Qt::CursorShape>> cases = {
        {EditorCursor::basic, Qt::ArrowCursor},
        {EditorCursor::move, Qt::SizeAllCursor},
        {EditorCursor::grab, Qt::OpenHandCursor},
        {EditorCursor::grabbing, Qt::ClosedHandCursor},
        {EditorCursor::precise, Qt::CrossCursor},
        {EditorCursor::text, Qt::IBeamCursor},
        {EditorCursor::resizeLeftRight, Qt::SizeHorCursor},
        {EditorCursor::resizeUpDown, Qt::SizeVerCursor},
        {EditorCursor::resizeUpLeftDownRight, Qt::SizeFDiagCursor},
        {EditorCursor::resizeUpRightDownLeft, Qt::SizeBDiagCursor},
        {EditorCursor::resizeColumn, Qt::SplitHCursor},
        {EditorCursor::resizeRow, Qt::SplitVCursor},
        {EditorCursor::copy, Qt::DragCopyCursor},
    };
    std::set<Qt::CursorShape> shapes;
    for (const auto& [cursor, shape] : cases) {
        EXPECT_EQ(qtCursorShape(cursor), shape) << editorCursorName(cursor).toStdString();
        shapes.insert(qtCursorShape(cursor));
    }
    // The table has 13 rows. A row added above needs this count raised with it, and a row that
    // reuses a shape already listed fails here even if its own pair matches.
    EXPECT_EQ(shapes.size(), 13u);
}

// A desktop editor driven through its adapter.
struct Desk : DeckEditor {
    // The base is built before the members, so controller exists by the time the adapter is bound
    // to it. The profile is applied last, on a controller that is complete.
    explicit Desk(Presentation presentation) : DeckEditor(std::move(presentation)), adapter(controller)
    {
        controller.applyProfile(InputProfile::linuxDesktop());
    }
    // Builds the next mouse event 20 ms after the last one. The counter now is in milliseconds,
    // while the clock and the event's stamp are in microseconds, hence 20000 and now * 1000: the
    // first event is stamped 1020000. Both must advance together, or time measured from events and
    // time read from the clock drift apart.
    PointerEvent mouse(Vec2 p, int buttons, Qt::KeyboardModifiers held)
    {
        now += 20;
        clock.advance(20000);
        return PointerEvent{1, PointerKind::mouse, p.x, p.y, now * 1000, buttons, held};
    }
    // Presses at from and moves to to, leaving the button down.
    void press(Vec2 from, Vec2 to, Qt::KeyboardModifiers held = {})
    {
        adapter.down(mouse(from, 1, held));
        adapter.move(mouse(to, 1, held));
    }
    // No buttons are down any more, so the event carries 0 and no modifiers, whatever was held
    // during the press.
    void release(Vec2 at) { adapter.up(mouse(at, 0, {})); }
    bool key(int qtKey) { return adapter.key(qtKey, EditorKeyPhase::down, {}); }
    // Takes slide points, scales them to the model's units with kPt and maps them through the
    // current viewport. The result holds for the present camera; after a scroll or zoom it has to
    // be asked for again.
    [[nodiscard]] Vec2 viewOf(double x, double y) const { return controller.viewport().toView({x * kPt, y * kPt}); }

    // As a member of the derived struct the adapter is destroyed before the base's controller, so
    // it does not outlive what it was bound to.
    PointerAdapter adapter;
    int64_t now = 1000;
};

// Each row starts a gesture and reads the cursor while the button is still down, because the busy
// cursor belongs to the running tool. The rotation handle is checked apart from the table, since
// it needs a selection first.
TEST(EditorToolCursors, BusyToolsShowWhatTheyDo)
{
    Desk e(deck({"a"}, {box("a", pts(300, 200, 100, 100))}));
    // The two guide rows need the rulers: their presses at x = 10 and y = 10 land in the ruler
    // bands and pull out a guide.
    e.controller.setViewOptions(e.controller.viewOptions().value().copyWith({.rulers = true}));
    const Vec2 a = e.viewOf(350, 250);
    struct Case {
        const char* name;
        Vec2 from;
        Vec2 to;
        Qt::KeyboardModifiers held;
        EditorCursor busy;
    };
    // The two move rows differ just in the Alt key, which turns the same drag into a duplicating
    // one. The marquee row starts clear of the box, which spans 300 to 400 by 200 to 300 points,
    // and keeps the plain arrow.
    const std::vector<Case> cases = {
        {"vertical guide", {10, 300}, {200, 300}, {}, EditorCursor::resizeColumn},
        {"horizontal guide", {300, 10}, {300, 200}, {}, EditorCursor::resizeRow},
        {"move", a, {a.x + 40, a.y}, Qt::ControlModifier, EditorCursor::move},
        {"duplicating move", a, {a.x + 40, a.y}, Qt::ControlModifier | Qt::AltModifier, EditorCursor::copy},
        {"marquee", e.viewOf(700, 450), e.viewOf(750, 500), {}, EditorCursor::basic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.press(c.from, c.to, c.held);
        EXPECT_EQ(e.controller.cursor().value(), c.busy);
        // Escape has to be taken by the running gesture. It also stands in for the release: the
        // gesture is dropped, so the box is still under the point a, computed once above, when the
        // next row presses there.
        EXPECT_TRUE(e.key(Qt::Key_Escape));
    }
    // Turning by the rotation handle grabs.
    e.controller.select({"a"}, std::nullopt);
    // The frame exists because of the selection made just before; without it there would be
    // nothing to dereference. The position comes back in view coordinates, ready to be pressed.
    const Vec2 knob = e.controller.selectionFrame()->handlePosition(FrameHandle::rotate, e.controller.viewport());
    e.press(knob, {knob.x + 40, knob.y + 10});
    EXPECT_EQ(e.controller.cursor().value(), EditorCursor::grabbing);
    e.release({knob.x + 40, knob.y + 10});
    // The cursor after the turn depends on what lies under the pointer, so the check asks just
    // that the closed hand is gone.
    EXPECT_NE(e.controller.cursor().value(), EditorCursor::grabbing);
}

// Covers the three answers a waiter can get: true at once when nothing runs, true on release when
// a gesture runs, and false when the editor goes away before the gesture ends.
TEST(EditorController, WaitsForTheRunningGestureToEnd)
{
    // Held by pointer so that the editor can be destroyed in the middle of a gesture further down.
    auto e = std::make_unique<Desk>(deck({"a"}, {box("a", pts(300, 200, 100, 100))}));
    std::vector<bool> answers;
    e->controller.waitForGestureIdle([&](bool idle) { answers.push_back(idle); });
    // The answer is already there when the call returns, so a caller must be ready for its
    // callback to run inside waitForGestureIdle.
    EXPECT_EQ(answers, std::vector<bool>{true});

    const Vec2 a = e->viewOf(350, 250);
    e->press(a, {a.x + 30, a.y});
    e->controller.waitForGestureIdle([&](bool idle) { answers.push_back(idle); });
    // Still the one answer from before: the second waiter is held back while the button is down.
    EXPECT_EQ(answers.size(), 1u);
    e->release({a.x + 30, a.y});
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));

    e->press(a, {a.x + 30, a.y});
    e->controller.waitForGestureIdle([&](bool idle) { answers.push_back(idle); });
    // Destroying the editor with the drag still running must answer the waiter rather than drop
    // it, and false tells it that the gesture did not finish. The vector it writes to is still
    // alive at this point.
    e.reset();
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false}));
}

// Runs three picks on an empty slide: without a picker, cancelled, and with an icon chosen. The
// callback has to be called once for each, so ids ends with two empty entries and one real id.
TEST(EditorController, InsertsTheIconThePickerChose)
{
    Desk e(deck({}, {}));
    std::vector<std::optional<QString>> ids;
    const auto record = [&](std::optional<QString> id) { ids.push_back(id); };

    e.controller.pickAndInsertIcon(record); // no picker yet
    std::function<void(std::optional<SlideIcon>)> pending;
    e.controller.iconPicker = [&](std::function<void(std::optional<SlideIcon>)> done) { pending = std::move(done); };
    e.controller.pickAndInsertIcon(record);
    ASSERT_TRUE(pending);
    // The exchange empties pending before the reply runs, so each reply is used once. If the next
    // pick did not reach the picker, calling the empty function would throw instead of quietly
    // reusing this old reply.
    std::exchange(pending, nullptr)(std::nullopt); // cancelled
    e.controller.pickAndInsertIcon(record);
    std::exchange(pending, nullptr)(
        SlideIcon{QStringLiteral("minus"), std::make_shared<const PathData>(PathData::line(0, 12, 24, 12))});
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_FALSE(ids[0]);
    EXPECT_FALSE(ids[1]);
    ASSERT_TRUE(ids[2]);
    // The id handed to the callback must be that of the object now on the slide, and the slide
    // holds nothing else, so the two earlier picks left nothing behind.
    EXPECT_EQ(e.childrenOf("s1"), QStringList{*ids[2]});
    EXPECT_EQ(e.lastStep(), QStringLiteral("ChangeName(insertIcon, 1, shape)"));
}

TEST(EditorController, AnIconPickedAfterTheEditorClosedGoesNowhere)
{
    auto e = std::make_unique<Desk>(deck({}, {}));
    std::function<void(std::optional<SlideIcon>)> pending;
    e->controller.iconPicker = [&](std::function<void(std::optional<SlideIcon>)> done) { pending = std::move(done); };
    // Two levels of optional keep two facts apart: the outer one says whether the callback ran at
    // all, the inner one is the id it was given.
    std::optional<std::optional<QString>> answer;
    e->controller.pickAndInsertIcon([&](std::optional<QString> id) { answer = id; });
    e.reset();
    // The reply outlives the editor because pending is a local of the test. Calling it must not
    // touch the destroyed controller, yet it still has to tell the caller that no icon was
    // inserted.
    pending(SlideIcon{QStringLiteral("minus"), std::make_shared<const PathData>(PathData::line(0, 12, 24, 12))});
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
}

// Stands in for the system clipboard. A write keeps the payload for the test to look at, a later
// write replaces it, and a read replies at once with empty content.
struct CapturingPort final : EditorClipboardPort {
    void write(const ClipboardPayload& payload) override { written = payload; }
    void read(std::function<void(ClipboardContent)> reply) override { reply({}); }
    std::optional<ClipboardPayload> written;
};

TEST(SelectionPicture, RendersCopiesAtTheDisplayRatioWithinALimit)
{
    stage_fixture::Drawing drawing;
    // The renderer belongs to drawing, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a member. The drawing is declared first and therefore outlives the
    // painter.
    const std::shared_ptr<pellavo::render::SlidePainter> painter(&drawing.renderer, [](auto*) {});
    struct Case {
        const char* name;
        EmuFrame frame;
        double ratio;
        QSize size;
    };
    // Sizes are the box plus a 2-point margin on each side, times the ratio, which counts as at
    // least 2: (100 + 4) * 2 = 208 and (50 + 4) * 2 = 108. The large box would come to 8008 wide,
    // so it is held to 4096, and its height follows the same scale: 1004 * 4096 / 4004 = 1027.07,
    // rounded up to 1028.
    const std::vector<Case> cases = {
        {"a small box at ratio 1 is drawn at 2", pts(100, 100, 100, 50), 1, {208, 108}},
        {"at ratio 3", pts(100, 100, 100, 50), 3, {312, 162}},
        {"4000 x 1000 points at ratio 2", pts(0, 0, 4000, 1000), 2, {4096, 1028}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk e(deck({"a"}, {box("a", c.frame)}));
        // What comes back is a function that makes the picture, not the picture itself. The PNG
        // bytes are obtained by calling it.
        const PictureProducer produce = selectionPicture(e.controller, painter, nullptr, c.ratio, {"a"});
        ASSERT_TRUE(produce);
        const auto bytes = produce();
        ASSERT_TRUE(bytes);
        const QImage image = QImage::fromData(*bytes, "PNG");
        EXPECT_EQ(image.size(), c.size);
        // Pixel (1, 1) lies well inside the margin in the small cases, which is 4 pixels wide at
        // ratio 2 and 6 at ratio 3. In the limited picture the margin shrinks to about 2 pixels.
        if (c.size.width() < 1000) {
            // The box is drawn, the 2-point margin around it left clear.
            EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(0x33, 0x66, 0x99));
            EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
        }
    }

    Desk e(deck({"a"}, {box("a", pts(100, 100, 100, 50))}));
    // An id that names no object yields an empty function, so a caller can tell that there is no
    // picture without rendering one.
    EXPECT_FALSE(selectionPicture(e.controller, painter, nullptr, 2, {"nothing"}));
    // A copy hands the clipboard the area's picture with its text.
    auto port = std::make_shared<CapturingPort>();
    e.controller.clipboard = port;
    e.controller.clipboardPicture = [&](const QStringList& ids) {
        return selectionPicture(e.controller, painter, nullptr, 2, ids);
    };
    e.controller.select({"a"}, std::nullopt);
    ASSERT_TRUE(e.controller.copy());
    // The payload holds the producer, so both the write and a non-empty picture must be there
    // before the next line calls it.
    ASSERT_TRUE(port->written && port->written->picture);
    EXPECT_EQ(QImage::fromData(*port->written->picture(), "PNG").size(), QSize(208, 108));
}

TEST(QtInputEvents, MouseKeysAndWheelReachTheEditor)
{
    stage_fixture::ensureApp();
    Desk e(deck({"a"}, {box("a", pts(300, 200, 100, 100))}));
    QtInputEvents events(e.adapter);
    ulong ms = 5000;
    // Sends one Qt mouse event 20 ms after the last, with Qt's stamp in milliseconds and the clock
    // in microseconds. It returns whether the event was taken, and holds Control unless told
    // otherwise.
    const auto send = [&](QEvent::Type type, Vec2 p, Qt::MouseButton button, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers held = Qt::ControlModifier) {
        QMouseEvent event(type, QPointF(p.x, p.y), QPointF(p.x, p.y), button, buttons, held);
        event.setTimestamp(ms += 20);
        e.clock.advance(20000);
        return events.deliver(&event);
    };
    const Vec2 a = e.viewOf(350, 250);
    EXPECT_TRUE(send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton));
    send(QEvent::MouseMove, {a.x + 25, a.y}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, {a.x + 50, a.y}, Qt::NoButton, Qt::LeftButton);
    // A right button pressed during the drag is no new press.
    send(QEvent::MouseButtonPress, {a.x + 50, a.y}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    // The left button is still down in this event's button state, so the drag must go on; the
    // release after it, with no button left, is the one that ends it.
    send(QEvent::MouseButtonRelease, {a.x + 50, a.y}, Qt::RightButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {a.x + 50, a.y}, Qt::LeftButton, Qt::NoButton);
    // The pointer went 50 view units and the box 50 points, from 300 to 350. The drag counts as
    // one undo step in spite of the right button in its middle.
    EXPECT_EQ(e.frameOf("a").x(), 350 * kPt);
    EXPECT_EQ(e.undoSteps(), 1u);
    EXPECT_EQ(e.controller.selection().value().ids, QStringList{"a"});

    // A held arrow key: Qt's auto-repeat releases do not end the step.
    const auto key = [&](QEvent::Type type, bool repeat) {
        QKeyEvent event(type, Qt::Key_Right, Qt::NoModifier, QString(), repeat);
        return events.deliver(&event);
    };
    EXPECT_TRUE(key(QEvent::KeyPress, false));
    key(QEvent::KeyRelease, true);
    EXPECT_TRUE(key(QEvent::KeyPress, true));
    key(QEvent::KeyRelease, false);
    // One step from the drag and one from the whole held key. Two presses, the second an
    // auto-repeat, moved the box a point each, from 350 to 352; the repeat's release in between
    // must not split them.
    EXPECT_EQ(e.undoSteps(), 2u);
    EXPECT_EQ(e.frameOf("a").x(), 352 * kPt);

    // Control and one wheel detent away from the user zooms in by 1.1 about the pointer.
    const double zoom = e.controller.camera().zoom();
    // The pixel delta is empty, so the turn has to come from the angle delta, where Qt counts 120
    // for one detent.
    QWheelEvent wheel(QPointF(400, 300), QPointF(400, 300), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    wheel.setTimestamp(ms += 500);
    EXPECT_TRUE(events.deliver(&wheel));
    EXPECT_NEAR(e.controller.camera().zoom(), zoom * 1.1, 1e-9);
}

// A plain mouse move marks what it hovers and leaving the area unmarks it; a
// touchpad's two-finger scroll moves the slide with the fingers by its pixels, and
// its pinch zooms about the fingers.
TEST(QtInputEvents, HoverLeaveAndATouchpadsScrollAndPinchReachTheEditor)
{
    stage_fixture::ensureApp();
    Desk e(deck({"a"}, {box("a", pts(300, 200, 100, 100))}));
    QtInputEvents events(e.adapter);
    const Vec2 onBox = e.viewOf(350, 250);
    QMouseEvent move(QEvent::MouseMove, QPointF(onBox.x, onBox.y), QPointF(onBox.x, onBox.y), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    move.setTimestamp(5000);
    EXPECT_TRUE(events.deliver(&move));
    EXPECT_EQ(e.controller.overlay().marked(), QStringLiteral("a")) << "the hovered box is not marked";
    QEvent leave(QEvent::Leave);
    // The event is used to clear the mark but reported as not taken, so false here does not mean
    // that nothing happened.
    EXPECT_FALSE(events.deliver(&leave)) << "the area's own leave handling is not left to it";
    EXPECT_FALSE(e.controller.overlay().marked()) << "the box stays marked after the pointer left";

    const QPointingDevice pad(QStringLiteral("pad"), 7003, QInputDevice::DeviceType::TouchPad,
                              QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 5, 0);
    const Vec2 before = e.viewOf(350, 250);
    // The event carries both deltas, 30 pixels and a full detent of 120. Coming from a touchpad,
    // it must move the slide by the 30 pixels.
    QWheelEvent scroll(QPointF(400, 300), QPointF(400, 300), QPoint(0, 30), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized, &pad);
    scroll.setTimestamp(6000);
    EXPECT_TRUE(events.deliver(&scroll));
    const Vec2 scrolled = e.viewOf(350, 250);
    EXPECT_NEAR(scrolled.x - before.x, 0, 1e-6);
    EXPECT_NEAR(scrolled.y - before.y, 30, 1e-6) << "the slide does not follow the fingers by their pixels";

    const double zoom = e.controller.camera().zoom();
    const QPointF fingers(400, 300);
    // Taken before the pinch: the slide point under the fingers, which must still be under them at
    // the end.
    const Vec2 under = e.controller.viewport().toSlide(400, 300);
    const auto gesture = [&](Qt::NativeGestureType type, double value, ulong ms) {
        QNativeGestureEvent event(type, &pad, 2, fingers, fingers, fingers, value, QPointF());
        event.setTimestamp(ms);
        return events.deliver(&event);
    };
    EXPECT_FALSE(gesture(Qt::ZoomNativeGesture, 0.5, 7000)) << "a zoom outside a gesture is taken";
    EXPECT_TRUE(gesture(Qt::BeginNativeGesture, 0, 7010));
    EXPECT_TRUE(gesture(Qt::ZoomNativeGesture, 0.25, 7020));
    // Each value is a change relative to the zoom so far, so the factors are 1 + 0.25 and 1 + 0.2
    // and give 1.5 together. Adding the values would give 1.45, and counting the stray 0.5 from
    // before the begin would give 2.25.
    EXPECT_TRUE(gesture(Qt::ZoomNativeGesture, 0.2, 7030));
    EXPECT_TRUE(gesture(Qt::EndNativeGesture, 0, 7040));
    EXPECT_NEAR(e.controller.camera().zoom(), zoom * 1.25 * 1.2, 1e-6) << "the pinch's steps do not compound";
    const Vec2 stays = e.controller.viewport().toView(under);
    EXPECT_NEAR(stays.x, 400, 1e-6) << "the pinch does not zoom about the fingers";
    EXPECT_NEAR(stays.y, 300, 1e-6) << "the pinch does not zoom about the fingers";
    EXPECT_FALSE(gesture(Qt::EndNativeGesture, 0, 7050)) << "an end without a gesture is taken";
}

TEST(QtInputEvents, FingersAndAStylusKeepTheirKinds)
{
    stage_fixture::ensureApp();
    Desk e(deck({"a"}, {box("a", pts(300, 200, 100, 100))}));
    QtInputEvents events(e.adapter);
    const QPointingDevice screen(QStringLiteral("screen"), 7001, QInputDevice::DeviceType::TouchScreen,
                                 QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 10, 0);
    const QPointingDevice pen(QStringLiteral("pen"), 7002, QInputDevice::DeviceType::Stylus,
                              QPointingDevice::PointerType::Pen,
                              QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 0);
    ulong ms = 10000;
    // Moves the event stamps and the editor's clock by the same span, so the pause between pen and
    // fingers is the same by either measure.
    const auto advance = [&](ulong by) {
        ms += by;
        e.clock.advance(int64_t(by) * 1000);
    };
    // Two fingers down and up together, quickly and without moving.
    const auto twoFingerTap = [&] {
        const QPointF p(600, 450);
        const auto send = [&](QEvent::Type type, QList<QEventPoint> points) {
            QTouchEvent event(type, &screen, Qt::NoModifier, points);
            event.setTimestamp(ms);
            events.deliver(&event);
            advance(10);
        };
        // Qt lists each finger that is still on the screen in an event, also those that did not
        // change. The first finger's lift is therefore an update, and the end event comes with the
        // last finger.
        send(QEvent::TouchBegin, {QEventPoint(1, QEventPoint::State::Pressed, p, p)});
        send(QEvent::TouchUpdate, {QEventPoint(1, QEventPoint::State::Stationary, p, p),
                                   QEventPoint(2, QEventPoint::State::Pressed, p, p)});
        send(QEvent::TouchUpdate, {QEventPoint(1, QEventPoint::State::Released, p, p),
                                   QEventPoint(2, QEventPoint::State::Stationary, p, p)});
        send(QEvent::TouchEnd, {QEventPoint(2, QEventPoint::State::Released, p, p)});
    };
    const auto penTap = [&](Vec2 at) {
        for (const QEvent::Type type : {QEvent::TabletPress, QEvent::TabletRelease}) {
            const bool down = type == QEvent::TabletPress;
            QTabletEvent event(type, &pen, QPointF(at.x, at.y), QPointF(at.x, at.y), down ? 0.5 : 0, 0, 0, 0, 0, 0,
                               Qt::NoModifier, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton);
            event.setTimestamp(ms);
            EXPECT_TRUE(events.deliver(&event));
            advance(20);
        }
    };

    penTap(e.viewOf(350, 250));
    EXPECT_EQ(e.controller.selection().value().ids, QStringList{"a"});
    e.key(Qt::Key_Right);
    ASSERT_EQ(e.undoSteps(), 1u);
    // Fingers right after the pen are a resting palm; later they undo.
    advance(100);
    twoFingerTap();
    // The fingers land 120 ms after the pen's release: 20 from the tap and 100 from the pause. The
    // nudge must survive them.
    EXPECT_EQ(e.undoSteps(), 1u);
    advance(600);
    twoFingerTap();
    // By now 760 ms have passed since the pen lifted (120, then 40 for the first tap, then 600),
    // and the same tap takes the nudge back.
    EXPECT_EQ(e.undoSteps(), 0u);
}

} // namespace editor_hooks_test
