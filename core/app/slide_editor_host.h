// What a tab's slide editor takes from the running application: the input profile and
// the editor keys of the target platform, and the ruler unit of the user's locale.
//
// The editor keys are looked up in the shortcut table by action, once per platform,
// so the editor reacts to exactly the keys the menus show. A request that brings its
// own profile or non-empty key map keeps it.
#pragma once

#include "engine/editor/view/editor_labels.h"
#include "engine/input/editor_keyboard.h"
#include "engine/input/input_profile.h"
#include "engine/text_edit/qt_text_input.h"
#include "engine/viewport/ruler_ticks.h"
#include "l10n/locale.h"
#include "ox_kit/theme/ox_theme.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <memory>
#include <optional>

class QWidget;

namespace pellavo::engine {
struct EditorAreaConfig;
struct EditorAreaRequest;
class SlideTextEditArea;
struct TextIntent;
} // namespace pellavo::engine

namespace pellavo::core {

class PellavoCoreLocalizations;
struct TextKeyIntent;

// The editor's words in the user's language: the prompts of empty placeholders from
// the core catalogue; the spoken descriptions as the neutral set says them.
class CoreEditorLabels final : public engine::EditorLabels {
public:
    explicit CoreEditorLabels(std::shared_ptr<const PellavoCoreLocalizations> messages);
    [[nodiscard]] QString placeholderPrompt(model::PlaceholderRole role) const override;
    // What the objects list calls an object without a name: its placeholder role,
    // else its kind (a text box rather than a shape).
    [[nodiscard]] QString kindLabel(const engine::EditorObjectInfo& info) const;
    // A row as assistive technology reads it: kind, the first of name, alt text and
    // text, position and count, and whether it is locked.
    [[nodiscard]] QString rowLabel(const engine::EditorObjectInfo& info) const;
    // Equal when they read the same localizations.
    bool operator==(const CoreEditorLabels& other) const { return m_messages == other.m_messages; }

private:
    std::shared_ptr<const PellavoCoreLocalizations> m_messages;
};

// What the host reads of the window the editor sits in.
struct SlideEditorHostContext {
    ox::OxTargetPlatform platform = ox::OxTargetPlatform::linuxDesktop;
    std::shared_ptr<const PellavoCoreLocalizations> messages; // none: the request's labels stay
    std::optional<l10n::Locale> locale;
    std::optional<ox::OxThemePalette> palette; // none: the request's style stays

    // The theme's target platform, the window's localizations and its palette.
    [[nodiscard]] static SlideEditorHostContext of(const QWidget* context);
};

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

    // The in-place text editor's keys: the platform's text key map, its entries as the
    // text session's intents. The formatting entries ask for nothing yet: the session
    // has no format intents to give them.
    [[nodiscard]] static engine::QtTextInput::TextKeyLookup textKeysFor(ox::OxTargetPlatform platform);
    // What a text key asks of the open text, as the text edit area raises it.
    [[nodiscard]] static std::optional<engine::TextIntent> textIntentOf(const TextKeyIntent& intent);

    // Inches for English without a country or in the US (deprecated codes read in
    // their current form); centimetres for every other locale and for none.
    [[nodiscard]] static engine::RulerUnit rulerUnitFor(const std::optional<l10n::Locale>& locale);

    // The request's configuration with what the application decides: the style of
    // the palette, the catalogue's labels, the platform's profile and keys unless the
    // request brings its own, and the locale's ruler unit. The rest passes unchanged.
    [[nodiscard]] static engine::EditorAreaConfig completeConfig(const engine::EditorAreaConfig& config,
                                                                 const SlideEditorHostContext& context);

    // The tab's editor area with in-place text editing, built from the completed
    // request with the platform's text keys, as a child of parent (whose window gives
    // the context).
    [[nodiscard]] static engine::SlideTextEditArea* build(const engine::EditorAreaRequest& request,
                                                          QWidget* parent);
    [[nodiscard]] static engine::SlideTextEditArea* build(const engine::EditorAreaRequest& request,
                                                          const SlideEditorHostContext& context, QWidget* parent);
};

} // namespace pellavo::core
