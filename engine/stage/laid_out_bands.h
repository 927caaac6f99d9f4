// Paragraph bands measured by the text layout, for the stage's animation player:
// a text animated paragraph by paragraph is cut where its paragraphs really lie.
#pragma once

#include "model/playback/stage_object_state.h"

#include <memory>

namespace pellavo::render {
class SlideTextLayouter;
}

namespace pellavo::engine {

// The layouter must outlive the source.
[[nodiscard]] std::shared_ptr<const model::ParagraphBandSource> laidOutBands(render::SlideTextLayouter& layouter);

} // namespace pellavo::engine
