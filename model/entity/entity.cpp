/*
 * Gives entities their printable names and their equality and hash, both founded on kind and id.
 */
#include "model/entity/entity.h"

#include "model/base/hash.h"

namespace pellavo::model {

QString facetName(Facet facet)
{
    // Indexed by the enum's value without a range check, so the order must follow Facet, and a new
    // enumerator needs its name at the same place.
    static const char* const names[] = {"geometry", "shape",     "appearance", "text",     "naming",
                                        "children", "links",     "content",    "behavior", "animation",
                                        "transition", "extras",  "existence"};
    return QString::fromLatin1(names[static_cast<int>(facet)]);
}

QString refKindName(RefKind kind)
{
    static const char* const names[] = {"parent", "child",  "slide", "masterOfRoot", "layoutOfMaster", "layout",
                                        "master", "theme",  "style", "media",        "object"};
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}

QString entityKindName(EntityKind kind)
{
    static const char* const names[] = {"DocumentRoot",  "Slide",           "MediaItem",   "Layout",
                                        "Master",        "NamedStyle",      "DeckTheme",   "ShapeObject",
                                        "ImageObject",   "GroupObject",     "ConnectorObject", "TableObject",
                                        "ChartObject",   "MediaObject",     "DiagramObject", "PreservedObject"};
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}

QString Entity::toString() const
{
    return entityKindName(kind()) + u'(' + m_id + u')';
}

bool Entity::operator==(const Entity& other) const
{
    if (this == &other)
        return true;
    // Settled before the facets, so facetEquals only meets an entity of the same kind.
    if (kind() != other.kind() || m_id != other.m_id)
        return false;
    for (int f = 0; f < kValueFacetCount; ++f)
        if (!facetEquals(static_cast<Facet>(f), other))
            return false;
    return true;
}

size_t Entity::hash() const
{
    // Equal entities agree in kind and id, so they hash alike; two states of one entity share a
    // hash and are told apart by operator==.
    return hashAll(kind(), m_id);
}

bool entityEquals(const EntityRef& a, const EntityRef& b)
{
    // Also covers two null refs, which count as equal; one null alone is unequal.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return *a == *b;
}

} // namespace pellavo::model
