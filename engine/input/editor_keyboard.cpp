/*
 * Turns key presses into editing intents and the amounts that go with them. A combo of key and
 * modifiers is looked up in a binding table, which yields an intent, and a fixed switch then turns
 * that intent into a decision with its step, direction and turn. The default tables differ by key
 * family only in whether Backspace deletes. Nothing here changes the document; the caller gets a
 * decision or nothing.
 */
#include "engine/input/editor_keyboard.h"

#include <QKeySequence>
#include <QStringList>

#include <array>

namespace pellavo::engine {

QString editorIntentName(EditorIntent intent)
{
    // Indexed by the intent's numeric value, so the order must follow the enum's; a reordered enum
    // would yield wrong names without a compile error.
    static const std::array<const char*, kEditorIntentCount> names = {
        "nudgeLeft", "nudgeRight", "nudgeUp", "nudgeDown", "nudgeLeftLarge", "nudgeRightLarge",
        "nudgeUpLarge", "nudgeDownLarge", "rotateLeft", "rotateRight", "bringForward",
        "sendBackward", "bringToFront", "sendToBack", "nextObject", "previousObject",
        "enterText", "exitText", "delete", "previousSlide", "nextSlide",
    };
    return QString::fromLatin1(names[static_cast<size_t>(intent)]);
}

// Modifiers come first in a fixed order, so equal combos give equal text: primary, shift and the
// up arrow give "EditorKeyCombo(primary+shift+Up)".
QString EditorKeyCombo::toString() const
{
    QStringList parts;
    if (primary)
        parts << QStringLiteral("primary");
    if (shift)
        parts << QStringLiteral("shift");
    if (alt)
        parts << QStringLiteral("alt");
    parts << QKeySequence(key).toString(QKeySequence::PortableText);
    return QStringLiteral("EditorKeyCombo(") + parts.join(QLatin1Char('+')) + QLatin1Char(')');
}

namespace {

EditorKeyboard::Bindings buildBindings(KeyFamily family)
{
    using I = EditorIntent;
    EditorKeyboard::Bindings b;
    auto bind = [&b](int key, bool primary, bool shift, bool alt, I intent) {
        b.emplace(EditorKeyCombo{key, primary, shift, alt}, intent);
    };
    bind(Qt::Key_Left, false, false, false, I::nudgeLeft);
    bind(Qt::Key_Right, false, false, false, I::nudgeRight);
    bind(Qt::Key_Up, false, false, false, I::nudgeUp);
    bind(Qt::Key_Down, false, false, false, I::nudgeDown);
    bind(Qt::Key_Left, false, true, false, I::nudgeLeftLarge);
    bind(Qt::Key_Right, false, true, false, I::nudgeRightLarge);
    bind(Qt::Key_Up, false, true, false, I::nudgeUpLarge);
    bind(Qt::Key_Down, false, true, false, I::nudgeDownLarge);
    bind(Qt::Key_Left, false, false, true, I::rotateLeft);
    bind(Qt::Key_Right, false, false, true, I::rotateRight);
    bind(Qt::Key_Up, true, false, false, I::bringForward);
    bind(Qt::Key_Down, true, false, false, I::sendBackward);
    bind(Qt::Key_Up, true, true, false, I::bringToFront);
    bind(Qt::Key_Down, true, true, false, I::sendToBack);
    bind(Qt::Key_Tab, false, false, false, I::nextObject);
    // Qt reports Shift+Tab as Backtab; both spellings reach the same intent.
    bind(Qt::Key_Tab, false, true, false, I::previousObject);
    bind(Qt::Key_Backtab, false, true, false, I::previousObject);
    bind(Qt::Key_Return, false, false, false, I::enterText);
    bind(Qt::Key_Escape, false, false, false, I::exitText);
    bind(Qt::Key_Delete, false, false, false, I::deleteObjects);
    // Only the Apple table lets plain Backspace delete objects; in the other one it stays unbound.
    if (family == KeyFamily::apple)
        bind(Qt::Key_Backspace, false, false, false, I::deleteObjects);
    bind(Qt::Key_PageUp, false, false, false, I::previousSlide);
    bind(Qt::Key_PageDown, false, false, false, I::nextSlide);
    return b;
}

bool repeats(EditorIntent intent)
{
    // Relies on the enum's order: the nudges and rotations must stay ahead of all other intents,
    // or holding a key would repeat the wrong ones.
    return intent <= EditorIntent::rotateRight;
}

} // namespace

KeyFamily keyFamilyOfThisPlatform()
{
#if defined(Q_OS_DARWIN)
    return KeyFamily::apple;
#else
    return KeyFamily::other;
#endif
}

const EditorKeyboard::Bindings& EditorKeyboard::defaultBindings(KeyFamily family)
{
    // Both tables are built on the first call, whichever family is asked for, and live until the
    // program ends, so the returned reference stays valid.
    static const Bindings apple = buildBindings(KeyFamily::apple);
    static const Bindings other = buildBindings(KeyFamily::other);
    return family == KeyFamily::apple ? apple : other;
}

// The values after the intent are step, horizontal sign, vertical sign and turn. Up is negative:
// nudgeUpLarge gives step 10 with signs 0 and -1, while rotateLeft gives only a turn of -15.
EditorKeyDecision EditorKeyboard::decisionFor(EditorIntent intent)
{
    using I = EditorIntent;
    switch (intent) {
    case I::nudgeLeft:
        return {intent, 1, -1, 0, 0};
    case I::nudgeRight:
        return {intent, 1, 1, 0, 0};
    case I::nudgeUp:
        return {intent, 1, 0, -1, 0};
    case I::nudgeDown:
        return {intent, 1, 0, 1, 0};
    case I::nudgeLeftLarge:
        return {intent, 10, -1, 0, 0};
    case I::nudgeRightLarge:
        return {intent, 10, 1, 0, 0};
    case I::nudgeUpLarge:
        return {intent, 10, 0, -1, 0};
    case I::nudgeDownLarge:
        return {intent, 10, 0, 1, 0};
    case I::rotateLeft:
        return {intent, 0, 0, 0, -15};
    case I::rotateRight:
        return {intent, 0, 0, 0, 15};
    default:
        return {intent, 0, 0, 0, 0};
    }
}

std::optional<EditorKeyDecision> EditorKeyboard::decide(const EditorKeyCombo& combo, EditorKeyPhase phase) const
{
    if (phase == EditorKeyPhase::up)
        return std::nullopt;
    // Modifiers must match exactly: with the default bindings, Shift+PageUp finds nothing although
    // PageUp alone is bound.
    const auto it = m_bindings.find(combo);
    if (it == m_bindings.end())
        return std::nullopt;
    // A held arrow keeps nudging, but a held Delete or PageDown acts on the first press only.
    if (phase == EditorKeyPhase::repeat && !repeats(it->second))
        return std::nullopt;
    return decisionFor(it->second);
}

} // namespace pellavo::engine
