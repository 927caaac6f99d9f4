// Messages of the kit and menu catalogues that other work relies on, read by
// key through the classes' schemas. Skipped in a tree without those texts.
#include "desktop/l10n/generated/app_localizations.h"
#include "l10n/catalogue.h"
#include "l10n/locale.h"
#include "ux_kit/l10n/generated/desktop_ox_localizations.h"

#include <gtest/gtest.h>

namespace catalogue_texts_test {

// Resolves the key through the schema and only then looks up the language, so an absent key gives
// nullopt whatever the language is. The index found in the schema also selects the entry in the
// instance's texts.
template <class Class, class Lookup>
std::optional<QString> message(Lookup lookup, const char* language, const char* key,
                               std::vector<pellavo::l10n::MessageArg> args)
{
    const int index = pellavo::l10n::findCatalogueMessage(Class::schema(), QString::fromUtf8(key));
    if (index < 0)
        return std::nullopt;
    const auto instance = lookup(pellavo::l10n::Locale{QString::fromUtf8(language), {}, {}});
    return pellavo::l10n::formatCatalogueMessage(Class::schema(), instance->texts(), index, args.data(),
                                                 int(args.size()));
}

TEST(CatalogueTexts, ColourPickerPositionAndUndoMenuEntry)
{
    using pellavo::ux::DesktopOxLocalizations;
    using pellavo::desktop::AppLocalizations;
    auto area = [](const char* language) {
        return message<DesktopOxLocalizations>(&pellavo::ux::lookupDesktopOxLocalizations, language,
                                               "colorPickerAreaValue", {40, 75});
    };
    // The argument is the placeholder's own spelling, so the expected texts below show the
    // catalogue's wording with {action} standing where the entry's name goes.
    const QString action = QStringLiteral("{action}");
    auto undo = [&](const char* language) {
        return message<AppLocalizations>(&pellavo::desktop::lookupAppLocalizations, language, "menuUndoAction",
                                         {action});
    };
    // Must run before the checks below, which dereference the optionals without testing them.
    // Asking in English is enough, because a missing key shows in the schema and not in a
    // language.
    if (!area("en") || !undo("en"))
        GTEST_SKIP() << "the kit and menu texts are not in this tree";
    EXPECT_EQ(*area("en"), "Saturation 40%, brightness 75%");
    // Only the two numbers are required here, so the German wording and spacing may change without
    // breaking the test.
    EXPECT_TRUE(area("de")->contains(u"40") && area("de")->contains(u"75")) << area("de")->toStdString();
    // Turkish writes the percent sign before the number, so 40 has to appear as "%40".
    EXPECT_TRUE(area("tr")->contains(u"%40") && area("tr")->contains(u"%75")) << area("tr")->toStdString();
    EXPECT_EQ(*undo("de"), QString::fromUtf8("Rückgängig: {action}"));
    EXPECT_EQ(*undo("fr"), QString::fromUtf8("Annuler : {action}"));
}

} // namespace catalogue_texts_test
