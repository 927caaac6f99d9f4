// Recognising audio and video containers from their leading bytes.
//
// Only the first 4096 bytes are ever looked at (a longer buffer is cut), so the
// cost does not depend on the size of the clip. File names and declared types play
// no part: a clip is what its bytes say it is.
#pragma once

#include "model/media/media_format.h"

#include <QByteArrayView>

#include <optional>

namespace pellavo::model {

// How many leading bytes the recogniser reads.
inline constexpr qsizetype kMediaSniffWindow = 4096;

// MediaFormat::detect as the kind and MIME type of the clip ("video/mp4",
// "audio/mpeg", ...), or none for anything else (pictures included). Never throws;
// safe on any thread.
[[nodiscard]] std::optional<MediaFormat> detectMediaFormat(QByteArrayView bytes);

} // namespace pellavo::model
