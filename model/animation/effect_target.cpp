/*
 * Gives effect targets value equality, a hash that agrees with it, and a debug text.
 */
#include "model/animation/effect_target.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

// Compares the stored keys, not the range they mean: first 3 with no last key differs from 3..3,
// though lastKeyOrFirst() gives 3 for both.
bool EffectTarget::operator==(const EffectTarget& other) const
{
    return objectId == other.objectId && firstParagraphKey == other.firstParagraphKey
        && lastParagraphKey == other.lastParagraphKey;
}

size_t EffectTarget::hash() const
{
    // The flag takes part with its constant value, so equal targets always hash alike.
    return hashAll(objectId, firstParagraphKey, lastParagraphKey, false);
}

QString EffectTarget::toString() const
{
    // A single key is enough for the range form, so first 3 alone prints as "3..-".
    if (!firstParagraphKey && !lastParagraphKey)
        return QStringLiteral("EffectTarget(") + objectId + u')';
    auto key = [](const std::optional<int>& k) { return k ? intText(*k) : QStringLiteral("-"); };
    return QStringLiteral("EffectTarget(") + objectId + QStringLiteral(", ") + key(firstParagraphKey)
        + QStringLiteral("..") + key(lastParagraphKey) + u')';
}

} // namespace pellavo::model
