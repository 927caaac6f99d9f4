// Plural categories, form choice and placeholder filling, on the fixture class
// (whose plural texts are copies of catalogue texts) and on the notation itself.
#include "l10n/catalogue.h"
#include "l10n/locale.h"
#include "l10n/message_format.h"
#include "l10n/plural_rules.h"
#include "l10n/tests/generated/fixture_localizations.h"

#include <gtest/gtest.h>

namespace message_forms_test {

using pellavo::l10n::Locale;
using pellavo::l10n::PluralCategory;
using pellavo::l10n::fixture::FixtureLocalizations;
using pellavo::l10n::fixture::lookupFixtureLocalizations;

// The tag has to be well formed, since the result of fromTag is dereferenced unchecked.
// Underscores are read as well, so the rows can use catalogue names such as pt_BR. A locale
// without a catalogue throws instead of giving null.
std::unique_ptr<FixtureLocalizations> in(const char* tag)
{
    return lookupFixtureLocalizations(*Locale::fromTag(QString::fromUtf8(tag)));
}

TEST(PluralRules, CategoriesFollowTheTable)
{
    using enum PluralCategory;
    // The rows stand at the edges of the rules. 21 tells pl (many) from ru (one), 12 and 22 show
    // the exception for the teens, and 0 is one in fr and pt_BR but other in en and es. eo, ja and
    // the unknown xx give other even for 1.
    const struct {
        const char* locale;
        int64_t n;
        PluralCategory category;
    } rows[] = {
        {"en", 0, other},   {"en", 1, one},      {"en", 2, other},        {"tr", 1, one},
        {"es", 1, one},     {"es", 0, other},    {"es", 1000000, many},   {"it", 2000000, many},
        {"fr", 0, one},     {"fr", 1, one},      {"fr", 2, other},        {"pt_BR", 0, one},
        {"pt", 3000000, many},
        {"pl", 1, one},     {"pl", 2, few},      {"pl", 5, many},         {"pl", 12, many},
        {"pl", 22, few},    {"pl", 25, many},    {"pl", 21, many},        {"pl", 0, many},
        {"ru", 1, one},     {"ru", 21, one},     {"ru", 101, one},        {"ru", 11, many},
        {"ru", 2, few},     {"ru", 14, many},    {"ru", 5, many},         {"uk", 0, many},
        {"eo", 1, other},   {"ja", 1, other},    {"xx", 1, other},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pellavo::l10n::pluralCategory(QString::fromUtf8(row.locale), row.n), row.category)
            << row.locale << " " << row.n;
    }
}

