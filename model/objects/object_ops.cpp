/*
 * Copies trees of slide objects and builds the change that deletes them. Copying takes two passes:
 * the first gives every object in the plan its new id, the second rewrites parents, child lists
 * and connector ends through the finished id map. Deleting first collects all that goes, then
 * gathers the repairs to what remains, so that several repairs to one entity end in a single
 * operation.
 */
#include "model/objects/object_ops.h"

#include "model/document/ids.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/connector_object.h"
#include "model/objects/object_container.h"
#include "model/objects/slide_object.h"

#include <QSet>

#include <stdexcept>

namespace pellavo::model {

namespace {

// Containers nest at most this deep in a sound document; the walks stop there so
// that a broken store with a cycle still ends.
constexpr int kMaxDepth = 34;

// The objects under a source, in pre-order, each with the id of its copied parent.
struct CopyPlan {
    // source is still the stored object with its old id and parent; the new id is found in idMap
    // under the source's id.
    struct Item {
        Ref<SlideObject> source;
        QString newParentId;
    };
    std::vector<Item> items;
    QHash<QString, QString> idMap;
};

void planCopy(const Presentation& presentation, const Ref<SlideObject>& source, const QString& newParentId,
              RandomIdSource& idSource, CopyPlan& plan, int depth)
{
    if (plan.idMap.contains(source->id()))
        return; // a child listed twice is copied once
    const QString newId =
        idSource.next(IdKind::object, [&presentation](const QString& id) { return presentation.contains(id); });
    // Recorded before the children are visited, so a child list that leads back to this object
    // stops at the test above.
    plan.idMap.insert(source->id(), newId);
    plan.items.push_back({source, newParentId});
    // The object itself is already planned at this point. Starting from depth 0, levels 0 to 34
    // are copied; children below that get no entry in idMap and so drop out of the copied child
    // list.
    if (depth >= kMaxDepth)
        return;
    if (const ObjectContainer* container = ObjectContainer::of(*source))
        for (const QString& childId : container->children())
            if (auto child = presentation.find<SlideObject>(childId))
                planCopy(presentation, child, newId, idSource, plan, depth + 1);
}

// Comes back empty both for an end that was not glued and for one glued to an object outside the
// copy. Otherwise only the object id changes and the site is kept.
std::optional<ConnectorEnd> remapEnd(const std::optional<ConnectorEnd>& end, const QHash<QString, QString>& idMap)
{
    if (!end)
        return std::nullopt;
    const auto it = idMap.constFind(end->objectId);
    if (it == idMap.constEnd())
        return std::nullopt;
    return ConnectorEnd{*it, end->site};
}

// An ordered map of the entities a change replaces.
class Replacements {
public:
    // Returns the latest replacement, or the stored entity when there is none yet. Repairs that
    // may follow an earlier one must read through this, or they would undo it.
    [[nodiscard]] EntityRef get(const Presentation& presentation, const QString& id) const
    {
        const auto it = m_index.constFind(id);
        return it == m_index.constEnd() ? presentation[id] : m_entries[size_t(*it)].second;
    }
    // A second put for the same id overwrites the entity but keeps its first place in the order.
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
    // Holds positions in m_entries and not pointers, because the vector may move its elements as
    // it grows.
    QHash<QString, qsizetype> m_index;
};

// The result points into the entity, so the caller's reference must outlive its use.
const ObjectContainer& requireContainer(const EntityRef& entity, const QString& id)
{
    if (!entity)
        throw std::logic_error("não há entidade com o identificador " + id.toStdString());
    const ObjectContainer* container = ObjectContainer::of(*entity);
    if (!container)
        throw std::logic_error("a entidade " + id.toStdString() + " não é um ObjectContainer");
    return *container;
}

// Walks in pre-order. removed serves as the visited set and for the later lookups; order lists the
// same ids in a repeatable sequence, which the set does not give.
void collectRemoved(const Presentation& presentation, const Ref<SlideObject>& object, QSet<QString>& removed,
                    QStringList& order, int depth)
{
    if (removed.contains(object->id()))
        return;
    removed.insert(object->id());
    order.push_back(object->id());
    if (depth >= kMaxDepth)
        return;
    if (const ObjectContainer* container = ObjectContainer::of(*object))
        for (const QString& childId : container->children())
            if (auto child = presentation.find<SlideObject>(childId))
                collectRemoved(presentation, child, removed, order, depth + 1);
}

} // namespace

ObjectCopy ObjectOps::copy(const Presentation& presentation, const QStringList& ids, const QString& parentId,
                           RandomIdSource& idSource, bool keepMatchKeys)
{
    CopyPlan plan;
    for (const QString& id : presentation.withoutNested(ids))
        planCopy(presentation, presentation.object(id), parentId, idSource, plan, 0);

    ObjectCopy result;
    result.objects.reserve(plan.items.size());
    for (const CopyPlan::Item& item : plan.items) {
        const SlideObject& source = *item.source;
        ObjectBase base = source.base().copyWith({.parentId = item.newParentId});
        base = base.withMatchKey(keepMatchKeys ? std::optional<QString>(source.base().matchKey.value_or(source.id()))
                                               : std::nullopt);
        Ref<SlideObject> copy = source.withBase(std::move(base))->withId(plan.idMap.value(source.id()));
        if (const ObjectContainer* container = ObjectContainer::of(*copy)) {
            QStringList children;
            // Children without a copy, such as ids that name no slide object, are left out of the
            // new list.
            for (const QString& childId : container->children())
                if (const auto it = plan.idMap.constFind(childId); it != plan.idMap.constEnd())
                    children.push_back(*it);
            // container points into the object that copy holds, so it must not be used after this
            // assignment. The static cast relies on withChildren returning the same kind of
            // entity.
            copy = std::static_pointer_cast<const SlideObject>(container->withChildren(std::move(children)));
        }
        // The id map is complete by now, so a connector that comes before its target in the plan
        // is still glued to the target's copy.
        if (auto connector = entityCast<ConnectorObject>(copy))
            copy = connector->withEnds(remapEnd(connector->start(), plan.idMap),
                                       remapEnd(connector->end(), plan.idMap));
        result.objects.push_back(std::move(copy));
    }
    // Moved only here, since the loop above reads the map for each object.
    result.idMap = std::move(plan.idMap);
    return result;
}

Change ObjectOps::delete_(const Presentation& presentation, const QStringList& ids, EditName name)
{
    // Collect: every deleted object once, and the selected ones not covered by a
    // selected ancestor.
    QSet<QString> removed;
    QStringList removedOrder;
    QStringList roots;
    for (const QString& id : ids) {
        const auto object = presentation.find<SlideObject>(id);
        if (!object || removed.contains(id))
            continue;
        if (!roots.contains(id))
            roots.push_back(id);
        collectRemoved(presentation, object, removed, removedOrder, 0);
    }
    // Selection order does not matter. With a group before its child, the child is skipped above
    // as already collected; with the child first, both become roots and the child is dropped here
    // because its parent is removed.
    roots.removeIf([&](const QString& id) { return removed.contains(presentation.object(id)->base().parentId); });

    // Detach the roots from their containers and note the slides, layouts and
    // masters that hold them.
    Replacements replaced;
    QStringList tops;
    for (const QString& id : roots) {
        const QString parentId = presentation.object(id)->base().parentId;
        // Read through replaced so that roots sharing a container add up: deleting a and c from a,
        // b, c stores b, c and then b. Reading the stored container again would bring a back.
        const EntityRef parent = replaced.get(presentation, parentId);
        const ObjectContainer& container = requireContainer(parent, parentId);
        QStringList children = container.children();
        children.removeAll(id);
        replaced.put(parentId, container.withChildren(std::move(children)));

        // Climbs the parent ids to the first entity that is not a slide object. The step limit
        // ends the climb if the parents form a cycle.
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
        // The slide may already have a shortened child list in replaced, so the timeline is
        // changed on that version. removed includes nested objects, so their effects go too.
        if (auto slide = entityCast<Slide>(replaced.get(presentation, topId))) {
            const Ref<AnimationTimeline> timeline = AnimationTimeline::withoutTargets(slide->timeline(), removed);
            if (timeline != slide->timeline())
                replaced.put(topId, slide->copyWith({.timeline = timeline}));
        }
        const EntityRef top = presentation[topId];
        if (!top)
            continue;
        // This walks the stored revision, where the deleted objects are still present, hence the
        // test that skips deleted connectors.
        for (const Ref<SlideObject>& object : presentation.objectsUnder(*top)) {
            auto connector = entityCast<ConnectorObject>(object);
            if (!connector || removed.contains(connector->id()))
                continue;
            const bool startGone = connector->start() && removed.contains(connector->start()->objectId);
            const bool endGone = connector->end() && removed.contains(connector->end()->objectId);
            if (!startGone && !endGone)
                continue;
            // Only the end whose target is gone is cleared; the other keeps its glue.
            replaced.put(connector->id(),
                         connector->withEnds(startGone ? std::nullopt : connector->start(),
                                             endGone ? std::nullopt : connector->end()));
        }
    }

    // No entity gets both a replacement and a deletion: the containers of the remaining roots are
    // not in removed, the tops are not slide objects, and deleted connectors were skipped.
    std::vector<EntityOp> ops;
    ops.reserve(replaced.entries().size() + size_t(removedOrder.size()));
    for (const auto& [id, after] : replaced.entries())
        ops.push_back(EntityOp{id, presentation[id], after});
    // A null after-state marks the deletion.
    for (const QString& id : removedOrder)
        ops.push_back(EntityOp{id, presentation[id], nullptr});
    return Change(std::move(ops), ChangeName{name, int(roots.size())});
}

} // namespace pellavo::model
