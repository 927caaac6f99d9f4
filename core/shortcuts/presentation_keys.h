// The keys of a running show: whatever the one shortcut table binds to the show's
// fifteen actions, for a target platform.
#pragma once

#include "engine/stage/presentation_keyboard.h"
#include "ox_kit/theme/ox_theme.h"

namespace pellavo::core {

[[nodiscard]] engine::PresentationKeyboard presentationKeyboard(ox::OxTargetPlatform platform);

} // namespace pellavo::core
