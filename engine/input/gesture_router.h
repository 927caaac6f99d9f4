// The state machine between raw pointer input and the editor.
//
// The pointer adapter hands the router one sample per event. Per pointer the router
// decides whether it is the primary pointer of a tool gesture (tap, double tap, long
// press, drag, one-hand zoom, stroke), a navigation finger (pan and pinch, multi-finger
// taps), an extra finger or an ignored one (a palm next to a stylus), and calls its
// GestureTarget, which the editor controller implements. Wheel, pinch-scale and
// trackpad pan-zoom input become camera moves, and releases estimate a fling velocity.
//
// Times are the samples' microseconds; only the long press waits, on an EditorClock,
// so tests move time by hand. Interface thread only. Every target call may re-enter
// the router (an undo from a two-finger tap resets it): the router looks its records up
// again after each call.
#pragma once

#include "engine/input/fling_velocity.h"
#include "engine/input/input_profile.h"
#include "engine/input/pointer_samples.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace pellavo::engine {

class EditorClock;

// Thresholds of the router, view pixels and microseconds.
namespace gesture_config {
inline constexpr double kTouchSlop = 8;
inline constexpr double kMouseSlop = 3; // and stylus
inline constexpr int64_t kLongPressDelay = 400000;
inline constexpr int64_t kTouchDoubleTapWindow = 300000; // touch and stylus
inline constexpr double kTouchDoubleTapDistance = 40;
// A second pointer within this of the primary's down cancels its gesture, later it
// finishes it.
inline constexpr int64_t kSecondPointerWindow = 150000;
// Touch is a palm while a stylus is down or within this of its last lift.
inline constexpr int64_t kPalmWindow = 400000;
inline constexpr int64_t kMultiTapLongest = 300000;
// A stylus cancels a younger touch primary (and aborts a younger navigation).
inline constexpr int64_t kStylusTakeover = 300000;
inline constexpr double kNavigationSlop = 4;
inline constexpr double kNavigationSpreadSlop = 6;
inline constexpr double kOneHandZoomPixels = 120; // vertical pixels per factor e
inline constexpr int64_t kFlingSettle = 200000;  // lifts and scale changes younger than this: no fling
inline constexpr int64_t kWheelBurst = 150000;
} // namespace gesture_config

// The editor's side of routed gestures. View pixels relative to the editor area.
class GestureTarget {
public:
    virtual ~GestureTarget() = default;

    [[nodiscard]] virtual PointerIntent pointerIntentAt(double x, double y) = 0;
    virtual void tap(const GesturePoint& point) = 0;
    virtual void doubleTap(const GesturePoint& point) = 0;
    virtual void longPress(const GesturePoint& point) = 0;
    virtual DragOutcome dragStart(const DragStart& start) = 0;
    virtual void dragUpdate(double x, double y) = 0;
    virtual void dragEnd(double x, double y) = 0;
    virtual void dragCancel() = 0;
    // Stops camera motion and remembers the pose navigate works from.
    virtual void holdCamera() = 0;
    // The slide point under (ax, ay) in the held pose goes under (tx, ty), the held
    // zoom times factor.
    virtual void navigate(double ax, double ay, double tx, double ty, double factor) = 0;
    // A release velocity, view pixels per second; (0, 0) only refreshes the cursor.
    virtual void releaseCamera(double vx, double vy) = 0;
    virtual void restoreCamera() = 0;
    virtual void multiTap(int fingers) = 0;
    virtual void hover(const HoverSample& sample) = 0;
    virtual void contextClick(const GesturePoint& point) = 0;
    virtual void pointerExit() = 0;
};

class GestureRouter {
public:
    enum class Role : uint8_t { primary, nav, extra, ignored };
    enum class PrimaryState : uint8_t { none, pending, pressed, secondTap, dragging, stroking, oneHandZoom };

    explicit GestureRouter(GestureTarget& target);
    GestureRouter(GestureTarget& target, EditorClock& clock);
    ~GestureRouter();
    GestureRouter(const GestureRouter&) = delete;
    GestureRouter& operator=(const GestureRouter&) = delete;

    [[nodiscard]] const InputProfile& profile() const { return m_profile; }
    // The editor area's profile; the router starts with the standard one.
    void setProfile(const InputProfile& profile) { m_profile = profile; }

