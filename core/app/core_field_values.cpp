#include "core/app/core_field_values.h"

#include "l10n/date_formats.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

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
