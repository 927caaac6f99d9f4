// A window's localizations: the delegate order, the four classes in its scope,
// Qt's texts following the locale (English for Esperanto), and a live switch.
#include "core/l10n/generated/pellavo_core_localizations.h"
#include "desktop/l10n/generated/app_localizations.h"
#include "desktop/l10n/window_localizations.h"
#include "l10n/locale.h"
#include "l10n/localizations_delegate.h"
#include "l10n/date_formats.h"
#include "l10n/localizations_scope.h"
#include "l10n/qt_texts.h"
#include "ox_kit/l10n/esperanto_fallback_localizations.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace window_localizations_test {

using pellavo::l10n::Locale;
using pellavo::l10n::LocalizationsScope;

// Leaves the middle field of Locale empty; the country is optional, so locale("de") has a language
// only and locale("pt", "BR") has both.
Locale locale(const char* language, const char* country = "")
{
    return Locale{QString::fromUtf8(language), {}, QString::fromUtf8(country)};
}

TEST(WindowLocalizations, DelegatesStandInTheInstalledOrder)
{
    const auto& delegates = pellavo::desktop::windowLocalizationDelegates();
    // The vectors hold pointers, so the comparison asks for the very same delegate objects in the
    // same order, not merely for equal kinds.
    const std::vector<const pellavo::l10n::LocalizationsDelegate*> expected = {
        &pellavo::desktop::AppLocalizations::delegate,
        &pellavo::core::PellavoCoreLocalizations::delegate,
        &pellavo::ux::DesktopOxLocalizations::delegate,
        &pellavo::ox::ComponentOxLocalizations::delegate,
        &pellavo::ox::esperantoToolkitTextsDelegate(),
        &pellavo::l10n::qtTextsDelegate(),
    };
    EXPECT_EQ(delegates, expected);
}

// Supplies the application object that Qt's translation lookup works through.
class WindowLocalizationsWithApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt allows one application object per process. An existing one is used as it is; m_app
        // then stays null and the fixture destroys nothing it did not create.
        if (!QCoreApplication::instance())
            m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    }
    // TearDown runs before the members are destroyed, so an application owned by m_app is still
    // alive during this call.
    void TearDown() override { pellavo::l10n::installQtTexts(nullptr); }

private:
    // QCoreApplication keeps references to argc and argv, so these must outlive it. Members are
    // destroyed in reverse order, which is why m_app has to stay declared after them.
    int m_argc = 1;
    char m_name[16] = "window_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

TEST_F(WindowLocalizationsWithApp, ScopeHoldsTheFourClassesAndQtTextsFollowTheLocale)
{
    // Translates anew at each call, so it shows the texts installed at that moment and not those
    // of a particular scope.
    auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    // Qt's translation files may be absent from the machine, so the German dialog text is required
    // only when a translation is found for de.
    const bool qtTranslations = !pellavo::l10n::qtTranslationLocale(locale("de")).isEmpty();

    const LocalizationsScope german = pellavo::desktop::installWindowLocalizations(locale("de"));
    EXPECT_EQ(german.supportedLocales(), pellavo::l10n::supportedLocales());
    EXPECT_EQ(pellavo::desktop::AppLocalizations::of(&german)->localeName(), "de");
    EXPECT_EQ(pellavo::core::PellavoCoreLocalizations::of(&german)->localeName(), "de");
    EXPECT_EQ(pellavo::ux::DesktopOxLocalizations::maybeOf(&german)->localeName(), "de");
    EXPECT_EQ(pellavo::ox::ComponentOxLocalizations::maybeOf(&german)->percentLabel(50), "50 %");
    if (qtTranslations) {
        EXPECT_EQ(lookIn(), "Suchen in:");
    }

    // A switch builds a new scope at once; the old one keeps its texts.
    const LocalizationsScope japanese = pellavo::desktop::installWindowLocalizations(locale("ja"));
    EXPECT_EQ(pellavo::ox::ComponentOxLocalizations::maybeOf(&japanese)->tabPositionLabel("A", 1, 2),
              QString::fromUtf8("A、タブ 1/2"));
    const LocalizationsScope russian = pellavo::desktop::installWindowLocalizations(locale("ru"));
    EXPECT_EQ(pellavo::ox::ComponentOxLocalizations::maybeOf(&russian)->tabPositionLabel("A", 1, 2),
              QString::fromUtf8("A, вкладка 1 из 2"));
    // Asks the German scope again after two further installs: a scope answers from its own texts,
    // while Qt's texts belong to the whole application and have moved on.
    EXPECT_EQ(pellavo::ox::ComponentOxLocalizations::maybeOf(&german)->percentLabel(50), "50 %");

    // Esperanto: the catalogue's own texts, Qt's in English.
    const LocalizationsScope esperanto = pellavo::desktop::installWindowLocalizations(locale("eo"));
    EXPECT_EQ(pellavo::desktop::AppLocalizations::of(&esperanto)->localeName(), "eo");
    // The scope must carry a Qt texts entry for Esperanto too, because installWindowLocalizations
    // passes that entry on to the translator.
    ASSERT_NE(esperanto.get<pellavo::l10n::QtTexts>(), nullptr);
    // Getting the source string back also shows that the Russian texts installed just before no
    // longer apply.
    EXPECT_EQ(lookIn(), "Look in:");

    const LocalizationsScope brazilian = pellavo::desktop::installWindowLocalizations(locale("pt", "BR"));
    // The country takes part in the choice: with the language alone the result would be the pt
    // texts.
    EXPECT_EQ(pellavo::desktop::AppLocalizations::of(&brazilian)->localeName(), "pt_BR");
}

TEST_F(WindowLocalizationsWithApp, DatePreparationRegistersEsperantoAfterTheLibraryData)
{
    ASSERT_TRUE(pellavo::desktop::prepareDateFormatting());
    // Quoted parts of the pattern are literal, so day 5 of a month in 2024 reads "la 5-a de", the
    // month's name, then 2024.
    EXPECT_EQ(pellavo::l10n::datePattern("eo", "yMMMMd"), "'la' d-'a' 'de' MMMM y");
    // The library's own patterns must still answer after the Esperanto registration.
    EXPECT_FALSE(pellavo::l10n::datePattern("de", "yMMMMd").isEmpty());
}

} // namespace window_localizations_test
