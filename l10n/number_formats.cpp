/*
 * Reads percent texts and decimal symbols from ICU for a locale name, returning nullopt where ICU
 * has no data of its own or reports a failure. Both functions check the name first, because ICU
 * would otherwise answer with fallback data.
 */
#include "l10n/number_formats.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <memory>

namespace pellavo::l10n {

namespace {

QString icuNumberText(const icu::UnicodeString& s)
{
    // Both types hold UTF-16 units, so the buffer is copied as it is; the length is passed because
    // the buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// ICU answers any name with its root data; only a locale it knows counts.
bool isKnownNumberLocale(const QString& localeName, const icu::Locale& locale)
{
    // Refused before ICU is asked, so the answer does not depend on whether the installed ICU
    // lists Esperanto.
    if (localeName == u"eo" || localeName.startsWith(u"eo_"))
        return false;
    int32_t count = 0;
    const icu::Locale* available = icu::NumberFormat::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i) {
        // Compares ICU's own form of the name, in which "pt-BR" becomes "pt_BR".
        if (QLatin1StringView(available[i].getName()) == QLatin1StringView(locale.getName()))
            return true;
    }
    return false;
}

} // namespace

std::optional<DecimalSymbols> decimalSymbols(const QString& localeName)
{
    const icu::Locale locale(localeName.toUtf8().constData());
    if (!isKnownNumberLocale(localeName, locale))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return DecimalSymbols{icuNumberText(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)),
                          icuNumberText(symbols.getSymbol(icu::DecimalFormatSymbols::kMinusSignSymbol)),
                          icuNumberText(symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol))};
}

std::optional<QString> formatPercent(const QString& localeName, int value)
{
    const icu::Locale locale(localeName.toUtf8().constData());
    if (!isKnownNumberLocale(localeName, locale))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(locale, status));
    if (U_FAILURE(status) || !format)
        return std::nullopt;
    icu::UnicodeString out;
    // The percent format multiplies by 100, so 50 is passed as 0.5 to be shown as 50.
    format->format(double(value) / 100.0, out);
    return icuNumberText(out);
}

} // namespace pellavo::l10n
