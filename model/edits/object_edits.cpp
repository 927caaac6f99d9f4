/*
 * Builds the changes for grouping, ungrouping, reordering and locking slide objects. The
 * presentation is only read: each edit collects operations with an entity's state before and
 * after, and returns them as a Change for the caller to apply. Parent and child links are stored
 * on both sides, so group and ungroup must rewrite the container's child list and the members'
 * parent ids in the same Change. reorder works out a target index and leaves the list building to
 * moveToIndex. Where one edit touches an entity repeatedly, ChangedEntities merges the steps into
 * one operation.
 */
#include "model/edits/object_edits.h"

#include "model/animation/animation_timeline.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/ids.h"
#include "model/geometry/box.h"
#include "model/geometry/frame_math.h"
#include "model/geometry/object_frame.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/object_container.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace pellavo::model {

namespace {

// Entities changed by one edit, in the order of their first change.
class ChangedEntities {
public:
    // Only a reference is kept, so the presentation must outlive this object.
    explicit ChangedEntities(const Presentation& presentation) : m_presentation(presentation) {}

    // The entity as this edit has made it so far.
    [[nodiscard]] EntityRef current(const QString& id) const
    {
        const auto it = m_at.constFind(id);
        return it == m_at.constEnd() ? m_presentation[id] : m_ops[*it].after;
    }

    // The first change of an entity records its state in the presentation as the before value.
    // Later changes replace only the after value, so each id gives one operation that spans the
    // whole edit.
    void set(const QString& id, EntityRef after)
    {
        const auto it = m_at.constFind(id);
        if (it != m_at.constEnd()) {
            m_ops[*it].after = std::move(after);
            return;
        }
        // The index is taken before the push, when the size is still the position of the new
        // entry. Indexes stay valid when the vector grows, which pointers into it would not.
        m_at.insert(id, m_ops.size());
        m_ops.push_back({id, m_presentation[id], std::move(after)});
    }

    // Empties the operations but leaves the index map as it was, so neither current nor set may be
    // called afterwards.
    [[nodiscard]] std::vector<EntityOp> take() { return std::move(m_ops); }

private:
    const Presentation& m_presentation;
    std::vector<EntityOp> m_ops;
    QHash<QString, size_t> m_at;
};

} // namespace

// Returns the change and the new group's id, or nothing when fewer than two objects remain, their
// parents differ, or the parent holds no children.
std::optional<std::pair<Change, QString>> ObjectEdits::group(const Presentation& presentation, const QStringList& ids,
                                                             RandomIdSource& idSource)
{
    const QStringList top = presentation.withoutNested(ids);
    if (top.size() < 2)
        return std::nullopt;
    const QString parentId = presentation.object(top.front())->base().parentId;
    for (const QString& id : top)
        if (presentation.object(id)->base().parentId != parentId)
            return std::nullopt;
    const EntityRef parent = presentation[parentId];
    const ObjectContainer* container = ObjectContainer::of(parent);
    if (!container)
        return std::nullopt;

    // Members are gathered from the container's list so that they keep its order, whatever the
    // order of selection: choosing D and then B in [A, B, C, D] gives the members [B, D].
    const QSet<QString> selected(top.begin(), top.end());
    QStringList members;
    for (const QString& id : container->children())
        if (selected.contains(id) && !members.contains(id))
            members.push_back(id);
    // From here on at least one member exists, which the dereference of bounds and members.back()
    // below depend on.
    if (members.isEmpty())
        return std::nullopt;

    // An object's own frame is optional, so the resolved one is used. It is also written into the
    // member further down.
    Resolver resolver(presentation);
    std::vector<EmuFrame> frames;
    std::optional<Box> bounds;
    for (const QString& id : members) {
        const EmuFrame frame = resolver.resolveObject(id)->frame;
        frames.push_back(frame);
        const Box b = frame.toFrame().bounds();
        bounds = bounds ? bounds->unionWith(b) : b;
    }
    // Rounds outwards so that the integer box still covers every member: a left edge of 10.4 and a
    // right edge of 30.7 become 10 and 31.
    const auto left = int64_t(std::floor(bounds->x));
    const auto topEdge = int64_t(std::floor(bounds->y));
    const auto right = int64_t(std::ceil(bounds->x + bounds->width));
    const auto bottom = int64_t(std::ceil(bounds->y + bounds->height));
    const EmuFrame groupFrame(left, topEdge, right - left, bottom - topEdge);

    const QString groupId = idSource.next(IdKind::object, [&](const QString& id) { return presentation.contains(id); });
    ObjectBase base;
    base.parentId = parentId;
    base.frame = groupFrame;
    // The child extent equals the group's frame, so the group maps its child space onto itself and
    // the members can keep their frame numbers without moving.
    const auto groupObject = makeRef<GroupObject>(groupId, std::move(base), members, EmuRect::of(groupFrame));

    QStringList parentChildren;
    // The group takes the place of its last member in the parent's list: with B and D chosen, [A,
    // B, C, D] becomes [A, C, group].
    const QString topmost = members.back();
    for (const QString& id : container->children()) {
        if (id == topmost)
            parentChildren.push_back(groupId);
        else if (!selected.contains(id))
            parentChildren.push_back(id);
    }

    std::vector<EntityOp> ops;
    ops.push_back({parentId, parent, container->withChildren(parentChildren)});
    // A null before value marks an entity that this change creates.
    ops.push_back({groupId, nullptr, groupObject});
    for (qsizetype i = 0; i < members.size(); ++i) {
        const auto member = presentation.object(members[i]);
        ObjectBase moved = member->base();
        moved.parentId = groupId;
        moved.frame = frames[size_t(i)];
        ops.push_back({member->id(), member, member->withBase(std::move(moved))});
    }
    return std::pair{Change(std::move(ops), ChangeName(EditName::group, int(members.size()))), groupId};
}

