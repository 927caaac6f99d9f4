// What one drag may snap to: the other objects of its scope, the slide, the slide's
// margin box, the user guides, and the grid.
//
// Built once when a drag starts (the targets are sorted arrays searched by
// bisection, so every pointer move costs a few logarithmic searches) and dropped
// when it ends. Everything is in slide EMU; callers convert their view-pixel
// thresholds at the current zoom.
#pragma once

#include "model/snapping/snap_targets.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pellavo::engine {

class EditorScene;
struct EditorGuides;
struct EditorViewOptions;

class SnapSession {
public:
    SnapSession(model::SnapTargets targets, bool snapsToObjects, double gridSpacing);

    // The session of a drag of movingIds inside scopeId: none when both snapping
    // kinds are off; grid only (no targets) without object snapping; otherwise the
    // visible non-connector children of the scope that do not move (a group as one
    // box over its members), the slide, its margin box (min(width, height) / 20
    // inside) and, when shown, the user guides.
    [[nodiscard]] static std::optional<SnapSession> forScene(const EditorScene& scene, const QStringList& movingIds,
                                                             const EditorViewOptions& options,
                                                             const std::optional<QString>& scopeId,
                                                             const EditorGuides& guides);

    [[nodiscard]] const model::SnapTargets& targets() const { return m_targets; }
    [[nodiscard]] bool snapsToObjects() const { return m_objects; }
    [[nodiscard]] double gridSpacing() const { return m_gridSpacing; }

    // The offsets that pull a moving box (a point is a box of no size) onto a
    // target within threshold, or its near edges onto the grid, with the guide lines
    // and spacing marks to show.
    [[nodiscard]] model::SnapResult snap(const model::Box& box, double threshold) const;
    // The offsets of the moving edges of a box being resized: xDirection −1 the left
    // edge moves, +1 the right one, 0 neither (likewise y). With keepAspect only the
    // smaller of two picks stays. Guide lines are those of the snapped box.
    [[nodiscard]] model::SnapResult snapEdges(const model::Box& box, bool keepAspect, int xDirection, int yDirection,
                                              double threshold) const;

private:
    model::SnapTargets m_targets;
    bool m_objects;
    double m_gridSpacing;
};

} // namespace pellavo::engine
