#include "model/text/vertical_text.h"

namespace pellavo::model {

std::optional<Affine> verticalTextTransform(TextVertical mode, double width, double height)
{
    switch (mode) {
    case TextVertical::rotated90:
    case TextVertical::eastAsian:
        // (u, v) -> (w - v, u): a quarter turn clockwise.
        return Affine{0, 1, -1, 0, width, 0};
    case TextVertical::rotated270:
        // (u, v) -> (v, h - u): a quarter turn counter-clockwise.
        return Affine{0, -1, 1, 0, 0, height};
    case TextVertical::horizontal:
    case TextVertical::stacked:
        break;
    }
    return std::nullopt;
}

} // namespace pellavo::model
