#include "render/text/run_decorations.h"

#include "render/drawlist/draw_text.h"
#include "render/text/paragraph_engine.h"

namespace pellavo::render {

std::vector<QRectF> runDecorations(const DrawTextRun& run, const ShapedLine& line)
{
    std::vector<QRectF> bars;
    if (!(run.underline || run.strike) || run.text.isEmpty() || (run.argb >> 24) == 0)
        return bars;
    // From the line's top-left corner, where its glyphs are drawn from.
    const QPointF origin(run.x, run.baselineY - line.ascent);
    const double t = line.barThickness;
    // A word of a justified line is drawn at its natural advance, but the bars go on
    // under the spaces the line widened, to meet the next word's.
    const double width = run.spread ? run.width : line.width;
    const auto bar = [&](double centre) {
        bars.push_back(QRectF(0, line.ascent + centre - t / 2, width, t).translated(origin));
    };
    if (run.underline)
        bar(line.underlineCentre);
    if (run.strike)
        bar(line.strikeCentre);
    return bars;
}

} // namespace pellavo::render
