// The poster pictures stored for audio and video that have no poster frame
// of their own. Writing stores them; reading recognises them byte for byte
// and drops them instead of importing them as pictures.
#pragma once
#include <QByteArray>

namespace pellavo::formats {

class MediaPosterPlaceholder {
public:
    // One black pixel, 8-bit RGB: 69 bytes.
    [[nodiscard]] static const QByteArray& png();
    // A speaker symbol, 96 by 96 pixels, 8-bit RGBA with sBIT and sRGB chunks.
    [[nodiscard]] static const QByteArray& speakerPng();
};

} // namespace pellavo::formats
