/*
 * Checks which cursor a selection handle shows and how far from a handle a pointer still catches
 * it. Both tests build their frames with frameOf and look at them through the shared kView, so
 * expected directions and distances are on-screen ones. The cursor test covers box frames first,
 * then reuses one line frame that it changes step by step. The reach test probes just inside and
 * just outside each expected limit.
 */
#include "engine/editor/editor_cursor.h"
#include "engine/editor/editor_viewport.h"
#include "engine/editor/frame_handle.h"
#include "engine/editor/selection_frame.h"
#include "engine/input/input_profile.h"

#include <gtest/gtest.h>

namespace editor_cursor_test {

using namespace pellavo::engine;
using pellavo::model::ObjectFrame;
using pellavo::model::Vec2;

namespace {

// Takes points and stores EMU, 12700 to the point, so a width of 100 becomes 1270000. The corner
// stays at (100, 100) points and rotation is in degrees.
SelectionFrame frameOf(double width, double height, double rotation = 0)
{
    SelectionFrame f;
    f.frame = ObjectFrame{};
    f.frame.x = 100 * 12700.0;
    f.frame.y = 100 * 12700.0;
    f.frame.width = width * 12700;
    f.frame.height = height * 12700;
    f.frame.rotation = rotation;
    return f;
}

const EditorViewport kView{1, 480, 270, 960, 540};

} // namespace

TEST(EditorCursor, HandlesShowTheResizeCursorOfTheirScreenDirection)
{
    using C = EditorCursor;
    using H = FrameHandle;
    struct Case {
        double rotation;
        H handle;
        C cursor;
    };
    // Rotation turns a handle's outward direction clockwise: right at 45 points down and right,
    // and bottom at 90 points left.
    const Case cases[] = {
        {0, H::bottom, C::resizeUpDown},
        {0, H::bottomRight, C::resizeUpLeftDownRight},
        {0, H::topRight, C::resizeUpRightDownLeft},
        {0, H::left, C::resizeLeftRight},
        {0, H::rotate, C::grab},
        {90, H::bottom, C::resizeLeftRight},
        {45, H::right, C::resizeUpLeftDownRight},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editorCursorForHandle(frameOf(100, 100, c.rotation), c.handle, kView), c.cursor)
            << frameHandleName(c.handle).toStdString() << " at " << c.rotation;
    }
    // A frame collapsed to a point on screen falls back on the nominal place, turned.
    EXPECT_EQ(editorCursorForHandle(frameOf(0, 0, 90), H::right, kView), C::resizeUpDown);

    SelectionFrame line = frameOf(100, 0);
    line.kind = SelectionFrameKind::line;
    EXPECT_EQ(editorCursorForHandle(line, H::lineStart, kView), C::precise);
    EXPECT_EQ(editorCursorForHandle(line, H::lineMiddle, kView), C::resizeLeftRight);
    // These edits build up on the same frame, so their order matters: the last check needs the
    // elbow, the height and the quarter turn together.
    line.elbow = 50000;
    line.frame.height = 50 * 12700.0;
    EXPECT_EQ(editorCursorForHandle(line, H::lineMiddle, kView), C::resizeLeftRight);
    line.frame.rotation = 90;
    EXPECT_EQ(editorCursorForHandle(line, H::lineMiddle, kView), C::resizeUpDown);
}

} // namespace editor_cursor_test

namespace editor_cursor_test {

// The hit size a mouse gets comes from the profile; touch and stylus keep theirs.
TEST(InputProfile, HandleReachFollowsTheProfileAndPointerKind)
{
    const SelectionFrame frame = frameOf(100, 100);
    const Vec2 corner = frame.handlePosition(FrameHandle::topLeft, kView);
    struct Case {
        InputProfile profile;
        PointerKind kind;
        double reach; // view points left of the corner still in reach
    };
    const Case cases[] = {
        {InputProfile::linuxDesktop(), PointerKind::mouse, 8},
        {InputProfile::standard(), PointerKind::mouse, 12},
        {InputProfile::linuxDesktop(), PointerKind::stylus, 12},
        {InputProfile::linuxDesktop(), PointerKind::touch, 24},
    };
    for (const Case& c : cases) {
        // Asks for the mouse size even in the stylus and touch rows, which shows that handleAt
        // does not apply it to them.
        const double size = c.profile.handleHitSize(PointerKind::mouse);
        // Half a point either side brackets the limit: for a reach of 8, 7.5 must hit and 8.5 must
        // miss.
        EXPECT_EQ(frame.handleAt(kView, c.kind, corner.x - c.reach + 0.5, corner.y, size), FrameHandle::topLeft)
            << static_cast<int>(c.kind) << " " << c.reach;
        EXPECT_EQ(frame.handleAt(kView, c.kind, corner.x - c.reach - 0.5, corner.y, size), std::nullopt)
            << static_cast<int>(c.kind) << " " << c.reach;
    }
}

} // namespace editor_cursor_test
