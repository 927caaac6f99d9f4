/*
 * Computes the offsets that align units or space them evenly, and returns them by unit id without
 * changing the units. Both operations reduce each unit they consider to one box through
 * framesBounds and then work on boxes alone. Aligning picks a reference box and compares one edge
 * or centre line per unit. Distributing sorts by centre, keeps the two outer units in place and
 * walks a cursor across the ones between them. No state is kept between calls.
 */
#include "model/objects/arrange.h"

#include "model/base/enum_names.h"
#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace pellavo::model {

namespace {

// Same order as the enumerators of AlignMode; the two must change together.
constexpr std::array<const char*, 6> kAlignNames{"left", "centerH", "right", "top", "middleV", "bottom"};
constexpr std::array<const char*, 2> kAxisNames{"horizontal", "vertical"};

// -1, 0 or 1 in the total order of doubles: -0 before +0, NaN after every number
// and equal to itself.
int totalCompare(double a, double b)
{
    const bool aNan = std::isnan(a);
    const bool bNan = std::isnan(b);
    // NaN has to be settled first: both comparisons below are false for it, so it would tie with
    // every number and break the consistent order that sorting needs.
    if (aNan || bNan)
        return aNan == bNan ? 0 : (aNan ? 1 : -1);
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    // Only equal numbers get here, and the sign bit is what tells -0 from +0, which < and > treat
    // as the same.
    const bool aNegative = std::signbit(a);
    const bool bNegative = std::signbit(b);
    if (aNegative != bNegative)
        return aNegative ? -1 : 1;
    return 0;
}

} // namespace

size_t ArrangeUnit::hash() const
{
    return hashAll(id, frames, locked);
}

QString ArrangeUnit::toString() const
{
    QString s = QStringLiteral("ArrangeUnit(") + id + QStringLiteral(", ") + intText(int64_t(frames.size()))
        + QStringLiteral(" molduras");
    if (locked)
        s += QStringLiteral(", bloqueada");
    return s + QLatin1Char(')');
}

QString alignModeName(AlignMode mode)
{
    return detail::enumName(kAlignNames, mode);
}

QString toString(AlignMode mode)
{
    return detail::enumText("AlignMode", kAlignNames, mode);
}

QString distributeAxisName(DistributeAxis axis)
{
    return detail::enumName(kAxisNames, axis);
}

QString toString(DistributeAxis axis)
{
    return detail::enumText("DistributeAxis", kAxisNames, axis);
}

Box framesBounds(const ArrangeUnit& unit)
{
    // The union is seeded with the first frame, and front() on an empty vector is undefined, so a
    // unit without frames has to stop here.
    if (unit.frames.empty())
        throw std::invalid_argument("a unidade de arranjo " + unit.id.toStdString() + " não tem molduras");
    Box bounds = unit.frames.front().axisBounds();
    for (size_t i = 1; i < unit.frames.size(); ++i)
        bounds = bounds.unionWith(unit.frames[i].axisBounds());
    return bounds;
}

