// Rules that hold across the whole catalogue of the four classes: every text
// present, translated rather than copied, one forms that write their count where
// other counts reach them, and every character drawable with the faces the
// program carries and the system's Japanese and emoji fallbacks.
#include "desktop/l10n/tests/catalogue_messages.h"
#include "l10n/message_format.h"

#include <QFile>
#include <QGuiApplication>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace catalogue_rules_test {

using catalogue_messages::Class;
using catalogue_messages::kLocales;
using catalogue_messages::schemaOf;
using catalogue_messages::textsOf;

// The tests below walk this list, so a class added to the enum is covered only once it is named
// here too.
constexpr Class kClasses[] = {Class::app, Class::core, Class::ux, Class::ox};

// Returns the pattern as stored, before any filling: placeholders and plural blocks such as
// "{count, plural, one{…} other{…}}" are still in it. fromUtf16 copies, so the result doesn't
// depend on the table.
QString storedText(Class c, const char* locale, int index)
{
    return QString::fromUtf16(pellavo::l10n::catalogueText(textsOf(c, locale), index));
}

// Translation is judged by shares per locale, not text by text, because some words are rightly the
// same in two languages.
TEST(CatalogueRules, EveryTextPresentAndTranslated)
{
    // Names, symbols and units that read the same in every language.
    const QSet<QString> names = {
        QStringLiteral("OK"),    QStringLiteral("PDF"),    QStringLiteral("PDF…"),     QStringLiteral("SmartArt"),
        QStringLiteral("X"),     QStringLiteral("Y"),      QStringLiteral("cm"),       QStringLiteral("mm"),
        QStringLiteral("in"),    QStringLiteral("pt"),     QStringLiteral("px"),       QStringLiteral("s"),
        QStringLiteral("A4"),    QStringLiteral("Letter"), QStringLiteral("150 dpi"),  QStringLiteral("300 dpi"),
        QStringLiteral("42%"),   QString::fromUtf8("Rosé"), QStringLiteral("Esperanto"),
        QStringLiteral("Standard (4:3)"), QStringLiteral("In Pellavo"), QStringLiteral("Pellavo"),
    };
    // Matches a text made only of ASCII letters and spaces with at least one letter: "Letter"
    // matches, while "A4", "PDF…" and anything with a placeholder's braces do not. The middle
    // class keeps a text of spaces from counting.
    const QRegularExpression asciiWords(QStringLiteral("^[A-Za-z ]*[A-Za-z][A-Za-z ]*$"));
    for (const char* locale : kLocales) {
        int plain = 0, sameAsEnglish = 0, all = 0, asciiOnly = 0;
        for (Class c : kClasses) {
            const pellavo::l10n::CatalogueSchema& schema = schemaOf(c);
            for (int i = 0; i < schema.messageCount; ++i) {
                const QString text = storedText(c, locale, i);
                // Trimmed first, so a text of nothing but spaces counts as missing.
                EXPECT_FALSE(text.trimmed().isEmpty())
                    << schema.className << "." << QString::fromUtf16(schema.messages[i].key).toStdString() << " in "
                    << locale;
                ++all;
                asciiOnly += asciiWords.match(text).hasMatch() ? 1 : 0;
                // Messages with parameters count towards all and asciiOnly but not towards plain,
                // so the comparison with English covers only fixed texts.
                if (schema.messages[i].paramCount > 0)
                    continue;
                ++plain;
                const QString english = storedText(c, "en", i);
                // Texts in the names set are left out of the count, since they are expected to
                // equal the English.
                if (text == english && !names.contains(english))
                    ++sameAsEnglish;
            }
        }
        // Without a floor the share below could pass on an empty schema, as 0 * 20 <= 0 holds.
        EXPECT_GT(plain, 1000) << locale;
        if (std::string(locale) != "en") {
            // Allows at most one text in twenty. With 1200 plain texts, 60 equal ones pass (1200
            // <= 1200) and 61 fail (1220). Multiplying avoids the rounding of an integer division.
            EXPECT_LE(sameAsEnglish * 20, plain) << sameAsEnglish << " of " << plain << " plain texts in " << locale;
        }
        const std::string l = locale;
        if (l == "ja" || l == "ru" || l == "uk") {
            // The same one-in-twenty limit for languages not written in Latin letters, where a
            // text of plain ASCII words suggests a missing translation in any language, not just
            // English.
            EXPECT_LE(asciiOnly * 20, all) << asciiOnly << " of " << all << " texts in " << locale;
        }
    }
}

