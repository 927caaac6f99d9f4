/*
 * Works out how far a moved or resized box must shift to align with other boxes, stand at equal
 * gaps or land on a grid. The constructor reduces each box to three coordinates per axis and sorts
 * them, with parallel arrays naming the box each came from; the queries rely on that order for
 * binary search. snapMove weighs alignment against spacing on each axis, falls back to the grid,
 * and then collects guide lines for the box where it ends up. snapEdges looks only at the dragged
 * edges and reports offsets alone.
 */
#include "model/snapping/snap_targets.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pellavo::model {

namespace {

// The near and far edges of a box along an axis, and across it.
double lo(const Box& b, bool x) { return x ? b.x : b.y; }
double hi(const Box& b, bool x) { return x ? b.x + b.width : b.y + b.height; }
// Crossing just flips the axis flag, so the code below is written once for both directions: with x
// set, lo and hi are left and right, crossLo and crossHi top and bottom.
double crossLo(const Box& b, bool x) { return lo(b, !x); }
double crossHi(const Box& b, bool x) { return hi(b, !x); }
double centre(const Box& b, bool x) { return (lo(b, x) + hi(b, x)) / 2; }

void sortWithOwners(std::vector<double>& values, std::vector<int32_t>& owners)
{
    // Sorts indices rather than values so that one permutation can be applied to both arrays,
    // which must have equal length. Equal coordinates keep the order of their boxes.
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
    std::vector<double> sortedValues;
    std::vector<int32_t> sortedOwners;
    sortedValues.reserve(order.size());
    sortedOwners.reserve(order.size());
    for (size_t i : order) {
        sortedValues.push_back(values[i]);
        sortedOwners.push_back(owners[i]);
    }
    values = std::move(sortedValues);
    owners = std::move(sortedOwners);
}

double gridOffset(double edge, double grid)
{
    // An edge at 23 on a grid of 10 gives -3; one at 25 lies halfway and rounds away from zero,
    // giving 5. Callers check that the grid is above 0 before dividing by it.
    return std::round(edge / grid) * grid - edge;
}

} // namespace

SnapTargets::SnapTargets(std::vector<Box> boxes) : m_boxes(std::move(boxes))
{
    m_xs.reserve(m_boxes.size() * 3);
    m_ys.reserve(m_boxes.size() * 3);
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        const Box& b = m_boxes[i];
        // Value and owner are pushed in pairs, as the owner is later found by the index of the
        // value. A box of zero width enters the same x three times.
        for (double v : {b.x, b.x + b.width / 2, b.x + b.width}) {
            m_xs.push_back(v);
            m_xOwner.push_back(int32_t(i));
        }
        for (double v : {b.y, b.y + b.height / 2, b.y + b.height}) {
            m_ys.push_back(v);
            m_yOwner.push_back(int32_t(i));
        }
    }
    sortWithOwners(m_xs, m_xOwner);
    sortWithOwners(m_ys, m_yOwner);
}

const SnapTargets& SnapTargets::empty()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const SnapTargets targets;
    return targets;
}

SnapTargets SnapTargets::forSlide(const std::vector<double>& xGuides, const std::vector<double>& yGuides,
                                  const std::vector<Box>& objectBoxes, const Box& slide, double margin)
{
    std::vector<Box> boxes = objectBoxes;
    boxes.push_back(slide);
    // The margin box is added only if it keeps a positive size: a 100 x 60 slide with a margin of
    // 30 gets none, because 60 is not above 60.
    if (margin > 0 && slide.width > 2 * margin && slide.height > 2 * margin)
        boxes.push_back(slide.inflate(-margin));
    // Guides become boxes without thickness, so they need no search of their own. Spanning the
    // slide, they also stretch a matching guide line across it.
    for (double x : xGuides)
        boxes.push_back(Box{x, slide.y, 0, slide.height});
    for (double y : yGuides)
        boxes.push_back(Box{slide.x, y, slide.width, 0});
    return SnapTargets(std::move(boxes));
}

std::optional<SnapTargets::Pick> SnapTargets::nearest(const std::vector<double>& coordinates,
                                                      std::initializer_list<double> values, double threshold)
{
    if (coordinates.empty())
        return std::nullopt;
    std::optional<double> best;
    for (double value : values) {
        // In sorted coordinates the closest one is either the first not below the value or the one
        // before it. With 0, 50 and 100, the value 53 finds 100, compares 50 as well and gives -3
        // if the threshold allows it.
        const auto it = std::lower_bound(coordinates.begin(), coordinates.end(), value);
        const auto index = size_t(it - coordinates.begin());
        for (size_t k : {index - 1, index}) { // index - 1 wraps to a huge value at 0
            if (k >= coordinates.size())
                continue;
            const double distance = std::abs(coordinates[k] - value);
            // A distance equal to the threshold still snaps. On a tie the earlier candidate stays,
            // meaning the earlier value or the lower coordinate.
            if (distance > threshold || (best && distance >= std::abs(*best)))
                continue;
            best = coordinates[k] - value;
        }
    }
    if (!best)
        return std::nullopt;
    return Pick{*best, {}};
}

