/*
 * Gives pointer samples a readable text form.
 */
#include "engine/input/pointer_samples.h"

namespace pellavo::engine {

namespace {

QString pointerKindText(PointerKind kind)
{
    switch (kind) {
    case PointerKind::mouse: return QStringLiteral("mouse");
    case PointerKind::touch: return QStringLiteral("touch");
    case PointerKind::stylus: return QStringLiteral("stylus");
    }
    // Reached only by a value outside the enum, which then prints as an empty string.
    return {};
}

QString pointerPhaseText(PointerPhase phase)
{
    switch (phase) {
    case PointerPhase::down: return QStringLiteral("down");
    case PointerPhase::move: return QStringLiteral("move");
    case PointerPhase::up: return QStringLiteral("up");
    case PointerPhase::cancel: return QStringLiteral("cancel");
    }
    return {};
}

} // namespace

QString PointerSample::toString() const
{
    // The arguments fill the lowest remaining markers in order: id takes %1, the two-string call
    // takes %2 and %3 in a single pass, then x, y and time follow.
    return QStringLiteral("PointerSample(%1 %2 %3 (%4, %5) @%6)")
        .arg(id)
        .arg(pointerKindText(kind), pointerPhaseText(phase))
        .arg(x)
        .arg(y)
        .arg(time);
}

} // namespace pellavo::engine
