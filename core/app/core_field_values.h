// The locale-aware values of slide text fields: what every renderer made for a
// window shows. Slide number and footer are as stored; a date field without a fixed
// text shows today's date in the user's locale, asked for at every call so that a
// language switch shows at the next layout.
#pragma once

#include "model/resolve/field_context.h"
#include "model/text/text_enums.h"

#include <QDate>
#include <QString>

#include <functional>

namespace pellavo::core {

class CoreFieldValues {
public:
    // The current locale name ("pt_BR"); "" when there is none.
    using LocaleName = std::function<QString()>;
    using Today = std::function<QDate()>;

    // today defaults to the local date of the system clock.
    explicit CoreFieldValues(LocaleName localeName, Today today = {});

    [[nodiscard]] QString operator()(model::FieldKind kind, const model::FieldContext& context) const;

    // date in the locale's short numeric "yMd" form; the locale's language when only
    // it has date symbols; else (and when formatting fails) "dd/MM/yyyy".
    [[nodiscard]] static QString shortDate(const QString& localeName, const QDate& date);

private:
    [[nodiscard]] static QString formatShortDate(const QString& localeName, const QDate& date);

    LocaleName m_localeName;
    Today m_today;
};

} // namespace pellavo::core
