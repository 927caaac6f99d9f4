// The component kit's two messages and its accessors (its Esperanto fallbacks are
// tested with the kit, ox_kit/tests/esperanto_fallbacks_test.cpp).
#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/l10n/generated/component_ox_localizations.h"

#include <gtest/gtest.h>

namespace component_kit_texts_test {

using pellavo::l10n::Locale;
using pellavo::ox::ComponentOxLocalizations;
using pellavo::ox::lookupComponentOxLocalizations;

// Builds a locale with an empty script; without a second argument the country is empty too, which
// stands for the language alone.
Locale locale(const char* language, const char* country = "")
{
    return Locale{QString::fromUtf8(language), {}, QString::fromUtf8(country)};
}

TEST(ComponentOxLocalizations, PercentAndTabPositionInEveryLocale)
{
    // The rows cover the percent sign after the number, with and without a space, and before it
    // (Turkish). The two Portuguese rows differ in country alone and must give different words for
    // a tab, so a lookup that drops the country fails here.
    const struct {
        Locale locale;
        const char* percent;
        const char* tab;
    } rows[] = {
        {locale("de"), "50 %", "Folien, Tab 2 von 3"},
        {locale("en"), "50%", "Folien, tab 2 of 3"},
        {locale("tr"), "%50", "Folien, sekme 2 / 3"},
        {locale("ja"), "50%", "Folien、タブ 2/3"},
        {locale("pt"), "50 %", "Folien, separador 2 de 3"},
        {locale("pt", "BR"), "50 %", "Folien, aba 2 de 3"},
        {locale("uk"), "50 %", "Folien, вкладка 2 з 3"},
    };
    for (const auto& row : rows) {
        const auto texts = lookupComponentOxLocalizations(row.locale);
        EXPECT_EQ(texts->percentLabel(50), QString::fromUtf8(row.percent)) << row.locale.name().toStdString();
        EXPECT_EQ(texts->tabPositionLabel(QStringLiteral("Folien"), 2, 3), QString::fromUtf8(row.tab))
            << row.locale.name().toStdString();
    }
    // Five digits must come out without a thousands separator, and a number above 100 must not be
    // cut down to 100.
    EXPECT_EQ(lookupComponentOxLocalizations(locale("fr"))->percentLabel(12345), "12345 %");
}

TEST(ComponentOxLocalizations, WithoutAScopeTheKitTakesANewEnglishInstance)
{
    EXPECT_EQ(ComponentOxLocalizations::maybeOf(nullptr), nullptr);
    const auto first = ComponentOxLocalizations::of(nullptr);
    const auto second = ComponentOxLocalizations::of(nullptr);
    EXPECT_EQ(first->localeName(), "en");
    // Compares the pointers, not the texts: without a scope, two calls must give two separate
    // objects.
    EXPECT_NE(first, second);
    // A scope that exists but has no delegates must end in English as well, just like a null
    // scope.
    const pellavo::l10n::LocalizationsScope empty;
    EXPECT_EQ(ComponentOxLocalizations::of(&empty)->localeName(), "en");
    const pellavo::l10n::LocalizationsScope russian(locale("ru"), {&ComponentOxLocalizations::delegate}, {});
    // Equal pointers show that of() hands out the instance the scope has loaded and does not make
    // a new one.
    EXPECT_EQ(ComponentOxLocalizations::of(&russian), ComponentOxLocalizations::maybeOf(&russian));
    EXPECT_EQ(ComponentOxLocalizations::of(&russian)->percentLabel(7), "7 %");
}

} // namespace component_kit_texts_test
