// The pixel size and resolution of a picture, read from its first bytes
// without decoding it.
//
// Every reader of pictures (PPTX and ODP reading, ODP writing and patching)
// takes a picture's natural size from here: pixels × 914400 / dots per inch,
// the width with the horizontal and the height with the vertical resolution.
// Probing never throws: an unknown format and damaged or truncated data give
// no result.
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace pellavo::model {

class ImageProbe {
public:
    static constexpr int64_t kMaxSide = 1048576;
    static constexpr int64_t kMaxPixels = 100000000;
    static constexpr double kDefaultDpi = 96.0;

    // None when a side is below 1 or above kMaxSide or the area above
    // kMaxPixels; a resolution that is missing, not positive or not finite
    // becomes 96.
    [[nodiscard]] static std::optional<ImageProbe> make(int64_t width, int64_t height,
                                                        std::optional<double> dpiX = std::nullopt,
                                                        std::optional<double> dpiY = std::nullopt);

    // PNG, SVG, EMF and WMF, JPEG, GIF and BMP; none for anything else.
    [[nodiscard]] static std::optional<ImageProbe> probe(QByteArrayView bytes);
    [[nodiscard]] static std::optional<ImageProbe> probePng(QByteArrayView bytes);
    [[nodiscard]] static std::optional<ImageProbe> probeJpeg(QByteArrayView bytes);

    [[nodiscard]] int64_t width() const { return m_width; }
    [[nodiscard]] int64_t height() const { return m_height; }
    [[nodiscard]] double dpiX() const { return m_dpiX; }
    [[nodiscard]] double dpiY() const { return m_dpiY; }
    // The natural size in EMU, rounded halves away from zero.
    [[nodiscard]] int64_t widthEmu() const;
    [[nodiscard]] int64_t heightEmu() const;

    bool operator==(const ImageProbe&) const = default;

private:
    ImageProbe(int64_t width, int64_t height, double dpiX, double dpiY)
        : m_width(width), m_height(height), m_dpiX(dpiX), m_dpiY(dpiY)
    {
    }

    int64_t m_width;
    int64_t m_height;
    double m_dpiX;
    double m_dpiY;
};

} // namespace pellavo::model
