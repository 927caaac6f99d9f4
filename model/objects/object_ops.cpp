#include "model/objects/object_ops.h"

#include "model/document/ids.h"
#include "model/objects/connector_object.h"
#include "model/objects/object_container.h"
#include "model/objects/slide_object.h"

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
            const QString childId = f.children[f.next++];
            Ref<SlideObject> child = entityCast<SlideObject>(presentation[childId]);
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
                           RandomIdSource& idSource, bool keepMatchKeys)
{
    const QStringList topIds = presentation.withoutNested(ids);
    const QSet<QString> top(topIds.begin(), topIds.end());
    const std::vector<Ref<SlideObject>> collected = collect(presentation, ids);

    ObjectCopy result;
    const IdTakenTest taken = [&](const QString& id) { return presentation.contains(id); };
    for (const auto& object : collected)
        result.idMap.insert(object->id(), idSource.next(IdKind::object, taken));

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
        base.parentId = top.contains(object->id()) ? containerId
                                                   : result.idMap.value(base.parentId, base.parentId);
        if (keepMatchKeys)
            base.matchKey = object->base().matchKey.value_or(object->id());
        else
            base.matchKey = std::nullopt;
        Ref<SlideObject> out = object->withId(result.idMap.value(object->id()))->withBase(std::move(base));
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
            for (qsizetype i = children.size(); i-- > 0;)
                stack.push_back(children[i]);
        }
    }
}

bool ObjectOps::parentRemoved(const Presentation& presentation, const QString& id, const QSet<QString>& removed)
{
    Ref<SlideObject> object = entityCast<SlideObject>(presentation[id]);
    return object && removed.contains(object->base().parentId);
}

} // namespace pellavo::model
