// Where the rulers along the editor canvas put their ticks and numbers.
//
// A pure function of the unit, the visible range and the zoom: it picks a labelling
// step that keeps numbers at least 36 pixels apart and, when every unit is numbered,
// a subdivision that keeps small ticks at least 5 pixels apart. Positions are slide
// EMU along the ruler's axis; the painter maps them to view pixels. Cheap: one
// allocation of at most 4001 ticks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::engine {

enum class RulerUnit : uint8_t { centimeters, inches };

// 360000 EMU per centimetre, 914400 per inch.
[[nodiscard]] int64_t rulerUnitEmu(RulerUnit unit);

struct RulerTick {
    double position = 0; // EMU from the slide origin
    int kind = 0;        // 2 a numbered unit, 1 a medium tick, 0 a small one
    std::optional<int64_t> label{}; // units from the origin, counted positively; kind 2 only

    bool operator==(const RulerTick&) const = default;
};

// The first of 1, 2, 5, 10, 20, 50, 100 units whose numbers lie 36 pixels apart; 200.
[[nodiscard]] int rulerLabelStep(double pixelsPerUnit);
// Ticks per unit: 10 or 2 for centimetres, 8, 4 or 2 for inches, the first 5 pixels
// apart; 1 when none fits or when not every unit is numbered.
[[nodiscard]] int rulerSubdivisions(RulerUnit unit, double pixelsPerUnit);
// The ticks of [start, end] in increasing order; empty for an empty or non-finite
// range, a scale that is not positive, or more than 4000 intervals.
[[nodiscard]] std::vector<RulerTick> rulerTicks(RulerUnit unit, double start, double end, double pixelsPerUnit);

} // namespace pellavo::engine
