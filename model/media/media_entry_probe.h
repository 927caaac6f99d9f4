// What probing a media entry of a package found: the input from which file readers
// make media items (MediaItem::fromProbe).
#pragma once

#include "model/media/media_format.h"

#include <QString>

#include <cstdint>

namespace pellavo::model {

struct MediaEntryProbe {
    QString path;       // the entry path inside the package, as the package names it
    MediaFormat format; // recognised from the leading bytes
    int64_t byteSize = 0;
    QString digest;     // sha256Hex of the bytes

    bool operator==(const MediaEntryProbe&) const = default;
};

} // namespace pellavo::model
