/*
 * Turns leading bytes into a media format in two steps: container first, then its kind and MIME
 * type.
 */
#include "model/media/media_sniffing.h"

namespace pellavo::model {

std::optional<MediaFormat> detectMediaFormat(QByteArrayView bytes)
{
    // The minimum keeps first() within the view when the input is shorter than the window.
    const auto container = MediaFormat::detect(bytes.first(std::min(bytes.size(), kMediaSniffWindow)));
    if (!container)
        return std::nullopt;
    return MediaFormat::of(*container);
}

} // namespace pellavo::model