std::optional<SnapTargets::Pick> SnapTargets::spacing(const Box& m, bool x, double threshold) const
{
    if (m_boxes.empty())
        return std::nullopt;
    std::vector<size_t> row;
    // Only boxes that overlap the moved one across the axis can be its neighbours; sharing just an
    // edge is not enough.
    for (size_t i = 0; i < m_boxes.size(); ++i)
        if (crossLo(m_boxes[i], x) < crossHi(m, x) && crossHi(m_boxes[i], x) > crossLo(m, x))
            row.push_back(i);

    std::optional<size_t> prev;
    std::optional<size_t> next;
    for (size_t i : row) {
        const Box& b = m_boxes[i];
        // A neighbour may reach into the box by up to the threshold, since the snap can still push
        // them apart. Comparing centres keeps it on its own side, and the closest edge wins.
        if (centre(b, x) < centre(m, x) && hi(b, x) <= lo(m, x) + threshold
            && (!prev || hi(b, x) > hi(m_boxes[*prev], x)))
            prev = i;
        if (centre(b, x) > centre(m, x) && lo(b, x) >= hi(m, x) - threshold
            && (!next || lo(b, x) < lo(m_boxes[*next], x)))
            next = i;
    }

    const double size = hi(m, x) - lo(m, x);
    const auto moved = [&](double offset) {
        Box b = m;
        (x ? b.x : b.y) += offset;
        return b;
    };
    const auto mark = [&](const Box& a, const Box& b, double from, double to) {
        const double overlapLo = std::max(crossLo(a, x), crossLo(b, x));
        const double overlapHi = std::min(crossHi(a, x), crossHi(b, x));
        // The mark sits in the middle of the extent both boxes share: 0..40 and 20..60 give 30.
        // Two boxes of the row need not overlap each other, in which case the middle of the first
        // is used.
        const double across = overlapLo <= overlapHi ? (overlapLo + overlapHi) / 2 : (crossLo(a, x) + crossHi(a, x)) / 2;
        // The flag is inverted because a gap along x is drawn as a horizontal mark at a y
        // position.
        return SpacingMark{!x, across, from, to};
    };

    std::optional<Pick> best;
    const auto consider = [&](double offset, std::vector<SpacingMark> marks) {
        // Strictly smaller, so on equal offsets the candidate offered first wins, starting with
        // the centred one.
        if (std::abs(offset) <= threshold && (!best || std::abs(offset) < std::abs(best->delta)))
            best = Pick{offset, std::move(marks)};
    };

    if (prev && next) {
        const Box& p = m_boxes[*prev];
        const Box& n = m_boxes[*next];
        if (lo(n, x) - hi(p, x) >= size) {
            // Centres the box in the gap. With the neighbours' edges at 100 and 200, a size of 40
            // and a near edge at 125, the target is 130, so the offset is 5 and 30 remains on each
            // side.
            const double offset = (hi(p, x) + lo(n, x) - size) / 2 - lo(m, x);
            const Box mm = moved(offset);
            consider(offset, {mark(p, mm, hi(p, x), lo(mm, x)), mark(mm, n, hi(mm, x), lo(n, x))});
        }
    }
    if (prev) {
        const Box& p = m_boxes[*prev];
        std::optional<size_t> pp;
        for (size_t i : row)
            if (i != *prev && hi(m_boxes[i], x) <= lo(p, x) + 1e-9 && (!pp || hi(m_boxes[i], x) > hi(m_boxes[*pp], x)))
                pp = i;
        if (pp) {
            const Box& q = m_boxes[*pp];
            // Repeats the gap between the two boxes before this one. If q ends at 40 and p runs
            // from 60 to 100, the gap is 20 and the box belongs at 120; from 123 the offset is -3.
            const double offset = hi(p, x) + (lo(p, x) - hi(q, x)) - lo(m, x);
            const Box mm = moved(offset);
            consider(offset, {mark(q, p, hi(q, x), lo(p, x)), mark(p, mm, hi(p, x), lo(mm, x))});
        }
    }
    if (next) {
        const Box& n = m_boxes[*next];
        std::optional<size_t> nn;
        for (size_t i : row)
            if (i != *next && lo(m_boxes[i], x) >= hi(n, x) - 1e-9 && (!nn || lo(m_boxes[i], x) < lo(m_boxes[*nn], x)))
                nn = i;
        if (nn) {
            const Box& q = m_boxes[*nn];
            // The mirror case, which also subtracts the size because the far edge has to keep the
            // gap. With n from 200 to 240 and q from 270, the near edge belongs at 200 - 30 - 40 =
            // 130.
            const double offset = lo(n, x) - (lo(q, x) - hi(n, x)) - size - lo(m, x);
            const Box mm = moved(offset);
            consider(offset, {mark(mm, n, hi(mm, x), lo(n, x)), mark(n, q, hi(n, x), lo(q, x))});
        }
    }
    return best;
}

