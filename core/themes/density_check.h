// Text boxes whose text had to shrink too far to be read.
//
// A shrink-to-fit box can end up with type too small to read; the desktop warns about
// the worst one on the current slide a while after the last change. This is the
// check: it lays out the text of every shrink-to-fit box of one slide once, so it
// costs a full text layout per box and is meant for one slide at a time.
#pragma once

#include <QString>

#include <vector>

namespace pellavo::model {
class Presentation;
} // namespace pellavo::model

namespace pellavo::render {
class SlideTextLayouter;
} // namespace pellavo::render

namespace pellavo::core {

struct DenseText {
    QString objectId;
    double fontScale = 1; // the factor the layout shrank the text by; 1: unshrunk

    bool operator==(const DenseText&) const = default;
};

class DensityCheck {
public:
    // Below this scale a finding is reported (0.7 itself is not).
    static constexpr double kDenseBelow = 0.699999999;

    DensityCheck() = delete;

    // The shrink-to-fit boxes of the slide laid out below 70 %, in the order of the
    // slide's objects (groups entered depth first). Hidden boxes, prompt-only
    // placeholders and boxes without any text are skipped; a box inside a hidden
    // group is still examined. An id that names no slide gives none.
    [[nodiscard]] static std::vector<DenseText> findDenseText(const model::Presentation& presentation,
                                                              const QString& slideId,
                                                              render::SlideTextLayouter& layouter);
};

} // namespace pellavo::core
