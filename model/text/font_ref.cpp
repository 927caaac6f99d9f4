/*
 * Hashes and prints a font reference by visiting whichever alternative the variant holds.
 */
#include "model/text/font_ref.h"

#include "model/base/hash.h"

namespace pellavo::model {

size_t ThemeFont::hash() const { return hashAll(slot); }
QString ThemeFont::toString() const { return QStringLiteral("ThemeFont(") + valueName(slot) + u')'; }

size_t NamedFont::hash() const { return hashAll(name); }
QString NamedFont::toString() const { return QStringLiteral("NamedFont(") + name + u')'; }

size_t FontRef::hash() const
{
    // The index, 0 for a theme font and 1 for a named one, brings the kind into the hash beside
    // its content.
    return hashMix(m_value.index(), std::visit([](const auto& v) { return v.hash(); }, m_value));
}

QString FontRef::toString() const
{
    return std::visit([](const auto& v) { return v.toString(); }, m_value);
}

} // namespace pellavo::model
