#include "model/theme/named_style.h"

#include "model/base/enum_names.h"

#include <array>

namespace pellavo::model {

namespace {

constexpr std::array<const char*, 3> kFamilyNames{"graphic", "presentation", "paragraph"};

template <class T>
Ref<T> orEmpty(Ref<T> props)
{
    return props ? std::move(props) : T::empty();
}

} // namespace

QString styleFamilyName(StyleFamily family)
{
    return detail::enumName(kFamilyNames, family);
}

std::optional<StyleFamily> styleFamilyFromName(QStringView name)
{
    return detail::enumFromName<StyleFamily>(kFamilyNames, name);
}

QString toString(StyleFamily family)
{
    return detail::enumText("StyleFamily", kFamilyNames, family);
}

NamedStyle::NamedStyle(QString id, QString name, std::optional<QString> displayName, StyleFamily family,
                       std::optional<QString> parentId, Ref<AppearanceProps> appearance, Ref<BodyProps> body,
                       Ref<ParagraphProps> paragraph, Ref<RunProps> run, Extras extras)
    : Entity(std::move(id))
    , m_name(std::move(name))
    , m_displayName(std::move(displayName))
    , m_family(family)
    , m_parentId(std::move(parentId))
    , m_appearance(orEmpty(std::move(appearance)))
    , m_body(orEmpty(std::move(body)))
    , m_paragraph(orEmpty(std::move(paragraph)))
    , m_run(orEmpty(std::move(run)))
    , m_extras(std::move(extras))
{
}

Ref<NamedStyle> NamedStyle::copyWith(Ref<AppearanceProps> appearance, Ref<ParagraphProps> paragraph,
                                     Ref<RunProps> run, Ref<BodyProps> body) const
{
    return makeRef<NamedStyle>(id(), m_name, m_displayName, m_family, m_parentId, std::move(appearance),
                               body ? std::move(body) : m_body, std::move(paragraph), std::move(run));
}

bool NamedStyle::facetEquals(Facet facet, const Entity& other) const
{
    if (!other.is<NamedStyle>())
        return false;
    const auto& o = static_cast<const NamedStyle&>(other);
    switch (facet) {
    case Facet::appearance:
        return refEquals(m_appearance, o.m_appearance);
    case Facet::text:
        return refEquals(m_body, o.m_body) && refEquals(m_paragraph, o.m_paragraph) && refEquals(m_run, o.m_run);
    case Facet::naming:
        return m_name == o.m_name && m_displayName == o.m_displayName && m_family == o.m_family;
    case Facet::links:
        return m_parentId == o.m_parentId;
    default:
        return true; // nothing held under the others; extras never take part
    }
}

void NamedStyle::forEachRef(const RefVisitor& visit) const
{
    if (m_parentId)
        visit(*m_parentId, RefKind::style);
    for (const QString& media : m_appearance->mediaIds())
        visit(media, RefKind::media);
}

QString NamedStyle::toString() const
{
    return QStringLiteral("NamedStyle(") + id() + QStringLiteral(" \"") + m_name + QStringLiteral("\")");
}

} // namespace pellavo::model
