// Locales of the interface and the fifteen it speaks.
//
// A locale is a language code with an optional script and country code. Codes
// are compared exactly, case included: "EN" is not English and "br" is not
// Brazil. Normalising replaces deprecated subtags only; it never changes case.
#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace pellavo::l10n {

struct Locale {
    QString language;
    QString script;
    QString country;

    bool operator==(const Locale&) const = default;

    // The codes joined by "_": "pt_BR", "zh_Hant_TW", "en".
    [[nodiscard]] QString name() const;
    // Deprecated language and country codes replaced by their preferred values
    // ("iw" -> "he", "BU" -> "MM"); the script is kept.
    [[nodiscard]] Locale normalized() const;

    // Reads "pt-BR", "pt_Latn_BR", "zh-Hant-TW" or "en": the first subtag is the
    // language, a four-letter one the script, a two-letter or three-digit one the
    // country. Nothing else may follow. Case is kept. nullopt for anything else.
    [[nodiscard]] static std::optional<Locale> fromTag(QStringView tag);
};

// The fifteen interface locales, in the order the application hands them to its
// scope: de, en, eo, es, fi, fr, it, ja, nl, pl, pt, pt_BR, ru, tr, uk.
[[nodiscard]] const std::vector<Locale>& supportedLocales();

// Whether the locale's normalised language is one of the fourteen supported
// language codes (pt_BR is covered by "pt"); script and country are not looked at.
[[nodiscard]] bool isSupportedLanguage(const Locale& locale);

// The locale name of the subclass a lookup picks ("pt_BR", "de"), or nullopt
// when the locale is unsupported.
[[nodiscard]] std::optional<QString> catalogueLocaleName(const Locale& locale);

} // namespace pellavo::l10n
