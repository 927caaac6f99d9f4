/*
 * Resolves paragraph properties step by step through shared sets: unset fields are filled from a
 * fallback, and a bullet colour that depends on the theme is settled into a fixed one. Both steps
 * copy before they change anything, because other holders may share the set, and return the set
 * they were given when there is nothing to do. Both need a non-null set to work on.
 */
#include "model/text/paragraph_props.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/style/color_math.h"
#include "model/text/property_fields.h"

#include <QStringList>

namespace pellavo::model {

using namespace textfields;

const Ref<ParagraphProps>& ParagraphProps::empty()
{
    static const Ref<ParagraphProps> value = makeRef<ParagraphProps>();
    return value;
}

const Ref<ParagraphProps>& ParagraphProps::plain()
{
    // Built once, on first use, and shared from then on. Bullet colour and bullet font stay unset,
    // so a set that inherits from this one can still lack those two.
    static const Ref<ParagraphProps> value = [] {
        ParagraphProps p;
        p.alignment = ParagraphAlign::left;
        p.spaceBefore = TextSpacing::ofPoints(0);
        p.spaceAfter = TextSpacing::ofPoints(0);
        p.lineSpacing = TextSpacing::ofPercent(100000);
        p.marginLeft = 0;
        p.marginRight = 0;
        p.indent = 0;
        p.bullet = Bullet(NoBullet{});
        p.bulletSize = 100000;
        p.rtl = false;
        return makeRef<ParagraphProps>(std::move(p));
    }();
    return value;
}

bool ParagraphProps::isEmpty() const
{
    // A margin of 0 or an rtl of false counts as set, so the plain set is not empty.
    return !(alignment || spaceBefore || spaceAfter || lineSpacing || marginLeft || marginRight || indent || bullet
             || bulletColor || bulletSize || bulletFont || rtl);
}

Ref<ParagraphProps> ParagraphProps::inherit(const Ref<ParagraphProps>& props, const ParagraphProps& fallback)
{
    if (fallback.isEmpty())
        return props;
    ParagraphProps out = *props;
    bool changed = false;
    // Only gaps are filled: an indent of 0 in the set stays 0 even if the fallback has 500. As |=
    // does not short-circuit, every field gets its turn.
    changed |= fillUnset(out.alignment, fallback.alignment);
    changed |= fillUnset(out.spaceBefore, fallback.spaceBefore);
    changed |= fillUnset(out.spaceAfter, fallback.spaceAfter);
    changed |= fillUnset(out.lineSpacing, fallback.lineSpacing);
    changed |= fillUnset(out.marginLeft, fallback.marginLeft);
    changed |= fillUnset(out.marginRight, fallback.marginRight);
    changed |= fillUnset(out.indent, fallback.indent);
    changed |= fillUnset(out.bullet, fallback.bullet);
    changed |= fillUnset(out.bulletColor, fallback.bulletColor);
    changed |= fillUnset(out.bulletSize, fallback.bulletSize);
    changed |= fillUnset(out.bulletFont, fallback.bulletFont);
    changed |= fillUnset(out.rtl, fallback.rtl);
    // Keeping the original pointer when nothing was filled avoids an allocation and lets later
    // comparisons stop at identity.
    return changed ? makeRef<ParagraphProps>(std::move(out)) : props;
}

Ref<ParagraphProps> ParagraphProps::withFixedColors(const Ref<ParagraphProps>& props, const ThemeColors& colors,
                                                    const ColorMap& map)
{
    // No bullet colour, or one already fixed, needs neither theme nor map.
    if (!props->bulletColor || props->bulletColor->isFixed())
        return props;
    ParagraphProps out = *props;
    out.bulletColor = ColorMath::settle(props->bulletColor, colors, map);
    return makeRef<ParagraphProps>(std::move(out));
}

bool ParagraphProps::operator==(const ParagraphProps& o) const
{
    // Sets are shared, so comparing one with itself is cheap to catch before going through twelve
    // fields.
    if (this == &o)
        return true;
    // Written out rather than defaulted because the bullet colour is compared through colorEquals;
    // a new field must be added here and to the hash.
    return alignment == o.alignment && spaceBefore == o.spaceBefore && spaceAfter == o.spaceAfter
        && lineSpacing == o.lineSpacing && marginLeft == o.marginLeft && marginRight == o.marginRight
        && indent == o.indent && bullet == o.bullet && colorEquals(bulletColor, o.bulletColor)
        && bulletSize == o.bulletSize && bulletFont == o.bulletFont && rtl == o.rtl;
}

size_t ParagraphProps::hash() const
{
    return hashAll(alignment, spaceBefore, spaceAfter, lineSpacing, marginLeft, marginRight, indent, bullet,
                   bulletColor, bulletSize, bulletFont, rtl);
}

QString ParagraphProps::toString() const
{
    // Right margin, rtl and the bullet's colour, size and font are not printed, so unequal sets
    // can give the same text.
    QStringList parts;
    if (alignment)
        parts << valueName(*alignment);
    if (spaceBefore)
        parts << QStringLiteral("antes=") + spaceBefore->toString();
    if (spaceAfter)
        parts << QStringLiteral("depois=") + spaceAfter->toString();
    if (lineSpacing)
        parts << QStringLiteral("entrelinha=") + lineSpacing->toString();
    if (marginLeft)
        parts << QStringLiteral("margem=") + intText(*marginLeft);
    if (indent)
        parts << QStringLiteral("recuo=") + intText(*indent);
    if (bullet)
        parts << bullet->toString();
    return QStringLiteral("ParagraphProps(") + parts.join(QStringLiteral(", ")) + u')';
}

} // namespace pellavo::model
