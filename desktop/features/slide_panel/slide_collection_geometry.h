// Where the thumbnails of the slide panel (one column) and the sorter (a grid)
// sit: cell sizes for a width and a slide shape, which rows a scroll position
// shows, and where to scroll so a slide is in view. Plain arithmetic, so that the
// view paints only the rows in view and hands those slides to the renderer first.
#pragma once

#include <QPointF>
#include <QString>

#include <optional>
#include <utility>

namespace pellavo::model {
class Presentation;
class Slide;
} // namespace pellavo::model

namespace pellavo::desktop {

enum class SlideCollectionLayout { strip, grid };

struct SlideCollectionGeometry {
    SlideCollectionLayout layout = SlideCollectionLayout::strip;
    int columns = 1;
    double cellWidth = 0;
    double thumbWidth = 0;
    double thumbHeight = 0;
    double rowExtent = 0;

    static constexpr double margin = 8;
    static constexpr double gap = 8;
    static constexpr double numberColumn = 28;

    [[nodiscard]] static SlideCollectionGeometry compute(SlideCollectionLayout layout, double width, double aspect);
    // Width over height of the deck's slides; 16:9 when that is not positive.
    [[nodiscard]] static double aspectOf(int64_t width, int64_t height);

    [[nodiscard]] int rows(int slideCount) const { return (slideCount + columns - 1) / columns; }
    [[nodiscard]] double contentHeight(int slideCount) const { return rows(slideCount) * rowExtent + 2 * margin; }
    // Before scrolling.
    [[nodiscard]] QPointF cellOrigin(int index) const;
    // The slides [first, end) in rows that the viewport touches.
    [[nodiscard]] std::pair<int, int> visibleRange(double offset, double viewport, int slideCount) const;
    // The offset that brings the slide's row into view with a margin, none when it
    // is in view already.
    [[nodiscard]] std::optional<double> revealOffset(int index, double offset, double viewport,
                                                     double maxOffset) const;
    // The cell under a content position; gaps count as the cell left of and above them.
    [[nodiscard]] std::optional<int> indexAt(QPointF content, int slideCount) const;
    // The insertion index between thumbnails nearest a content position.
    [[nodiscard]] int dropGapAt(QPointF content, int slideCount) const;
    // Pixels per 16 ms tick while a drag holds the pointer near an edge of the
    // viewport (local y), negative upwards.
    [[nodiscard]] static double autoScrollStep(double y, double viewport);
    bool operator==(const SlideCollectionGeometry&) const = default;
};

// The slide's title placeholder text, white space folded, at most 80 characters
// and "…"; none when empty.
[[nodiscard]] std::optional<QString> slideTitleOf(const model::Presentation& presentation, const model::Slide& slide);

} // namespace pellavo::desktop
