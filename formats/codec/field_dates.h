// The text a date field that updates itself is written with: the date of the
// save, so that a reader which does not update the field still shows a date.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace pellavo::formats {

struct FieldDates {
    // The short date of the run's language ("en-US": 12/30/2026), with the
    // whole year; without a language, or one Qt does not know, day/month/year.
    [[nodiscard]] static QString shortText(const std::optional<QString>& language, QDate date);
    // shortText of today.
    [[nodiscard]] static QString today(const std::optional<QString>& language);
};

} // namespace pellavo::formats
