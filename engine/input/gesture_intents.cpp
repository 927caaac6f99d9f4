/*
 * Translates modifiers to intent flags and keeps the live state: the held modifiers and the
 * latched intents are stored apart and merged on each read, so releasing a key never clears a
 * latch.
 */
#include "engine/input/gesture_intents.h"

#include <QStringList>

namespace pellavo::engine {

GestureIntents GestureIntents::fromModifiers(InputModifiers m)
{
    if (m.isNone())
        return {};
    GestureIntents g;
    g.keepProportions = m.shift;
    g.fromCenter = m.alt;
    g.duplicate = m.alt;
    g.noSnap = m.primary;
    g.addToSelection = m.shift || m.primary;
    g.touching = m.alt;
    return g;
}

GestureIntents GestureIntents::merge(const GestureIntents& a, const GestureIntents& b)
{
    // Filled by position, so the order must follow the struct's fields; all are bool, and a swap
    // would still compile.
    return {a.keepProportions || b.keepProportions, a.fromCenter || b.fromCenter,
            a.duplicate || b.duplicate, a.noSnap || b.noSnap,
            a.addToSelection || b.addToSelection, a.touching || b.touching};
}

QString GestureIntents::toString() const
{
    QStringList labels;
    if (keepProportions)
        labels << QStringLiteral("manterProporção");
    if (fromCenter)
        labels << QStringLiteral("aPartirDoCentro");
    if (duplicate)
        labels << QStringLiteral("duplicar");
    if (noSnap)
        labels << QStringLiteral("semEncaixe");
    if (addToSelection)
        labels << QStringLiteral("somarÀSeleção");
    if (touching)
        labels << QStringLiteral("pegarOQueToca");
    return QStringLiteral("GestureIntents(") + labels.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void IntentSource::setModifiers(InputModifiers modifiers)
{
    if (modifiers == m_modifiers)
        return;
    // Taken before the assignment, since current() reads m_modifiers. With keepProportions and
    // addToSelection latched, pressing Shift changes nothing effective and listeners stay quiet.
    const GestureIntents before = current();
    m_modifiers = modifiers;
    if (current() != before)
        notifyListeners();
}

void IntentSource::latch(GestureIntents intents)
{
    if (intents == m_latched)
        return;
    // The new latch replaces the old one whole; flags are not added to it.
    const GestureIntents before = current();
    m_latched = intents;
    if (current() != before)
        notifyListeners();
}

GestureIntents IntentSource::intents(InputModifiers modifiers) const
{
    return GestureIntents::merge(GestureIntents::fromModifiers(modifiers), m_latched);
}

} // namespace pellavo::engine
