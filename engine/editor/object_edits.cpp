/*
 * Works out how connectors must change once the objects they are glued to have changed.
 * followConnectors collects the owners of the changed objects, scans the connectors under them and
 * either releases ends or computes new geometry. For the geometry it asks attachPoint where an end
 * lands and, when rerouting, exit for the direction and bounds there. Both read connection sites
 * from the resolved outline and map them to the slide through boxToSlide. The document is only
 * read; the results are replacement connectors for the caller to apply.
 */
#include "engine/editor/object_edits.h"

#include "model/edits/group_geometry.h"
#include "model/geometry/affine.h"
#include "model/geometry/elbow_placement.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/emu_rounding.h"
#include "model/geometry/object_frame.h"
#include "model/resolve/resolver.h"

#include <QSet>

#include <cmath>

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

// From the object's local box coordinates (at its resolved frame) to the slide.
Affine boxToSlide(const Presentation& document, const QString& objectId, const ResolvedObject& resolved)
{
    // The object's own frame applies first and the enclosing groups after it; swapping the factors
    // would misplace objects in scaled or turned groups.
    return groupTransformOf(document, objectId).multiply(Affine::fromFrame(resolved.frame.toFrame()));
}

bool anyIn(const QStringList& ids, const QSet<QString>& set)
{
    for (const QString& id : ids) {
        if (set.contains(id))
            return true;
    }
    return false;
}

} // namespace

std::optional<ConnectorExit> ObjectEdits::exit(const Presentation& document, Resolver& resolver,
                                               const std::optional<ConnectorEnd>& end)
{
    if (!end || !document.find<SlideObject>(end->objectId))
        return std::nullopt;
    const Ref<ResolvedObject> resolved = resolver.resolveObject(end->objectId);
    const std::vector<ConnectionSite>& sites = resolved->outline().sites;
    // With four sites, indexes 0 to 3 are looked up, while -1 or 4 gives angle 0, the box's own x
    // direction.
    const double degrees = end->site >= 0 && size_t(end->site) < sites.size() ? sites[size_t(end->site)].angle : 0;
    const Affine m = boxToSlide(document, end->objectId, *resolved);
    const double theta = degrees * 3.14159265358979323846 / 180;
    // Mapped as a vector, not a point, because a direction has no position. 90 degrees is (0, 1)
    // in the box, so an unrotated object gives an exit along the y axis.
    const Vec2 outward = m.applyVector({std::cos(theta), std::sin(theta)});
    // A degenerate box has no direction of its own; it leaves to the right.
    const Vec2 direction = outward.length() < 1e-12 ? Vec2{1, 0} : axisDirection(outward);
    const Box bounds = m.mapBox({0, 0, double(resolved->frame.width()), double(resolved->frame.height())});
    return ConnectorExit{direction, bounds};
}

std::optional<Vec2> ObjectEdits::attachPoint(const Presentation& document, Resolver& resolver,
                                             const ConnectorEnd& end)
{
    if (!document.find<SlideObject>(end.objectId))
        return std::nullopt;
    const Ref<ResolvedObject> resolved = resolver.resolveObject(end.objectId);
    const std::vector<ConnectionSite>& sites = resolved->outline().sites;
    // A bad index still yields a usable point: a 200 by 100 frame gives (100, 50) before mapping.
    const Vec2 p = end.site >= 0 && size_t(end.site) < sites.size()
        ? sites[size_t(end.site)].position
        : Vec2{double(resolved->frame.width()) / 2, double(resolved->frame.height()) / 2};
    return boxToSlide(document, end.objectId, *resolved).apply(p);
}

