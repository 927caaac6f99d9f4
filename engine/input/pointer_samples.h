// What the editor keeps of one pointer, wheel, pinch or trackpad event, and what the
// gesture router hands the controller.
//
// Positions are logical pixels relative to the editor area, times microseconds of the
// events' time stamps. Samples never travel further than the router.
#pragma once

#include "engine/input/input_profile.h"
#include "engine/input/pointer_kind.h"

#include <QString>

#include <cstdint>

namespace pellavo::engine {

enum class PointerPhase : uint8_t { down, move, up, cancel };
enum class PanZoomPhase : uint8_t { start, update, end };

// Button bits of a pointer sample.
inline constexpr int kPrimaryButton = 1;
inline constexpr int kSecondaryButton = 2;
inline constexpr int kMiddleButton = 4;

struct PointerSample {
    int id = 0;
    PointerKind kind = PointerKind::mouse;
    PointerPhase phase = PointerPhase::down;
    double x = 0;
    double y = 0;
    int64_t time = 0;
    int buttons = kPrimaryButton;
    InputModifiers modifiers{};

    bool operator==(const PointerSample&) const = default;
    // "PointerSample(1 touch down (10, 20) @1000)".
    [[nodiscard]] QString toString() const;
};

// A trackpad's two-finger pan and pinch: pan and scale are totals since the start;
// start and end carry none.
struct PanZoomSample {
    int id = 0;
    PanZoomPhase phase = PanZoomPhase::start;
    double x = 0;
    double y = 0;
    double panX = 0;
    double panY = 0;
    double scale = 1;
    int64_t time = 0;

    bool operator==(const PanZoomSample&) const = default;
};

struct HoverSample {
    double x = 0;
    double y = 0;

    bool operator==(const HoverSample&) const = default;
};

// A wheel or trackpad scroll (dy > 0 scrolls down), or a pinch-scale signal turned into
// a zooming scroll.
struct ScrollSample {
    double x = 0;
    double y = 0;
    double dx = 0;
    double dy = 0;
    int64_t time = 0;
    bool zoom = false;
    InputModifiers modifiers{};
    bool scale = false;
    bool trackpad = false;

    bool operator==(const ScrollSample&) const = default;
};

struct GesturePoint {
    double x = 0;
    double y = 0;
    PointerKind kind = PointerKind::mouse;
    InputModifiers modifiers{};

    bool operator==(const GesturePoint&) const = default;
};

struct DragStart {
    double downX = 0;
    double downY = 0;
    double x = 0;
    double y = 0;
    PointerKind kind = PointerKind::mouse;
    InputModifiers modifiers{};

    bool operator==(const DragStart&) const = default;
};

// What a press means to the editor: the tool's gesture, a camera pan, a pointer the
// tool owns without gestures, or nothing.
enum class PointerIntent : uint8_t { interact, navigate, stroke, ignore };

// The answer to a drag start: the tool owns the drag, or the drag pans the camera.
enum class DragOutcome : uint8_t { tool, navigate };

} // namespace pellavo::engine
