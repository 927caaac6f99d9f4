/*
 * Compares, hashes and prints a settled look. Equality and hash go over the same twelve fields, so
 * equal looks hash alike; a new field belongs in both.
 */
#include "model/resolve/resolved_appearance.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

bool ResolvedAppearance::operator==(const ResolvedAppearance& o) const
{
    // Fills and shadow go through helpers because comparing the Refs themselves would test
    // identity, not content.
    return fillEquals(fill, o.fill) && fillEquals(lineFill, o.lineFill) && lineWidth == o.lineWidth
        && dash == o.dash && cap == o.cap && join == o.join && headEnd == o.headEnd && tailEnd == o.tailEnd
        && refEquals(shadow, o.shadow) && opacity == o.opacity && cornerRadius == o.cornerRadius
        && strokeAlign == o.strokeAlign;
}

size_t ResolvedAppearance::hash() const
{
    return hashAll(fill, lineFill, lineWidth, dash, cap, join, headEnd, tailEnd, shadow, opacity, cornerRadius,
                   strokeAlign);
}

QString ResolvedAppearance::toString() const
{
    const auto text = [](const auto& ref) { return ref ? ref->toString() : QStringLiteral("null"); };
    // Dash, cap, join, arrow heads and stroke alignment are left out, so two unequal looks can
    // print the same text.
    return QStringLiteral("ResolvedAppearance(") + text(fill) + QStringLiteral(", ") + text(lineFill)
        + QStringLiteral(" w=") + intText(lineWidth) + QStringLiteral(", ") + text(shadow)
        + QStringLiteral(", opacity=") + doubleText(opacity) + QStringLiteral(", r=") + intText(cornerRadius)
        + u')';
}

} // namespace pellavo::model
