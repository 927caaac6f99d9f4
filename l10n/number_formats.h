// The number-format data the kits use: ICU's, for the interface locales it
// serves. Esperanto has none here (the kits fall back to their own message),
// as the toolkit it stands in for has none.
#pragma once

#include <QString>

#include <optional>

namespace pellavo::l10n {

// value per cent in the locale's percent pattern ("50 %" in de, "%50" in tr),
// or nullopt for eo and for a locale name ICU has no data for.
[[nodiscard]] std::optional<QString> formatPercent(const QString& localeName, int value);

// The decimal separator and minus sign of the locale's decimal pattern ("," and
// "-" in pt), or nullopt for eo and for a locale name ICU has no data for.
struct DecimalSymbols {
    QString decimalSeparator;
    QString minusSign;
    QString groupingSeparator; // "." in pt, U+00A0 or U+202F in fr
    bool operator==(const DecimalSymbols&) const = default;
};
[[nodiscard]] std::optional<DecimalSymbols> decimalSymbols(const QString& localeName);

} // namespace pellavo::l10n
