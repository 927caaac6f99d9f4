/*
 * Turns raw key events into show intents through two maps that fromBindings() fills, one keyed by
 * key combination and one by typed character. hit() tries the combination first, then an
 * unmodified keypad digit, then the character, and filters held keys last. The intent names here
 * are also the labels under which the session records failed commands.
 */
#include "engine/stage/presentation_keyboard.h"

#include <QChar>

namespace pellavo::engine {

QString intentName(PresentationIntent intent)
{
    // Indexed by the enum's value, so the entries must stay in the order of PresentationIntent.
    static const char* const names[] = {"next",  "previous", "confirm", "first", "last",       "digit",
                                        "black", "white",    "grid",    "notes", "swap",       "laser",
                                        "pauseTimer", "resetTimer", "help", "end"};
    return QLatin1String(names[int(intent)]);
}

QString toString(PresentationIntent intent)
{
    return QStringLiteral("PresentationIntent.") + intentName(intent);
}

namespace {

// The table's key id of a Qt key: a character key as its lower-case code point,
// the keypad's Enter as Enter.
int tableKeyOf(int key)
{
    if (key == Qt::Key_Enter)
        return Qt::Key_Return;
    // For example Key_A (0x41) becomes 0x61. Space and keys above 0xff, such as Escape, pass
    // through unchanged.
    if (key > ' ' && key <= 0xff)
        return QChar(key).toLower().unicode();
    return key;
}

} // namespace

PresentationKeyboard PresentationKeyboard::fromBindings(const std::vector<Binding>& bindings)
{
    PresentationKeyboard keyboard;
    for (const Binding& binding : bindings) {
        if (binding.character)
            keyboard.m_characters[*binding.character] = binding.intent;
        for (const EditorKeyCombo& combo : binding.combos) {
            const bool enterForNext = binding.intent == PresentationIntent::next && combo.key == Qt::Key_Return;
            keyboard.m_keys[combo] = enterForNext ? PresentationIntent::confirm : binding.intent;
        }
    }
    return keyboard;
}

std::optional<int> PresentationKeyboard::digitOf(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    return std::nullopt;
}

std::optional<PresentationKeyHit> PresentationKeyboard::hit(const PresentationKeyEvent& event, bool alt,
                                                            bool primary, bool shift) const
{
    if (event.phase == EditorKeyPhase::up)
        return std::nullopt;
    std::optional<PresentationKeyHit> hit;
    if (const auto it = m_keys.find(EditorKeyCombo{tableKeyOf(event.key), primary, shift, alt}); it != m_keys.end()) {
        hit = PresentationKeyHit{it->second, std::nullopt};
        // The table may bind this intent to a key that is no digit; the number then stays empty
        // and the session ignores the hit.
        if (it->second == PresentationIntent::digit)
            hit->digit = digitOf(event.key);
    } else if (event.keypad && !primary && !alt && digitOf(event.key)) {
        hit = PresentationKeyHit{PresentationIntent::digit, digitOf(event.key)};
    } else if (!primary && !event.text.isEmpty()) {
        // Shift and Alt are not checked here, since the typed text already reflects them; only the
        // primary modifier rules out a character match.
        if (const auto c = m_characters.find(event.text); c != m_characters.end())
            hit = PresentationKeyHit{c->second, std::nullopt};
    }
    if (hit && event.phase == EditorKeyPhase::repeat && hit->intent != PresentationIntent::next &&
        hit->intent != PresentationIntent::previous)
        return std::nullopt;
    return hit;
}

} // namespace pellavo::engine
