// The error a lookup raises for a locale no subclass serves.
#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace pellavo::l10n {

struct Locale;

class LocalizationsError : public std::exception {
public:
    explicit LocalizationsError(QString message);

    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// "<className>.delegate failed to load unsupported locale "<he>". ...": the
// locale shown with its normalised codes joined by "_".
[[nodiscard]] QString unsupportedLocaleMessage(const char* className, const Locale& locale);
[[noreturn]] void throwUnsupportedLocale(const char* className, const Locale& locale);

} // namespace pellavo::l10n
