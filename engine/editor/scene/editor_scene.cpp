/*
 * Answers geometric questions about one container of one document revision, building what it needs
 * on demand. objectFor is the gate: it admits objects owned by the container, resolves them and
 * keeps the answer, and the bounds, marquee, hit test and fragment queries get their objects
 * through it. Groups are walked in two ways: forEachLeaf uses an explicit stack, while hitObject
 * recurses over cached front-to-back lists. The const methods fill mutable caches without a lock,
 * so a scene must stay on one thread; the hit path table is shared between scenes and has its own
 * mutex.
 */
#include "engine/editor/scene/editor_scene.h"

#include "engine/editor/hit_paths.h"
#include "engine/editor/hit_test.h"
#include "engine/editor/scene/object_fragment.h"
#include "model/document/document_root.h"
#include "model/edits/group_geometry.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/frame_math.h"
#include "model/media/media_item.h"
#include "model/objects/master.h"
#include "model/text/text_body.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"
#include "model/resolve/resolved_appearance.h"
#include "model/resolve/resolver.h"

#include <map>
#include <mutex>

namespace pellavo::engine {

using namespace pellavo::model;

namespace {

// How far the ancestor walk goes before it gives up (a parent cycle, or nesting
// deeper than any document holds).
constexpr int kMaxAncestorSteps = 34;

// Hit paths by resolved object, for every scene of the process. Weak keys keep a
// freed object's address from being taken for a new one; expired entries are swept
// whenever the table has doubled since the last sweep.
class HitPathTable {
public:
    Ref<HitPaths> get(const Ref<ResolvedObject>& resolved)
    {
        const std::weak_ptr<const ResolvedObject> key = resolved;
        {
            std::lock_guard lock(m_mutex);
            if (const auto it = m_paths.find(key); it != m_paths.end())
                return it->second;
        }
        // The build runs with the mutex released, so other lookups need not wait for it. Two
        // callers may therefore build paths for the same object; the later emplace leaves the
        // stored entry alone, and that caller still returns the paths it built.
        Ref<HitPaths> paths = HitPaths::build(*resolved);
        std::lock_guard lock(m_mutex);
        m_paths.emplace(key, paths);
        // The first sweep comes at 64 entries. If 100 survive a sweep, the next one comes at 2 *
        // 100 + 64 = 264, which spreads the cost of scanning the table over many insertions.
        if (m_paths.size() >= 2 * m_sweptSize + 64) {
            std::erase_if(m_paths, [](const auto& entry) { return entry.first.expired(); });
            m_sweptSize = m_paths.size();
        }
        return paths;
    }

private:
    std::mutex m_mutex;
    // owner_less orders keys by their control block, not by the object pointer, so an entry keeps
    // its place in the map after its object has died.
    std::map<std::weak_ptr<const ResolvedObject>, Ref<HitPaths>, std::owner_less<>> m_paths;
    size_t m_sweptSize = 0;
};

HitPathTable& hitPathTable()
{
    static HitPathTable table;
    return table;
}

bool isShownContainerKind(EntityKind kind)
{
    return kind == EntityKind::slide || kind == EntityKind::layout || kind == EntityKind::master;
}

} // namespace

QString SceneHit::toString() const
{
    QString text = QStringLiteral("SceneHit(") + id;
    if (leafId != id)
        text += QStringLiteral(" › ") + leafId;
    return text + u')';
}

// The resolver is built from the member m_presentation, as the parameter has been moved from by
// then. This relies on m_presentation being declared before m_resolver in the class.
EditorScene::EditorScene(Presentation presentation, std::optional<QString> containerId,
                         std::shared_ptr<ResolveCache> cache)
    : m_presentation(std::move(presentation)), m_containerId(std::move(containerId)),
      m_resolver(std::make_unique<Resolver>(m_presentation, std::move(cache)))
{
}

// Defined here because the header merely forward-declares Resolver, and destroying the unique_ptr
// needs the complete type.
EditorScene::~EditorScene() = default;

const EntityRef& EditorScene::container() const
{
    // Two levels of emptiness: an empty optional means the lookup has not run yet, a null
    // reference inside it means it ran and found nothing to show. The second case is thus not
    // looked up again.
    if (!m_container) {
        EntityRef entity = m_containerId ? m_presentation[*m_containerId] : nullptr;
        m_container = entity && isShownContainerKind(entity->kind()) ? entity : nullptr;
    }
    return *m_container;
}

Ref<SceneObject> EditorScene::objectFor(const QString& id) const
{
    if (const auto it = m_objects.find(id); it != m_objects.end())
        return it->second;
    Ref<SceneObject> made;
    const EntityRef entity = m_presentation[id];
    const SlideObject* object = entity ? slideObjectOf(*entity) : nullptr;
    if (object && container()) {
        const EntityRef owner = m_presentation.ownerOf(id);
        // The dereference relies on the container() check above: a non-null container implies that
        // m_containerId is set.
        if (owner && owner->id() == *m_containerId) {
            // Resolving can throw std::logic_error. Catching it here costs the scene this one
            // object instead of failing the whole query.
            try {
                made = std::make_shared<SceneObject>(std::static_pointer_cast<const SlideObject>(entity),
                                                     m_resolver->resolveObject(id), groupTransformOf(m_presentation, id));
            } catch (const std::logic_error&) {
                made = nullptr; // a dangling reference inside the document
            }
        }
    }
    // Null is stored too, so an id that is foreign or fails to resolve is tried once per scene.
    // Callers must expect null and skip it.
    m_objects.emplace(id, made);
    return made;
}

QStringList EditorScene::childIds(const std::optional<QString>& scopeId) const
{
    if (!scopeId)
        return container() ? childIdsOf(*container()) : QStringList();
    const Ref<SceneObject> scope = objectFor(*scopeId);
    return scope && scope->isContainer() ? childIdsOf(*scope->object()) : QStringList();
}

QStringList EditorScene::visibleChildIds(const std::optional<QString>& scopeId) const
{
    QStringList visible;
    for (const QString& id : childIds(scopeId)) {
        const Ref<SceneObject> object = objectFor(id);
        if (object && !object->hidden())
            visible.push_back(id);
    }
    return visible;
}

Affine EditorScene::objectTransform(const std::optional<QString>& scopeId) const
{
    if (!scopeId)
        return Affine::identity;
    const Ref<SceneObject> scope = objectFor(*scopeId);
    if (!scope)
        return Affine::identity;
    // Two steps: the scope's child space into the space the scope lies in, which depends on its
    // resolved frame, and from there to the slide.
    return scope->parentToSlide().multiply(scope->object()->childTransform(scope->resolved()->frame));
}

Box EditorScene::slideBox() const
{
    const auto root = m_presentation.find<DocumentRoot>(Presentation::rootId());
    if (!root)
        return {};
    return {0, 0, double(root->slideSize().width), double(root->slideSize().height)};
}

std::optional<Box> EditorScene::boundsOf(const QStringList& ids) const
{
    std::optional<Box> bounds;
    for (const QString& id : ids) {
        if (const Ref<SceneObject> object = objectFor(id))
            bounds = bounds ? bounds->unionWith(object->bounds()) : object->bounds();
    }
    return bounds;
}

std::optional<ObjectFrame> EditorScene::boundsFrame(const QStringList& ids) const
{
    const auto bounds = boundsOf(ids);
    if (!bounds)
        return std::nullopt;
    // Only position and size are copied; rotation and flips keep the defaults of a fresh
    // ObjectFrame.
    ObjectFrame frame;
    frame.x = bounds->x;
    frame.y = bounds->y;
    frame.width = bounds->width;
    frame.height = bounds->height;
    return frame;
}

void EditorScene::forEachLeaf(const QString& id, const std::function<bool(const SceneObject&)>& visit) const
{
    // An explicit stack of child lists: deep nesting costs no recursion.
    const Ref<SceneObject> top = objectFor(id);
    if (!top)
        return;
    if (!top->isContainer()) {
        // The answer of visit is irrelevant here, as there is no further leaf to go on to.
        visit(*top);
        return;
    }
    struct Level {
        QStringList ids;
        qsizetype next = 0;
    };
    std::vector<Level> stack{{childIdsOf(*top->object()), 0}};
    // The depth limit also ends a walk through a group that contains itself. Reaching it stops the
    // walk as a whole: once a 35th list is open, the remaining siblings on the outer levels are
    // not visited either.
    while (!stack.empty() && stack.size() <= size_t(kMaxAncestorSteps)) {
        Level& level = stack.back();
        if (level.next >= level.ids.size()) {
            stack.pop_back();
            continue;
        }
        // next is advanced before the push_back below, which may reallocate the stack and leave
        // level dangling. Nothing may use level after that push.
        const Ref<SceneObject> object = objectFor(level.ids.at(level.next++));
        if (!object)
            continue;
        if (object->isContainer())
            stack.push_back({childIdsOf(*object->object()), 0});
        else if (!visit(*object))
            return;
    }
}

Box EditorScene::visualBounds(const SceneObject& object) const
{
    if (!object.isContainer())
        return object.bounds();
    std::optional<Box> bounds;
    forEachLeaf(object.id(), [&bounds](const SceneObject& leaf) {
        bounds = bounds ? bounds->unionWith(leaf.bounds()) : leaf.bounds();
        return true;
    });
    return bounds.value_or(object.bounds());
}

const QString& EditorScene::scopeContainer(const std::optional<QString>& scopeId) const
{
    // A static, because the function returns a reference and needs an empty string that outlives
    // the call.
    static const QString none;
    return scopeId ? *scopeId : (m_containerId ? *m_containerId : none);
}

std::optional<QString> EditorScene::childOfScope(const QString& id, const std::optional<QString>& scopeId) const
{
    const QString& scope = scopeContainer(scopeId);
    QString current = id;
    // Example: s3 lies in group g1, which lies on the slide. Without a scope, s3's parent g1 is no
    // match, then g1's parent is, so the answer is g1; with scope g1 the first step already
    // answers s3.
    for (int step = 0; step < kMaxAncestorSteps; ++step) {
        const EntityRef entity = m_presentation[current];
        const SlideObject* object = entity ? slideObjectOf(*entity) : nullptr;
        if (!object)
            return std::nullopt;
        const QString& parent = object->base().parentId;
        if (parent.isEmpty())
            return std::nullopt;
        if (parent == scope)
            return current;
        current = parent;
    }
    return std::nullopt;
}

QStringList EditorScene::objectsInBox(const Box& box, const std::optional<QString>& scopeId, bool touch) const
{
    QStringList ids;
    for (const QString& id : childIds(scopeId)) {
        const Ref<SceneObject> object = objectFor(id);
        if (!object || object->hidden() || object->locked())
            continue;
        bool taken = false;
        if (!touch) {
            taken = box.containsBox(visualBounds(*object));
        } else if (object->isContainer()) {
            // The visitor answers false once a leaf touches the box, so the walk ends at the first
            // match.
            forEachLeaf(id, [&](const SceneObject& leaf) {
                if (!leaf.hidden() && FrameMath::touchesBox(leaf.corners(), box))
                    taken = true;
                return !taken;
            });
        } else {
            taken = FrameMath::touchesBox(object->corners(), box);
        }
        if (taken)
            ids.push_back(id);
    }
    return ids;
}

EditorScene::FrontToBack& EditorScene::frontToBack(const std::optional<QString>& scopeId) const
{
    const QString key = scopeId.value_or(QString());
    auto it = m_frontToBack.find(key);
    if (it == m_frontToBack.end())
        it = m_frontToBack.emplace(key, FrontToBack{childIds(scopeId), {}}).first;
    // The reference stays valid while further scopes are added, since an unordered_map does not
    // move its elements on rehashing. hitTest and hitObject depend on this: they hold their list
    // while the recursion inserts lists for nested groups.
    return it->second;
}

bool EditorScene::nearLeaf(const SceneObject& leaf, Vec2 point, double tolerance)
{
    const ResolvedAppearance& look = leaf.resolved()->appearance;
    // The scales can widen the margin but not shrink it, because 1 is among the candidates. With
    // tolerance 10, line width 4 and scales 2 and 0.5, the margin is (10 + 4 * 2) * 1.5 = 27.
    const auto [sx, sy] = leaf.boxToSlide().axisScales();
    const double line = look.lineWidth > 0 ? double(look.lineWidth) : 0.0;
    // A turned box grown by m reaches at most m·√2 beyond the bounds of the turned box.
    const double margin = (tolerance + line * std::max({1.0, sx, sy})) * 1.5;
    const Box& b = leaf.bounds();
    // Written to let NaN through to the exact test, which decides on its own.
    return !(point.x < b.x - margin || point.x > b.x + b.width + margin || point.y < b.y - margin
             || point.y > b.y + b.height + margin);
}

std::optional<SceneHit> EditorScene::hitTest(Vec2 point, double tolerance, const std::optional<QString>& scopeId) const
{
    FrontToBack& children = frontToBack(scopeId);
    const qsizetype count = children.ids.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The list grows by one just when the walk reaches its end, so a hit near the front leaves
        // the objects behind it unmade. ids run bottom to top, hence the mirrored index: with
        // three children, i = 0 takes ids[2]. Null objects are stored as well, which keeps
        // positions and ids in step.
        if (size_t(i) == children.objects.size())
            children.objects.push_back(objectFor(children.ids.at(count - 1 - i)));
        const SceneObject* object = children.objects[size_t(i)].get();
        if (!object || object->hidden() || object->locked())
            continue;
        if (auto leaf = hitObject(*object, point, tolerance))
            return SceneHit{object->id(), *leaf};
    }
    return std::nullopt;
}