namespace Arrange {

double mid(const Box& box, DistributeAxis axis)
{
    return axis == DistributeAxis::horizontal ? box.x + box.width / 2 : box.y + box.height / 2;
}

int compareUnits(const std::pair<ArrangeUnit, Box>& a, const std::pair<ArrangeUnit, Box>& b, DistributeAxis axis)
{
    // Ids are compared only on equal centres, which gives stacked units a repeatable order.
    if (const int byCentre = totalCompare(mid(a.second, axis), mid(b.second, axis)); byCentre != 0)
        return byCentre;
    const int byId = QString::compare(a.first.id, b.first.id, Qt::CaseSensitive);
    return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
}

AlignOffsets align(const std::vector<ArrangeUnit>& units, AlignMode mode, std::optional<Box> reference)
{
    // A single unit without a given reference would be measured against its own box, so there is
    // nothing to move.
    if (units.empty() || (!reference && units.size() < 2))
        return {};
    std::vector<Box> boxes;
    boxes.reserve(units.size());
    // Locked units get a box too, so boxes[i] belongs to units[i] throughout, and a locked unit
    // without frames also throws.
    for (const ArrangeUnit& unit : units)
        boxes.push_back(framesBounds(unit));

    Box r;
    if (reference) {
        r = *reference;
    } else {
        // Starts absent rather than as a default Box, which could add an area to the union that no
        // locked unit covers.
        std::optional<Box> locked;
        for (size_t i = 0; i < units.size(); ++i) {
            if (units[i].locked)
                locked = locked ? locked->unionWith(boxes[i]) : boxes[i];
        }
        if (locked) {
            r = *locked;
        } else {
            r = boxes.front();
            for (size_t i = 1; i < boxes.size(); ++i)
                r = r.unionWith(boxes[i]);
        }
    }

    AlignOffsets offsets;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i].locked)
            continue;
        const Box& b = boxes[i];
        Vec2 d;
        // Each case sets one component and leaves the other at its default. With r spanning x 10
        // to 110 and b spanning 30 to 50, left gives -20, centerH gives 60 - 40 = 20 and right
        // gives 110 - 50 = 60.
        switch (mode) {
        case AlignMode::left: d.x = r.x - b.x; break;
        case AlignMode::centerH: d.x = (r.x + r.width / 2) - (b.x + b.width / 2); break;
        case AlignMode::right: d.x = (r.x + r.width) - (b.x + b.width); break;
        case AlignMode::top: d.y = r.y - b.y; break;
        case AlignMode::middleV: d.y = (r.y + r.height / 2) - (b.y + b.height / 2); break;
        case AlignMode::bottom: d.y = (r.y + r.height) - (b.y + b.height); break;
        }
        if (std::fabs(d.x) < 1e-9 && std::fabs(d.y) < 1e-9)
            continue;
        offsets.emplace_back(units[i].id, d);
    }
    return offsets;
}

AlignOffsets distribute(const std::vector<ArrangeUnit>& units, DistributeAxis axis)
{
    // Each unit is paired with its box so that sorting cannot separate them. Locked units are
    // skipped before framesBounds, so one without frames does not throw here.
    std::vector<std::pair<ArrangeUnit, Box>> sorted;
    for (const ArrangeUnit& unit : units) {
        if (!unit.locked)
            sorted.emplace_back(unit, framesBounds(unit));
    }
    // With two units both are outermost and stay put. The check also keeps the divisor of the gap
    // above zero.
    if (sorted.size() < 3)
        return {};
    std::stable_sort(sorted.begin(), sorted.end(),
                     [axis](const auto& a, const auto& b) { return compareUnits(a, b, axis) < 0; });
    const bool horizontal = axis == DistributeAxis::horizontal;
    const auto start = [horizontal](const Box& b) { return horizontal ? b.x : b.y; };
    const auto extent = [horizontal](const Box& b) { return horizontal ? b.width : b.height; };

    double total = 0;
    for (const auto& entry : sorted)
        total += extent(entry.second);
    const Box& first = sorted.front().second;
    const Box& last = sorted.back().second;
    // The free space is the whole span less the summed extents, shared among the n - 1 gaps. For
    // boxes at 0, 20 and 50, each 10 wide, that is (50 + 10 - 0 - 30) / 2 = 15.
    const double gap = (start(last) + extent(last) - start(first) - total) / double(sorted.size() - 1);

    AlignOffsets moves;
    double cursor = start(first) + extent(first) + gap;
    // The first and last units are skipped. In the example the cursor starts at 0 + 10 + 15 = 25,
    // so the middle unit moves by 5.
    for (size_t i = 1; i + 1 < sorted.size(); ++i) {
        const Box& box = sorted[i].second;
        const double move = cursor - start(box);
        if (std::fabs(move) >= 1e-9)
            moves.emplace_back(sorted[i].first.id, horizontal ? Vec2{move, 0} : Vec2{0, move});
        // Advances from the target position, not the old one, and also when the move was too small
        // to report; otherwise later units would be misplaced.
        cursor += extent(box) + gap;
    }
    return moves;
}

} // namespace Arrange

} // namespace pellavo::model
