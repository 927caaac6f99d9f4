// Where a dragged or resized box should land: on an edge or centre of another
// object, the slide, its inner margin or a user guide; at a position that makes
// the gaps to its neighbours equal; or on the grid.
//
// The editor builds the targets once when a gesture begins and snaps against them
// on every pointer move: the candidate coordinates sit in sorted arrays (with the
// index of their box beside them), so each alignment lookup and each guide line
// is a binary search plus the matching entries. All values are in one space (the
// editor uses EMU); threshold and grid spacing are given in that space.
#pragma once

#include "model/geometry/box.h"
#include "model/snapping/snap_marks.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace pellavo::model {

struct SnapResult {
    double dx = 0; // 0 on an axis without a pick
    double dy = 0;
    std::vector<GuideLine> guides;
    // Equal-spacing marks: vertical false for a gap measured along x (drawn as a
    // horizontal segment start..end at y = position), true for a gap along y.
    std::vector<SpacingMark> marks;
};

class SnapTargets {
public:
    // Targets over the boxes, in the order given.
    explicit SnapTargets(std::vector<Box> boxes = {});

    // The shared targets without any box.
    [[nodiscard]] static const SnapTargets& empty();

    // The object boxes, the slide box, the slide box shrunk by margin (when margin
    // > 0 and the slide is larger than twice it both ways), then one zero-width box
    // per x guide across the slide's height and one zero-height box per y guide
    // across its width.
    [[nodiscard]] static SnapTargets forSlide(const std::vector<double>& xGuides, const std::vector<double>& yGuides,
                                              const std::vector<Box>& objectBoxes, const Box& slide, double margin);

    [[nodiscard]] const std::vector<Box>& boxes() const { return m_boxes; }

    // The offsets for a moved box: per axis the nearer of the alignment pick (its
    // edges and centre onto target coordinates) and the equal-spacing pick, the
    // alignment one on a tie; an axis without either snaps its near edge to the
    // grid when gridSpacing > 0. With targets in use the result carries the guide
    // lines of the moved box and the spacing marks of the picks.
    [[nodiscard]] SnapResult snapMove(const Box& box, bool useTargets, double gridSpacing, double threshold) const;

    // The offsets for the moving edges of a resized box: xSign < 0 the left edge,
    // > 0 the right one, 0 none (likewise ySign for top and bottom). With oneAxis
    // only the smaller pick stays (x on a tie). No guides or marks.
    [[nodiscard]] SnapResult snapEdges(const Box& box, bool useTargets, bool oneAxis, int xSign, int ySign,
                                       double gridSpacing, double threshold) const;

    // The alignment guides of a box: x lines (left, centre, right) then y lines,
    // each spanning the box and every target box that shares the coordinate.
    [[nodiscard]] std::vector<GuideLine> guideLines(const Box& box) const;

private:
    struct Pick {
        double delta = 0;
        std::vector<SpacingMark> marks;
    };
    [[nodiscard]] static std::optional<Pick> nearest(const std::vector<double>& coordinates,
                                                     std::initializer_list<double> values, double threshold);
    [[nodiscard]] std::optional<Pick> spacing(const Box& box, bool xAxis, double threshold) const;
    void guidesOnAxis(const Box& box, bool xAxis, std::vector<GuideLine>& out) const;

    std::vector<Box> m_boxes;
    std::vector<double> m_xs;
    std::vector<int32_t> m_xOwner;
    std::vector<double> m_ys;
    std::vector<int32_t> m_yOwner;
};

} // namespace pellavo::model
