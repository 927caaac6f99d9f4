/*
 * Translates the presentation preferences between typed values and the texts in the store, and
 * prepares the entries of the audience display menu. Loading and saving run as chains of futures
 * over the same keys, and both end by setting the notifier, which is how the rest of the program
 * learns of new values. The reading and writing helpers are pairs: a spelling changed in one must
 * change in the other, or stored choices fall back to defaults.
 */
#include "desktop/features/presenter/presentation_settings.h"

#include "desktop/l10n/generated/app_localizations.h"
#include "ux_kit/window/ux_window_layout.h"

#include <cmath>
#include <memory>

namespace pellavo::desktop {

using engine::AudienceDisplayMode;
using engine::AudienceDisplayPreference;

namespace {

// The sizes readSize can recognise. One missing here would be written by its name but read back as
// medium.
constexpr NotesTextSize kSizes[] = {NotesTextSize::small, NotesTextSize::medium, NotesTextSize::large,
                                    NotesTextSize::huge};

// Just the exact text "false" switches a flag off. A missing entry, "False" or "0" all read as
// true, which matches the defaults in PresentationSettingsValues.
bool readFlag(const std::optional<QString>& text)
{
    return !(text && *text == QLatin1String("false"));
}

// Compares with notesSizeName, so the spelling used for writing is also the one accepted for
// reading.
NotesTextSize readSize(const std::optional<QString>& text)
{
    for (const NotesTextSize size : kSizes) {
        if (text && *text == notesSizeName(size))
            return size;
    }
    return NotesTextSize::medium;
}

QString flagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString notesSizeName(NotesTextSize size)
{
    switch (size) {
    case NotesTextSize::small: return QStringLiteral("small");
    case NotesTextSize::medium: return QStringLiteral("medium");
    case NotesTextSize::large: return QStringLiteral("large");
    case NotesTextSize::huge: return QStringLiteral("huge");
    }
    // Reached just by a number cast to the enum that matches none of its names.
    return QStringLiteral("medium");
}

double notesFontSize(NotesTextSize size)
{
    switch (size) {
    case NotesTextSize::small: return 14;
    case NotesTextSize::medium: return 18;
    case NotesTextSize::large: return 24;
    case NotesTextSize::huge: return 32;
    }
    return 18;
}

QString encodeAudienceDisplay(const AudienceDisplayPreference& preference)
{
    switch (preference.mode) {
    case AudienceDisplayMode::automatic: return QStringLiteral("auto");
    case AudienceDisplayMode::thisScreen: return QStringLiteral("uma");
    case AudienceDisplayMode::display:
        // Passing both texts in a single arg call fills the two places at once, so a "%2" inside
        // an id is not taken for a placeholder.
        return QStringLiteral("monitor\n%1\n%2").arg(preference.displayId, preference.displayName);
    }
    return QStringLiteral("auto");
}

AudienceDisplayPreference decodeAudienceDisplay(const std::optional<QString>& text)
{
    if (!text || text->isEmpty() || *text == QLatin1String("auto"))
        return {};
    if (*text == QLatin1String("uma"))
        return {AudienceDisplayMode::thisScreen, {}, {}};
    const QStringList parts = text->split(QLatin1Char('\n'));
    // "monitor", "A1" and "Hall" on three lines give id A1 and name Hall. An empty id or another
    // number of lines reads as automatic, while an empty name is accepted.
    if (parts.size() != 3 || parts[0] != QLatin1String("monitor") || parts[1].isEmpty())
        return {};
    return {AudienceDisplayMode::display, parts[1], parts[2]};
}

QString toString(const AudienceDisplayPreference& preference)
{
    QString stored = encodeAudienceDisplay(preference);
    // Puts the three stored lines on one, for a readable single-line text.
    stored.replace(QLatin1Char('\n'), QStringLiteral(" | "));
    return QStringLiteral("AudienceDisplayPreference(%1)").arg(stored);
}

PresentationSettings::PresentationSettings(ux::UxWindowPrefsStorage& preferences) : m_preferences(preferences) {}

// The steps share one heap-allocated set of values, because they run after this function has
// returned and fill it in field by field.
model::Future<PresentationSettingsValues> PresentationSettings::load()
{
    // Each read waits for the one before, in the table's order.
    auto values = std::make_shared<PresentationSettingsValues>();
    QObject* context = &m_context;
    return m_preferences.getString(kControlsKey)
        .then(context, [this, values](const std::optional<QString>& text) {
            values->showControls = readFlag(text);
            return m_preferences.getString(kHidePointerKey);
        })
        .then(context, [this, values](const std::optional<QString>& text) {
            values->hidePointer = readFlag(text);
            return m_preferences.getString(kNotesSizeKey);
        })
        .then(context, [this, values](const std::optional<QString>& text) {
            values->notesSize = readSize(text);
            return m_preferences.getString(kAudienceDisplayKey);
        })
        .then(context, [this, values](const std::optional<QString>& text) {
            values->audienceDisplay = decodeAudienceDisplay(text);
            // Published before the result is handed back, so a caller continuing from load finds
            // the notifier already up to date.
            m_values.set(*values);
            return *values;
        });
}

// Later steps run after the caller's reference may have gone, so they capture a copy of the
// values.
model::Future<void> PresentationSettings::save(const PresentationSettingsValues& values)
{
    QObject* context = &m_context;
    return m_preferences.setString(kControlsKey, flagText(values.showControls))
        .then(context, [this, values] { return m_preferences.setString(kHidePointerKey, flagText(values.hidePointer)); })
        .then(context, [this, values] { return m_preferences.setString(kNotesSizeKey, notesSizeName(values.notesSize)); })
        .then(context, [this, values] {
            return m_preferences.setString(kAudienceDisplayKey, encodeAudienceDisplay(values.audienceDisplay));
        })
        .then(context, [this, values] { m_values.set(values); });
}

QString displayChoiceLabel(const AppLocalizations& texts, const engine::PresentationDisplay& display, int position)
{
    // A ratio of zero or less counts as 1, which keeps the size from being shown as 0 × 0. Bounds
    // of 1536 × 864 at a ratio of 1.25 give 1920 × 1080.
    const double ratio = display.dpr > 0 ? display.dpr : 1;
    // std::round rounds halves away from zero.
    const int width = int(std::round(display.bounds.width() * ratio));
    const int height = int(std::round(display.bounds.height() * ratio));
    // A name made up of blanks is trimmed to nothing and gets the numbered fallback too.
    const QString name = display.name.trimmed();
    return texts.audienceDisplayWithSize(name.isEmpty() ? texts.audienceDisplayFallbackName(position) : name, width,
                                          height);
}

std::vector<std::pair<AudienceDisplayPreference, QString>>
audienceDisplayChoices(const AppLocalizations& texts, const engine::DisplaySetup& setup,
                       const AudienceDisplayPreference& current)
{
    const engine::PresentationDisplay* picked = current.pickDisplay(setup);
    std::vector<std::pair<AudienceDisplayPreference, QString>> choices;
    choices.emplace_back(AudienceDisplayPreference{}, texts.audienceDisplayAutomatic());
    int position = 0;
    for (const engine::PresentationDisplay& display : setup.displays) {
        ++position;
        // Compares addresses, so the loop has to go over the displays by reference. The picked
        // display keeps the current preference unchanged instead of a fresh one, so the menu can
        // find its selected entry by mode and id whatever id the display reports now.
        const AudienceDisplayPreference preference =
            &display == picked ? current
                               : AudienceDisplayPreference{AudienceDisplayMode::display, display.id, display.name};
        choices.emplace_back(preference, displayChoiceLabel(texts, display, position));
    }
    // A chosen display that is not connected keeps an entry, so the menu can still show it as
    // selected. With two other displays connected the menu then has five entries.
    if (current.mode == AudienceDisplayMode::display && !picked)
        choices.emplace_back(current, texts.audienceDisplayDisconnected(current.displayName));
    choices.emplace_back(AudienceDisplayPreference{AudienceDisplayMode::thisScreen, {}, {}},
                         texts.audienceDisplayOneScreen());
    return choices;
}

} // namespace pellavo::desktop
