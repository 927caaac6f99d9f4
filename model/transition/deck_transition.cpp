#include "model/transition/deck_transition.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

namespace pellavo::model {

size_t DeckTransition::hash() const
{
    return hashAll(type, direction, durationMs, advanceOnClick, advanceAfterMs, extras);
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
