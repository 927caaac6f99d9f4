/*
 * Words the refusal from the size given, without comparing it to the limit.
 */
#include "render/decode/pixel_limit.h"

#include <string>

namespace pellavo::render {

// The text spells out 100 megapixels, so it must change together with kPixelLimit.
ImageOverPixelLimit::ImageOverPixelLimit(int64_t width, int64_t height)
    : std::runtime_error("imagem de " + std::to_string(width) + " × " + std::to_string(height)
                         + " px, acima de 100 megapixels"),
      m_width(width), m_height(height)
{
}

} // namespace pellavo::render
