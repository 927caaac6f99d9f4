/*
 * Holds both ends of a key's journey: the sending side packs the Qt key and the keypad flag into
 * one number and looks up the physical key in a table built at compile time, and the receiving
 * side unpacks the message into a key event. Both sides share the keypad bit, so packing and
 * unpacking must change together. The physical id is not read when the event is rebuilt.
 */
#include "desktop/features/presenter_windows/audience_keys.h"

#include <Qt>

#include <array>
#include <string>

namespace pellavo::desktop {

namespace {

// Qt's key codes stay below this bit, so it can be added and masked off without changing the key.
constexpr int kKeypadBit = int(Qt::KeypadModifier);

// Index: evdev code; value: HID usage of the keyboard page.
constexpr std::array<uint8_t, 128> kHidOfEvdev = [] {
    // Zero-filled first, so a code that gets no entry below reads as 0, the answer for an unknown
    // key.
    std::array<uint8_t, 128> t{};
    t[1] = 0x29;
    for (int i = 0; i < 9; ++i)
        t[2 + i] = uint8_t(0x1E + i); // 1 ... 9
    // Zero is set apart because it follows 9 in both numberings, ending the run that starts at 1.
    t[11] = 0x27;
    t[12] = 0x2D, t[13] = 0x2E, t[14] = 0x2A, t[15] = 0x2B;
    // Evdev numbers letters by their place on the keyboard and HID by the alphabet, so the letter
    // rows need lists where the digits could use a loop.
    const uint8_t top[] = {0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13}; // Q ... P
    for (int i = 0; i < 10; ++i)
        t[16 + i] = top[i];
    t[26] = 0x2F, t[27] = 0x30, t[28] = 0x28, t[29] = 0xE0;
    const uint8_t home[] = {0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F}; // A ... L
    for (int i = 0; i < 9; ++i)
        t[30 + i] = home[i];
    t[39] = 0x33, t[40] = 0x34, t[41] = 0x35, t[42] = 0xE1, t[43] = 0x31;
    const uint8_t bottom[] = {0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10}; // Z ... M
    for (int i = 0; i < 7; ++i)
        t[44 + i] = bottom[i];
    t[51] = 0x36, t[52] = 0x37, t[53] = 0x38, t[54] = 0xE5, t[55] = 0x55, t[56] = 0xE2, t[57] = 0x2C, t[58] = 0x39;
    for (int i = 0; i < 10; ++i)
        t[59 + i] = uint8_t(0x3A + i); // F1 ... F10
    t[69] = 0x53, t[70] = 0x47;
    t[71] = 0x5F, t[72] = 0x60, t[73] = 0x61, t[74] = 0x56, t[75] = 0x5C, t[76] = 0x5D, t[77] = 0x5E, t[78] = 0x57;
    t[79] = 0x59, t[80] = 0x5A, t[81] = 0x5B, t[82] = 0x62, t[83] = 0x63, t[86] = 0x64, t[87] = 0x44, t[88] = 0x45;
    t[96] = 0x58, t[97] = 0xE4, t[98] = 0x54, t[99] = 0x46, t[100] = 0xE6;
    t[102] = 0x4A, t[103] = 0x52, t[104] = 0x4B, t[105] = 0x50, t[106] = 0x4F, t[107] = 0x4D, t[108] = 0x51;
    t[109] = 0x4E, t[110] = 0x49, t[111] = 0x4C, t[119] = 0x48, t[125] = 0xE3, t[126] = 0xE7, t[127] = 0x65;
    return t;
}();

} // namespace

int audienceLogicalKey(int qtKey, bool keypad)
{
    // The 5 of the keypad becomes 53 with the bit set, and the 5 of the top row stays 53.
    return keypad ? (qtKey | kKeypadBit) : qtKey;
}

int hidUsageOfXKeycode(uint32_t keycode)
{
    // The test for less than 8 comes first because the subtraction is unsigned and would wrap.
    // Keycodes 8 to 135 reach the table: 38 gives index 30, which holds 0x04.
    if (keycode < 8 || keycode - 8 >= kHidOfEvdev.size())
        return 0;
    return kHidOfEvdev[keycode - 8];
}

engine::PresentationKeyEvent audienceKeyEvent(const nlohmann::ordered_json& message)
{
    engine::PresentationKeyEvent event;
    // The message has to be a JSON object, as value() throws on other types; an absent field takes
    // the default given here.
    const int logical = message.value("logica", 0);
    event.key = logical & ~kKeypadBit;
    event.keypad = (logical & kKeypadBit) != 0;
    const std::string phase = message.value("fase", std::string());
    // A phase that is absent or unknown counts as down.
    event.phase = phase == "repeat" ? engine::EditorKeyPhase::repeat
                  : phase == "up"   ? engine::EditorKeyPhase::up
                                    : engine::EditorKeyPhase::down;
    const auto character = message.find("char");
    // The phase is tested again on this side, so a release stays without text even if its message
    // carries a character.
    if (event.phase != engine::EditorKeyPhase::up && character != message.end() && character->is_string())
        event.text = QString::fromStdString(character->get<std::string>());
    return event;
}

} // namespace pellavo::desktop
