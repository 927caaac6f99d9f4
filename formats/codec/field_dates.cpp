/*
 * Writes a date in a language's short form, always with a four-digit year in the locale's pattern.
 */
#include "formats/codec/field_dates.h"

#include <QLocale>

namespace pellavo::formats {

QString FieldDates::shortText(const std::optional<QString>& language, QDate date)
{
    const QLocale locale(language ? QString(*language).replace(u'-', u'_') : QString());
    if (!language || language->isEmpty() || locale.language() == QLocale::C)
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Turns M/d/yy into M/d/yyyy. The test is needed because replacing inside yyyy would double it
    // to eight letters.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

QString FieldDates::today(const std::optional<QString>& language)
{
    return shortText(language, QDate::currentDate());
}

} // namespace pellavo::formats
