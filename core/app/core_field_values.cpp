#include "core/app/core_field_values.h"

#include "l10n/date_formats.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <mutex>

namespace pellavo::core {

namespace {

// The part before the separator, lower case: "pt_BR" and "pt-BR" give "pt".
QString languageOf(const QString& localeName)
{
    const qsizetype cut = localeName.indexOf(QRegularExpression(QStringLiteral("[_-]")));
    return (cut < 0 ? localeName : localeName.left(cut)).toLower();
}

QString fallbackDate(const QDate& date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

} // namespace

CoreFieldValues::CoreFieldValues(LocaleName localeName, Today today)
    : m_localeName(std::move(localeName)), m_today(std::move(today))
{
}

QString CoreFieldValues::operator()(model::FieldKind kind, const model::FieldContext& context) const
{
    if (kind != model::FieldKind::dateTime || context.footer.fixedDate)
        return model::FieldContext::plain(kind, context);
    const QDate today = m_today ? m_today() : QDate::currentDate();
    return shortDate(m_localeName ? m_localeName() : QString(), today);
}

QString CoreFieldValues::shortDate(const QString& localeName, const QDate& date)
{
    // Every slide asks for the date when it is laid out, shown or not, and formatting
    // it from the locale's symbols is slow: a date is formatted once per locale.
    // Renderers on several threads ask at once.
    static std::mutex mutex;
    static QHash<QString, QString> formatted;
    const QString key = localeName + QChar(0) + QString::number(date.isValid() ? date.toJulianDay() : -1);
    {
        const std::lock_guard lock(mutex);
        if (const auto it = formatted.constFind(key); it != formatted.constEnd())
            return *it;
    }
    const QString text = formatShortDate(localeName, date);
    const std::lock_guard lock(mutex);
    if (formatted.size() >= 64)
        formatted.clear();
    formatted.insert(key, text);
    return text;
}

QString CoreFieldValues::formatShortDate(const QString& localeName, const QDate& date)
{
    QString symbolsOf;
    if (l10n::hasDateSymbols(localeName))
        symbolsOf = localeName;
    else if (const QString language = languageOf(localeName); l10n::hasDateSymbols(language))
        symbolsOf = language;
    if (symbolsOf.isEmpty() || !date.isValid())
        return fallbackDate(date);
    // Noon, so that no time zone moves the day.
    const QString text = l10n::formatDate(symbolsOf, QStringLiteral("yMd"), QDateTime(date, QTime(12, 0)));
    return text.isEmpty() ? fallbackDate(date) : text;
}

} // namespace pellavo::core
