/*
 * Checks how appearance and document settings travel between memory and a preferences store, using
 * a recording store that keeps everything in memory. An appearance change takes the old and the
 * new seeds, writes the keys that differ, waits for a changed font to load and then publishes the
 * value with its changed signal. Document settings read two flags from text and save them as a
 * pair. A refused write comes out of awaitFuture as an exception and leaves the published value as
 * it was.
 */
#include "desktop/app/desktop_seeds.h"
#include "desktop/app/document_settings.h"
#include "desktop/tests/desktop_support.h"
#include "desktop/tests/settings_support.h"

#include <gtest/gtest.h>

namespace pellavo::desktop {
namespace {

using apptest::awaitFuture;
using apptest::RecordingStore;

TEST(AppearanceSettings, WritesOnlyWhatChangedInTheSeedsOrder)
{
    apptest::ensureGuiApp();
    RecordingStore store;
    AppearanceSettings appearance(&store);
    int preloads = 0;
    appearance.setFontPreloader([&](ox::OxFontFamily, const std::vector<int>&) {
        ++preloads;
        return model::Future<void>::ready();
    });
    // The two seeds differ in language alone, so one key is written and the preloader is not asked
    // for a font that stayed the same.
    const DesktopSeeds before;
    DesktopSeeds german = before;
    german.language = AppLanguages::deutsch;
    awaitFuture(appearance.writeAppearance(before, german));
    EXPECT_EQ(store.writes, QStringList{"desktop_app_language"});
    EXPECT_EQ(store.values["desktop_app_language"], QStringLiteral("deutsch"));
    EXPECT_EQ(appearance.value(), german);
    EXPECT_EQ(preloads, 0);

    // Emptying the log lets the next list be compared as a whole; the stored values stay.
    store.writes.clear();
    // Built on german, the value just published, so that the before argument matches the settings'
    // present state. Five fields then differ and five keys are expected.
    DesktopSeeds all = german;
    all.themeMode = ox::OxThemeMode::scheduled;
    all.lightThemeVariant = ox::OxThemeVariant::sage;
    all.darkThemeVariant = ox::OxThemeVariant::abyss;
    all.fontFamily = ox::OxFontFamily::manrope;
    all.language = AppLanguages::japanese;
    awaitFuture(appearance.writeAppearance(german, all));
    EXPECT_EQ(store.writes, (QStringList{"desktop_theme_mode", "desktop_light_theme_variant", "desktop_dark_theme_variant",
                                         "desktop_font_family", "desktop_app_language"}));
    EXPECT_EQ(store.values["desktop_theme_mode"], QStringLiteral("scheduled"));
    EXPECT_EQ(store.values["desktop_dark_theme_variant"], QStringLiteral("abyss"));
    EXPECT_EQ(store.values["desktop_font_family"], QStringLiteral("manrope"));
    EXPECT_EQ(preloads, 1);
}

TEST(AppearanceSettings, PublishesANewFontOnlyOnceItsFourWeightsLoaded)
{
    apptest::ensureGuiApp();
    RecordingStore store;
    AppearanceSettings appearance(&store);
    // The promise stays open until the test completes it, which holds the change between its store
    // write and its publication.
    model::Promise<void> loaded;
    std::vector<int> asked;
    ox::OxFontFamily family{};
    appearance.setFontPreloader([&](ox::OxFontFamily f, const std::vector<int>& weights) {
        family = f;
        asked = weights;
        return loaded.future();
    });
    int published = 0;
    QObject::connect(&appearance, &AppearanceSettings::changed, [&] { ++published; });
    const DesktopSeeds before;
    DesktopSeeds plex = before;
    plex.fontFamily = ox::OxFontFamily::ibmPlexSans;
    const auto writing = appearance.writeAppearance(before, plex);
    // The preloader may run only after writeAppearance has returned, so the test turns the event
    // loop until the weights arrive. By then the key is already stored: the write comes before the
    // font load.
    apptest::spinUntil([&] { return !asked.empty(); });
    EXPECT_EQ(store.writes, QStringList{"desktop_font_family"});
    EXPECT_EQ(asked, (std::vector<int>{400, 500, 600, 700}));
    EXPECT_EQ(family, ox::OxFontFamily::ibmPlexSans);
    // Twenty rounds of events give a premature publication time to show itself before the two
    // checks below.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(writing.isDone());
    EXPECT_EQ(published, 0);
    loaded.complete();
    awaitFuture(writing);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(appearance.value().fontFamily, ox::OxFontFamily::ibmPlexSans);

    // A font that fails to load is printed and the change still goes through.
    appearance.setFontPreloader([](ox::OxFontFamily, const std::vector<int>&) {
        return model::Future<void>::failed(std::make_exception_ptr(std::runtime_error("no face")));
    });
    DesktopSeeds manrope = plex;
    manrope.fontFamily = ox::OxFontFamily::manrope;
    awaitFuture(appearance.writeAppearance(plex, manrope));
    EXPECT_EQ(appearance.value().fontFamily, ox::OxFontFamily::manrope);
}

TEST(AppearanceSettings, AFailedWritePublishesNothing)
{
    apptest::ensureGuiApp();
    RecordingStore store;
    store.refuse = true;
    AppearanceSettings appearance(&store);
    DesktopSeeds dark;
    // The theme mode has to differ from the default: an unchanged field is not written, and the
    // store's refusal would never be met.
    dark.themeMode = ox::OxThemeMode::dark;
    EXPECT_THROW(awaitFuture(appearance.writeAppearance(DesktopSeeds{}, dark)), std::runtime_error);
    EXPECT_EQ(appearance.value(), DesktopSeeds{});
}

TEST(DocumentSettings, ReadsAbsentAsAutosaveOffReopenOnAndSavesBothInOrder)
{
    apptest::ensureGuiApp();
    RecordingStore store;
    DocumentSettings settings(&store);
    EXPECT_EQ(awaitFuture(settings.load()), (DocumentSettingsValues{false, true}));
    // Only the exact texts count. "TRUE" is not "true", so autosave stays off, and "no" is not
    // "false", so reopening stays on.
    store.values["desktop_autosave_to_file"] = "TRUE";
    store.values["desktop_reopen_last_tabs"] = "no";
    EXPECT_EQ(awaitFuture(settings.load()), (DocumentSettingsValues{false, true}));

    // Connected after the loads, so the count covers the save alone: two keys written, one signal.
    int published = 0;
    QObject::connect(&settings, &DocumentSettings::changed, [&] { ++published; });
    awaitFuture(settings.save({true, false}));
    EXPECT_EQ(store.writes, (QStringList{"desktop_autosave_to_file", "desktop_reopen_last_tabs"}));
    EXPECT_EQ(store.values["desktop_autosave_to_file"], QStringLiteral("true"));
    EXPECT_EQ(store.values["desktop_reopen_last_tabs"], QStringLiteral("false"));
    EXPECT_EQ(settings.value(), (DocumentSettingsValues{true, false}));
    EXPECT_EQ(published, 1);
    EXPECT_EQ(awaitFuture(settings.load()), (DocumentSettingsValues{true, false}));

    // The values in memory must still be the last ones saved, not the pair the store turned down.
    store.refuse = true;
    EXPECT_THROW(awaitFuture(settings.save({false, false})), std::runtime_error);
    EXPECT_EQ(settings.value(), (DocumentSettingsValues{true, false}));
}

} // namespace
} // namespace pellavo::desktop
