/*
 * Compares, hashes and prints repeat settings field by field.
 */
#include "model/animation/effect_repeat.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

bool EffectRepeat::operator==(const EffectRepeat& other) const
{
    // Needed for a NaN count: NaN differs from itself, so without this shortcut such an object
    // would not equal itself.
    if (this == &other)
        return true;
    return count == other.count && untilNextClick == other.untilNextClick
        && untilEndOfSlide == other.untilEndOfSlide;
}

size_t EffectRepeat::hash() const
{
    return hashAll(count, untilNextClick, untilEndOfSlide);
}

QString EffectRepeat::toString() const
{
    // The flags come before the count, and untilNextClick wins if both are set.
    if (untilNextClick)
        return QStringLiteral("EffectRepeat(untilNextClick)");
    if (untilEndOfSlide)
        return QStringLiteral("EffectRepeat(untilEndOfSlide)");
    return QStringLiteral("EffectRepeat(") + doubleText(count) + u')';
}

} // namespace pellavo::model
