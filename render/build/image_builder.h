// Pictures: one DrawImage naming the asset, the part of the source shown, the
// adjustments as a colour matrix, the mask shape and a fallback asset, with the
// outline stroke and shadow around it when the appearance asks for them. The
// builder never looks at picture bytes.
#pragma once

#include <optional>
#include <vector>

namespace pellavo::render {

struct ObjectBuild;

class ImageBuilder {
public:
    static void build(ObjectBuild& build);

    // Four rows (red, green, blue, alpha) of five entries (the coefficients of red,
    // green, blue, alpha and an offset in 0..255 units); none when the picture needs
    // no adjustment.
    [[nodiscard]] static std::optional<std::vector<double>> colorMatrixOf(bool grayscale, double brightness,
                                                                          double contrast);
};

} // namespace pellavo::render
