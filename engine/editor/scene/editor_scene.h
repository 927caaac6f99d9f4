// The editor's read-only view of one container (a slide, layout or master) of one
// document revision: which objects it holds, where each lies on the slide, which one
// is under a point or a marquee, and which top-level object owns a nested one.
//
// A scene is made for every revision the editor shows, so making one costs nothing
// but the resolver: scene objects, their frames and hit paths are made on first
// request and kept for the scene's life. Nothing in it is ever invalidated; a new
// revision or container means a new scene. Resolved objects outlive scenes in the
// controller's resolve cache, and hit paths live as long as their resolved object.
// Interface thread only.
#pragma once

#include "engine/editor/scene_object.h"
#include "model/base/ref.h"
#include "model/document/presentation.h"
#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/vec2.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace pellavo::model {
class DocumentState;
class ResolveCache;
class Resolver;
struct ResolvedObject;
} // namespace pellavo::model

namespace pellavo::engine {

class HitPaths;
struct ObjectFragment;

// Reads the bytes of a media item; none when the read fails.
using MediaReader = std::function<std::optional<QByteArray>(const QString& mediaId)>;

// What a point hit: the selectable object at the level of the searched scope, and
// the innermost object actually under the point (the same unless id is a group or
// diagram).
struct SceneHit {
    QString id;
    QString leafId;

    bool operator==(const SceneHit&) const = default;
    // "SceneHit(g1 › s3)", or "SceneHit(s3)" when both ids are the same.
    [[nodiscard]] QString toString() const;
};

class EditorScene {
public:
    // containerId is the edited slide, layout or master (none: nothing shown).
    EditorScene(model::Presentation presentation, std::optional<QString> containerId,
                std::shared_ptr<model::ResolveCache> cache);
    ~EditorScene();
    EditorScene(const EditorScene&) = delete;
    EditorScene& operator=(const EditorScene&) = delete;

    [[nodiscard]] const model::Presentation& presentation() const { return m_presentation; }
    [[nodiscard]] const std::optional<QString>& containerId() const { return m_containerId; }
    // The slide, layout or master shown; null when the id names none of them.
    [[nodiscard]] const model::EntityRef& container() const;
    // The scene object of a slide object of this container; null for anything else
    // (the answer, null included, is kept).
    [[nodiscard]] model::Ref<SceneObject> objectFor(const QString& id) const;
    // How many scene objects were made so far.
    [[nodiscard]] size_t builtObjectCount() const { return m_objects.size(); }

    // The container's children without a scope, else the children of the scope
    // object when it is a group or diagram (empty otherwise), bottom to top.
    [[nodiscard]] QStringList childIds(const std::optional<QString>& scopeId) const;
    // childIds that have a scene object and are not hidden.
    [[nodiscard]] QStringList visibleChildIds(const std::optional<QString>& scopeId) const;
    // From the scope's child space to the slide; the identity without a scope or for
    // a scope outside the scene.
    [[nodiscard]] model::Affine objectTransform(const std::optional<QString>& scopeId) const;
    // (0, 0, slide width, slide height) in EMU.
    [[nodiscard]] model::Box slideBox() const;
    // The union of the bounds of the ids that have a scene object; none without any.
    [[nodiscard]] std::optional<model::Box> boundsOf(const QStringList& ids) const;
    // boundsOf as an unrotated, unflipped frame.
    [[nodiscard]] std::optional<model::ObjectFrame> boundsFrame(const QStringList& ids) const;
    // Calls visit with each leaf of id, depth first in child order (the object itself
    // when it has no members) until visit answers false.
    void forEachLeaf(const QString& id, const std::function<bool(const SceneObject&)>& visit) const;
    // The box a marquee must enclose: the union of the leaves' bounds for a group or
    // diagram (its own bounds without leaves), else the object's bounds.
    [[nodiscard]] model::Box visualBounds(const SceneObject& object) const;
    // Among id and its ancestors, the one whose parent is the scope (the container
    // without a scope); none beyond 34 steps or past an id that is no slide object.
    [[nodiscard]] std::optional<QString> childOfScope(const QString& id, const std::optional<QString>& scopeId) const;
    // The children of the scope a marquee selects, in child order: enclosed entirely
    // (edges count), or with touch any visible leaf's true outline overlapping it.
    // Hidden and locked children are never taken.
    [[nodiscard]] QStringList objectsInBox(const model::Box& box, const std::optional<QString>& scopeId,
                                           bool touch) const;
    // The frontmost child of the scope under point (slide EMU) within tolerance
    // (EMU). Hidden and locked children are skipped; members of a group are searched
    // front to back, hidden ones skipped and locked ones not.
    [[nodiscard]] std::optional<SceneHit> hitTest(model::Vec2 point, double tolerance,
                                                  const std::optional<QString>& scopeId) const;
    // The leaf of object under point, or none; a group is hit only through a member.
    [[nodiscard]] std::optional<QString> hitObject(const SceneObject& object, model::Vec2 point,
                                                   double tolerance) const;
    // A copy of the ids that are children of the scope (back to front, with what
    // is nested in them), the top ones re-framed into slide coordinates, with the
    // media, named styles and theme colours they use; none when no id is a child
    // of the scope. Media bytes are read through readMedia on first request.
    [[nodiscard]] std::shared_ptr<const ObjectFragment> fragment(const QStringList& ids,
                                                                 const std::optional<QString>& scopeId,
                                                                 model::DocumentState* source,
                                                                 const QString& fragmentId,
                                                                 const MediaReader& readMedia) const;
    // The hit paths of a resolved object, made once per resolved object and shared
    // by every scene.
    [[nodiscard]] static model::Ref<HitPaths> hitPathsOf(const model::Ref<model::ResolvedObject>& resolved);

private:
    // A scope's children front to back, their scene objects made as far as a walk
    // has needed them: a warm hit test runs down a plain array.
    struct FrontToBack {
        QStringList ids; // bottom to top, as stored
        std::vector<model::Ref<SceneObject>> objects;
    };

    [[nodiscard]] const QString& scopeContainer(const std::optional<QString>& scopeId) const;
    [[nodiscard]] FrontToBack& frontToBack(const std::optional<QString>& scopeId) const;
    // Whether point may hit a leaf: inside its bounds grown by the tolerance and its
    // line, the farthest any exact test reaches.
    [[nodiscard]] static bool nearLeaf(const SceneObject& leaf, model::Vec2 point, double tolerance);

    model::Presentation m_presentation;
    std::optional<QString> m_containerId;
    std::unique_ptr<model::Resolver> m_resolver;
    mutable std::unordered_map<QString, model::Ref<SceneObject>> m_objects;
    mutable std::optional<model::EntityRef> m_container;
    mutable std::unordered_map<QString, FrontToBack> m_frontToBack; // by scope id, "" for the container
};

} // namespace pellavo::engine
