/*
 * Turns numbers into locale text and finds the symbols to do it with. A widget's lookup walks the
 * names from its localization scope, most specific first, and stops at the first one the number
 * data knows; percent patterns use the same walk. Symbol lookups pass through one process-wide
 * cache behind a mutex. Formatting itself is given the symbols and touches no shared state.
 */
#include "ux_kit/values/ux_number_text.h"

#include "l10n/locale.h"
#include "l10n/localizations_scope.h"
#include "ox_kit/base/kit_localizations.h"
#include "ux_kit/values/ux_number_expression.h"

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

namespace pellavo::ux {

namespace {

// The names to try for a locale: its full name, its current language, English.
std::vector<QString> candidates(const QWidget* context, bool listen)
{
    std::vector<QString> names;
    if (const auto* scope = ox::localizationsScopeOf(context, listen)) {
        const auto& locale = scope->locale();
        if (!locale.language.isEmpty()) {
            names.push_back(locale.name());
            names.push_back(l10n::Locale{locale.language, {}, {}}.normalized().language);
        }
    }
    names.push_back(QStringLiteral("en"));
    return names;
}

// Misses are kept as well: an unknown name is stored as an empty optional, so it too is looked up
// once. The result is a copy, so callers hold nothing inside the map after the lock is released.
std::optional<l10n::DecimalSymbols> cachedSymbols(const QString& localeName)
{
    // ICU's lookup walks its locale list: keep each answer.
    static std::mutex mutex;
    static std::map<QString, std::optional<l10n::DecimalSymbols>> cache;
    const std::lock_guard lock(mutex);
    auto it = cache.find(localeName);
    if (it == cache.end()) {
        it = cache.emplace(localeName, l10n::decimalSymbols(localeName)).first;
    }
    return it->second;
}

const l10n::DecimalSymbols kEnglish{QStringLiteral("."), QStringLiteral("-"), QStringLiteral(",")};

} // namespace

l10n::DecimalSymbols uxDecimalSymbolsFor(const QString& localeName)
{
    return cachedSymbols(localeName).value_or(kEnglish);
}

l10n::DecimalSymbols uxDecimalSymbolsOf(const QWidget* context, bool listen)
{
    for (const QString& name : candidates(context, listen)) {
        if (auto symbols = cachedSymbols(name)) {
            return *symbols;
        }
    }
    return kEnglish;
}

QString uxFormatNumber(double v, int decimals, const l10n::DecimalSymbols& symbols)
{
    if (!std::isfinite(v)) {
        return {};
    }
    const double rounded = uxRoundTo(decimals, v);
    char buffer[400];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(rounded), std::chars_format::fixed, decimals);
    std::string text(buffer, res.ptr);
    // Zeros are cut only behind a point: 2.50 becomes 2.5 and 3.00 becomes 3, while 100 with no
    // decimals keeps its zeros.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    QString out = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    out.replace(u'.', symbols.decimalSeparator);
    // The sign is taken from the rounded value: -0.004 at two decimals rounds to zero and shows as
    // 0 without a minus.
    if (rounded < 0) {
        out.prepend(symbols.minusSign);
    }
    return out;
}

QString uxPercentText(const QWidget* context, double fraction)
{
    const int percent = static_cast<int>(std::round(fraction * 100));
    for (const QString& name : candidates(context, false)) {
        if (auto text = l10n::formatPercent(name, percent)) {
            return *text;
        }
    }
    return QString::number(percent) + u'%';
}

} // namespace pellavo::ux
