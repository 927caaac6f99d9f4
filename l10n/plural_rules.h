// Plural categories of whole counts, by the exact locale name of a catalogue
// subclass. Our own table of the CLDR cardinal rules for the fifteen interface
// locales (no library's rules: their data changes between releases).
#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

namespace pellavo::l10n {

enum class PluralCategory : uint8_t { zero, one, two, few, many, other };

// The category of n (n >= 0; a negative count is taken by its magnitude) for
// "de", "pt_BR", ... A locale without a rule here (eo, ja, or any unknown
// name) puts every n in other.
[[nodiscard]] PluralCategory pluralCategory(QStringView localeName, int64_t n);

// Whether some whole count falls in the category under the locale's rule.
[[nodiscard]] bool pluralCategoryReachable(QStringView localeName, PluralCategory category);

// "zero" ... "other"; nullopt for any other word.
[[nodiscard]] std::optional<PluralCategory> pluralCategoryFromName(QStringView name);
[[nodiscard]] const char* pluralCategoryName(PluralCategory category);

} // namespace pellavo::l10n
