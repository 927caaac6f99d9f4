// The stored frame of a slide object, in whole EMU.
//
// x, y, width and height place the unrotated box; the rotation turns it clockwise
// about its centre; the flips mirror it before rotating. The rotation always lies on
// the model's angle grid in [0, 360): the constructor normalises it, and the fields are
// read-only so nothing can break that later. Computation happens on ObjectFrame
// (doubles, any angle), which toEmu rounds back when an edit is stored.
#pragma once

#include "model/geometry/angles.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {

struct ObjectFrame;

// Fields to replace in EmuFrame::copyWith; absent ones are kept.
struct EmuFrameEdit {
    std::optional<int64_t> x = std::nullopt;
    std::optional<int64_t> y = std::nullopt;
    std::optional<int64_t> width = std::nullopt;
    std::optional<int64_t> height = std::nullopt;
    std::optional<bool> flipH = std::nullopt;
    std::optional<bool> flipV = std::nullopt;
};

class EmuFrame {
public:
    // The zero frame.
    constexpr EmuFrame() : EmuFrame(0, 0, 0, 0) {}
    // A rotation other than exactly 0 is stored as normalizeDegrees of it (-90 -> 270).
    constexpr EmuFrame(int64_t x, int64_t y, int64_t width, int64_t height, double rotation = 0,
                       bool flipH = false, bool flipV = false)
        : m_x(x), m_y(y), m_width(width), m_height(height),
          m_rotation(rotation == 0 ? 0.0 : normalizeDegrees(rotation)), m_flipH(flipH),
          m_flipV(flipV)
    {
    }

    // (0, 0, 0 × 0), unrotated: stands in for a missing frame.
    static const EmuFrame zero;

    [[nodiscard]] int64_t x() const { return m_x; }
    [[nodiscard]] int64_t y() const { return m_y; }
    [[nodiscard]] int64_t width() const { return m_width; }
    [[nodiscard]] int64_t height() const { return m_height; }
    // Degrees on the 1/60000 grid in [0, 360).
    [[nodiscard]] double rotation() const { return m_rotation; }
    [[nodiscard]] bool flipH() const { return m_flipH; }
    [[nodiscard]] bool flipV() const { return m_flipV; }

    // A copy with the given fields replaced. The rotation is always kept: a new
    // rotation needs a new frame. Use as frame.copyWith({.width = 100}).
    [[nodiscard]] EmuFrame copyWith(const EmuFrameEdit& edit) const;
    // The same values as doubles.
    [[nodiscard]] ObjectFrame toFrame() const;

    // The frame at t between a and b (the morph transition): x, y, width and height
    // by lerpInt (width and height not below 0), the rotation the shorter way round,
    // the flips of b. Equal ends give a back unchanged.
    [[nodiscard]] static EmuFrame lerp(const EmuFrame& a, const EmuFrame& b, double t);

    // Reads the seven-integer text form "x y width height rotation flipH flipV"
    // (rotation in 1/60000 degree, flags 0 or 1; white space runs separate, ends are
    // trimmed; tokens are decimal or 0x-hexadecimal with an optional sign). Absent for
    // absent text, text over 200 characters, a wrong token count, an unreadable token,
    // |x| or |y| above 2^40, a size not in (0, 2^40], a rotation not in
    // [0, 21600000) or a flag other than 0 or 1. Never throws.
    [[nodiscard]] static std::optional<EmuFrame> tryParse(QStringView text);
    [[nodiscard]] static std::optional<EmuFrame> tryParse(const std::optional<QString>& text);

    bool operator==(const EmuFrame&) const = default;
    [[nodiscard]] size_t hash() const;
    // "EmuFrame(1, 2, 10 × 20, 90.0°, flipH)": rotation only when not 0, flags when set.
    [[nodiscard]] QString toString() const;

private:
    int64_t m_x;
    int64_t m_y;
    int64_t m_width;
    int64_t m_height;
    double m_rotation;
    bool m_flipH;
    bool m_flipV;
};

inline constexpr EmuFrame EmuFrame::zero{0, 0, 0, 0};

// Attribute name and value pairs, in the order they are written.
using XfrmAttributes = std::vector<std::pair<QString, QString>>;

// DrawingML transform attributes: "rot" (1/60000 degree) only when rotated, then
// "flipH" and "flipV" as "1" only when set. Empty for a plain frame; never "0".
[[nodiscard]] XfrmAttributes xfrmAttributes(const EmuFrame& frame);

} // namespace pellavo::model
