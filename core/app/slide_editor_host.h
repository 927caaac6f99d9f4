// What a tab's slide editor takes from the running application: the input profile and
// the editor keys of the target platform, and the ruler unit of the user's locale.
//
// The editor keys are looked up in the shortcut table by action, once per platform,
// so the editor reacts to exactly the keys the menus show. A request that brings its
// own profile or non-empty key map keeps it.
#pragma once

#include "engine/editor/editor_values.h"
#include "engine/input/editor_keyboard.h"
#include "engine/input/input_profile.h"
#include "ox_kit/theme/ox_theme.h"

#include <optional>

namespace pellavo::l10n {
struct Locale;
} // namespace pellavo::l10n

namespace pellavo::core {

class SlideEditorHost {
public:
    SlideEditorHost() = delete;

    // The platform's default: macOS and iOS the meta profile, Windows and Linux the
    // control profiles, every other platform the standard one.
    [[nodiscard]] static engine::InputProfile defaultProfile(ox::OxTargetPlatform platform);
    // The request's profile when given, else the platform's default.
    [[nodiscard]] static engine::InputProfile profileFor(const std::optional<engine::InputProfile>& requested,
                                                         ox::OxTargetPlatform platform);

    // The editor's 21 keys from the shortcut table, built on first use per platform
    // and kept (the same map every time). Interface thread only.
    [[nodiscard]] static const engine::EditorKeyboard::Bindings& bindingsFor(ox::OxTargetPlatform platform);
    // The request's map when it is not empty, else the platform's.
    [[nodiscard]] static const engine::EditorKeyboard::Bindings&
    bindingsFor(const engine::EditorKeyboard::Bindings& requested, ox::OxTargetPlatform platform);

    // Inches for English without a country or in the US (deprecated codes read in
    // their current form); centimetres for every other locale and for none.
    [[nodiscard]] static engine::RulerUnit rulerUnitFor(const std::optional<l10n::Locale>& locale);
};

} // namespace pellavo::core
