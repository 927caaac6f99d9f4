/*
 * Lays out an object's text body and turns the positions of its lines into a top and bottom
 * fraction for each paragraph. The result is empty when the object or its text is missing or has
 * no paragraphs. Otherwise it holds one band per model paragraph, either all measured or all from
 * the even split, never a mix.
 */
#include "render/build/paragraph_bands.h"

#include "model/document/presentation.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "render/build/placement.h"
#include "render/text/slide_text_layouter.h"

#include <algorithm>
#include <limits>

namespace pellavo::render {

std::vector<std::pair<double, double>> paragraphBands(SlideTextLayouter& layouter, const model::Presentation& document,
                                                      const QString& slideId, const QString& objectId)
{
    const auto object = document.find<model::SlideObject>(objectId);
    if (!object || !object->text())
        return {};
    const size_t n = object->text()->content->paragraphs.size();
    if (n == 0)
        return {};
    // Built ahead of the steps that can fail, so that the early exits and the catch can return it;
    // 4 paragraphs give 0 to 0.25, 0.25 to 0.5 and so on.
    std::vector<std::pair<double, double>> even;
    for (size_t i = 0; i < n; ++i)
        even.emplace_back(double(i) / double(n), double(i + 1) / double(n));
    try {
        model::Resolver resolver(document);
        const auto resolved = resolver.resolveObject(objectId);
        if (!resolved || !resolved->body || resolved->emptyPlaceholder || resolved->body->paragraphs.size() != n)
            return even;
        const Placement placement = Placement::of(document, *resolved);
        // Written this way round so that NaN is turned away too: the height divides every band
        // below.
        if (!(placement.height > 0))
            return even;
        const model::Box textBox = Placement::outlineOf(placement, resolved).textBox;
        const auto layout = layouter.layoutBody(*resolved->body, textBox.width, textBox.height,
                                                TextLayoutContext::forPage(document, slideId));
        // Each paragraph takes up its text plus one position for the break after it: lengths 5, 0
        // and 3 start at 0, 6 and 7.
        std::vector<int> starts;
        int start = 0;
        for (const auto& paragraph : resolved->body->paragraphs) {
            starts.push_back(start);
            int length = 0;
            for (const auto& run : paragraph->runs)
                length += int(run->text.size());
            start += length + 1;
        }
        std::vector<std::pair<double, double>> bands;
        for (size_t i = 0; i < n; ++i) {
            const int from = starts[i];
            // The last paragraph has no upper limit, so it takes every remaining line.
            const int to = i + 1 < n ? starts[i + 1] : std::numeric_limits<int>::max();
            double top = std::numeric_limits<double>::infinity();
            double bottom = -std::numeric_limits<double>::infinity();
            for (const TextLineInfo& line : layout->lines()) {
                if (line.start >= from && line.start < to) {
                    top = std::min(top, line.top);
                    bottom = std::max(bottom, line.top + line.height);
                }
            }
            // Still infinite, so no line starts in this paragraph; the bands measured so far are
            // dropped as well.
            if (top > bottom)
                return even;
            // Line positions count from the text box, hence the added y: box at 10, lines from 20
            // to 35 and height 100 give 0.3 to 0.45. Nothing is clamped, so overflowing text can
            // pass 1.
            bands.emplace_back((textBox.y + top) / placement.height, (textBox.y + bottom) / placement.height);
        }
        return bands;
    } catch (const std::exception&) {
        return even;
    }
}

} // namespace pellavo::render
