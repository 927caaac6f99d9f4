/*
 * Checks how the startup settings are worked out from stored texts and system locales, when the
 * scheduled theme changes, and when a settings change is announced. Stored values reach readSeeds
 * through a lookup function, so the tests feed it from a map and can make a single key fail. An
 * unusable value falls back by itself and leaves the others as they were stored. The time tests
 * pass fixed moments, so they don't depend on the clock.
 */
#include "desktop/app/desktop_seeds.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace desktop_seeds_test {

using namespace pellavo::desktop;
using pellavo::ox::OxFontFamily;
using pellavo::ox::OxThemeMode;
using pellavo::ox::OxThemeVariant;

// One row of input and the language expected from it. The system locales are in order of
// preference, and platform is the locale name tried after them.
struct SeedCase {
    const char* name;
    std::map<QString, QString> stored;
    QStringList system;
    QString platform;
    AppLanguages language;
};

TEST(DesktopSeeds, LanguageComesFromStoredNameThenSystemLocalesThenPlatformName)
{
    // The steps show in the rows: sv-SE maps to no language, so the next locale is tried, then the
    // platform name, then English. A stored name wins only if it matches exactly after its type
    // prefix is dropped, so "Esperanto" with a capital is passed over and fi-FI decides.
    const std::vector<SeedCase> cases = {
        {"first system locale", {}, {"de-AT", "en-US"}, "", AppLanguages::deutsch},
        {"first that maps wins", {}, {"sv-SE", "pt-BR"}, "", AppLanguages::brazillianPortuguese},
        {"nothing maps", {}, {"sv-SE"}, "sv_SE.UTF-8", AppLanguages::english},
        {"platform name", {}, {"sv-SE"}, "pt_br.UTF-8", AppLanguages::brazillianPortuguese},
        {"stored beats system", {{"desktop_app_language", "esperanto"}}, {"ja"}, "", AppLanguages::esperanto},
        {"stored with a type prefix", {{"desktop_app_language", "AppLanguages.japanese"}}, {"de"}, "",
         AppLanguages::japanese},
        {"stored name is case-sensitive", {{"desktop_app_language", "Esperanto"}}, {"fi-FI"}, "",
         AppLanguages::finnish},
    };
    for (const SeedCase& c : cases) {
        // The lookup answers nullopt for a key that isn't stored, which is how readSeeds learns to
        // use the next source.
        const DesktopSeeds seeds = readSeeds(
            [&](const QString& key) -> std::optional<QString> {
                auto it = c.stored.find(key);
                return it == c.stored.end() ? std::nullopt : std::optional<QString>(it->second);
            },
            c.system, c.platform);
        EXPECT_EQ(seeds.language, c.language) << c.name;
    }
}

TEST(DesktopSeeds, UnknownOrUnreadableValuesFallBackToTheirDefaults)
{
    // Two values name nothing known and two are good, one of them with a type prefix. Each is
    // judged alone, so the bad ones don't spoil the others.
    const std::map<QString, QString> stored = {{"desktop_theme_mode", "sepia"},
                                               {"desktop_light_theme_variant", "OxThemeVariant.rose"},
                                               {"desktop_dark_theme_variant", "nonsense"},
                                               {"desktop_font_family", "manrope"}};
    const DesktopSeeds seeds = readSeeds(
        [&](const QString& key) -> std::optional<QString> {
            // Only the language key throws, so the checks below also show that the failure doesn't
            // stop the remaining keys from being read.
            if (key == QLatin1String("desktop_app_language"))
                throw std::runtime_error("store gone");
            auto it = stored.find(key);
            return it == stored.end() ? std::nullopt : std::optional<QString>(it->second);
        },
        {"it-IT"}, "");
    EXPECT_EQ(seeds.themeMode, OxThemeMode::system);
    EXPECT_EQ(seeds.lightThemeVariant, OxThemeVariant::rose);
    EXPECT_EQ(seeds.darkThemeVariant, OxThemeVariant::standard);
    EXPECT_EQ(seeds.fontFamily, OxFontFamily::manrope);
    // A failed read counts as absent: the system language decides.
    EXPECT_EQ(seeds.language, AppLanguages::italian);
}

