// Where each paragraph of an object's text lies, as fractions of the object's
// height: what animating a text body paragraph by paragraph needs. Falls back to an
// even split whenever the laid-out text does not match the model (during an edit,
// for an empty placeholder, on any failure).
#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::render {

class SlideTextLayouter;

[[nodiscard]] std::vector<std::pair<double, double>> paragraphBands(SlideTextLayouter& layouter,
                                                                    const model::Presentation& document,
                                                                    const QString& slideId, const QString& objectId);

} // namespace pellavo::render
