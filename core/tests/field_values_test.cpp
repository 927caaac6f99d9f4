// Field values: the plain resolver and the locale resolver, with a fixed date, today's
// date in a locale, and the fallback form for a locale nobody has data for.
#include "core/app/core_field_values.h"

#include <gtest/gtest.h>

namespace field_values_test {

using pellavo::core::CoreFieldValues;
using pellavo::model::FieldContext;
using pellavo::model::FieldKind;

namespace {

FieldContext context(int number, std::optional<QString> fixedDate = std::nullopt)
{
    FieldContext c;
    c.number = number;
    c.footer.footerText = QStringLiteral("Quarterly review");
    c.footer.fixedDate = std::move(fixedDate);
    return c;
}

CoreFieldValues inLocale(const QString& name)
{
    return CoreFieldValues([name] { return name; }, [] { return QDate(2026, 3, 5); });
}

} // namespace

TEST(FieldValues, NumberAndFooterAreAsStoredInBothResolvers)
{
    const CoreFieldValues locale = inLocale(QStringLiteral("de"));
    for (const auto& values : {std::function(FieldContext::plain), std::function<QString(FieldKind, const FieldContext&)>(locale)}) {
        EXPECT_EQ(values(FieldKind::slideNumber, context(12)), "12");
        EXPECT_EQ(values(FieldKind::footer, context(1)), "Quarterly review");
        EXPECT_EQ(values(FieldKind::dateTime, context(1, QStringLiteral("1st of May"))), "1st of May");
    }
    EXPECT_EQ(FieldContext::plain(FieldKind::dateTime, context(1)), "");
}

TEST(FieldValues, TodayFollowsTheLocaleAskedAtEachCall)
{
    struct Row {
        const char* locale;
        const char* expected;
    };
    const Row rows[] = {
        {"pt_BR", "05/03/2026"},   // the Brazilian short date
        {"en_US", "3/5/2026"},
        {"de", "5.3.2026"},
        {"ja", "2026/3/5"},
        {"de_XX", "5.3.2026"},     // no data for the country: the language's
        {"zz_QQ", "05/03/2026"},   // neither: day, month and year
        {"", "05/03/2026"},        // no locale at all
    };
    for (const Row& row : rows)
        EXPECT_EQ(inLocale(QString::fromLatin1(row.locale))(FieldKind::dateTime, context(1)),
                  QString::fromUtf8(row.expected))
            << row.locale;

    QString current = QStringLiteral("en_US");
    const CoreFieldValues values([&current] { return current; }, [] { return QDate(2026, 3, 5); });
    EXPECT_EQ(values(FieldKind::dateTime, context(1)), "3/5/2026");
    current = QStringLiteral("de");
    EXPECT_EQ(values(FieldKind::dateTime, context(1)), "5.3.2026") << "the locale is read at every call";
}

} // namespace field_values_test
