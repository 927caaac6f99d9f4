/*
 * Collects what a drag can snap to and turns a box into the offsets that align it. forScene
 * gathers boxes and guides from the scene once, and snap and snapEdges then query those targets
 * without changing the session. A grid spacing of 0 means no grid throughout, and the object flag
 * is passed on with each query.
 */
#include "engine/editor/snap/snap_session.h"

#include "engine/editor/editor_values.h"
#include "engine/editor/scene/editor_scene.h"
#include "model/objects/slide_object.h"

#include <QSet>

#include <algorithm>

namespace pellavo::engine {

using namespace pellavo::model;

SnapSession::SnapSession(SnapTargets targets, bool snapsToObjects, double gridSpacing)
    : m_targets(std::move(targets)), m_objects(snapsToObjects), m_gridSpacing(gridSpacing)
{
}

std::optional<SnapSession> SnapSession::forScene(const EditorScene& scene, const QStringList& movingIds,
                                                 const EditorViewOptions& options,
                                                 const std::optional<QString>& scopeId, const EditorGuides& guides)
{
    const double grid = options.snapToGrid ? double(options.gridSpacing) : 0.0;
    if (!options.snapToGuides) {
        // Grid snapping switched on with a spacing of 0 also ends here, with no session.
        if (grid == 0)
            return std::nullopt;
        return SnapSession(SnapTargets(), false, grid);
    }
    const QSet<QString> moving(movingIds.begin(), movingIds.end());
    std::vector<Box> boxes;
    for (const QString& id : scene.childIds(scopeId)) {
        // A moving object left among the targets would pull the drag back to its own starting
        // place.
        if (moving.contains(id))
            continue;
        const Ref<SceneObject> object = scene.objectFor(id);
        if (!object || object->hidden() || object->object()->type() == ObjectType::connector)
            continue;
        boxes.push_back(scene.visualBounds(*object));
    }
    std::vector<double> xGuides;
    std::vector<double> yGuides;
    if (options.userGuides) {
        xGuides.assign(guides.vertical.begin(), guides.vertical.end());
        yGuides.assign(guides.horizontal.begin(), guides.horizontal.end());
    }
    const Box slide = scene.slideBox();
    // A slide of 12192000 by 6858000 gets a margin of 342900.
    const double margin = std::min(slide.width, slide.height) / 20;
    return SnapSession(SnapTargets::forSlide(xGuides, yGuides, boxes, slide, margin), true, grid);
}

SnapResult SnapSession::snap(const Box& box, double threshold) const
{
    return m_targets.snapMove(box, m_objects, m_gridSpacing, threshold);
}

SnapResult SnapSession::snapEdges(const Box& box, bool keepAspect, int xDirection, int yDirection,
                                  double threshold) const
{
    SnapResult result = m_targets.snapEdges(box, m_objects, keepAspect, xDirection, yDirection, m_gridSpacing,
                                            threshold);
    // With a grid set and no offset on either axis, the result is passed on as it came, without
    // new guide lines.
    if (!m_objects || (m_gridSpacing > 0 && result.dx == 0 && result.dy == 0))
        return result;
    Box snapped = box;
    // Moving the left edge must leave the right one in place: x 100, width 50 and dx -4 give x 96,
    // width 54, and the right edge stays at 150.
    if (xDirection < 0) {
        snapped.x += result.dx;
        snapped.width -= result.dx;
    } else if (xDirection > 0) {
        snapped.width += result.dx;
    }
    if (yDirection < 0) {
        snapped.y += result.dy;
        snapped.height -= result.dy;
    } else if (yDirection > 0) {
        snapped.height += result.dy;
    }
    return SnapResult{result.dx, result.dy, m_targets.guideLines(snapped), {}};
}

} // namespace pellavo::engine
