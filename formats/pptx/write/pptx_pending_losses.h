// What a new PPTX package cannot carry yet, as losses for the conversion
// report.
//
// What a new PPTX package cannot carry yet beyond what the normaliser
// reports: slide animations get their PPTX writer later, and until then
// every slide that has some is named, so a save-as never drops them
// without a word.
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

// An "animation" loss for each slide, in deck order, that has effects or
// file timing the reader did not read.
[[nodiscard]] std::vector<CodecLoss> pptxAnimationLosses(const model::Presentation& presentation);

} // namespace pellavo::formats
