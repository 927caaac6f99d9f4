// What a new PPTX package cannot carry beyond what the normaliser reports:
// the parts of a slide's file timing that the reader left unread, so a
// save-as never drops them without a word.
#pragma once

#include "formats/codec/codec_loss.h"
#include "model/base/ref.h"

#include <QString>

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

// An "animation" loss for each slide, in deck order, whose file timing the
// reader did not read whole.
[[nodiscard]] std::vector<CodecLoss> pptxAnimationLosses(const model::Presentation& presentation);

} // namespace pellavo::formats
