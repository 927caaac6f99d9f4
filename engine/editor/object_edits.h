// Edits the editor makes to objects as a consequence of a gesture.
//
// When a gesture (drag, nudge, flip) changes the geometry of objects, the connectors
// glued to them must follow in the same undo step. followConnectors computes those
// connector edits from the revision after the gesture's own edits; the gesture
// transaction adds them to its change. Everything here is pure computation on one
// revision plus the editor's resolve cache, which it fills on misses (so one thread
// at a time, like the cache itself).
#pragma once

#include "model/base/ref.h"
#include "model/document/presentation.h"
#include "model/geometry/vec2.h"
#include "model/objects/connector_object.h"
#include "model/objects/connector_reroute.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {
class ResolveCache;
class Resolver;
} // namespace pellavo::model

namespace pellavo::engine {

// Connectors by id, in the order they were found: the connectors as they must now be.
using FollowedConnectors = std::vector<std::pair<QString, model::Ref<model::ConnectorObject>>>;

class ObjectEdits {
public:
    // Where a glued end leaves its object on the slide: the site's outward direction
    // snapped to an axis (a site index out of range counts as angle 0) through the
    // object's resolved frame and its groups, and the object's axis-aligned bounds.
    // None for an absent end or one whose object is not a slide object.
    [[nodiscard]] static std::optional<model::ConnectorExit> exit(const model::Presentation& document,
                                                                  model::Resolver& resolver,
                                                                  const std::optional<model::ConnectorEnd>& end);

    // The slide point of a glued end: the connection site's position (the centre of
    // the resolved box for an index out of range) through the object's resolved frame
    // and its groups. None when the object is not a slide object of the document.
    [[nodiscard]] static std::optional<model::Vec2> attachPoint(const model::Presentation& document,
                                                                model::Resolver& resolver,
                                                                const model::ConnectorEnd& end);

    // The connectors on the owners (slides, layouts, masters) of the changed objects
    // that must follow them. A connector moving with the gesture (its id or one of its
    // groups among movingIds) keeps only the ends glued to changed objects and
    // otherwise stays as dragged. Any other connector with an end glued to a changed
    // object (or to a member of a changed group) gets both ends recomputed: rerouted
    // when it is an elbow with at most one adjust value directly on its owner, else
    // given the straight frame between its ends. The result may hold connectors equal
    // to the current ones. A Resolver over the document with the given cache is made
    // on first need. Connectors whose new frame cannot be stored in EMU are left out.
    [[nodiscard]] static FollowedConnectors followConnectors(const model::Presentation& document,
                                                             const QStringList& changedIds,
                                                             std::shared_ptr<model::ResolveCache> cache,
                                                             const QStringList& movingIds = {});
};

} // namespace pellavo::engine
