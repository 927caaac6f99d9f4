/*
 * Places an object's connection sites and edge midpoints on the slide and picks the one closest to
 * a connector end. The target built from the resolved object is the input of the edge and site
 * searches, and siteIndexForGlue chains these to turn a glue number into a site index. No state is
 * kept between calls.
 */
#include "formats/odp/odp_glue.h"

#include "formats/odp/odf_units.h"
#include "model/document/presentation.h"
#include "model/edits/group_geometry.h"
#include "model/geometry/object_frame.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolver.h"

#include <array>
#include <cmath>

namespace pellavo::formats {

namespace {

// The first point strictly nearest to p; -1 when no distance is finite.
template <class Points>
int odpGlueNearest(const Points& points, model::Vec2 p)
{
    int best = -1;
    double bestDistance = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const model::Vec2 d = points[i] - p;
        const double distance = d.x * d.x + d.y * d.y;
        // A NaN taken as the first best would make every later comparison false, so such points
        // are passed over.
        if (!std::isfinite(distance))
            continue;
        if (best < 0 || distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
        }
    }
    return best;
}

std::array<model::Vec2, 4> odpGlueEdgePoints(const OdpGlue::Target& target)
{
    return {OdpGlue::edgePoint(target, 0), OdpGlue::edgePoint(target, 1), OdpGlue::edgePoint(target, 2),
            OdpGlue::edgePoint(target, 3)};
}

} // namespace

std::optional<OdpGlue::Target> OdpGlue::target(const model::Presentation& presentation, model::Resolver& resolver,
                                               const QString& objectId)
{
    if (!presentation.find<model::SlideObject>(objectId))
        return std::nullopt;
    const model::Ref<model::ResolvedObject> resolved = resolver.resolveObject(objectId);
    const model::Affine groups = model::groupTransformOf(presentation, objectId);
    model::ObjectFrame frame = resolved->frame.toFrame();
    const model::Affine full = groups.multiply(model::Affine::fromFrame(frame));
    Target target{resolved->frame, {}, {}};
    for (const model::ConnectionSite& site : resolved->outline().sites)
        target.sites.push_back(full.apply(site.position));
    // The sites above were placed with the flips applied. Clearing the flags earlier would move
    // them to the mirrored side.
    frame.flipH = false;
    frame.flipV = false;
    target.transform = groups.multiply(model::Affine::fromFrame(frame));
    return target;
}

model::Vec2 OdpGlue::edgePoint(const Target& target, int64_t glue)
{
    const double w = double(target.frame.width());
    const double h = double(target.frame.height());
    // The left edge is the starting value and so also serves unknown numbers. In a 200 by 100
    // frame glue 1 gives (200, 50) and glue 3 gives (0, 50).
    model::Vec2 local{0, h / 2};
    if (glue == 0)
        local = {w / 2, 0};
    else if (glue == 1)
        local = {w, h / 2};
    else if (glue == 2)
        local = {w / 2, h};
    return target.transform.apply(local);
}

int OdpGlue::nearestEdge(const Target& target, model::Vec2 point)
{
    // Turns the -1 of a search without finite distances into glue 0.
    return std::max(0, odpGlueNearest(odpGlueEdgePoints(target), point));
}

int OdpGlue::nearestSite(const Target& target, model::Vec2 point)
{
    return std::max(0, odpGlueNearest(target.sites, point));
}

int OdpGlue::siteIndexForGlue(const model::Presentation& presentation, model::Resolver& resolver,
                              const QString& objectId, std::optional<int64_t> glue, std::optional<int64_t> site,
                              model::Vec2 point)
{
    const std::optional<Target> found = target(presentation, resolver, objectId);
    if (!found || found->sites.empty())
        return std::max(0, clampToInt(glue.value_or(0)));
    model::Vec2 reference = point;
    if (glue && *glue >= 0 && *glue <= 3) {
        // Several sites can lie nearest to the same edge, so going by the midpoint alone could
        // swap a valid site for its neighbour. The range check must precede the indexing.
        if (site && *site >= 0 && *site < int64_t(found->sites.size())
            && nearestEdge(*found, found->sites[size_t(*site)]) == *glue)
            return int(*site);
        reference = edgePoint(*found, *glue);
    }
    return nearestSite(*found, reference);
}

} // namespace pellavo::formats
