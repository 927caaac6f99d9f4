/*
 * Asks the shortcut table for the show's keyboard on Linux and on macOS, presses one key at a time
 * on it and compares each hit with a table of expected intents. The press helper turns Qt key data
 * into the engine's own event and modifier flags, so a case needs just a key, the held modifiers
 * and the typed text. A key without a role in the show must give no hit at all.
 */
#include "core/shortcuts/presentation_keys.h"

#include <gtest/gtest.h>

namespace presentation_keys_test {

using namespace pellavo;
using engine::EditorKeyPhase;
using engine::PresentationIntent;
using engine::PresentationKeyHit;
using ox::OxTargetPlatform;

std::optional<PresentationKeyHit> press(const engine::PresentationKeyboard& keys, int key, Qt::KeyboardModifiers held = {},
                                        QString text = {}, bool keypad = false)
{
    // Control and Meta fold into one flag, so the keyboard cannot tell which of them was held. The
    // text is moved in because the event owns it.
    return keys.hit(engine::PresentationKeyEvent{key, keypad, std::move(text), EditorKeyPhase::down},
                    held.testFlag(Qt::AltModifier), held.testFlag(Qt::ControlModifier) || held.testFlag(Qt::MetaModifier),
                    held.testFlag(Qt::ShiftModifier));
}

TEST(PresentationKeys, TheShowTakesItsKeysFromTheShortcutTable)
{
    for (const OxTargetPlatform platform : {OxTargetPlatform::linuxDesktop, OxTargetPlatform::macOS}) {
        SCOPED_TRACE(int(platform));
        const engine::PresentationKeyboard keys = core::presentationKeyboard(platform);
        // T gives another intent with Shift than without it, and a digit's hit carries its value
        // beside the intent: the 7 key must give digit and 7.
        const struct {
            int key;
            Qt::KeyboardModifiers held;
            QString text;
            std::optional<PresentationKeyHit> hit;
        } cases[] = {
            {Qt::Key_Right, {}, {}, PresentationKeyHit{PresentationIntent::next}},
            {Qt::Key_Space, {}, " ", PresentationKeyHit{PresentationIntent::next}},
            {Qt::Key_N, {}, "n", PresentationKeyHit{PresentationIntent::next}},
            {Qt::Key_Return, {}, "\r", PresentationKeyHit{PresentationIntent::confirm}},
            {Qt::Key_Enter, {}, "\r", PresentationKeyHit{PresentationIntent::confirm}},
            {Qt::Key_Backspace, {}, {}, PresentationKeyHit{PresentationIntent::previous}},
            {Qt::Key_Home, {}, {}, PresentationKeyHit{PresentationIntent::first}},
            {Qt::Key_7, {}, "7", PresentationKeyHit{PresentationIntent::digit, 7}},
            {Qt::Key_B, {}, "b", PresentationKeyHit{PresentationIntent::black}},
            {Qt::Key_Comma, {}, ",", PresentationKeyHit{PresentationIntent::white}},
            {Qt::Key_T, Qt::ShiftModifier, "T", PresentationKeyHit{PresentationIntent::resetTimer}},
            {Qt::Key_T, {}, "t", PresentationKeyHit{PresentationIntent::pauseTimer}},
            {Qt::Key_Question, Qt::ShiftModifier, "?", PresentationKeyHit{PresentationIntent::help}},
            {Qt::Key_Escape, {}, {}, PresentationKeyHit{PresentationIntent::end}},
            {Qt::Key_X, {}, "x", PresentationKeyHit{PresentationIntent::swap}},
            {Qt::Key_Q, {}, "q", std::nullopt},
        };
        for (const auto& c : cases)
            EXPECT_EQ(press(keys, c.key, c.held, c.text), c.hit) << c.key;
    }
}

} // namespace presentation_keys_test
