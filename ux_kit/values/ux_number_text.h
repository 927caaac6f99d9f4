// Numbers as the value editors show them: the locale's decimal separator and minus
// sign, no grouping, trailing zeros dropped. The locale is the window's; when the
// number data lacks its full tag its (current) language is tried, then English.
#pragma once

#include "l10n/number_formats.h"

#include <QString>

class QWidget;

namespace pellavo::ux {

// The symbols for a locale name; with `listen` the widget hears of language changes.
[[nodiscard]] l10n::DecimalSymbols uxDecimalSymbolsFor(const QString& localeName);
[[nodiscard]] l10n::DecimalSymbols uxDecimalSymbolsOf(const QWidget* context, bool listen = true);
// v rounded to at most `decimals` fraction digits (-0 as 0), e.g. "2,5" in pt.
[[nodiscard]] QString uxFormatNumber(double v, int decimals, const l10n::DecimalSymbols& symbols);
// A fraction 0..1 as a whole percentage in the window's percent pattern ("50 %" in de).
[[nodiscard]] QString uxPercentText(const QWidget* context, double fraction);

} // namespace pellavo::ux
