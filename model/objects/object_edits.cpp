/*
 * Works out stacking and locking changes from one revision; nothing is applied here. A stacking
 * step becomes an index counted among the unselected siblings, and moveToIndex then rebuilds the
 * child list, so steps, jumps to an end and direct placement share one way of moving a block.
 */
#include "model/objects/object_edits.h"

#include "model/document/presentation.h"
#include "model/objects/object_container.h"
#include "model/objects/slide_object.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace pellavo::model {

namespace {

// The result points into the entity, so the caller must hold its EntityRef for as long as it uses
// the container or its child list.
const ObjectContainer& containerOf(const EntityRef& entity, const QString& id)
{
    const ObjectContainer* container = ObjectContainer::of(entity);
    if (!container)
        throw std::logic_error("a entidade " + id.toStdString() + " não é um ObjectContainer");
    return *container;
}

} // namespace

std::optional<Change> ObjectEdits::reorder(const Presentation& presentation, const QStringList& ids, bool forward,
                                           bool toEnd)
{
    const QStringList remaining = presentation.withoutNested(ids);
    if (remaining.isEmpty())
        return std::nullopt;
    const QString containerId = presentation.object(remaining.front())->base().parentId;
    const EntityRef containerEntity = presentation.require(EntityFilter::anyEntity(), containerId);
    const QStringList& children = containerOf(containerEntity, containerId).children();

    QSet<QString> selection;
    for (const QString& id : remaining)
        if (const auto object = presentation.find<SlideObject>(id); object && object->base().parentId == containerId)
            selection.insert(id);

    // Filled in list order, so front() is the backmost selected child and back() the frontmost.
    std::vector<qsizetype> positions;
    qsizetype othersCount = 0;
    for (qsizetype i = 0; i < children.size(); ++i) {
        if (selection.contains(children[i]))
            positions.push_back(i);
        else
            ++othersCount;
    }
    if (positions.empty())
        return std::nullopt;

    // Converts a position in the full list into an index among the unselected children, the unit
    // moveToIndex expects.
    const auto unselectedBefore = [&](qsizetype p) {
        qsizetype n = 0;
        for (qsizetype i = 0; i < p; ++i)
            n += selection.contains(children[i]) ? 0 : 1;
        return n;
    };
    // With children A B C D E and B, D selected, forward gives 2 + 1 = 3 among A C E, so the order
    // becomes A C E B D; backward gives 1 - 1 = 0, so B D A C E.
    qsizetype index = 0;
    if (toEnd)
        index = forward ? othersCount : 0;
    else if (forward)
        index = unselectedBefore(positions.back()) + 1;
    else
        index = unselectedBefore(positions.front()) - 1;
    // A selection already at an end steps one past it, and the clamp brings it back. A split
    // selection there still changes, because its members are gathered into one block.
    index = std::clamp<qsizetype>(index, 0, othersCount);

    // The set has no useful order; moveToIndex takes the block's order from the container instead.
    Change change = moveToIndex(presentation, containerId, QStringList(selection.begin(), selection.end()), int(index));
    if (change.isEmpty())
        return std::nullopt;
    return change;
}

Change ObjectEdits::moveToIndex(const Presentation& presentation, const QString& containerId, const QStringList& ids,
                                int index)
{
    const EntityRef stored = presentation.require(EntityFilter::anyEntity(), containerId);
    const ObjectContainer& container = containerOf(stored, containerId);
    const QSet<QString> wanted(ids.begin(), ids.end());

    // One pass over the children keeps the relative order within both lists.
    QStringList others;
    QStringList moving;
    for (const QString& child : container.children())
        (wanted.contains(child) ? moving : others).push_back(child);

    const qsizetype at = std::clamp<qsizetype>(index, 0, others.size());
    QStringList order = others.mid(0, at);
    order += moving;
    order += others.mid(at);

    const ChangeName name{EditName::reorderObjects, int(moving.size())};
    if (order == container.children())
        return Change({}, name);
    return Change({EntityOp{containerId, stored, container.withChildren(std::move(order))}}, name);
}

Change ObjectEdits::setLocked(const Presentation& presentation, const QStringList& ids, bool locked)
{
    std::vector<EntityOp> ops;
    QSet<QString> done; // a repeated id must not give a second operation
    for (const QString& id : ids) {
        const auto object = presentation.find<SlideObject>(id);
        if (!object || object->base().locked == locked || done.contains(id))
            continue;
        done.insert(id);
        ops.push_back(EntityOp{id, object, object->withBase(object->base().copyWith({.locked = locked}))});
    }
    return Change(std::move(ops), ChangeName{locked ? EditName::lock : EditName::unlock, int(ids.size())});
}

} // namespace pellavo::model
