/*
 * Counts frames through one persistent FrameClock callback and stamps slice work with the current
 * count; both BackgroundSlices methods install the callback before they read the counter.
 */
#include "render/frames/frame_count.h"

#include "render/frames/frame_clock.h"

namespace pellavo::render {

namespace {

int64_t g_frameCounter = 0;
bool g_frameCounterInstalled = false;
// -2 so that the first frames count as idle.
int64_t g_sliceBusyFrame = -2;

} // namespace

void FrameCount::ensure()
{
    if (g_frameCounterInstalled)
        return;
    g_frameCounterInstalled = true;
    FrameClock::shared().addPersistentCallback([] { ++g_frameCounter; });
}

int64_t FrameCount::now()
{
    return g_frameCounter;
}

void BackgroundSlices::markBusy()
{
    FrameCount::ensure();
    g_sliceBusyFrame = FrameCount::now();
}

bool BackgroundSlices::idle()
{
    FrameCount::ensure();
    // Marked at 7, counts 7 and 8 are busy and 9 is idle.
    return FrameCount::now() - g_sliceBusyFrame > 1;
}

} // namespace pellavo::render
