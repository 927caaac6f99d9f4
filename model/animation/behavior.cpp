/*
 * Gives behaviours their value semantics: equality and hash over the same fields, a short text,
 * and a factory for visibility changes. A new field belongs in both equality and hash; left out of
 * equality, two different behaviours would compare as the same.
 */
#include "model/animation/behavior.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

Behavior Behavior::visibility(bool visible, int offsetMs, int durationMs)
{
    Behavior b;
    b.kind = BehaviorKind::visibility;
    b.offsetMs = offsetMs;
    b.durationMs = durationMs;
    b.visible = visible;
    return b;
}

bool Behavior::operator==(const Behavior& o) const
{
    // Not just a shortcut: a behaviour holding a NaN equals itself through this test, while a copy
    // of it does not.
    if (this == &o)
        return true;
    // An absent optional equals only another absent one, so a missing from differs from a from of
    // 0.
    return kind == o.kind && offsetMs == o.offsetMs && durationMs == o.durationMs
        && visible == o.visible && from == o.from && to == o.to && fromY == o.fromY
        && toY == o.toY && path == o.path && reveal == o.reveal
        && revealDirection == o.revealDirection && revealIn == o.revealIn
        && colorTarget == o.colorTarget && fromColor == o.fromColor && toColor == o.toColor
        && fromPosition == o.fromPosition && toPosition == o.toPosition;
}

size_t Behavior::hash() const
{
    // extras take part with their constant (empty) value, as equality ignores them
    return hashAll(kind, offsetMs, durationMs, visible, from, to, fromY, toY, path, reveal,
                   revealDirection, revealIn, colorTarget, fromColor, toColor, fromPosition,
                   toPosition, Extras::none());
}

QString Behavior::toString() const
{
    return QStringLiteral("Behavior(") + behaviorKindName(kind) + QStringLiteral(", ")
        + intText(offsetMs) + u'+' + intText(durationMs) + QStringLiteral(" ms)");
}

} // namespace pellavo::model