std::optional<QString> EditorScene::hitObject(const SceneObject& object, Vec2 point, double tolerance) const
{
    if (!object.isContainer()) {
        // The cheap bounds check comes first, so that hit paths need not be requested for leaves
        // far from the point.
        if (nearLeaf(object, point, tolerance) && hitTestObject(object, point, tolerance, &EditorScene::hitPathsOf))
            return object.id();
        return std::nullopt;
    }
    // A group's own box catches nothing: only its members can be hit.
    FrontToBack& members = frontToBack(object.id());
    const qsizetype count = members.ids.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (size_t(i) == members.objects.size())
            members.objects.push_back(objectFor(members.ids.at(count - 1 - i)));
        const SceneObject* child = members.objects[size_t(i)].get();
        // Unlike hitTest, this does not check locked: a locked member still counts as part of its
        // group, and the hit selects the group's top object.
        if (!child || child->hidden())
            continue;
        if (auto leaf = hitObject(*child, point, tolerance))
            return leaf;
    }
    return std::nullopt;
}

Ref<HitPaths> EditorScene::hitPathsOf(const Ref<ResolvedObject>& resolved)
{
    return hitPathTable().get(resolved);
}

std::shared_ptr<const ObjectFragment> EditorScene::fragment(const QStringList& ids,
                                                           const std::optional<QString>& scopeId,
                                                           DocumentState* source, const QString& fragmentId,
                                                           const MediaReader& readMedia) const
{
    QStringList roots;
    // Iterating over the children rather than ids puts the roots in stacking order whatever the
    // order of ids, and drops duplicates and ids outside the scope.
    for (const QString& id : childIds(scopeId)) {
        if (ids.contains(id))
            roots.push_back(id);
    }
    if (roots.isEmpty())
        return nullptr;
    auto fragment = std::make_shared<ObjectFragment>();
    fragment->id = fragmentId;
    fragment->source = source;
    fragment->containerId = m_containerId;
    fragment->rootIds = roots;
    const Affine scope = objectTransform(scopeId);

    QStringList texts;
    std::vector<std::pair<QString, bool>> stack; // (id, top), depth first in child order
    // Pushed in reverse so that the first root is popped first. For roots a and b, with c and d
    // inside a, the copies come out as a, c, d, b: a parent precedes its members, and siblings
    // stay back to front.
    for (auto it = roots.crbegin(); it != roots.crend(); ++it)
        stack.emplace_back(*it, true);
    while (!stack.empty()) {
        // The pair is copied, not bound by reference, because pop_back destroys the element.
        const auto [id, top] = stack.back();
        stack.pop_back();
        const Ref<SceneObject> object = objectFor(id);
        if (!object)
            continue;
        Ref<SlideObject> copy = object->object();
        // Nested objects keep their stored frames, which are relative to their group; moving them
        // as well would apply the scope's transform twice.
        if (top)
            copy = copy->withFrame(FrameMath::transform(object->frame(), scope).toEmu());
        fragment->objects.push_back(copy);
        // looks runs parallel to objects, one entry per copy at the same index, so both must be
        // pushed together.
        fragment->looks.push_back(ObjectLook::of(*object->object(), m_presentation));
        if (const Ref<TextBody> body = copy->text(); body && !body->plainText().isEmpty())
            texts.push_back(body->plainText());
        if (object->isContainer()) {
            const QStringList children = childIdsOf(*object->object());
            for (auto child = children.crbegin(); child != children.crend(); ++child)
                stack.emplace_back(*child, false);
        }
    }
    fragment->text = texts.join(u'\n');

    // Media and named styles, following styles based on styles.
    std::function<void(const Entity&)> gather = [&](const Entity& entity) {
        entity.forEachRef([&](const QString& refId, RefKind kind) {
            if (kind == RefKind::media) {
                if (const auto media = m_presentation.find<MediaItem>(refId))
                    fragment->media.emplace(refId, media);
            } else if (kind == RefKind::style && !fragment->styles.count(refId)) {
                if (const auto style = m_presentation.find<NamedStyle>(refId)) {
                    // The style is recorded before its own references are followed. Together with
                    // the count check above, this ends the recursion when styles refer to each
                    // other in a circle, and visits a shared base style once.
                    fragment->styles.emplace(refId, style);
                    gather(*style);
                }
            }
        });
    };
    for (const auto& object : fragment->objects)
        gather(*object);

    const EntityRef look = m_presentation[m_containerId.value_or(QString())];
    if (look) {
        try {
            if (const Ref<Master> master = m_presentation.masterFor(*look)) {
                if (const auto theme = m_presentation.find<DeckTheme>(master->themeId()))
                    fragment->themeColors = theme->colorsOrOffice();
            }
            fragment->colorMap = m_presentation.colorMapFor(*look);
        } catch (const std::logic_error&) {
            // A dangling layout or master: the built-in colours stand.
        }
    }
    fragment->bounds = boundsOf(roots).value_or(Box{});
    if (readMedia) {
        for (const auto& [mediaId, item] : fragment->media) {
            const QString idCopy = mediaId;
            // Deferred means the read runs inside the first get or wait on the future, on the
            // thread that calls it, and not at all if nobody asks. share lets several holders take
            // the same result. The lambda owns copies of the reader and the id because it can run
            // long after this call has returned; whatever the reader refers to must live as long.
            fragment->mediaBytes.emplace(mediaId, std::async(std::launch::deferred, [readMedia, idCopy] {
                try {
                    return readMedia(idCopy);
                } catch (const std::exception&) {
                    // A std::exception from the reader becomes an empty result, so code that asks
                    // for the bytes handles a failed read the same way whether the reader threw or
                    // returned none.
                    return std::optional<QByteArray>();
                }
            }).share());
        }
    }
    return fragment;
}

} // namespace pellavo::engine
