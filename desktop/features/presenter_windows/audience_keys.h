// A key typed in the audience window as it travels to the presenter: the logical
// id is the Qt key, with Qt::KeypadModifier's bit set for a key of the keypad (the
// digits stay 48 to 57), and the physical id is the key's USB HID usage.
#pragma once

#include "engine/stage/presentation_keyboard.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace pellavo::desktop {

[[nodiscard]] int audienceLogicalKey(int qtKey, bool keypad);
// The HID usage of an X keycode (evdev code + 8); 0 for a key the table lacks.
[[nodiscard]] int hidUsageOfXKeycode(uint32_t keycode);
// The presenter's key event of a "tecla" message: no character for a release.
[[nodiscard]] engine::PresentationKeyEvent audienceKeyEvent(const nlohmann::ordered_json& message);

} // namespace pellavo::desktop
