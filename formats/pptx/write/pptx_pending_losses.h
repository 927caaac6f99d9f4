// What a new PPTX package cannot carry yet, as losses for the conversion
// report.
//
// Slide animations get their PPTX writer later, kept objects have no
// fallback picture yet, and named styles are not yet folded into the objects
// that use them; until then every object or slide concerned is named here,
// so a save-as never drops anything without a word.
#pragma once

#include "formats/codec/codec_loss.h"
#include "model/base/ref.h"

#include <QString>

#include <functional>
#include <vector>

namespace pellavo::model {
class MediaItem;
class Presentation;
class SlideObject;
} // namespace pellavo::model

namespace pellavo::formats {

// Every object of the deck with the slide it is on (none on layouts and
// masters): slides in deck order, then each master and its layouts.
[[nodiscard]] std::vector<std::pair<model::Ref<model::SlideObject>, std::optional<QString>>> pptxObjectsInDeckOrder(
    const model::Presentation& presentation);

// hasBytes: whether the generator has the bytes of a media item.
[[nodiscard]] std::vector<CodecLoss> pptxPendingWriterLosses(
    const model::Presentation& presentation, const std::function<bool(const model::MediaItem&)>& hasBytes);

} // namespace pellavo::formats
