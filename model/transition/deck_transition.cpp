#include "model/transition/deck_transition.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

size_t DeckTransition::hash() const
{
    return hashAll(type, direction, durationMs, advanceOnClick, advanceAfterMs, extras);
}

DeckTransition DeckTransition::copyWith(const Changes& changes) const
{
    DeckTransition out = *this;
    if (changes.type)
        out.type = *changes.type;
    if (changes.direction)
        out.direction = changes.direction();
    if (changes.durationMs)
        out.durationMs = *changes.durationMs;
    if (changes.advanceOnClick)
        out.advanceOnClick = *changes.advanceOnClick;
    if (changes.advanceAfterMs)
        out.advanceAfterMs = changes.advanceAfterMs();
    if (changes.extras)
        out.extras = *changes.extras;
    return out;
}

QString DeckTransition::toString() const
{
    QString out = QStringLiteral("DeckTransition(") + type;
    if (direction)
        out += QStringLiteral(", ") + *direction;
    out += QStringLiteral(", ") + intText(durationMs) + QStringLiteral(" ms");
    if (advanceAfterMs)
        out += QStringLiteral(", depois de ") + intText(*advanceAfterMs) + QStringLiteral(" ms");
    if (!advanceOnClick)
        out += QStringLiteral(", sem clique");
    out += u')';
    return out;
}

} // namespace pellavo::model
