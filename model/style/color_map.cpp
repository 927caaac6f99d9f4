/*
 * Builds, reads and compares role-to-slot maps. The constructor and withSlot both drop default
 * entries before storing, so m_overrides is either null or points to a non-empty map. isStandard
 * and toString test only for null and rely on that. The stored entries are const, which lets
 * copies share them.
 */
#include "model/style/color_map.h"

#include "model/base/hash.h"

namespace pellavo::model {

namespace {

ColorMap::Overrides normalized(const ColorMap::Overrides& overrides)
{
    ColorMap::Overrides kept;
    for (const auto& [role, slot] : overrides)
        if (isMappable(role) && slot != defaultSlot(role))
            kept.emplace(role, slot);
    return kept;
}

} // namespace

ColorMap::ColorMap(const Overrides& overrides)
{
    Overrides kept = normalized(overrides);
    // An empty map stored here would make isStandard false for a map that changes nothing.
    if (!kept.empty())
        m_overrides = std::make_shared<const Overrides>(std::move(kept));
}

const ColorMap& ColorMap::standard()
{
    static const ColorMap map;
    return map;
}

ThemeSlot ColorMap::slotOf(ThemeColorRole role) const
{
    if (!isMappable(role) || !m_overrides)
        return defaultSlot(role);
    const auto it = m_overrides->find(role);
    return it != m_overrides->end() ? it->second : defaultSlot(role);
}

ColorMap ColorMap::withSlot(ThemeColorRole role, ThemeSlot slot) const
{
    if (!isMappable(role))
        return *this;
    // Works on a copy, since other ColorMap objects may share the stored entries.
    Overrides next = m_overrides ? *m_overrides : Overrides{};
    if (slot == defaultSlot(role))
        next.erase(role);
    else
        next[role] = slot;
    // Erasing the last entry must lead back to the null pointer, not to a stored empty map.
    if (next.empty())
        return standard();
    ColorMap result;
    result.m_overrides = std::make_shared<const Overrides>(std::move(next));
    return result;
}

bool ColorMap::operator==(const ColorMap& other) const
{
    // Settles shared entries and two standard maps (both null) without comparing entries.
    if (m_overrides == other.m_overrides)
        return true;
    static const Overrides none;
    return (m_overrides ? *m_overrides : none) == (other.m_overrides ? *other.m_overrides : none);
}

size_t ColorMap::hash() const
{
    static const Overrides none;
    return hashOf(m_overrides ? *m_overrides : none);
}

QString ColorMap::toString() const
{
    if (!m_overrides)
        return QStringLiteral("ColorMap.standard");
    QString text = QStringLiteral("ColorMap({");
    bool first = true;
    for (const auto& [role, slot] : *m_overrides) {
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        text += model::toString(role) + QStringLiteral(": ") + model::toString(slot);
    }
    return text + QStringLiteral("})");
}

} // namespace pellavo::model
