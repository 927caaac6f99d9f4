// The largest picture the program makes or decodes, and the refusal of a larger one.
#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace pellavo::render {

// Largest picture in pixels (width x height) the program makes or decodes.
inline constexpr int64_t kPixelLimit = 100000000;

// A picture of more pixels than kPixelLimit; nothing was decoded or painted.
// "imagem de W × H px, acima de 100 megapixels"
class ImageOverPixelLimit : public std::runtime_error {
public:
    ImageOverPixelLimit(int64_t width, int64_t height);
    [[nodiscard]] int64_t width() const { return m_width; }
    [[nodiscard]] int64_t height() const { return m_height; }
    [[nodiscard]] QString toString() const { return QString::fromUtf8(what()); }

private:
    int64_t m_width;
    int64_t m_height;
};

} // namespace pellavo::render
