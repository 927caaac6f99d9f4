// The user's appearance choices (theme mode, the light and dark palette
// variants, the interface font, the language) as one value, the fifteen
// interface languages, and how start-up reads them from the preferences.
#pragma once

#include "model/base/future.h"
#include "ox_kit/scope/component_ox_scope.h"
#include "ox_kit/theme/ox_theme_palette.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::ux {
class UxWindowPrefsStorage;
}

namespace pellavo::desktop {

// In this order.
enum class AppLanguages {
    portuguese,
    brazillianPortuguese,
    english,
    french,
    spanish,
    deutsch,
    esperanto,
    italian,
    dutch,
    turkish,
    finnish,
    polish,
    russian,
    ukrainian,
    japanese,
};
inline constexpr int kAppLanguageCount = 15;

[[nodiscard]] QString nameOf(AppLanguages language);
// "pt", "pt_BR", "en", ...
[[nodiscard]] QString localeTagOf(AppLanguages language);
// The stored name, exactly (after the last "."), or none.
[[nodiscard]] std::optional<AppLanguages> appLanguageFromName(const QString& text);
// A language code and an upper-case country code; "pt" with "BR" is Brazilian.
[[nodiscard]] std::optional<AppLanguages> appLanguageOf(const QString& language, const QString& country);
// A locale text such as "pt_BR.UTF-8", "de-AT" or "ja".
[[nodiscard]] std::optional<AppLanguages> appLanguageOfLocaleText(const QString& text);

struct DesktopSeeds {
    ox::OxThemeMode themeMode = ox::OxThemeMode::system;
    ox::OxThemeVariant lightThemeVariant = ox::OxThemeVariant::standard;
    ox::OxThemeVariant darkThemeVariant = ox::OxThemeVariant::standard;
    ox::OxFontFamily fontFamily = ox::OxFontFamily::notoSans;
    AppLanguages language = AppLanguages::english;

    bool operator==(const DesktopSeeds&) const = default;
};

// Reads one preference; throws what the store throws.
using SeedReader = std::function<std::optional<QString>(const QString& key)>;

// The stored seeds: a missing or unknown name gives that value's default; a
// failed read is printed and counts as missing. The language is the first of:
// the stored name, the first system locale with a language, the platform's
// locale name, English.
[[nodiscard]] DesktopSeeds readSeeds(const SeedReader& read, const QStringList& systemLocales,
                                     const QString& platformLocale);

// The scheduled mode: dark before 08:00 and from 18:00 on.
[[nodiscard]] bool scheduledIsDark(const QTime& local);
// The next switch of the scheduled mode after `now` (08:00 or 18:00, local).
[[nodiscard]] QDateTime nextThemeSwitch(const QDateTime& now);
// How long to wait for that switch: one second past it, or nothing when it passed.
[[nodiscard]] qint64 msUntilThemeSwitch(const QDateTime& now);

// Readies the faces of an interface font before the interface switches to it;
// the future completes once every requested face has loaded.
using FontPreloader = std::function<model::Future<void>(ox::OxFontFamily family, const std::vector<int>& weights)>;
// Asks Qt's font database for each face, which loads it at once.
[[nodiscard]] model::Future<void> preloadInterfaceFont(ox::OxFontFamily family, const std::vector<int>& weights);

// The seeds of the running editor; the root view follows it.
class AppearanceSettings : public QObject {
    Q_OBJECT
public:
    static inline const std::vector<int> kPreloadWeights{400, 500, 600, 700};

    explicit AppearanceSettings(ux::UxWindowPrefsStorage* store = nullptr, QObject* parent = nullptr);

    [[nodiscard]] const DesktopSeeds& value() const { return m_value; }
    // Equal seeds notify nothing.
    void setValue(const DesktopSeeds& seeds);

    void setStore(ux::UxWindowPrefsStorage* store) { m_store = store; }
    void setFontPreloader(FontPreloader preloader) { m_preload = std::move(preloader); }

    // Writes the fields that differ, in the order of the seeds, readies a new
    // font, then publishes `next`. A failed write fails the future and
    // publishes nothing; a font that did not load is printed and the change
    // goes on.
    model::Future<void> writeAppearance(const DesktopSeeds& previous, const DesktopSeeds& next);

signals:
    void changed();

private:
    ux::UxWindowPrefsStorage* m_store;
    FontPreloader m_preload;
    DesktopSeeds m_value;
};

} // namespace pellavo::desktop
