/*
 * Works out cell sizes from the list's width and the slide's aspect, then uses them to convert
 * between slide indexes, content positions and scroll offsets. The sizes come from compute(); a
 * default-made geometry has a row extent of zero, which gives an empty visible range, no slide
 * under a position and drop gap 0. Positions count from the top of the whole list, except the
 * pointer height for the auto-scroll step, which is local to the viewport. The title lookup reads
 * the document and needs no sizes.
 */
#include "desktop/features/slide_panel/slide_collection_geometry.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <cmath>

namespace pellavo::desktop {

using namespace model;

SlideCollectionGeometry SlideCollectionGeometry::compute(SlideCollectionLayout layout, double width, double aspect)
{
    SlideCollectionGeometry g;
    g.layout = layout;
    const double a = std::max(width - 2 * margin, 40.0);
    if (layout == SlideCollectionLayout::strip) {
        g.columns = 1;
        g.cellWidth = a;
        g.thumbWidth = std::max(a - numberColumn, 24.0);
        g.thumbHeight = g.thumbWidth / aspect;
        g.rowExtent = g.thumbHeight + 8;
    } else {
        // A column takes at least 220 plus its gap, and one gap is added to the width because the
        // last column has none after it. An inner width of 700 gives 708 / 228, so 3 columns of
        // (700 - 16) / 3 = 228.
        g.columns = std::max(1, int(std::floor((a + gap) / 228)));
        g.cellWidth = (a - (g.columns - 1) * gap) / g.columns;
        g.thumbWidth = g.cellWidth;
        g.thumbHeight = g.thumbWidth / aspect;
        g.rowExtent = 18 + g.thumbHeight + 16;
    }
    return g;
}

double SlideCollectionGeometry::aspectOf(int64_t width, int64_t height)
{
    const double r = height == 0 ? 0 : double(width) / double(height);
    return r > 0 ? r : 16.0 / 9.0;
}

QPointF SlideCollectionGeometry::cellOrigin(int index) const
{
    return {(index % columns) * (cellWidth + gap) + margin, (index / columns) * rowExtent + margin};
}

std::pair<int, int> SlideCollectionGeometry::visibleRange(double offset, double viewport, int slideCount) const
{
    if (rowExtent <= 0)
        return {0, 0};
    const int firstRow = int(std::floor((offset - margin) / rowExtent));
    const int lastRow = int(std::ceil((offset + viewport) / rowExtent));
    const int first = firstRow < 1 ? 0 : firstRow * columns;
    const int end = std::min(slideCount, (lastRow + 1) * columns);
    // An offset beyond the last row, as after slides were removed, would put first behind end; the
    // range is then empty instead of inverted.
    return {std::min(first, end), end};
}

std::optional<double> SlideCollectionGeometry::revealOffset(int index, double offset, double viewport,
                                                            double maxOffset) const
{
    const double y = (index / columns) * rowExtent;
    double target;
    if (y < offset)
        target = y;
    else if (y + rowExtent + 2 * margin > offset + viewport)
        target = y + rowExtent + 2 * margin - viewport;
    else
        return std::nullopt;
    return std::clamp(target, 0.0, std::max(0.0, maxOffset));
}

std::optional<int> SlideCollectionGeometry::indexAt(QPointF content, int slideCount) const
{
    const double dy = content.y() - margin;
    const double dx = content.x() - margin;
    if (dy < 0 || dx < 0 || rowExtent <= 0)
        return std::nullopt;
    const int row = int(std::floor(dy / rowExtent));
    const int column = layout == SlideCollectionLayout::strip ? 0 : int(std::floor(dx / (cellWidth + gap)));
    const int index = column + row * columns;
    // The right margin can yield a column past the last one, and the last row may be part empty;
    // neither may fall through to another slide's index.
    if (column < columns && index < slideCount)
        return index;
    return std::nullopt;
}

int SlideCollectionGeometry::dropGapAt(QPointF content, int slideCount) const
{
    if (slideCount <= 0 || rowExtent <= 0)
        return 0;
    const double y = content.y() - margin;
    // The middle of gap n lies 4 above row n, so adding 4 and rounding finds the nearest. With
    // rows of 100, y = 45 gives gap 0 and y = 46 gives gap 1.
    if (layout == SlideCollectionLayout::strip)
        return std::clamp(int(std::floor((y + 4) / rowExtent + 0.5)), 0, slideCount);
    const int row = std::clamp(int(std::floor(y / rowExtent)), 0, rows(slideCount) - 1);
    const int column = std::clamp(int(std::floor((content.x() - margin + 4) / (cellWidth + gap) + 0.5)), 0, columns);
    return std::min(slideCount, row * columns + column);
}

double SlideCollectionGeometry::autoScrollStep(double y, double viewport)
{
    constexpr double zone = 32;
    double speed = 0;
    if (y < zone)
        speed = -(zone - y);
    else if (y > viewport - zone)
        speed = y - (viewport - zone);
    // A pointer 20 pixels inside the zone scrolls 12 per tick, and one dragged past the edge
    // scrolls faster still.
    return speed * 0.6;
}

std::optional<QString> slideTitleOf(const Presentation& presentation, const Slide& slide)
{
    for (const QString& id : slide.children()) {
        const auto shape = presentation.find<ShapeObject>(id);
        if (!shape || !shape->base().placeholder || shape->base().placeholder->family() != PlaceholderFamily::title)
            continue;
        const QString text = shape->text() ? shape->text()->plainText().simplified() : QString();
        // The first title placeholder decides: when it is empty, later children are not tried.
        if (text.isEmpty())
            return std::nullopt;
        if (text.size() > 80)
            return text.left(80) + QStringLiteral("…");
        return text;
    }
    return std::nullopt;
}

} // namespace pellavo::desktop
