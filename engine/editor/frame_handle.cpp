/*
 * Gives each handle its name, its offsets on the box and, through the frame's pointAt, its
 * position. The switches cover the enumerators one by one, while isBoxHandle depends on their
 * declaration order.
 */
#include "engine/editor/frame_handle.h"

namespace pellavo::engine {

QString frameHandleName(FrameHandle handle)
{
    switch (handle) {
    case FrameHandle::topLeft: return QStringLiteral("topLeft");
    case FrameHandle::top: return QStringLiteral("top");
    case FrameHandle::topRight: return QStringLiteral("topRight");
    case FrameHandle::right: return QStringLiteral("right");
    case FrameHandle::bottomRight: return QStringLiteral("bottomRight");
    case FrameHandle::bottom: return QStringLiteral("bottom");
    case FrameHandle::bottomLeft: return QStringLiteral("bottomLeft");
    case FrameHandle::left: return QStringLiteral("left");
    case FrameHandle::rotate: return QStringLiteral("rotate");
    case FrameHandle::lineStart: return QStringLiteral("lineStart");
    case FrameHandle::lineEnd: return QStringLiteral("lineEnd");
    case FrameHandle::lineMiddle: return QStringLiteral("lineMiddle");
    }
    // Reached only by a value outside the enumerators, which gets an empty name.
    return {};
}

std::pair<int, int> handleOffsets(FrameHandle handle)
{
    switch (handle) {
    case FrameHandle::topLeft: return {-1, -1};
    case FrameHandle::top: return {0, -1};
    case FrameHandle::topRight: return {1, -1};
    case FrameHandle::right: return {1, 0};
    case FrameHandle::bottomRight: return {1, 1};
    case FrameHandle::bottom: return {0, 1};
    case FrameHandle::bottomLeft: return {-1, 1};
    case FrameHandle::left: return {-1, 0};
    // Same as top, so handlePoint yields the top edge's middle for rotate; the distance beyond the
    // edge is not included.
    case FrameHandle::rotate: return {0, -1};
    case FrameHandle::lineStart:
    case FrameHandle::lineEnd:
    case FrameHandle::lineMiddle: break;
    }
    return {0, 0};
}

bool isBoxHandle(FrameHandle handle)
{
    // One comparison is enough because the eight box handles are declared first, ending with left.
    // An enumerator inserted before left would count as a box handle too.
    return handle <= FrameHandle::left;
}

model::Vec2 handlePoint(const model::ObjectFrame& frame, FrameHandle handle)
{
    const auto [dx, dy] = handleOffsets(handle);
    return frame.pointAt(dx, dy);
}

} // namespace pellavo::engine
