/*
 * Composes the message for a locale that no subclass serves and throws it as a LocalizationsError,
 * with the composing kept apart from the throwing.
 */
#include "l10n/localizations_error.h"

#include "l10n/locale.h"

namespace pellavo::l10n {

// m_utf8 is converted from the member, not from the moved-from parameter, which relies on
// m_message being declared before it.
LocalizationsError::LocalizationsError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

QString unsupportedLocaleMessage(const char* className, const Locale& locale)
{
    return QString::fromLatin1(className) + QStringLiteral(".delegate failed to load unsupported locale \"")
           + locale.normalized().name()
           + QStringLiteral("\". This is likely an issue with the localizations generation tool. Please report the "
                            "problem with a small sample that shows it and the configuration the generation tool "
                            "ran with.");
}

void throwUnsupportedLocale(const char* className, const Locale& locale)
{
    throw LocalizationsError(unsupportedLocaleMessage(className, locale));
}

} // namespace pellavo::l10n
