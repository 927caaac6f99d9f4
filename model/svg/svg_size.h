// The intrinsic size of an SVG picture, read from the first bytes of its file.
//
// Only the root element's width, height and viewBox count: lengths in px, pt, pc,
// mm, cm or in (96 pixels to the inch; no unit is px), a missing side completed from
// the viewBox's proportion, and the viewBox size alone when neither side is given.
// Never throws; anything unusable gives no size.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <utility>

namespace pellavo::model {

class SvgSize {
public:
    // Only this many leading bytes are read.
    static constexpr qsizetype kWindow = 8192;

    // (width, height) in CSS pixels, both finite and above 0; none when the first
    // kWindow bytes hold no root tag or no usable size.
    [[nodiscard]] static std::optional<std::pair<double, double>> of(const QByteArray& bytes);

    // `of` rounded to whole pixels (halves away from zero), each side at least 1 and
    // at most INT32_MAX.
    [[nodiscard]] static std::optional<std::pair<int, int>> pixels(const QByteArray& bytes);
};

} // namespace pellavo::model
