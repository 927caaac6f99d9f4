// What a PPTX copy of a deck shows otherwise than the deck, beyond what the
// generator itself reports: looks a PPTX reader draws its own way, found from
// the model alone.
#pragma once

#include "formats/codec/codec_loss.h"

#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::formats {

// For every slide in deck order:
// - an "ovalGradient" loss for each object the slide shows (its own, and the
//   layout's and master's objects other than placeholders where the slide shows
//   them) and for the background it shows, when the fill is a radial gradient
//   drawn on ellipses of a box that is not square: a PPTX path gradient is drawn
//   on circles;
// - a "hiddenDate" loss for each of those objects, other than a date box, whose
//   text holds a date field while the slide hides the date: the deck shows the
//   date only where the slide shows it, a PPTX reader shows it everywhere;
// - a "tableRowHeights" loss for each table on the slide whose frame is taller
//   than its rows and that has a row without a height of its own: the deck shares
//   the frame's height out among the rows that do not need more for their text,
//   while a PPTX row is as tall as it says or as its text needs.
[[nodiscard]] std::vector<CodecLoss> pptxConversionLosses(const model::Presentation& presentation);

} // namespace pellavo::formats