// Puts each group's children into its parent at the group's place, then removes what still refers
// to the groups. Ids that are not groups are ignored; without any group there is no result.
std::optional<std::pair<Change, QStringList>> ObjectEdits::ungroup(const Presentation& presentation,
                                                                  const QStringList& ids)
{
    std::vector<Ref<GroupObject>> groups;
    for (const QString& id : presentation.withoutNested(ids))
        if (auto g = entityCast<GroupObject>(presentation[id]))
            groups.push_back(g);
    if (groups.empty())
        return std::nullopt;

    ChangedEntities changed(presentation);
    QStringList released;
    QSet<QString> removed;
    for (const auto& group : groups) {
        const Affine transform = group->childTransform();
        const QString parentId = group->base().parentId;
        // Reads the parent as changed so far, since several groups can share it. For [G1, G2]
        // holding A, B and C, the first pass gives [A, B, G2] and the second [A, B, C]; starting
        // again from the presentation would bring G1 back.
        const EntityRef parent = changed.current(parentId);
        if (const ObjectContainer* container = ObjectContainer::of(parent)) {
            QStringList children;
            for (const QString& id : container->children()) {
                if (id == group->id())
                    children.append(group->children());
                else
                    children.push_back(id);
            }
            changed.set(parentId, container->withChildren(children));
        }
        for (const QString& childId : group->children()) {
            auto child = entityCast<SlideObject>(changed.current(childId));
            if (!child)
                continue;
            ObjectBase base = child->base();
            base.parentId = parentId;
            // Moves the frame from the group's child space into the space of the group's parent,
            // so the child stays where it is on the slide. A child without a frame is treated as
            // having the zero frame.
            base.frame = FrameMath::transform(child->base().frameOrZero().toFrame(), transform).toEmu();
            changed.set(childId, child->withBase(std::move(base)));
            released.push_back(childId);
        }
        removed.insert(group->id());
    }

    // This second pass needs the complete set of removed ids. With it, one visit per owner handles
    // all groups under that owner, however many there are.
    QSet<QString> ownersSeen;
    for (const auto& group : groups) {
        const EntityRef owner = presentation.ownerOf(group->id());
        if (!owner || owner->id() == group->id() || ownersSeen.contains(owner->id()))
            continue;
        ownersSeen.insert(owner->id());
        if (auto slide = entityCast<Slide>(changed.current(owner->id()))) {
            auto timeline = AnimationTimeline::withoutTargets(slide->timeline(), removed);
            if (timeline != slide->timeline())
                changed.set(slide->id(), slide->copyWith({.timeline = timeline}));
        }
        // The objects are listed from the unchanged presentation but read through changed. A
        // connector released from a group above thus keeps its new parent and frame when its ends
        // are rewritten.
        for (const auto& object : presentation.objectsUnder(*owner)) {
            auto connector = entityCast<ConnectorObject>(changed.current(object->id()));
            if (!connector || removed.contains(connector->id()))
                continue;
            // Clears an end only if it was attached to a removed group. Ends attached to released
            // children stay, because those children keep their ids.
            const auto detach = [&](const std::optional<ConnectorEnd>& end) -> std::optional<ConnectorEnd> {
                return end && removed.contains(end->objectId) ? std::nullopt : end;
            };
            auto after = connector->withEnds(detach(connector->start()), detach(connector->end()));
            if (after != connector)
                changed.set(connector->id(), after);
        }
    }

    std::vector<EntityOp> ops = changed.take();
    // Removal is an operation with a null after value. These come after the operations that move
    // the children out and detach the connectors.
    for (const auto& group : groups)
        ops.push_back({group->id(), group, nullptr});
    return std::pair{Change(std::move(ops), ChangeName(EditName::ungroup, int(groups.size()))), released};
}

