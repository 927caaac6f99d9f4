/*
 * Holds the fixed table of transition kinds and converts between named speeds and milliseconds.
 * Name lookup scans the table in order and hands out pointers into it, which stay valid because
 * the table is built on first use and not changed afterwards. Finding a speed from a duration goes
 * through the same function that gives a speed its duration, so the two cannot disagree.
 */
#include "model/transition/transition_kind.h"

#include "model/base/hash.h"

namespace pellavo::model {

size_t TransitionKind::hash() const
{
    // Covers the same three members that operator== compares, so equal kinds hash alike.
    return hashAll(name, directions, defaultDirection);
}

QString TransitionKind::toString() const
{
    return QStringLiteral("TransitionKind(") + name + QStringLiteral(", [") + directions.join(QStringLiteral(", "))
        + QStringLiteral("], ") + defaultDirection.value_or(QStringLiteral("null")) + u')';
}

const std::vector<TransitionKind>& TransitionKind::catalog()
{
    static const std::vector<TransitionKind> kinds = [] {
        const QStringList sides{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("up"),
                                QStringLiteral("down")};
        // Appending detaches this copy, so sides keeps its four entries for push and wipe below.
        QStringList eight = sides;
        eight << QStringLiteral("leftUp") << QStringLiteral("rightUp") << QStringLiteral("leftDown")
              << QStringLiteral("rightDown");
        const QString left = QStringLiteral("left");
        return std::vector<TransitionKind>{
            {QStringLiteral("none"), {}, std::nullopt},
            {QStringLiteral("fade"), {QStringLiteral("black")}, std::nullopt},
            {QStringLiteral("push"), sides, left},
            {QStringLiteral("wipe"), sides, left},
            {QStringLiteral("split"),
             {QStringLiteral("horizontalOut"), QStringLiteral("horizontalIn"), QStringLiteral("verticalOut"),
              QStringLiteral("verticalIn")},
             QStringLiteral("horizontalOut")},
            {QStringLiteral("reveal"), eight, left},
            {QStringLiteral("cover"), eight, left},
            {QStringLiteral("morph"), {}, std::nullopt},
        };
    }();
    return kinds;
}

const TransitionKind* TransitionKind::named(QStringView name)
{
    for (const auto& kind : catalog())
        if (kind.name == name)
            return &kind;
    return nullptr;
}

int transitionSpeedMs(TransitionSpeed speed)
{
    // Indexed by enumerator value, so the order must follow TransitionSpeed: slow, medium, fast.
    static constexpr int ms[] = {1000, 750, 500};
    return ms[static_cast<int>(speed)];
}

QString transitionSpeedName(TransitionSpeed speed)
{
    static const char* const names[] = {"slow", "medium", "fast"};
    return QString::fromLatin1(names[static_cast<int>(speed)]);
}

QString toString(TransitionSpeed speed)
{
    return QStringLiteral("TransitionSpeed.") + transitionSpeedName(speed);
}

std::optional<TransitionSpeed> transitionSpeedOf(int durationMs)
{
    // Only an exact match counts: 750 gives medium, 751 gives none.
    for (auto speed : {TransitionSpeed::slow, TransitionSpeed::medium, TransitionSpeed::fast})
        if (transitionSpeedMs(speed) == durationMs)
            return speed;
    return std::nullopt;
}

} // namespace pellavo::model
