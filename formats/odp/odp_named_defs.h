// The named drawing definitions of ODF that map onto model presets.
#pragma once

#include "model/style/dash.h"

#include <cstdint>
#include <optional>
#include <span>

namespace pellavo::formats {

class OdpNamedDefs {
public:
    // The dash preset whose pattern (dash, gap, ... in 1/100000 of the line
    // width) equals this one, first match in a fixed table order; nothing when
    // none does. The solid preset has no pattern and never matches.
    [[nodiscard]] static std::optional<model::DashPreset> presetOf(std::span<const int32_t> pattern);
};

} // namespace pellavo::formats