// Where a one form serves counts other than 1 (0 in fr and pt, 21 in ru and
// uk), a literal "1" in it would misstate them: the form must write its count.
// The literal text of the first such form, or nothing.
std::optional<QString> misstatedOneForm(const QString& text, const std::vector<QStringView>& names,
                                        const QString& locale)
{
    using namespace pellavo::l10n;
    // Finds a 1 with no digit on either side: it matches in "1 slide" but not in "21" or "10".
    static const QRegularExpression lonelyOne(QStringLiteral("(?<!\\d)1(?!\\d)"));
    // A pattern that doesn't parse yields a text and not nullopt, so the caller reports it as a
    // failure too.
    const auto parsed = parseMessage(text, names);
    if (!parsed)
        return QStringLiteral("(does not parse)");
    for (const MessagePiece& block : parsed->pieces) {
        if (block.kind != MessagePiece::Kind::plural)
            continue;
        // Zero takes the one form in fr and pt; 21, 31 and 101 take it in ru and uk. The count 1
        // is left out because a literal "1" is right for it.
        for (int64_t n : {0, 21, 31, 101}) {
            // An exact form such as =0 is chosen before the category, so a message with its own
            // zero text isn't blamed for its one form at 0.
            const MessageForm* form = choosePluralForm(block.forms, locale, n);
            if (!form || form->keyword() != PluralCategory::one)
                continue;
            bool writesCount = false;
            QString literal;
            for (const MessagePiece& piece : form->pieces) {
                // Only the block's own argument counts; another placeholder in the form says
                // nothing about this number.
                if (piece.kind == MessagePiece::Kind::argument && piece.argument == block.argument)
                    writesCount = true;
                if (piece.kind == MessagePiece::Kind::literal)
                    literal += piece.text;
            }
            if (!writesCount && lonelyOne.match(literal).hasMatch())
                return literal;
        }
    }
    return std::nullopt;
}

// Tries the checker on made-up patterns first, both ones it must reject and ones it must accept,
// so that a clean walk over the catalogue means something.
TEST(CatalogueRules, OneFormsReachedByOtherCountsWriteTheCount)
{
    const std::vector<QStringView> count = {u"count"};
    const QString fixedOne = QStringLiteral("{count, plural, one{1 diapositive} other{{count} diapositives}}");
    EXPECT_TRUE(misstatedOneForm(fixedOne, count, QStringLiteral("fr")));
    // In German only 1 takes the one form, so none of the tried counts reaches it and the fixed
    // "1" is fine.
    EXPECT_FALSE(misstatedOneForm(fixedOne, count, QStringLiteral("de")));
    EXPECT_FALSE(misstatedOneForm(QStringLiteral("{count, plural, =0{Aucune} one{1 diapositive} other{{count} d}}"),
                                  count, QStringLiteral("fr")));
    // In Russian 21 takes the one form, which would then read "1 слайд" for twenty-one slides.
    EXPECT_TRUE(misstatedOneForm(QStringLiteral("{count, plural, one{1 слайд} few{{count} слайда} many{{count} "
                                                "слайдов} other{{count} слайда}}"),
                                 count, QStringLiteral("ru")));

    for (Class c : kClasses) {
        const pellavo::l10n::CatalogueSchema& schema = schemaOf(c);
        for (int i = 0; i < schema.messageCount; ++i) {
            const pellavo::l10n::MessageSchema& m = schema.messages[i];
            // The parser is given the message's parameter names; these views borrow the schema's
            // strings and don't copy them.
            std::vector<QStringView> names;
            for (int p = 0; p < m.paramCount; ++p)
                names.emplace_back(m.paramNames[p]);
            for (const char* locale : kLocales) {
                const auto literal = misstatedOneForm(storedText(c, locale, i), names, QString::fromUtf8(locale));
                EXPECT_FALSE(literal) << schema.className << "." << QString::fromUtf16(m.key).toStdString() << " in "
                                      << locale << " reads \"" << literal.value_or(QString()).toStdString() << "\"";
            }
        }
    }
}

// The faces that cover a locale's texts: the program's own sans face, the
// system's Japanese face in the tests, and the emoji face for the flag.
TEST(CatalogueRules, EveryCharacterHasAGlyph)
{
    // Fonts need a QGuiApplication, and there may be just one per process, so it is made only if
    // none exists. It keeps references to argc and argv, which is why they are static and declared
    // before it.
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char name[] = "pellavo_catalogue_tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication app(argc, argv);
    }
    const QString bundled = QStringLiteral(PELLAVO_FONT_DIR "/NotoSans-Regular.ttf");
    const QString japanese = QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    const QString emoji = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
    for (const QString& file : {bundled, japanese, emoji}) {
        // A file that isn't installed skips the test, while one that exists but can't be loaded
        // fails it in the next loop.
        if (!QFile::exists(file))
            GTEST_SKIP() << file.toStdString() << " is not there (scripts/dev installs and gathers it)";
    }
    std::vector<QRawFont> faces;
    for (const QString& file : {bundled, japanese, emoji}) {
        faces.emplace_back(file, 16);
        ASSERT_TRUE(faces.back().isValid()) << file.toStdString();
    }
    for (const char* locale : kLocales) {
        // Gathered per locale, so each character is looked up once and a failure names the locale
        // that uses it.
        QSet<uint> characters;
        for (Class c : kClasses) {
            for (int i = 0; i < schemaOf(c).messageCount; ++i) {
                // toUcs4 joins surrogate pairs into whole code points. The flag's symbols lie
                // above U+FFFF, and their halves looked up singly would match no glyph.
                for (uint u : storedText(c, locale, i).toUcs4())
                    characters.insert(u);
            }
        }
        for (uint u : characters) {
            // A line break is layout, not something drawn, so no face needs a glyph for it.
            if (u == '\n')
                continue;
            // One face of the three is enough, as the text system falls back from face to face for
            // single characters.
            const bool drawn = std::any_of(faces.begin(), faces.end(),
                                           [u](const QRawFont& face) { return face.supportsCharacter(u); });
            EXPECT_TRUE(drawn) << "U+" << std::hex << u << " in " << locale;
        }
    }
}

} // namespace catalogue_rules_test
