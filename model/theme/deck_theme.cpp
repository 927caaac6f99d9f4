#include "model/theme/deck_theme.h"

namespace pellavo::model {

DeckTheme::DeckTheme(QString id, QString name, std::optional<ThemeColors> colors,
                     std::optional<ThemeFontSpec> headingFont, std::optional<ThemeFontSpec> bodyFont,
                     std::optional<TypeScale> typeScale, std::vector<Ref<Fill>> backgrounds, int64_t radius,
                     Extras extras)
    : Entity(std::move(id))
    , m_name(std::move(name))
    , m_colors(std::move(colors))
    , m_headingFont(std::move(headingFont))
    , m_bodyFont(std::move(bodyFont))
    , m_typeScale(typeScale)
    , m_backgrounds(std::move(backgrounds))
    , m_radius(radius)
    , m_extras(std::move(extras))
{
}

bool DeckTheme::facetEquals(Facet facet, const Entity& other) const
{
    const auto& o = other.as<DeckTheme>();
    switch (facet) {
    case Facet::appearance:
        return m_colors == o.m_colors && refListEquals(m_backgrounds, o.m_backgrounds) && m_radius == o.m_radius;
    case Facet::text:
        return m_headingFont == o.m_headingFont && m_bodyFont == o.m_bodyFont && m_typeScale == o.m_typeScale;
    case Facet::naming:
        return m_name == o.m_name;
    default:
        return true;
    }
}

void DeckTheme::forEachRef(const RefVisitor& visit) const
{
    for (const auto& fill : m_backgrounds) {
        if (!fill)
            continue;
        for (const QString& id : fill->mediaIds())
            visit(id, RefKind::media);
    }
}

QString DeckTheme::toString() const
{
    return QStringLiteral("DeckTheme(") + id() + QStringLiteral(" \"") + m_name + QStringLiteral("\")");
}

} // namespace pellavo::model
