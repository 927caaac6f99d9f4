// The user's presentation preferences: the on-screen controls, hiding the idle
// pointer, the notes text size of the presenter view and the audience display.
// They live as texts in the preferences store; anything unreadable reads as its
// default, so a damaged store never stops a show. Interface thread only.
#pragma once

#include "engine/editor/notifier.h"
#include "engine/stage/presentation_displays.h"
#include "model/base/future.h"

#include <QObject>
#include <QString>

#include <utility>
#include <vector>

namespace pellavo::ux {
class UxWindowPrefsStorage;
}

namespace pellavo::desktop {

// Order fixed.
enum class NotesTextSize { small, medium, large, huge };

// "small" ... "huge"
[[nodiscard]] QString notesSizeName(NotesTextSize size);
// Logical pixels, growing from small to huge.
[[nodiscard]] double notesFontSize(NotesTextSize size);

// "auto", "uma", or "monitor" LF id LF name.
[[nodiscard]] QString encodeAudienceDisplay(const engine::AudienceDisplayPreference& preference);
// Anything unreadable: automatic.
[[nodiscard]] engine::AudienceDisplayPreference decodeAudienceDisplay(const std::optional<QString>& text);
// "AudienceDisplayPreference(monitor | id | name)"
[[nodiscard]] QString toString(const engine::AudienceDisplayPreference& preference);

struct PresentationSettingsValues {
    bool showControls = true;
    bool hidePointer = true;
    NotesTextSize notesSize = NotesTextSize::medium;
    engine::AudienceDisplayPreference audienceDisplay{};

    bool operator==(const PresentationSettingsValues& other) const
    {
        return showControls == other.showControls && hidePointer == other.hidePointer &&
               notesSize == other.notesSize && audienceDisplay.mode == other.audienceDisplay.mode &&
               audienceDisplay.displayId == other.audienceDisplay.displayId &&
               audienceDisplay.displayName == other.audienceDisplay.displayName;
    }
};

class PresentationSettings {
public:
    static inline const QString kControlsKey = QStringLiteral("desktop_presentation_controls");
    static inline const QString kHidePointerKey = QStringLiteral("desktop_presentation_hide_pointer");
    static inline const QString kNotesSizeKey = QStringLiteral("desktop_presentation_notes_size");
    static inline const QString kAudienceDisplayKey = QStringLiteral("desktop_presentation_audience_display");

    // preferences must outlive the settings.
    explicit PresentationSettings(ux::UxWindowPrefsStorage& preferences);

    // Reads the four keys one after the other, then publishes them.
    [[nodiscard]] model::Future<PresentationSettingsValues> load();
    // Writes the four keys one after the other; publishes only after the last.
    [[nodiscard]] model::Future<void> save(const PresentationSettingsValues& values);

    [[nodiscard]] engine::Notifier<PresentationSettingsValues>& values() { return m_values; }
    // The displays the settings form lists; null until the coordinator exists.
    void setDisplays(engine::Notifier<engine::DisplaySetup>* displays) { m_displays = displays; }
    [[nodiscard]] engine::Notifier<engine::DisplaySetup>* displays() const { return m_displays; }

private:
    ux::UxWindowPrefsStorage& m_preferences;
    engine::Notifier<PresentationSettingsValues> m_values{PresentationSettingsValues{}};
    engine::Notifier<engine::DisplaySetup>* m_displays = nullptr;
    QObject m_context;
};

class AppLocalizations;

// "{name} ({w} × {h})" in device pixels, "Display {position}" for a nameless one.
[[nodiscard]] QString displayChoiceLabel(const AppLocalizations& texts, const engine::PresentationDisplay& display,
                                         int position);

// The audience display menu: automatic, each display, a disconnected chosen one,
// then one screen only.
[[nodiscard]] std::vector<std::pair<engine::AudienceDisplayPreference, QString>>
audienceDisplayChoices(const AppLocalizations& texts, const engine::DisplaySetup& setup, const engine::AudienceDisplayPreference& current);

} // namespace pellavo::desktop