namespace {

// Throws when the entity cannot hold children. The reference points into the entity, so the caller
// has to keep the entity alive while using it.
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
    // The first object decides the container. Selected objects with another parent are left out
    // below and do not move.
    const QString containerId = presentation.object(remaining.front())->base().parentId;
    const EntityRef containerEntity = presentation.require(EntityFilter::anyEntity(), containerId);
    const QStringList& children = containerOf(containerEntity, containerId).children();

    QSet<QString> selection;
    for (const QString& id : remaining)
        if (const auto object = presentation.find<SlideObject>(id); object && object->base().parentId == containerId)
            selection.insert(id);

    // Filled in ascending order, so front() is the lowest selected position and back() the
    // highest.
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

    const auto unselectedBefore = [&](qsizetype p) {
        qsizetype n = 0;
        for (qsizetype i = 0; i < p; ++i)
            n += selection.contains(children[i]) ? 0 : 1;
        return n;
    };
    // The index counts unselected children only, as moveToIndex expects. With B and D chosen in
    // [A, B, C, D, E], forward gives 2 + 1 = 3 and so [A, C, E, B, D]; backward gives 1 - 1 = 0
    // and so [B, D, A, C, E].
    qsizetype index = 0;
    if (toEnd)
        index = forward ? othersCount : 0;
    else if (forward)
        index = unselectedBefore(positions.back()) + 1;
    else
        index = unselectedBefore(positions.front()) - 1;
    // A selection already at the front would give -1 when moved backward, and one at the end would
    // pass othersCount when moved forward.
    index = std::clamp<qsizetype>(index, 0, othersCount);

    // The set has no fixed order, which does not matter: moveToIndex takes the order of the moved
    // objects from the container.
    Change change = moveToIndex(presentation, containerId, QStringList(selection.begin(), selection.end()), int(index));
    if (change.isEmpty())
        return std::nullopt;
    return change;
}

// Moves the given children as one block to an index in the list that remains without them. Their
// order among themselves is kept, and ids that are not children of the container have no effect.
Change ObjectEdits::moveToIndex(const Presentation& presentation, const QString& containerId, const QStringList& ids,
                                int index)
{
    const EntityRef stored = presentation.require(EntityFilter::anyEntity(), containerId);
    const ObjectContainer& container = containerOf(stored, containerId);
    const QSet<QString> wanted(ids.begin(), ids.end());

    QStringList others;
    QStringList moving;
    for (const QString& child : container.children())
        (wanted.contains(child) ? moving : others).push_back(child);

    const qsizetype at = std::clamp<qsizetype>(index, 0, others.size());
    QStringList order = others.mid(0, at);
    order += moving;
    order += others.mid(at);

    const ChangeName name{EditName::reorderObjects, int(moving.size())};
    // An unchanged order gives a change without operations, which reorder turns into no result.
    if (order == container.children())
        return Change({}, name);
    return Change({EntityOp{containerId, stored, container.withChildren(std::move(order))}}, name);
}

// Ids that are not slide objects and objects already in the wanted state give no operation, so the
// change can be empty.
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
