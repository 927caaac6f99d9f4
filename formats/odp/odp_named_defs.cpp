#include "formats/odp/odp_named_defs.h"

#include <algorithm>

namespace pellavo::formats {

namespace {

struct OdpDashRow {
    model::DashPreset preset;
    int count;
    int32_t segments[6];
};

} // namespace

std::optional<model::DashPreset> OdpNamedDefs::presetOf(std::span<const int32_t> pattern)
{
    using model::DashPreset;
    static constexpr OdpDashRow table[] = {
        {DashPreset::dot, 2, {100000, 300000}},
        {DashPreset::dash, 2, {400000, 300000}},
        {DashPreset::dashDot, 4, {400000, 300000, 100000, 300000}},
        {DashPreset::longDash, 2, {800000, 300000}},
        {DashPreset::longDashDot, 4, {800000, 300000, 100000, 300000}},
        {DashPreset::longDashDotDot, 6, {800000, 300000, 100000, 300000, 100000, 300000}},
        {DashPreset::sysDot, 2, {100000, 100000}},
        {DashPreset::sysDash, 2, {300000, 100000}},
        {DashPreset::sysDashDot, 4, {300000, 100000, 100000, 100000}},
        {DashPreset::sysDashDotDot, 6, {300000, 100000, 100000, 100000, 100000, 100000}},
    };
    for (const OdpDashRow& row : table)
        if (std::equal(pattern.begin(), pattern.end(), row.segments, row.segments + row.count))
            return row.preset;
    return std::nullopt;
}

} // namespace pellavo::formats
