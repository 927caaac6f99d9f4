// Platform input conventions, and the modifier keys held.
//
// An InputProfile says how a platform's pointer and keyboard behave in the editor
// (which key is primary, what the middle button and the wheel do, double-click
// limits, handle hit sizes). The editor area picks one per platform; the controller
// and the router start with the standard profile, which honours no modifiers and
// no hover. InputModifiers is what is held; what that means for a gesture is
// GestureIntents' business.
#pragma once

#include "engine/input/pointer_kind.h"

#include <QString>
#include <qnamespace.h>

#include <cstdint>
#include <optional>

namespace pellavo::engine {

// Which key is the platform's "command" key. Order fixed.
enum class PrimaryModifier : uint8_t { controlOrMeta, meta, control };

struct InputProfile {
    bool keys = false;
    // Held modifiers count for gestures; when false every gesture sees none.
    bool modifiers = false;
    PrimaryModifier primaryModifier = PrimaryModifier::controlOrMeta;
    bool middlePans = false;   // the middle mouse button pans
    bool controlClick = false; // Control with a left click is a secondary click
    bool hover = false;        // hover and mouse exit reach the controller
    std::optional<int64_t> doubleClickTime;   // microseconds, for the mouse
    std::optional<double> doubleClickDistance; // view pixels, for the mouse
    bool spareFlag1 = true;    // read by nothing in the editor
    bool mouseDoubleDragZooms = true; // a mouse double press and drag zooms
    double handleSize = 24;    // handle hit size of the mouse, view pixels
    bool spareFlag2 = false;   // read by nothing in the editor
    bool edgeScroll = false;   // mouse drags scroll at the view's edges
    double wheelNotch = 0;     // view pixels per wheel detent; 0: smooth
    bool spareFlag3 = false;   // read by nothing; left out of equality
    double spareFactor = 1.1;  // read by nothing; left out of equality
    bool shiftScrollsSideways = false;
    bool trackpadInertia = false; // trackpad pans fling

    static constexpr int64_t kDefaultDoubleClickTime = 300000;
    static constexpr double kDefaultDoubleClickDistance = 40;

    [[nodiscard]] static InputProfile standard();
    [[nodiscard]] static InputProfile macOS();
    [[nodiscard]] static InputProfile windows();
    // Control primary, mouse handles 16, wheel notch 53 px, double click 500 ms and 4 px.
    [[nodiscard]] static InputProfile linuxDesktop();
    // The profile of the platform built for (the three above; standard elsewhere), for
    // an editor whose configuration brings none.
    [[nodiscard]] static InputProfile forThisPlatform();

    [[nodiscard]] int64_t effectiveDoubleClickTime() const
    {
        return doubleClickTime.value_or(kDefaultDoubleClickTime);
    }
    [[nodiscard]] double effectiveDoubleClickDistance() const
    {
        return doubleClickDistance.value_or(kDefaultDoubleClickDistance);
    }
    // Full hit size of a handle for the kind of pointer: touch 48, stylus 24, the
    // mouse handleSize. A handle is within reach inside half of it.
    [[nodiscard]] double handleHitSize(PointerKind kind) const;

    bool operator==(const InputProfile& other) const;
    // "InputProfile.standard", or "InputProfile(teclas: true, modificadores: true,
    // hover: true, meio: true)".
    [[nodiscard]] QString toString() const;
};

struct InputModifiers {
    bool shift = false;
    bool alt = false;
    bool primary = false;

    [[nodiscard]] static InputModifiers none() { return {}; }
    // The modifiers in held (Qt's flags make no difference between left and right
    // keys, and neither does the editor), primary read by the profile's choice.
    [[nodiscard]] static InputModifiers read(const InputProfile& profile, Qt::KeyboardModifiers held);
    // The modifiers held now on the hardware keyboard.
    [[nodiscard]] static InputModifiers read(const InputProfile& profile);
    // What gestures see: none when the profile does not honour modifiers.
    [[nodiscard]] static InputModifiers forGestures(const InputProfile& profile, InputModifiers held)
    {
        return profile.modifiers ? held : none();
    }

    [[nodiscard]] bool isNone() const { return !shift && !alt && !primary; }
    bool operator==(const InputModifiers&) const = default;
    // "InputModifiers(shift+primary)".
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::engine
