/*
 * Implements the immutable master entity: text style lookup, changed copies, comparison by facet
 * and the walk over its references. Copies are rebuilt through the constructor, with the old value
 * standing in for each absent change. Text styles are compared by a free function, because the map
 * holds references whose contents matter, not their addresses.
 */
#include "model/objects/master.h"

namespace pellavo::model {

Master::Master(QString id, QString name, QString themeId, ColorMap colorMap, Ref<Fill> background,
               QStringList children, QStringList layoutIds, MasterTextStyles textStyles)
    : Entity(std::move(id))
    , m_name(std::move(name))
    , m_themeId(std::move(themeId))
    , m_colorMap(std::move(colorMap))
    , m_background(std::move(background))
    , m_children(std::move(children))
    , m_layoutIds(std::move(layoutIds))
    , m_textStyles(std::move(textStyles))
{
}

Ref<TextLevels> Master::textStylesFor(TextStyleRole role) const
{
    auto found = m_textStyles.find(role);
    // Only a missing subtitle entry falls back to body. With body alone in the map, subtitle gets
    // the body levels; with a subtitle entry that holds null, the lookup stays there and ends at
    // the empty levels.
    if (found == m_textStyles.end() && role == TextStyleRole::subtitle)
        found = m_textStyles.find(TextStyleRole::body);
    // An entry may exist and still hold null, so both are tested to keep the result non-null.
    if (found != m_textStyles.end() && found->second)
        return found->second;
    return TextLevels::empty();
}

Ref<Master> Master::copyWith(const Changes& c) const
{
    return makeRef<Master>(id(), m_name, c.themeId ? *c.themeId : m_themeId, c.colorMap ? *c.colorMap : m_colorMap,
                           m_background, c.children ? *c.children : m_children,
                           c.layoutIds ? *c.layoutIds : m_layoutIds, c.textStyles ? *c.textStyles : m_textStyles);
}

Ref<Master> Master::withChildren(QStringList children) const
{
    return copyWith({.children = std::move(children)});
}

bool Master::facetEquals(Facet facet, const Entity& other) const
{
    // A different kind of entity is unequal in every facet; past this point the cast is valid.
    if (!other.is<Master>())
        return false;
    const auto& o = static_cast<const Master&>(other);
    switch (facet) {
    case Facet::appearance:
        return fillEquals(m_background, o.m_background) && m_colorMap == o.m_colorMap;
    case Facet::text:
        return masterTextStylesEqual(m_textStyles, o.m_textStyles);
    case Facet::naming:
        return m_name == o.m_name;
    case Facet::children:
        // Layout ids belong to this facet too, so adding or reordering layouts shows up as a
        // change of children.
        return m_children == o.m_children && m_layoutIds == o.m_layoutIds;
    case Facet::links:
        return m_themeId == o.m_themeId;
    default:
        return true;
    }
}

void Master::forEachRef(const RefVisitor& visit) const
{
    visit(m_themeId, RefKind::theme);
    for (const QString& child : m_children)
        visit(child, RefKind::child);
    for (const QString& layout : m_layoutIds)
        visit(layout, RefKind::layoutOfMaster);
    if (m_background)
        for (const QString& media : m_background->mediaIds())
            visit(media, RefKind::media);
}

QString Master::toString() const
{
    return QStringLiteral("Master(") + id() + QStringLiteral(" \"") + m_name + QStringLiteral("\")");
}

bool masterTextStylesEqual(const MasterTextStyles& a, const MasterTextStyles& b)
{
    // Equal sizes let the loop below test only the end of a; without this check j could run past
    // the end of b.
    if (a.size() != b.size())
        return false;
    // std::map iterates in key order, so equal maps line up pair by pair, and the first differing
    // role settles the result.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || !refEquals(i->second, j->second))
            return false;
    return true;
}

} // namespace pellavo::model
