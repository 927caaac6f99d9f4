/*
 * Computes crops held as an origin plus a size: the right and bottom edges are not stored but
 * follow from left + width and top + height.
 */
#include "model/style/image_crop.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

ImageCrop ImageCrop::fromInsets(int64_t l, int64_t t, int64_t r, int64_t b)
{
    // With l = 25000 and r = 25000 the crop has left 0.25 and width 0.5; with l = 60000 and r =
    // 40000 no width remains, so the whole picture comes back.
    if (l + r > 99999 || t + b > 99999 || (l == 0 && t == 0 && r == 0 && b == 0))
        return whole();
    return {l / 100000.0, t / 100000.0, double(100000 - l - r) / 100000.0, double(100000 - t - b) / 100000.0};
}

ImageCrop ImageCrop::lerp(const ImageCrop& from, const ImageCrop& to, double t)
{
    if (from == to)
        return to;
    auto mix = [t](double a, double b) { return a == b ? a : a + (b - a) * t; };
    return {mix(from.left, to.left), mix(from.top, to.top), mix(from.width, to.width), mix(from.height, to.height)};
}

ImageCrop ImageCrop::mirrored(bool horizontal, bool vertical) const
{
    ImageCrop out = *this;
    // The gap on the right becomes the left edge: left 0.1 and width 0.6 give 0.3.
    if (horizontal)
        out.left = 1.0 - left - width;
    if (vertical)
        out.top = 1.0 - top - height;
    return out;
}

size_t ImageCrop::hash() const
{
    return hashAll(left, top, width, height);
}

QString ImageCrop::toString() const
{
    return QStringLiteral("ImageCrop(") + doubleText(left) + QStringLiteral(", ") + doubleText(top)
        + QStringLiteral(", ") + doubleText(width) + QStringLiteral(", ") + doubleText(height) + u')';
}

} // namespace pellavo::model
