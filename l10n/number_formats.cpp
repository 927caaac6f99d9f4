#include "l10n/number_formats.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <memory>

namespace pellavo::l10n {

std::optional<QString> formatPercent(const QString& localeName, int value)
{
    if (localeName == u"eo" || localeName.startsWith(u"eo_"))
        return std::nullopt;
    const icu::Locale locale(localeName.toUtf8().constData());
    // ICU answers any name with its root data; only a locale it knows counts.
    bool known = false;
    int32_t count = 0;
    const icu::Locale* available = icu::NumberFormat::getAvailableLocales(count);
    for (int32_t i = 0; i < count && !known; ++i)
        known = QLatin1StringView(available[i].getName()) == QLatin1StringView(locale.getName());
    if (!known)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(locale, status));
    if (U_FAILURE(status) || !format)
        return std::nullopt;
    icu::UnicodeString out;
    format->format(double(value) / 100.0, out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

} // namespace pellavo::l10n
