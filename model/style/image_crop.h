// The visible part of a picture, as fractions of the source picture's size.
#pragma once

#include <QString>

#include <cstdint>

namespace pellavo::model {

struct ImageCrop {
    double left = 0.0;
    double top = 0.0;
    double width = 1.0;
    double height = 1.0;

    // The whole picture, (0, 0, 1, 1).
    [[nodiscard]] static constexpr ImageCrop whole() { return {}; }

    // From the inset form of the file formats (1/100000 of the size, negative
    // values extending beyond the source). Insets that leave nothing visible
    // (l + r or t + b above 99999) and all-zero insets give the whole picture.
    [[nodiscard]] static ImageCrop fromInsets(int64_t left, int64_t top, int64_t right, int64_t bottom);

    // The crop between two crops: to itself when they are equal, and a number equal
    // in both stays exactly that number whatever t is.
    [[nodiscard]] static ImageCrop lerp(const ImageCrop& from, const ImageCrop& to, double t);

    // The crop as seen in the picture mirrored left to right and/or top to bottom.
    [[nodiscard]] ImageCrop mirrored(bool horizontal, bool vertical) const;

    // Plain number comparison: a NaN is never equal.
    bool operator==(const ImageCrop&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ImageCrop(0.1, 0.2, 0.6, 0.4)"
    [[nodiscard]] QString toString() const;
};

} // namespace pellavo::model