    void route(const PointerSample& sample);
    void hover(const HoverSample& sample);
    void secondaryPress(InputModifiers modifiers, double x, double y);
    void exit();
    void scroll(const ScrollSample& sample);
    void panZoom(const PanZoomSample& sample);
    // True when a dragging or stroking primary was cancelled (Escape).
    bool cancelDrag();
    // Forgets every pointer: the primary is cancelled, navigation and a trackpad
    // gesture end without fling.
    void reset();
    void cancelPrimary();
    void endNavigation(bool flingAllowed, int64_t now);
    // Cancels the long-press timer; later samples still route.
    void dispose();

    // For the area and tests.
    [[nodiscard]] PrimaryState primaryState() const { return m_state; }
    [[nodiscard]] bool navigating() const { return m_navigating; }
    [[nodiscard]] std::optional<Role> roleOf(int pointerId) const;
    [[nodiscard]] bool anyPointerDown() const { return !m_pointers.empty(); }

private:
    struct Pointer {
        int id = 0;
        PointerKind kind = PointerKind::mouse;
        int64_t downTime = 0;
        double downX = 0;
        double downY = 0;
        int buttons = kPrimaryButton;
        InputModifiers modifiers{};
        double x = 0;
        double y = 0;
        Role role = Role::ignored;
    };

    Pointer* find(int id);
    Pointer& add(const PointerSample& sample, Role role);
    [[nodiscard]] int count(Role role) const;
    [[nodiscard]] bool beyondSlop(const Pointer& pointer) const;
    [[nodiscard]] InputModifiers forGestures(InputModifiers modifiers) const;

    void down(const PointerSample& sample);
    void move(const PointerSample& sample);
    void release(const PointerSample& sample, bool cancel);
    void stylusDown(const PointerSample& sample);
    void takePrimary(const PointerSample& sample, PointerIntent intent);
    void classifyTap(const Pointer& pointer);
    void onLongPressTimer();
    void cancelLongPress();
    void finishPrimary();
    void releasePrimary(const Pointer& pointer);
    void startDrag(int pointerId);
    void startNavigation(int64_t startTime, bool moved);
    void anchor(bool settle);
    [[nodiscard]] std::pair<model::Vec2, double> centroidAndSpread() const;
    void updateNavigation(int64_t time);
    void checkNavigationEnd(int64_t time, bool cancel);
    void notchedWheel(const ScrollSample& sample);
    void panBy(double x, double y, double dx, double dy);
    [[nodiscard]] model::Vec2 trackpadVelocity(int64_t end) const;

    GestureTarget& m_target;
    EditorClock& m_clock;
    InputProfile m_profile = InputProfile::standard();
    std::vector<Pointer> m_pointers; // in insertion order

    std::optional<int> m_primaryId;
    PrimaryState m_state = PrimaryState::none;
    int m_longPressTimer = 0;
    bool m_disposed = false;

    bool m_stylusSeen = false;
    int m_stylusDown = 0;
    int64_t m_lastStylusLift = 0;

    struct LastTap {
        int64_t time = 0;
        double x = 0;
        double y = 0;
        PointerKind kind = PointerKind::mouse;
    };
    std::optional<LastTap> m_lastTap;

    static constexpr int64_t kLongAgo = std::numeric_limits<int64_t>::min() / 4;
    bool m_navigating = false;
    bool m_moving = false;
    int64_t m_navigationStart = 0;
    int m_largestFingers = 0;
    bool m_moved = false;
    model::Vec2 m_anchor;
    double m_anchorSpread = 0;
    int64_t m_lastLift = kLongAgo;
    FlingVelocity m_velocity;
    int64_t m_lastTime = 0; // of the newest sample seen

    model::Vec2 m_zoomAnchor;
    double m_zoomStartY = 0;

    std::optional<int> m_panZoomDevice;
    model::Vec2 m_panZoomStart;
    double m_lastScale = 1;
    int64_t m_lastScaleChange = kLongAgo;

    int64_t m_lastWheel = kLongAgo;
    int m_wheelDirection = 0;
    double m_wheelAccumulator = 0;
};

} // namespace pellavo::engine