TEST(MessageForms, SlideLabelTakesZeroOneAndCategoryForms)
{
    // A form for exactly 0 goes before the category: fr counts 0 as one, yet the label says "Aucun
    // objet". 12345 is filled in without a group separator in any of the three locales tried, and
    // in ru its last digit 5 makes it many. For -3 the magnitude 3 picks the form, while the text
    // keeps the sign.
    const struct {
        const char* locale;
        int count;
        const char* text;
    } rows[] = {
        {"en", 0, "Untitled slide. No objects"},
        {"en", 1, "Untitled slide. 1 object"},
        {"en", 2, "Untitled slide. 2 objects"},
        {"ru", 0, "Слайд без заголовка. Нет объектов"},
        {"ru", 1, "Слайд без заголовка. 1 объект"},
        {"ru", 2, "Слайд без заголовка. 2 объекта"},
        {"ru", 5, "Слайд без заголовка. 5 объектов"},
        {"ru", 11, "Слайд без заголовка. 11 объектов"},
        {"ru", 21, "Слайд без заголовка. 21 объект"},
        {"pl", 22, "Slajd bez tytułu. 22 obiekty"},
        {"pl", 25, "Slajd bez tytułu. 25 obiektów"},
        {"tr", 1, "Başlıksız slayt. 1 nesne"},
        {"ja", 1, "タイトルなしのスライド。オブジェクト1個"},
        {"fr", 0, "Diapositive sans titre. Aucun objet"},
        {"de", 12345, "Folie ohne Titel. 12345 Objekte"},
        {"fr", 12345, "Diapositive sans titre. 12345 objets"},
        {"ru", 12345, "Слайд без заголовка. 12345 объектов"},
        {"en", -3, "Untitled slide. -3 objects"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(in(row.locale)->slideLabelUntitled(row.count), QString::fromUtf8(row.text))
            << row.locale << " " << row.count;
    }
}

// =1 serves exactly 1; only a keyword one form serves the whole one category.
TEST(MessageForms, ExactOneFormServesOneOnlyAndKeywordOneTheCategory)
{
    // The French text for 0 is the one for 1, because 0 falls in its category one; in es 0 is
    // other, so the number is shown. uk 21 is one as well (21 mod 10 = 1, 21 mod 100 = 21), so a
    // Ukrainian one form has to print the count instead of taking it for 1.
    const struct {
        const char* locale;
        int count;
        const char* text;
    } rows[] = {
        {"fr", 0, "Déplacer l’objet"},
        {"fr", 1, "Déplacer l’objet"},
        {"fr", 2, "Déplacer 2 objets"},
        {"pt", 0, "Mover objeto"},
        {"es", 0, "Mover 0 objetos"},
        {"es", 1, "Mover objeto"},
        {"es", 1000000, "Mover 1000000 objetos"},
        {"pl", 1, "Przenieś 1 obiekt"},
        {"pl", 0, "Przenieś 0 obiektów"},
        {"uk", 21, "Перемістити 21 об’єкт"},
        {"ja", 1, "オブジェクトを移動"},
        {"ja", 2, "2個のオブジェクトを移動"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(in(row.locale)->undoMoveObjects(row.count), QString::fromUtf8(row.text))
            << row.locale << " " << row.count;
    }
    // The mended case: fr's =1 no longer answers a count of 0 with "1 élément".
    EXPECT_EQ(in("fr")->templateSavedWithOmissions(0),
              QString::fromUtf8("Modèle enregistré\u00A0; 0 éléments ont été laissés de côté."));
    // pt_BR also counts 0 as one, yet the plural "0 coisas" answers, because its singular here is
    // for exactly 1.
    EXPECT_EQ(in("pt_BR")->templateSavedWithOmissions(0), QString::fromUtf8("Modelo salvo; 0 coisas ficaram de fora."));
    // 21 is one in ru, so both noun and verb are singular while the number is still filled in.
    EXPECT_EQ(in("ru")->templateSavedWithOmissions(21), QString::fromUtf8("Шаблон сохранён; 21 элемент не вошёл."));
    // ja has no category one, so a count of 1 goes into the general text as any other number does.
    EXPECT_EQ(in("ja")->templateSavedWithOmissions(1), QString::fromUtf8("テンプレートを保存しました。1 件は含まれませんでした。"));
}

TEST(MessageForms, PlaceholdersFillInEachLocalesOrderUnchanged)
{
    const QString kind = QStringLiteral("Shape");
    // The arguments are passed in one order for all three locales. ja and tr name the total before
    // the position, so a placeholder is filled by its name and not by where it stands in the text.
    EXPECT_EQ(in("en")->objectLabelPosition(kind, 2, 7), "Shape, 2 of 7");
    EXPECT_EQ(in("ja")->objectLabelPosition(kind, 2, 7), QString::fromUtf8("Shape、7個中2個目"));
    EXPECT_EQ(in("tr")->objectLabelPosition(kind, 2, 7), QString::fromUtf8("Shape, 7 içinden 2"));
    // Inserted as plain text: nothing is escaped or interpreted.
    EXPECT_EQ(in("en")->objectLabelPosition(QStringLiteral("<b>x</b> {count}"), 1, 1), "<b>x</b> {count}, 1 of 1");
    // The same placeholder takes a number here and a text in the next line, so its argument is not
    // bound to one type.
    EXPECT_EQ(in("de")->fixturePage(3), "Seite 3");
    EXPECT_EQ(in("ja")->fixturePage(QStringLiteral("iv")), QString::fromUtf8("iv ページ"));
    EXPECT_EQ(in("en")->fixtureRatio(2.5), "Ratio 2.5");
    // A select form is chosen by comparing the argument with the form's word: picture has a form,
    // while chart has none and gets the text of other.
    EXPECT_EQ(in("en")->fixtureKind(QStringLiteral("picture"), QStringLiteral("Logo")), "Picture: Logo");
    EXPECT_EQ(in("en")->fixtureKind(QStringLiteral("chart"), QStringLiteral("Sales")), "Object: Sales");
}

TEST(MessageForms, BrazilianAnswersWithPortugueseWhereItHasNoTextOfItsOwn)
{
    EXPECT_EQ(in("pt_BR")->fixtureSave(), QString::fromUtf8("Guardar…"));
    // Borrowing a Portuguese text leaves the instance's own name as it is.
    EXPECT_EQ(in("pt_BR")->localeName(), "pt_BR");
    EXPECT_EQ(in("pt_BR")->slideLabelUntitled(2), QString::fromUtf8("Slide sem título. 2 objetos"));
}

TEST(MessageNotation, RefusesWhatDoesNotParseWithItsKind)
{
    using Kind = pellavo::l10n::MessageSyntaxError::Kind;
    // The placeholders a message may use. total is not among them, so it is refused both in plain
    // text and inside a form.
    const QStringView names[] = {u"count", u"name"};
    // =1 is an exact form the notation knows, while =3 and the word several are not. Having both
    // =1 and one does not replace other, which is required in select blocks as well. A message
    // holds at most one block, so a second block beside the first gets the same kind of error as
    // one inside it.
    const struct {
        const char16_t* text;
        Kind kind;
    } rows[] = {
        {u"{count", Kind::malformed},
        {u"a } b", Kind::malformed},
        {u"{}", Kind::malformed},
        {u"{count, number}", Kind::malformed},
        {u"{count, plural, =1{x} other{y}", Kind::malformed},
        {u"{count, plural, =1 x other{y}}", Kind::malformed},
        {u"{total}", Kind::unknownPlaceholder},
        {u"{count, plural, =1{x} other{{total}}}", Kind::unknownPlaceholder},
        {u"{count, plural, =3{x} other{y}}", Kind::unknownForm},
        {u"{count, plural, several{x} other{y}}", Kind::unknownForm},
        {u"{count, plural, =1{x} one{y}}", Kind::missingOther},
        {u"{name, select, a{x}}", Kind::missingOther},
        {u"{count, plural, one{x} one{y} other{z}}", Kind::duplicateForm},
        {u"{count, plural, other{y}} {count, plural, other{z}}", Kind::nestedBlock},
        {u"{count, plural, other{{name, select, other{z}}}}", Kind::nestedBlock},
    };
    for (const auto& row : rows) {
        // Made anew for each row, so a kind left by an earlier row cannot satisfy the check of
        // this one.
        pellavo::l10n::MessageSyntaxError error{};
        EXPECT_FALSE(pellavo::l10n::parseMessage(QStringView(row.text), names, &error))
            << QString::fromUtf16(row.text).toStdString();
        EXPECT_EQ(error.kind, row.kind) << QString::fromUtf16(row.text).toStdString();
    }
    // Apostrophes, "#" and line feeds are literal.
    const auto parsed = pellavo::l10n::parseMessage(u"It's #{count}\n‘{name}’", names);
    // Fatal, because parsed is dereferenced below.
    ASSERT_TRUE(parsed);
    const QString name = QStringLiteral("x");
    // The arguments carry no names and stand in the order of names: 7 for count, then the text for
    // name.
    const pellavo::l10n::MessageArg args[] = {7, name};
    EXPECT_EQ(pellavo::l10n::formatMessage(*parsed, u"en", args), QString::fromUtf8("It's #7\n‘x’"));
}

} // namespace message_forms_test
