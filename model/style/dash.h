// Line dashes, caps, joins and alignment.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {

enum class DashPreset : uint8_t {
    solid,
    dot,
    dash,
    dashDot,
    longDash,
    longDashDot,
    longDashDotDot,
    sysDot,
    sysDash,
    sysDashDot,
    sysDashDotDot,
};
inline constexpr int kDashPresetCount = 11;

enum class LineCap : uint8_t { flat, round, square };
enum class LineJoin : uint8_t { miter, round, bevel };
enum class StrokeAlign : uint8_t { center, inside };

[[nodiscard]] QString dashPresetName(DashPreset preset);
[[nodiscard]] QString lineCapName(LineCap cap);
[[nodiscard]] QString lineJoinName(LineJoin join);
[[nodiscard]] QString strokeAlignName(StrokeAlign align);
[[nodiscard]] std::optional<DashPreset> dashPresetFromName(QStringView name);
[[nodiscard]] std::optional<LineCap> lineCapFromName(QStringView name);
[[nodiscard]] std::optional<LineJoin> lineJoinFromName(QStringView name);
[[nodiscard]] std::optional<StrokeAlign> strokeAlignFromName(QStringView name);
// "DashPreset.sysDot", "LineCap.round", "LineJoin.bevel", "StrokeAlign.inside"
[[nodiscard]] QString toString(DashPreset preset);
[[nodiscard]] QString toString(LineCap cap);
[[nodiscard]] QString toString(LineJoin join);
[[nodiscard]] QString toString(StrokeAlign align);

// Either a preset pattern or a custom one: dash and space lengths alternating, each
// in 1/100000 of the line width (100000 = one line width).
struct Dash {
    std::optional<DashPreset> preset;
    std::optional<std::vector<int32_t>> segments;

    Dash() : preset(DashPreset::solid) {}
    Dash(DashPreset preset) : preset(preset) {} // NOLINT: a preset is a dash
    [[nodiscard]] static Dash custom(std::vector<int32_t> segments)
    {
        Dash d;
        d.preset.reset();
        d.segments = std::move(segments);
        return d;
    }

    [[nodiscard]] bool isCustom() const { return segments.has_value(); }

    bool operator==(const Dash&) const = default;
    [[nodiscard]] size_t hash() const;
    // "Dash(sysDot)" or "Dash.custom([100000, 200000])"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
