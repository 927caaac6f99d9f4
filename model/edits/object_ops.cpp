/*
 * Walks the object trees of a presentation revision and builds from them either copies or the list
 * of entity operations that deletes objects. An object names its parent in its base and a
 * container lists its children, so both directions have to be kept in step here. copy works on the
 * result of collect, and delete_ on the set filled by collectForRemoval, so both handle a
 * selection together with what is nested in it. delete_ gathers its edits in Replacements, so that
 * several edits to one entity end as one operation from the revision's state to the final one.
 */
#include "model/edits/object_ops.h"

#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/objects/connector_object.h"
#include "model/objects/object_container.h"
#include "model/objects/slide_object.h"

#include <stdexcept>

namespace pellavo::model {

std::vector<Ref<SlideObject>> ObjectOps::collect(const Presentation& presentation, const QStringList& ids)
{
    std::vector<Ref<SlideObject>> out;
    QSet<QString> seen;
    for (const QString& id : presentation.withoutNested(ids)) {
        Ref<SlideObject> top = presentation.object(id);
        if (seen.contains(id))
            continue;
        seen.insert(id);
        out.push_back(top);
        // Pre-order with an explicit stack; seen guards a broken store with a cycle.
        struct Frame {
            QStringList children;
            qsizetype next;
        };
        std::vector<Frame> stack;
        if (const ObjectContainer* c = ObjectContainer::of(*top))
            stack.push_back({c->children(), 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next == f.children.size()) {
                stack.pop_back();
                continue;
            }
            // The id is copied out and next is advanced before the push below, because push_back
            // can reallocate the stack and leave f dangling.
            const QString childId = f.children[f.next++];
            Ref<SlideObject> child = entityCast<SlideObject>(presentation[childId]);
            // A child id that names no slide object is passed over, while a bad top-level id
            // throws in presentation.object above.
            if (!child || seen.contains(childId))
                continue;
            seen.insert(childId);
            out.push_back(child);
            if (const ObjectContainer* c = ObjectContainer::of(*child))
                stack.push_back({c->children(), 0});
        }
    }
    return out;
}

ObjectCopy ObjectOps::copy(const Presentation& presentation, const QStringList& ids, const QString& containerId,
                           RandomIdSource& idSource, bool keepMatchKeys, const IdTakenTest& taken)
{
    const QStringList topIds = presentation.withoutNested(ids);
    const QSet<QString> top(topIds.begin(), topIds.end());
    const std::vector<Ref<SlideObject>> collected = collect(presentation, ids);

    ObjectCopy result;
    const IdTakenTest inRevision = [&](const QString& id) { return presentation.contains(id); };
    // All new ids are drawn before the first object is rewritten, so that a connector or a child
    // list can refer to an object that comes later in the list.
    for (const auto& object : collected)
        result.idMap.insert(object->id(), idSource.next(IdKind::object, taken ? taken : inRevision));

    const auto mapEnd = [&](const std::optional<ConnectorEnd>& end) -> std::optional<ConnectorEnd> {
        if (!end)
            return std::nullopt;
        const auto it = result.idMap.constFind(end->objectId);
        if (it == result.idMap.constEnd())
            return std::nullopt;
        return ConnectorEnd{*it, end->site};
    };

    result.objects.reserve(collected.size());
    for (const auto& object : collected) {
        ObjectBase base = object->base();
        // For a group g with a child c copied into a slide s, the copy of g gets s as parent and
        // the copy of c gets the new id of g, which is in the map because collect returned g as
        // well.
        base.parentId = top.contains(object->id()) ? containerId
                                                   : result.idMap.value(base.parentId, base.parentId);
        // Only the copy receives the id as its key; the source object is left alone. A caller that
        // wants the two to match must also give the source a key, as SlideOps::duplicateSlides
        // does.
        if (keepMatchKeys)
            base.matchKey = object->base().matchKey.value_or(object->id());
        else
            base.matchKey = std::nullopt;
        Ref<SlideObject> out = object->withId(result.idMap.value(object->id()))->withBase(std::move(base));
        // At this point the copied container still lists the children of its source. The list is
        // rewritten in the same order with the new ids, and a child that collect passed over is
        // left out.
        if (const ObjectContainer* container = ObjectContainer::of(*out)) {
            QStringList children;
            for (const QString& child : container->children()) {
                const auto it = result.idMap.constFind(child);
                if (it != result.idMap.constEnd())
                    children.push_back(*it);
            }
            out = entityCast<SlideObject>(container->withChildren(std::move(children)));
        }
        if (auto connector = entityCast<ConnectorObject>(out))
            out = connector->withEnds(mapEnd(connector->start()), mapEnd(connector->end()));
        result.objects.push_back(std::move(out));
    }
    return result;
}

void ObjectOps::collectForRemoval(const Presentation& presentation, const QString& id, QSet<QString>& removed,
                                  QStringList* order)
{
    // The removed set doubles as the visited set, so repeated calls with one set add up a whole
    // selection, and an id that is already present ends the walk along that branch.
    std::vector<QString> stack{id};
    while (!stack.empty()) {
        const QString next = stack.back();
        stack.pop_back();
        if (removed.contains(next))
            continue;
        Ref<SlideObject> object = entityCast<SlideObject>(presentation[next]);
        if (!object)
            continue;
        removed.insert(next);
        if (order)
            order->push_back(next);
        if (const ObjectContainer* c = ObjectContainer::of(*object)) {
            const QStringList& children = c->children();
            // Pushed from last to first, so that the first child is popped next and order lists
            // siblings as their container does.
            for (qsizetype i = children.size(); i-- > 0;)
                stack.push_back(children[i]);
        }
    }
}

// Looks one level up only. An id that names no slide object gives false, and so does an object of
// which just the grandparent is in the set; a set filled by collectForRemoval holds the parent in
// that case too.
bool ObjectOps::parentRemoved(const Presentation& presentation, const QString& id, const QSet<QString>& removed)
{
    Ref<SlideObject> object = entityCast<SlideObject>(presentation[id]);
    return object && removed.contains(object->base().parentId);
}

namespace {

// Containers nest at most this deep in a sound document; the walks stop there so
// that a broken store with a cycle still ends.
constexpr int kMaxDepth = 34;

// An ordered map of the entities a change replaces.
class Replacements {
public:
    // Prefers the pending version of an entity to the one in the revision, so that a later edit
    // builds on an earlier one.
    [[nodiscard]] EntityRef get(const Presentation& presentation, const QString& id) const
    {
        const auto it = m_index.constFind(id);
        return it == m_index.constEnd() ? presentation[id] : m_entries[size_t(*it)].second;
    }
    // A second put for the same id replaces the value but keeps the position of the first. The
    // index stores positions rather than pointers, because the vector moves its elements when it
    // grows.
    void put(const QString& id, EntityRef entity)
    {
        const auto it = m_index.constFind(id);
        if (it != m_index.constEnd()) {
            m_entries[size_t(*it)].second = std::move(entity);
            return;
        }
        m_index.insert(id, qsizetype(m_entries.size()));
        m_entries.emplace_back(id, std::move(entity));
    }
    [[nodiscard]] const std::vector<std::pair<QString, EntityRef>>& entries() const { return m_entries; }

private:
    std::vector<std::pair<QString, EntityRef>> m_entries;
    QHash<QString, qsizetype> m_index;
};

// The returned reference points into the entity, so the caller must keep its own reference to that
// entity for as long as it uses the container.
const ObjectContainer& requireContainer(const EntityRef& entity, const QString& id)
{
    if (!entity)
        throw std::logic_error("não há entidade com o identificador " + id.toStdString());
    const ObjectContainer* container = ObjectContainer::of(*entity);
    if (!container)
        throw std::logic_error("a entidade " + id.toStdString() + " não é um ObjectContainer");
    return *container;
}

} // namespace

Change ObjectOps::delete_(const Presentation& presentation, const QStringList& ids, EditName name)
{
    // Collect: every deleted object once, and the selected ones not covered by a
    // selected ancestor.
    QSet<QString> removed;
    QStringList removedOrder;
    QStringList roots;
    for (const QString& id : ids) {
        const auto object = presentation.find<SlideObject>(id);
        // With the ids child, group the child becomes a root first and the group second, and the
        // filter after the loop drops the child again, so the count is 1. With group, child the
        // child is already in removed and is skipped here.
        if (!object || removed.contains(id))
            continue;
        if (!roots.contains(id))
            roots.push_back(id);
        collectForRemoval(presentation, id, removed, &removedOrder);
    }
    roots.removeIf([&](const QString& id) { return removed.contains(presentation.object(id)->base().parentId); });

    // Detach the roots from their containers and note the slides, layouts and
    // masters that hold them.
    Replacements replaced;
    QStringList tops;
    for (const QString& id : roots) {
        const QString parentId = presentation.object(id)->base().parentId;
        // Read through replaced and not from the revision: when two roots share a parent, the
        // second must start from a child list that already lacks the first.
        const EntityRef parent = replaced.get(presentation, parentId);
        const ObjectContainer& container = requireContainer(parent, parentId);
        QStringList children = container.children();
        children.removeAll(id);
        replaced.put(parentId, container.withChildren(std::move(children)));

        QString current = id;
        for (int step = 0; step < kMaxDepth; ++step) {
            const EntityRef entity = presentation[current];
            if (!entity)
                break;
            const SlideObject* object = slideObjectOf(*entity);
            if (!object) {
                if (!tops.contains(current))
                    tops.push_back(current);
                break;
            }
            current = object->base().parentId;
        }
    }

    for (const QString& topId : tops) {
        // The slide may already have a shortened child list in replaced; a copy made from the
        // revision's slide would bring the deleted ids back. A layout or master fails the cast and
        // only has its connectors checked.
        if (auto slide = entityCast<Slide>(replaced.get(presentation, topId))) {
            const Ref<AnimationTimeline> timeline = AnimationTimeline::withoutTargets(slide->timeline(), removed);
            if (timeline != slide->timeline())
                replaced.put(topId, slide->copyWith({.timeline = timeline}));
        }
        const EntityRef top = presentation[topId];
        if (!top)
            continue;
        for (const Ref<SlideObject>& object : presentation.objectsUnder(*top)) {
            auto connector = entityCast<ConnectorObject>(object);
            // Connectors that are being deleted are skipped, so that none of them gets a
            // replacement as well as a deletion.
            if (!connector || removed.contains(connector->id()))
                continue;
            const bool startGone = connector->start() && removed.contains(connector->start()->objectId);
            const bool endGone = connector->end() && removed.contains(connector->end()->objectId);
            if (!startGone && !endGone)
                continue;
            replaced.put(connector->id(),
                         connector->withEnds(startGone ? std::nullopt : connector->start(),
                                             endGone ? std::nullopt : connector->end()));
        }
    }

    std::vector<EntityOp> ops;
    ops.reserve(replaced.entries().size() + size_t(removedOrder.size()));
    for (const auto& [id, after] : replaced.entries())
        ops.push_back(EntityOp{id, presentation[id], after});
    for (const QString& id : removedOrder)
        ops.push_back(EntityOp{id, presentation[id], nullptr});
    return Change(std::move(ops), ChangeName{name, int(roots.size())});
}

} // namespace pellavo::model