FollowedConnectors ObjectEdits::followConnectors(const Presentation& document, const QStringList& changedIds,
                                                 std::shared_ptr<ResolveCache> cache, const QStringList& movingIds)
{
    FollowedConnectors result;
    if (changedIds.isEmpty())
        return result;
    const QSet<QString> changed(changedIds.begin(), changedIds.end());
    const QSet<QString> moving(movingIds.begin(), movingIds.end());

    // Ids that are no longer slide objects are skipped. Each owner is listed once, otherwise two
    // changed objects on one slide would have its connectors reported twice.
    QStringList ownerIds;
    for (const QString& id : changedIds) {
        if (!document.find<SlideObject>(id))
            continue;
        if (const EntityRef owner = document.ownerOf(id); owner && !ownerIds.contains(owner->id()))
            ownerIds.push_back(owner->id());
    }
    if (ownerIds.isEmpty())
        return result;

    // An end follows when its object, or a group around it, changed.
    const auto follows = [&](const std::optional<ConnectorEnd>& end) {
        // If only group G is listed as changed, an end glued to shape S inside G still follows,
        // because G is in S's group chain.
        return end && (changed.contains(end->objectId) || anyIn(document.groupChainIdsOf(end->objectId), changed));
    };

    std::optional<Resolver> resolver;
    for (const QString& ownerId : ownerIds) {
        const EntityRef owner = document[ownerId];
        if (!isContainerKind(owner->kind()))
            continue;
        for (const Ref<SlideObject>& object : document.objectsUnder(*owner)) {
            if (object->kind() != EntityKind::connectorObject)
                continue;
            const auto connector = std::static_pointer_cast<const ConnectorObject>(object);
            if (!connector->start() && !connector->end())
                continue;
            const bool s = follows(connector->start());
            const bool e = follows(connector->end());
            const QStringList chain = document.groupChainIdsOf(connector->id());

            // Tested before the check for unaffected ends, since a dragged connector must let go
            // even when neither of its objects changed. With its start on a changed object and its
            // end on an unchanged one, it keeps the start and loses the end.
            if (moving.contains(connector->id()) || anyIn(chain, moving)) {
                // Dragged along: it lets go of the objects that stay behind and moves
                // with the gesture itself.
                const std::optional<ConnectorEnd> start = s ? connector->start() : std::nullopt;
                const std::optional<ConnectorEnd> end = e ? connector->end() : std::nullopt;
                // Nothing was released, so the gesture's own edit of this connector is enough.
                if (start == connector->start() && end == connector->end())
                    continue;
                result.emplace_back(connector->id(), connector->withEnds(start, end));
                continue;
            }
            if (!s && !e)
                continue;

            const std::optional<EmuFrame>& stored = connector->base().frame;
            if (!stored)
                continue;
            // The connector's frame is stored in the coordinates of its innermost group, while
            // attachPoint answers in slide coordinates. A group flattened to zero width or height
            // has no inverse, so its connectors are left alone.
            const std::optional<Affine> inverse = groupTransformOf(document, connector->id()).invert();
            if (!inverse)
                continue;
            if (!resolver)
                resolver.emplace(document, cache);

            // The present ends, in group coordinates. An end that is not glued, or whose object is
            // gone, stays at this position.
            const ObjectFrame g = stored->toFrame();
            const auto [a0, b0] = g.lineEnds();
            const auto endPoint = [&](const std::optional<ConnectorEnd>& end, Vec2 current) {
                if (!end)
                    return current;
                const std::optional<Vec2> p = attachPoint(document, *resolver, *end);
                return p ? inverse->apply(*p) : current;
            };
            // Both ends are computed even if one object changed, because the new frame or route
            // depends on the pair.
            const Vec2 a = endPoint(connector->start(), a0);
            const Vec2 b = endPoint(connector->end(), b0);

            Ref<ConnectorObject> followed = connector;
            try {
                // Rerouting needs the empty group chain: exit reports directions and bounds on the
                // slide, which match a and b only when no group lies between the connector and its
                // owner.
                if (connector->connectorKind() == ConnectorKind::elbow && connector->adjusts().size() <= 1
                    && chain.isEmpty()) {
                    const Ref<ConnectorObject> rerouted = rerouteConnector(
                        connector, a, b,
                        [&](const std::optional<ConnectorEnd>& end) { return exit(document, *resolver, end); });
                    // When nothing differs, followed remains the current connector, and it is
                    // still added to the result below.
                    if (!(*rerouted == *connector))
                        followed = rerouted;
                } else {
                    const EmuFrame frame = ObjectFrame::between(a, b).toEmu();
                    if (frame != *stored)
                        followed = connector->withFrame(frame);
                }
            } catch (const EmuConversionError&) {
                // An end beyond what a frame can hold: leave the connector where it is
                // rather than failing the whole gesture.
                continue;
            }
            result.emplace_back(connector->id(), followed);
        }
    }
    return result;
}

} // namespace pellavo::engine
