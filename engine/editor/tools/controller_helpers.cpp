// The EditorController helpers that sit beside the gestures: ruler guides, the point
// snapping tolerance, adjust handles and connection sites.
#include "engine/editor/editor_controller.h"
#include "engine/editor/scene/editor_scene.h"
#include "engine/editor/tools/adjust_handle_drag.h"

#include "model/document/document_root.h"
#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/entity/model_limits.h"
#include "model/objects/connector_object.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_object.h"
#include "model/shapes/shape_geometry.h"

#include <algorithm>
#include <cmath>

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

// Applies to each direction separately, so up to 64 guides can be stored in all.
constexpr int kMaxGuides = 32;
constexpr double kGuideReachPixels = 3;   // view pixels
constexpr double kRulerBandPixels = 20;   // view pixels
// In view pixels too, but converted to slide EMU by snapTolerance.
constexpr double kPointSnapPixels = 6;

} // namespace

// Returns whether the guide is vertical and its index in that direction's list. Vertical guides
// are tested first, so one of them wins where two guides cross.
std::optional<std::pair<bool, int>> EditorController::guideAt(double x, double y)
{
    const EditorGuides& guides = m_guides.value();
    if (!m_viewOptions.value().userGuides || guides.isEmpty())
        return std::nullopt;
    const EditorViewport& view = viewport();
    for (size_t i = 0; i < guides.vertical.size(); ++i) {
        // The first guide in reach wins, not the nearest: with guides at view x 100 and 104 and
        // the pointer at 103, index 0 is returned.
        if (std::abs(view.toView(Vec2{double(guides.vertical[i]), 0}).x - x) <= kGuideReachPixels)
            return std::pair{true, int(i)};
    }
    for (size_t i = 0; i < guides.horizontal.size(); ++i) {
        if (std::abs(view.toView(Vec2{0, double(guides.horizontal[i])}).y - y) <= kGuideReachPixels)
            return std::pair{false, int(i)};
    }
    return std::nullopt;
}

// Stores the guides in the document root as one change and returns whether anything was applied. A
// missing root or unchanged guides give false.
bool EditorController::setGuides(const EditorGuides& guides)
{
    const auto root = m_document.current().find<DocumentRoot>(Presentation::rootId());
    if (!root)
        return false;
    std::vector<SlideGuide> next;
    const auto take = [&](const std::vector<int64_t>& positions, bool vertical) {
        // Positions past the limit are dropped from the end: of 40 vertical guides the first 32
        // are kept.
        const size_t n = std::min(positions.size(), size_t(kMaxGuides));
        for (size_t i = 0; i < n; ++i)
            next.push_back(SlideGuide{vertical, positions[i]});
    };
    take(guides.vertical, true);
    take(guides.horizontal, false);
    // Compares without regard to order, so guides that were merely rearranged do not produce a
    // change.
    const std::vector<SlideGuide>& stored = root->guides();
    const bool same = stored.size() == next.size()
        && std::all_of(next.begin(), next.end(), [&](const SlideGuide& guide) {
               return std::any_of(stored.begin(), stored.end(), [&](const SlideGuide& s) {
                   return s.vertical == guide.vertical && s.position == guide.position;
               });
           });
    if (same) {
        syncGuides(true);
        return false;
    }
    // Moving a guide touches neither slide nor selection, so the same anchor serves both sides of
    // the change.
    const std::vector<QString> selected(m_selection.value().ids.begin(), m_selection.value().ids.end());
    const ViewAnchor anchor{m_slideId.value(), selected};
    const EntityRef after = root->copyWith({.guides = std::move(next)});
    m_document.apply(Change({{Presentation::rootId(), root, after}}, ChangeName(EditName::moveGuides)),
                     {.anchorBefore = anchor, .anchorAfter = anchor});
    return true;
}

// In slide EMU, so it shrinks as the view zooms in: a pixelEmu of 10000 gives 60000, one of 5000
// gives 30000.
double EditorController::snapTolerance() const
{
    return viewport().pixelEmu() * kPointSnapPixels;
}

