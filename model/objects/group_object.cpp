/*
 * Keeps a group's child ids and the extent of their space, and brings both into copying,
 * comparison and reference walking.
 */
#include "model/objects/group_object.h"

namespace pellavo::model {

GroupObject::GroupObject(QString id, ObjectBase base, QStringList children, EmuRect childExtent)
    : SlideObjectOf(std::move(id), std::move(base)), m_children(std::move(children)), m_childExtent(childExtent)
{
}

GroupObject::GroupObject(const GroupObject& other, QString id, ObjectBase base)
    : GroupObject(std::move(id), std::move(base), other.m_children, other.m_childExtent)
{
}

Ref<GroupObject> GroupObject::withChildren(QStringList children) const
{
    // The comparison has to precede the move in the lambda below; a null self() leads there even
    // for an equal list.
    if (children == m_children)
        if (auto s = self())
            return s;
    return modified([&](GroupObject& o) { o.m_children = std::move(children); });
}

void GroupObject::forEachOwnRef(const RefVisitor& visit) const
{
    for (const QString& child : m_children)
        visit(child, RefKind::child);
}

bool GroupObject::ownFacetEqualsOf(Facet facet, const GroupObject& other) const
{
    switch (facet) {
    case Facet::geometry:
        return m_childExtent == other.m_childExtent;
    // Order counts: the same ids in another stacking compare as different.
    case Facet::children:
        return m_children == other.m_children;
    default:
        return true;
    }
}

} // namespace pellavo::model