TEST(DesktopSeeds, LocaleTextsAreCutAndCompared)
{
    struct Case {
        QString text;
        std::optional<AppLanguages> language;
    };
    // The text is cut at a dot or an at sign and compared without regard to case, so "pt_br.UTF-8"
    // is read as pt_br. Only Brazil gets its own Portuguese; "pt" alone and pt_PT share the other.
    // "@euro" has nothing left after the cut.
    const std::vector<Case> cases = {
        {"pt_br.UTF-8", AppLanguages::brazillianPortuguese},
        {"pt_PT.UTF-8", AppLanguages::portuguese},
        {"pt", AppLanguages::portuguese},
        {"de_DE@euro", AppLanguages::deutsch},
        {"uk-UA", AppLanguages::ukrainian},
        {"@euro", std::nullopt},
        {"", std::nullopt},
        {"C", std::nullopt},
        {"sv_SE", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(appLanguageOfLocaleText(c.text), c.language) << c.text.toStdString();
    EXPECT_EQ(localeTagOf(AppLanguages::brazillianPortuguese), QStringLiteral("pt_BR"));
    // A name that is written must be readable again, since the stored setting is such a name.
    EXPECT_EQ(appLanguageFromName(nameOf(AppLanguages::ukrainian)), AppLanguages::ukrainian);
}

TEST(DesktopSeeds, ScheduledModeIsDarkOutsideEightToSixAndSwitchesOneSecondLate)
{
    const QDate day(2026, 3, 10);
    // The limits belong to the period they open: light runs from 08:00 up to but not including
    // 18:00, and 18:00 itself is dark.
    EXPECT_TRUE(scheduledIsDark(QTime(7, 59, 30)));
    EXPECT_FALSE(scheduledIsDark(QTime(8, 0, 1)));
    EXPECT_FALSE(scheduledIsDark(QTime(17, 59)));
    EXPECT_TRUE(scheduledIsDark(QTime(18, 0)));

    const QDateTime early(day, QTime(7, 59, 30));
    EXPECT_EQ(nextThemeSwitch(early), QDateTime(day, QTime(8, 0)));
    // 30 seconds remain until 08:00, and one more is added, which gives 31000 ms. The timer then
    // fires when the new period has surely begun.
    EXPECT_EQ(msUntilThemeSwitch(early), 31000); // fires at 08:00:01

    const QDateTime evening(day, QTime(17, 59));
    EXPECT_EQ(nextThemeSwitch(evening), QDateTime(day, QTime(18, 0)));

    const QDateTime late(day, QTime(23, 0));
    // After 18:00 the next switch falls on the following day. From 23:00 that is nine hours, and
    // with the extra second the timer ends at 08:00:01.
    EXPECT_EQ(nextThemeSwitch(late), QDateTime(day.addDays(1), QTime(8, 0)));
    EXPECT_EQ(late.addMSecs(msUntilThemeSwitch(late)), QDateTime(day.addDays(1), QTime(8, 0, 1)));
}

TEST(DesktopSeeds, AppearanceSettingsNotifiesOnlyRealChanges)
{
    AppearanceSettings settings;
    int told = 0;
    QObject::connect(&settings, &AppearanceSettings::changed, [&] { ++told; });
    // A new object already holds the default seeds, so setting them again changes nothing and
    // sends no signal.
    settings.setValue(DesktopSeeds{});
    EXPECT_EQ(told, 0);
    DesktopSeeds dark;
    dark.themeMode = OxThemeMode::dark;
    settings.setValue(dark);
    // The second call passes an equal value and must stay silent, which leaves the count at 1.
    settings.setValue(dark);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(settings.value(), dark);
}

} // namespace desktop_seeds_test
