// Localizations scopes: which delegate serves each kind, what a new locale or
// delegate list reloads, and Qt's own texts through the one translator.
#include "l10n/locale.h"
#include "l10n/localizations_delegate.h"
#include "l10n/localizations_scope.h"
#include "l10n/qt_texts.h"
#include "l10n/tests/generated/fixture_localizations.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace scope_test {

using pellavo::l10n::Locale;
using pellavo::l10n::LocalizationsDelegate;
using pellavo::l10n::LocalizationsScope;
using pellavo::l10n::QtTexts;
using pellavo::l10n::fixture::FixtureLocalizations;

// The parts are set directly, with no tag to parse, and the script is left empty.
Locale locale(const char* language, const char* country = "")
{
    return Locale{QString::fromUtf8(language), {}, QString::fromUtf8(country)};
}

// A second provider of the fixture class that supports every locale and
// answers English, to see which of two delegates of one kind a scope takes.
class EnglishForAll final : public LocalizationsDelegate {
public:
    // The same kind as the catalogue's delegate, so that the two compete for one place in a scope.
    std::type_index type() const override { return typeid(FixtureLocalizations); }
    bool isSupported(const Locale&) const override { return true; }
    std::shared_ptr<const void> load(const Locale&) const override
    {
        // load is const in the interface, so the counter it raises has to be mutable.
        ++loads;
        // The unique_ptr becomes a shared_ptr of the exact class before it turns into one of const
        // void. The pointer can then be cast back to the type that type() names, and the object is
        // still destroyed as its own class.
        return std::shared_ptr<const FixtureLocalizations>(
            pellavo::l10n::fixture::lookupFixtureLocalizations(Locale{QStringLiteral("en"), {}, {}}));
    }
    bool shouldReload(const LocalizationsDelegate&) const override { return false; }
    mutable int loads = 0;
};

TEST(LocalizationsScope, TakesTheFirstSupportingDelegateOfEachKind)
{
    // The delegate list holds plain pointers, so the delegate is declared before the scopes that
    // use it and outlives them.
    EnglishForAll fallback;
    const std::vector<const LocalizationsDelegate*> delegates = {&FixtureLocalizations::delegate, &fallback};
    const LocalizationsScope german(locale("de"), delegates, pellavo::l10n::supportedLocales());
    EXPECT_EQ(german.get<FixtureLocalizations>()->localeName(), "de");
    // The text alone would not show this: the later delegate must not even be asked to load once
    // an earlier one of its kind serves the locale.
    EXPECT_EQ(fallback.loads, 0);
    // The catalogue delegate does not support sr: the later one of the kind serves.
    const LocalizationsScope serbian(locale("sr"), delegates, {});
    EXPECT_EQ(serbian.get<FixtureLocalizations>()->localeName(), "en");
    EXPECT_EQ(fallback.loads, 1);
    // Nothing of a kind no delegate provides.
    EXPECT_EQ(german.get<QtTexts>(), nullptr);
    // An empty scope and a null scope both answer null, so a caller that may have neither delegate
    // nor scope has to test the result.
    EXPECT_EQ(LocalizationsScope().get<FixtureLocalizations>(), nullptr);
    EXPECT_EQ(FixtureLocalizations::of(nullptr), nullptr);
    EXPECT_EQ(FixtureLocalizations::of(&german), german.get<FixtureLocalizations>());
}

TEST(LocalizationsScope, ANewLocaleMakesANewScopeAndOldInstancesKeepTheirLanguage)
{
    const std::vector<const LocalizationsDelegate*> delegates = {&FixtureLocalizations::delegate};
    const LocalizationsScope english(locale("en"), delegates, pellavo::l10n::supportedLocales());
    const auto before = english.get<FixtureLocalizations>();
    // A change to the same locale gives an equal scope, so a caller can tell by comparison that
    // nothing has changed.
    EXPECT_TRUE(english.withLocale(locale("en")) == english);
    const LocalizationsScope japanese = english.withLocale(locale("ja"));
    EXPECT_FALSE(japanese == english);
    EXPECT_EQ(japanese.get<FixtureLocalizations>()->localeName(), "ja");
    // Only the locale differs in the new scope; the delegates and the supported locales are
    // carried over.
    EXPECT_EQ(japanese.delegates(), delegates);
    EXPECT_EQ(japanese.supportedLocales().size(), 15u);
    // The instance handed out before the change is asked after it and must still answer in
    // English.
    EXPECT_EQ(before->undoMoveObjects(2), "Move 2 objects");
    // This compares instances, not texts. Each lookup builds a new one, so the same instance shows
    // that nothing was loaded again.
    EXPECT_EQ(english.get<FixtureLocalizations>(), before);
    // An equal delegate list reloads nothing.
    EXPECT_EQ(japanese.withDelegates(delegates).get<FixtureLocalizations>(), japanese.get<FixtureLocalizations>());
}

