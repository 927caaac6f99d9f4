/*
 * Builds and copies a diagram object and answers for its own fields when objects are compared or
 * their references walked. The editable source sits behind shared pointers to const data, so a
 * copy takes over the pointers instead of duplicating items and options. Replacing the children
 * leaves that source untouched.
 */
#include "model/objects/diagram_object.h"

namespace pellavo::model {

DiagramObject::DiagramObject(QString id, ObjectBase base, QString diagramKind, DiagramItems items,
                             DiagramOptions options, QStringList children, EmuRect childExtent)
    : SlideObjectOf(std::move(id), std::move(base))
    , m_diagramKind(std::move(diagramKind))
    , m_items(std::make_shared<const DiagramItems>(std::move(items)))
    , m_options(std::make_shared<const DiagramOptions>(std::move(options)))
    , m_children(std::move(children))
    , m_childExtent(childExtent)
{
}

DiagramObject::DiagramObject(const DiagramObject& other, QString id, ObjectBase base)
    : SlideObjectOf(std::move(id), std::move(base))
    , m_diagramKind(other.m_diagramKind)
    , m_items(other.m_items)
    , m_options(other.m_options)
    , m_children(other.m_children)
    , m_childExtent(other.m_childExtent)
{
}

Ref<DiagramObject> DiagramObject::withChildren(QStringList children) const
{
    // When self() yields nothing, even an equal list goes on to modified().
    if (children == m_children)
        if (auto s = self())
            return s;
    return modified([&](DiagramObject& o) { o.m_children = std::move(children); });
}

void DiagramObject::forEachOwnRef(const RefVisitor& visit) const
{
    for (const QString& child : m_children)
        visit(child, RefKind::child);
}

bool DiagramObject::ownFacetEqualsOf(Facet facet, const DiagramObject& other) const
{
    switch (facet) {
    case Facet::geometry:
        return m_childExtent == other.m_childExtent;
    case Facet::children:
        return m_children == other.m_children;
    case Facet::content:
        // Copies hold the same pointers, so the pointer test settles them without walking the
        // contents; equal sources built separately still match through the deep comparison.
        return m_diagramKind == other.m_diagramKind
            && (m_items == other.m_items || *m_items == *other.m_items)
            && (m_options == other.m_options || *m_options == *other.m_options);
    default:
        return true;
    }
}

} // namespace pellavo::model
