// Work that a change asks for but that need not hold up the frame showing it: it
// runs on the event loop once the paints already asked for are done.
//
// A widget's update request waits on the event loop at low priority, behind the
// other waiting events; this work waits behind the update request, so the first
// paint after a key shows the key's change before the work starts. Without a paint
// waiting, the work simply runs on the next turn. Interface thread only.
#pragma once

#include <functional>

class QObject;

namespace pellavo::render {

// Runs work after the pending paints while context lives (none: always).
void runAfterPaints(const QObject* context, std::function<void()> work);

} // namespace pellavo::render
