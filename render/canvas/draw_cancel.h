// The cancel point of a drawing.
//
// Whoever draws a slide on a thread of its own (an export job, a slide drawn off the
// interface thread) opens a DrawCancelScope around the drawing with the question
// that tells whether the work is still wanted. The draw-list painter asks it
// between ops and the bounded path raster inside its long loops, and they stop
// short once it answers true: what was drawn so far is left as it is, and the
// caller, which knows it cancelled, throws the picture away. No scope: nothing
// stops.
#pragma once

#include <functional>

namespace pellavo::render {

bool drawingStopped();

class DrawCancelScope {
public:
    // stopped is asked on this thread only, at most every few thousand steps of work.
    explicit DrawCancelScope(std::function<bool()> stopped);
    ~DrawCancelScope();
    DrawCancelScope(const DrawCancelScope&) = delete;
    DrawCancelScope& operator=(const DrawCancelScope&) = delete;

private:
    friend bool drawingStopped();
    std::function<bool()> m_stopped;
    DrawCancelScope* m_outer = nullptr;
};

// Whether the innermost scope open on this thread (or one around it) says stop.
// Once true it stays true for that scope.
[[nodiscard]] bool drawingStopped();

} // namespace pellavo::render