SnapResult SnapTargets::snapMove(const Box& box, bool useTargets, double gridSpacing, double threshold) const
{
    const auto better = [](std::optional<Pick> align, std::optional<Pick> space) {
        if (!align)
            return space;
        // Alignment wins a tie with spacing.
        if (!space || std::abs(align->delta) <= std::abs(space->delta))
            return align;
        return space;
    };
    std::optional<Pick> xPick;
    std::optional<Pick> yPick;
    if (useTargets) {
        xPick = better(nearest(m_xs, {box.x, box.x + box.width / 2, box.x + box.width}, threshold),
                       spacing(box, true, threshold));
        yPick = better(nearest(m_ys, {box.y, box.y + box.height / 2, box.y + box.height}, threshold),
                       spacing(box, false, threshold));
    }
    // The grid serves only an axis that found no target and ignores the threshold, so the near
    // edge lands on a grid line however far it has to go.
    if (gridSpacing > 0) {
        if (!xPick)
            xPick = Pick{gridOffset(box.x, gridSpacing), {}};
        if (!yPick)
            yPick = Pick{gridOffset(box.y, gridSpacing), {}};
    }
    SnapResult result;
    result.dx = xPick ? xPick->delta : 0;
    result.dy = yPick ? yPick->delta : 0;
    if (useTargets) {
        // Guides are taken after both offsets are known, so they also show alignments that a grid
        // or spacing snap happens to produce.
        result.guides = guideLines(box.translate(result.dx, result.dy));
        if (xPick)
            result.marks.insert(result.marks.end(), xPick->marks.begin(), xPick->marks.end());
        if (yPick)
            result.marks.insert(result.marks.end(), yPick->marks.begin(), yPick->marks.end());
    }
    return result;
}

SnapResult SnapTargets::snapEdges(const Box& box, bool useTargets, bool oneAxis, int xSign, int ySign,
                                  double gridSpacing, double threshold) const
{
    const auto pickFor = [&](int sign, const std::vector<double>& coordinates, double near, double far) {
        std::optional<Pick> pick;
        // Sign 0 means the edges on this axis are not dragged; a negative sign picks the near
        // edge, a positive one the far edge.
        if (sign == 0)
            return pick;
        const double edge = sign < 0 ? near : far;
        if (useTargets)
            pick = nearest(coordinates, {edge}, threshold);
        if (!pick && gridSpacing > 0)
            pick = Pick{gridOffset(edge, gridSpacing), {}};
        return pick;
    };
    std::optional<Pick> xPick = pickFor(xSign, m_xs, box.x, box.x + box.width);
    std::optional<Pick> yPick = pickFor(ySign, m_ys, box.y, box.y + box.height);
    // Only one axis may move here, so the smaller offset is kept: 4 in x and -2 in y leaves y. A
    // tie keeps x.
    if (oneAxis && xPick && yPick) {
        if (std::abs(yPick->delta) < std::abs(xPick->delta))
            xPick.reset();
        else
            yPick.reset();
    }
    SnapResult result;
    result.dx = xPick ? xPick->delta : 0;
    result.dy = yPick ? yPick->delta : 0;
    return result;
}

void SnapTargets::guidesOnAxis(const Box& box, bool x, std::vector<GuideLine>& out) const
{
    const std::vector<double>& coordinates = x ? m_xs : m_ys;
    const std::vector<int32_t>& owners = x ? m_xOwner : m_yOwner;
    for (double v : {lo(box, x), centre(box, x), hi(box, x)}) {
        double from = crossLo(box, x);
        double to = crossHi(box, x);
        // The tolerance absorbs rounding from the move and from computing centres in two ways. It
        // grows with the coordinate, 0.005 at 5000, and never falls below 0.000001.
        const double eps = 0.000001 * std::max(std::abs(v), 1.0);
        bool matched = false;
        for (auto it = std::lower_bound(coordinates.begin(), coordinates.end(), v - eps);
             it != coordinates.end() && *it <= v + eps; ++it) {
            const Box& owner = m_boxes[size_t(owners[size_t(it - coordinates.begin())])];
            // The line grows to cover every box that matches at this coordinate, not just the
            // first.
            from = std::min(from, crossLo(owner, x));
            to = std::max(to, crossHi(owner, x));
            matched = true;
        }
        if (!matched)
            continue;
        const GuideLine line{x, v, from, to};
        // A box of zero width or height yields the same line for its edges and centre, which is
        // kept once.
        if (std::find(out.begin(), out.end(), line) == out.end())
            out.push_back(line);
    }
}

std::vector<GuideLine> SnapTargets::guideLines(const Box& box) const
{
    std::vector<GuideLine> out;
    guidesOnAxis(box, true, out);
    guidesOnAxis(box, false, out);
    return out;
}

} // namespace pellavo::model
