// Glue targets: between the four standard glue points ODF numbers on a shape
// (0 top, 1 right, 2 bottom, 3 left) and the connection sites of the shape's
// outline that the model's connector ends name by index.
//
// Reading maps a glue number to a site; writing and patching map a site back
// to the glue number whose edge midpoint lies nearest, so a connector read
// and written again keeps its sites. Pure geometry over one revision: nothing
// here throws for a missing or odd target, it simply has no target.
#pragma once

#include "model/geometry/affine.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/vec2.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {
class Presentation;
class Resolver;
} // namespace pellavo::model

namespace pellavo::formats {

class OdpGlue {
public:
    // One glued object as the glue operations see it.
    struct Target {
        model::EmuFrame frame;           // resolved, in its parent's coordinates
        std::vector<model::Vec2> sites;  // the outline's connection sites on the slide, in order
        model::Affine transform;         // the frame's box (0..w, 0..h) to the slide, flips left out
    };

    // The object as a glue target; nothing when no slide object has the id.
    // Resolves the object (cached by the resolver).
    [[nodiscard]] static std::optional<Target> target(const model::Presentation& presentation,
                                                      model::Resolver& resolver, const QString& objectId);
    // The midpoint of the frame's edge for glue 0..3 on the slide; any other
    // number counts as 3. Edge midpoints do not follow the frame's flips.
    [[nodiscard]] static model::Vec2 edgePoint(const Target& target, int64_t glue);
    // The glue 0..3 whose edge midpoint lies nearest to the point (the first of equals).
    [[nodiscard]] static int nearestEdge(const Target& target, model::Vec2 point);
    // The index of the site nearest to the point (the first of equals; 0 when no
    // distance is finite).
    [[nodiscard]] static int nearestSite(const Target& target, model::Vec2 point);
    // The site a glued connector end names. A given own site is kept while its
    // nearest edge is the glue's; otherwise the site nearest to the glue's edge
    // midpoint, or to the connector's own end point for a glue outside 0..3 or
    // none. Without a target or sites: the glue as it is (0 without one, a
    // negative number as 0).
    [[nodiscard]] static int siteIndexForGlue(const model::Presentation& presentation, model::Resolver& resolver,
                                              const QString& objectId, std::optional<int64_t> glue,
                                              std::optional<int64_t> site, model::Vec2 point);
};

} // namespace pellavo::formats
