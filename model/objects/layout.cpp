/*
 * Converts layout roles to and from their names and implements the immutable layout entity.
 * Changes go through copyWith, which builds a whole new layout from the old fields and the given
 * ones; withChildren is a shorthand for it. Comparison and reference walking each cover the master
 * id, the children and the background.
 */
#include "model/objects/layout.h"

#include "model/base/enum_names.h"

#include <array>

namespace pellavo::model {

namespace {
// Names pair with LayoutRole by position: section has the value 2 and is the third entry here. A
// role added or moved in the enum needs the same change in this list, or names shift to the wrong
// roles.
constexpr std::array<const char*, 10> kRoleNames{"title",     "titleContent", "section",        "twoContent",
                                                 "comparison", "titleOnly",   "blank",          "pictureCaption",
                                                 "statement",  "other"};
}

QString layoutRoleName(LayoutRole role)
{
    return detail::enumName(kRoleNames, role);
}

QString toString(LayoutRole role)
{
    return detail::enumText("LayoutRole", kRoleNames, role);
}

std::optional<LayoutRole> layoutRoleFromName(QStringView name)
{
    return detail::enumFromName<LayoutRole>(kRoleNames, name);
}

Layout::Layout(QString id, QString masterId, QString name, LayoutRole role, Ref<Fill> background,
               std::optional<ColorMap> colorMapOverride, bool showMasterObjects, QStringList children)
    : Entity(std::move(id))
    , m_masterId(std::move(masterId))
    , m_name(std::move(name))
    , m_role(role)
    , m_background(std::move(background))
    , m_colorMapOverride(std::move(colorMapOverride))
    , m_showMasterObjects(showMasterObjects)
    , m_children(std::move(children))
{
}

Ref<Layout> Layout::copyWith(const Changes& c) const
{
    // The arguments follow the constructor's order. Role, background and colour-map override are
    // passed on unchanged because Changes has no member for them.
    return makeRef<Layout>(id(), c.masterId ? *c.masterId : m_masterId, c.name ? *c.name : m_name, m_role,
                           m_background, m_colorMapOverride,
                           c.showMasterObjects ? *c.showMasterObjects : m_showMasterObjects,
                           c.children ? *c.children : m_children);
}

Ref<Layout> Layout::withChildren(QStringList children) const
{
    return copyWith({.children = std::move(children)});
}

bool Layout::facetEquals(Facet facet, const Entity& other) const
{
    // The kind test must come before the static_cast, which checks nothing itself.
    if (!other.is<Layout>())
        return false;
    const auto& o = static_cast<const Layout&>(other);
    switch (facet) {
    case Facet::appearance:
        return fillEquals(m_background, o.m_background) && m_colorMapOverride == o.m_colorMapOverride;
    case Facet::naming:
        return m_name == o.m_name && m_role == o.m_role;
    case Facet::children:
        return m_children == o.m_children;
    case Facet::links:
        return m_masterId == o.m_masterId;
    case Facet::behavior:
        return m_showMasterObjects == o.m_showMasterObjects;
    // True here means that a layout has no field belonging to the facet, so it can show no
    // difference.
    default:
        return true;
    }
}

void Layout::forEachRef(const RefVisitor& visit) const
{
    visit(m_masterId, RefKind::master);
    for (const QString& child : m_children)
        visit(child, RefKind::child);
    // A null background means the master's is used, so there is no picture of the layout's own to
    // report.
    if (m_background)
        for (const QString& media : m_background->mediaIds())
            visit(media, RefKind::media);
}

QString Layout::toString() const
{
    return QStringLiteral("Layout(") + id() + QStringLiteral(" \"") + m_name + QStringLiteral("\", ")
        + layoutRoleName(m_role) + u')';
}

} // namespace pellavo::model
