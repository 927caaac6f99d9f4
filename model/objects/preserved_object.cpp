/*
 * Carries a kept kind name and an optional preview media id unchanged into each copy made under a
 * new id or base.
 */
#include "model/objects/preserved_object.h"

namespace pellavo::model {

PreservedObject::PreservedObject(QString id, ObjectBase base, QString preservedKind, std::optional<QString> fallback)
    : SlideObjectOf(std::move(id), std::move(base))
    , m_preservedKind(std::move(preservedKind))
    , m_fallback(std::move(fallback))
{
}

PreservedObject::PreservedObject(const PreservedObject& o, QString id, ObjectBase base)
    : PreservedObject(std::move(id), std::move(base), o.m_preservedKind, o.m_fallback)
{
}

QStringList PreservedObject::mediaIds() const
{
    return m_fallback ? QStringList{*m_fallback} : QStringList{};
}

bool PreservedObject::ownFacetEqualsOf(Facet facet, const PreservedObject& other) const
{
    // Facets other than content count as equal here, since the kind name and fallback are the only
    // values of its own.
    return facet != Facet::content || (m_preservedKind == other.m_preservedKind && m_fallback == other.m_fallback);
}

} // namespace pellavo::model
