/*
 * Hashes and prints a position from its two formula texts, the same fields that equality compares.
 */
#include "model/animation/anim_position.h"

#include "model/base/hash.h"

namespace pellavo::model {

size_t AnimPosition::hash() const
{
    return hashAll(x, y);
}

QString AnimPosition::toString() const
{
    return QStringLiteral("AnimPosition(") + x + QStringLiteral("; ") + y + u')';
}

} // namespace pellavo::model