// The band runs along the top and left edges of the view, and positions beyond those edges count
// as inside it.
bool EditorController::inRulerBand(double x, double y) const
{
    return m_viewOptions.value().rulers && (x < kRulerBandPixels || y < kRulerBandPixels);
}

// Finds the connection site nearest to point, in slide EMU, and returns its object id and site
// index with its slide position. It starts from the top-level objects and visits their leaves, so
// a shape inside a group can be hit as well.
std::optional<std::pair<ConnectorEnd, Vec2>> EditorController::connectionSiteAt(Vec2 point, double radius,
                                                                              const std::optional<QString>& excludeId)
{
    const auto current = scene();
    std::optional<std::pair<ConnectorEnd, Vec2>> best;
    // Starting at radius makes the running best double as the cutoff.
    double bestDistance = radius;
    for (const QString& id : current->childIds(std::nullopt)) {
        current->forEachLeaf(id, [&](const SceneObject& leaf) {
            // An empty excludeId compares unequal to any id, so nothing is excluded then.
            if (leaf.id() == excludeId || leaf.hidden() || leaf.object()->type() == ObjectType::connector)
                return true;
            // Spares distant leaves the outline lookup and the transform of each site.
            if (!leaf.bounds().inflate(radius).contains(point))
                return true;
            const auto& sites = leaf.resolved()->outline().sites;
            for (size_t i = 0; i < sites.size(); ++i) {
                // Site positions are relative to the object's box; mapping them first makes the
                // distance right for shapes the transform moves or turns.
                const Vec2 at = leaf.boxToSlide().apply(sites[i].position);
                const double distance = std::hypot(at.x - point.x, at.y - point.y);
                // A site exactly at radius still counts, and between equally near sites the one
                // visited later wins.
                if (distance <= bestDistance) {
                    bestDistance = distance;
                    best = std::pair{ConnectorEnd{leaf.id(), int(i)}, at};
                }
            }
            return true;
        });
    }
    return best;
}

// Recomputed on each call from the current selection, scene and viewport. The list is empty unless
// the select tool is chosen and the single selected object is an unlocked shape with preset
// geometry.
std::vector<AdjustHandleHit> EditorController::adjustHandles()
{
    if (toolSpec().value().kind != EditorToolKind::select)
        return {};
    const auto id = m_selection.value().single();
    if (!id)
        return {};
    const auto object = scene()->objectFor(*id);
    if (!object || object->locked())
        return {};
    const auto shape = entityCast<ShapeObject>(object->object());
    const auto* preset = shape ? dynamic_cast<const PresetGeometry*>(shape->geometry().get()) : nullptr;
    if (!preset)
        return {};
    std::vector<AdjustHandleHit> hits;
    for (const AdjustHandle& handle :
         ShapeAdjustHandles::handles(*preset, object->frame().width, object->frame().height)) {
        // Handles are solved in the shape's own box, then mapped to the slide and on to the view,
        // where pointer distances are measured.
        const Vec2 screen = viewport().toView(object->boxToSlide().apply(handle.position));
        hits.push_back({handle, object, screen});
    }
    return hits;
}

std::optional<AdjustHandleHit> EditorController::adjustHandleAt(PointerKind kind, double x, double y)
{
    // The value is the full width of the target and half of it is the reach: 22 view pixels for
    // touch, 12 for a stylus.
    const double target = kind == PointerKind::touch ? 44 : kind == PointerKind::stylus ? 24 : m_profile.handleSize;
    const double reach = target / 2;
    std::optional<AdjustHandleHit> nearest;
    double best = 0;
    for (AdjustHandleHit& hit : adjustHandles()) {
        const double distance = std::hypot(hit.screen.x - x, hit.screen.y - y);
        // Testing nearest first matters because best starts at 0 and would otherwise reject nearly
        // every first candidate. On a tie the later handle replaces the earlier one.
        if (distance > reach || (nearest && distance > best))
            continue;
        best = distance;
        // Moving out is fine here, as the loop runs over a temporary list that is dropped
        // afterwards.
        nearest = std::move(hit);
    }
    return nearest;
}

} // namespace pellavo::engine