TEST(QtTextsDelegate, ServesLanguagesQtShipsAndPortugueseFromBrazil)
{
    const LocalizationsDelegate& qt = pellavo::l10n::qtTextsDelegate();
    EXPECT_EQ(qt.type(), std::type_index(typeid(QtTexts)));
    // The German file stands for the whole package here; without it the supported rows would fail
    // because of the machine, not the code.
    if (pellavo::l10n::qtTranslationLocale(locale("de")).isEmpty())
        GTEST_SKIP() << "Qt's translation files (qt6-translations-l10n) are not installed";
    // An empty file name marks a locale that must be unsupported. Countries are dropped, so ja-JP
    // takes the ja file. EN is looked for in the case given, which on a case-sensitive file system
    // is another name than en.
    const struct {
        Locale locale;
        const char* file;
    } rows[] = {
        {locale("de"), "de"}, {locale("pt"), "pt_BR"}, {locale("pt", "BR"), "pt_BR"}, {locale("ja", "JP"), "ja"},
        {locale("uk"), "uk"}, {locale("eo"), ""},      {locale("EN"), ""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(qt.isSupported(row.locale), *row.file != 0) << row.locale.name().toStdString();
        if (*row.file) {
            // load returns a pointer to const void, so the cast has to name the very type that
            // type() reports.
            auto texts = std::static_pointer_cast<const QtTexts>(qt.load(row.locale));
            EXPECT_EQ(texts->fileLocale, row.file);
        }
    }
}

class LanguageChanges : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        // Returning false only watches: the event goes on to its receiver.
        return false;
    }
    int count = 0;
};

TEST(QtTexts, OneTranslatorFollowsTheInstalledTexts)
{
    if (pellavo::l10n::qtTranslationLocale(locale("de")).isEmpty())
        GTEST_SKIP() << "Qt's translation files (qt6-translations-l10n) are not installed";
    // QCoreApplication keeps using argc and argv for as long as it lives, so they are declared
    // before its owner and destroyed after it.
    int argc = 1;
    char name[] = "scope_test";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> owned;
    // A process may have just one application object, so an existing one is used and left alone.
    if (!QCoreApplication::instance())
        owned = std::make_unique<QCoreApplication>(argc, argv);
    LanguageChanges changes;
    QCoreApplication::instance()->installEventFilter(&changes);
    // Translated anew at each call, because the answer depends on the translator installed at that
    // moment. Without one, the source text itself comes back.
    auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };

    const QtTexts german{QStringLiteral("de")};
    EXPECT_TRUE(pellavo::l10n::installQtTexts(&german));
    EXPECT_EQ(lookIn(), "Suchen in:");
    EXPECT_FALSE(pellavo::l10n::installQtTexts(&german));
    const QtTexts english{QStringLiteral("en")};
    // True here means that the German translator was removed; English installs none in its place.
    EXPECT_TRUE(pellavo::l10n::installQtTexts(&english));
    EXPECT_EQ(lookIn(), "Look in:");
    // German goes back in first, so that the null call has something to remove. Straight after
    // English, it would return false.
    EXPECT_TRUE(pellavo::l10n::installQtTexts(&german));
    EXPECT_TRUE(pellavo::l10n::installQtTexts(nullptr));
    EXPECT_EQ(lookIn(), "Look in:");
    // Delivers any such events still in the queue, so the count does not depend on whether Qt
    // sends them at once or posts them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_GE(changes.count, 1);
    // An application made elsewhere goes on after this test, so the filter is taken off before
    // changes is destroyed.
    QCoreApplication::instance()->removeEventFilter(&changes);
}

} // namespace scope_test
