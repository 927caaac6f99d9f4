// The underline and strike-through of a drawn run: where they go is decided here once,
// for every drawer (the draw-list painter of slides, previews and thumbnails, and the
// PDF), so that a page and the slide it shows cannot draw them apart.
#pragma once

#include <QRectF>

#include <vector>

namespace pellavo::render {

struct DrawTextRun;
struct ShapedLine;

// The bars the run's flags ask for, underline first, in the space of the run's x and
// baseline: where line, the run shaped as ParagraphEngine::shapeLine shapes it, says
// its face puts them, as thick as the face says, across the run's advance (a spread
// run's width). None for a run that draws nothing.
[[nodiscard]] std::vector<QRectF> runDecorations(const DrawTextRun& run, const ShapedLine& line);

} // namespace pellavo::render
