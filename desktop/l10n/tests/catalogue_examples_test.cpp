// Exact texts of the catalogue: plural forms by each locale's rule, placeholders
// in each locale's order, and the typography each text keeps (quotation marks,
// no-break spaces, full-width punctuation), byte for byte.
#include "desktop/l10n/tests/catalogue_messages.h"
#include "model/entity/model_limits.h"

#include <QRegularExpression>

namespace catalogue_examples_test {

using catalogue_messages::Arg;
using catalogue_messages::Class;
using catalogue_messages::kLocales;
using catalogue_messages::message;

// One row of the table: which class and locale to read, the message's key, the values to fill in
// and the exact result. The pointers refer to string literals, so a row owns only its args vector.
struct Example {
    Class cls;
    const char* locale;
    const char* key;
    // In the order of the message's parameters, not of the words on screen. The Turkish
    // themeEditorContrastIssue gets "Text" before "Blank" but writes “Blank” first. An int is a
    // count or number; a string goes in as it stands, as "1,5" does with its decimal comma already
    // chosen.
    std::vector<Arg> args;
    const char* text;
};

// Each row formats one message and compares the whole result, so a changed text in the catalogue
// needs its row changed with it. Rows are independent and a failing one doesn't stop the rest.
TEST(CatalogueExamples, TextsByteForByte)
{
    // The counts are picked to land in different plural categories. In Polish 2 and 22 take the
    // few form ("22 slajdy") while 5, 21 and 25 take the many form ("21 ikon"); in Russian 21 goes
    // with 1 ("21 слайд") and 11 does not. Zero may have a text of its own ("No items") or use an
    // ordinary form ("Show 0 slides", "0 diapositive"). A locale may also leave an argument out:
    // the Japanese exportPreviewPageOf gets 3, 12 and 2 but writes only 12 and 3.
    const Example examples[] = {
        // Plural forms: zero, one and two forms first, then the locale's category.
        {Class::app, "fr", "statusSlideCount", {0}, "0 diapositive"},
        {Class::app, "pl", "statusSlideCount", {2}, "2 slajdy"},
        {Class::app, "pl", "statusSlideCount", {5}, "5 slajdów"},
        {Class::app, "pl", "statusSlideCount", {22}, "22 slajdy"},
        {Class::app, "ru", "statusSlideCount", {21}, "21 слайд"},
        {Class::app, "ja", "statusSlideCount", {3}, "3スライド"},
        {Class::app, "pt", "statusSlideCount", {0}, "0 diapositivo"},
        {Class::app, "pt_BR", "statusSlideCount", {1}, "1 slide"},
        {Class::app, "pl", "missingFontCount", {2}, "2 brakujące czcionki"},
        {Class::app, "pl", "missingFontCount", {5}, "5 brakujących czcionek"},
        {Class::app, "fr", "missingFontCount", {0}, "0 police manquante"},
        {Class::app, "en", "itemsToFix", {0}, "No items"},
        {Class::app, "ja", "itemsToFix", {0}, "項目なし"},
        {Class::app, "ru", "itemsToFix", {21}, "21 элемент для исправления"},
        {Class::app, "ru", "appliesToSelectedSlides", {0}, "Слайды не выбраны"},
        {Class::app, "uk", "appliesToSelectedSlides", {0}, "Слайди не вибрано"},
        {Class::app, "pl", "savedThemeLimitReached", {200},
         "Masz już 200 zapisanych motywów. Usuń jeden, aby zapisać kolejny."},
        {Class::core, "en", "effectRepeatTimes", {0}, "Zero times"},
        {Class::core, "en", "effectRepeatTimes", {1}, "Once"},
        {Class::core, "en", "effectRepeatTimes", {2}, "2 times"},
        {Class::core, "pl", "effectRepeatTimes", {22}, "22 razy"},
        {Class::core, "pl", "effectRepeatTimes", {21}, "21 razy"},
        {Class::core, "pl", "effectRepeatTimes", {1}, "1 raz"},
        {Class::core, "ru", "effectRepeatTimes", {21}, "21 раз"},
        {Class::core, "ru", "effectRepeatTimes", {22}, "22 раза"},
        {Class::core, "ru", "effectRepeatTimes", {11}, "11 раз"},
        {Class::core, "uk", "effectRepeatTimes", {25}, "25 разів"},
        {Class::core, "pl", "effectRepeatTimesDecimal", {"1,5"}, "1,5 raza"},
        {Class::core, "uk", "effectRepeatTimesDecimal", {"1,5"}, "1,5 разу"},
        {Class::app, "en", "iconPickerIconCount", {0}, "No icons"},
        {Class::app, "de", "iconPickerIconCount", {0}, "Keine Symbole"},
        {Class::app, "en", "iconPickerIconCount", {1}, "1 icon"},
        {Class::app, "pl", "iconPickerIconCount", {21}, "21 ikon"},
        {Class::app, "ru", "iconPickerIconCount", {21}, "21 значок"},
        {Class::app, "uk", "iconPickerIconCount", {21}, "21 піктограма"},
        {Class::app, "ru", "slideMenuShowSlides", {1}, "Показать 1 слайд"},
        {Class::app, "en", "slideMenuShowSlides", {0}, "Show 0 slides"},
        {Class::app, "fr", "slideMenuShowSlides", {0}, "Afficher la diapositive"},
        {Class::app, "ja", "slideMenuHideSlides", {1}, "1 枚のスライドを非表示"},
        {Class::app, "pl", "animSelectedCount", {0}, "Nie zaznaczono efektów"},
        {Class::app, "ja", "animSelectedCount", {0}, "エフェクトが選択されていません"},
        {Class::app, "pt", "exportReplaceTitle", {0}, "Substituir 0 ficheiros?"},
        {Class::app, "pl", "masterPanelSlideCount", {22}, "22 slajdy"},
        {Class::app, "pl", "masterPanelSlideCount", {25}, "25 slajdów"},
        {Class::app, "en", "transitionAppliedToSlides", {0}, "No slides"},
        {Class::app, "pt", "recoveryImagesReplaced", {0}, "Nenhuma imagem ficou por recuperar."},
        {Class::app, "en", "pdfImportBlankPages", {2, "3, 7"}, "Pages 3, 7 couldn’t be drawn and were left blank."},
        // Placeholders in each locale's order, numbers never grouped.
        {Class::app, "ja", "recoverNamedChangedAt", {"Q3", "14:05"}, "「Q3」を復元しますか？（14:05に変更）"},
        {Class::app, "fr", "recoverNamedChangedAt", {"Q3", "14:05"}, "Récupérer «\u00A0Q3\u00A0» (modifiée à 14:05)\u00A0?"},
        {Class::app, "tr", "crowdedText", {87}, "Sıkışık metin: %87"},
        {Class::app, "de", "crowdedText", {87}, "Gedrängter Text: 87 %"},
        {Class::app, "en", "crowdedText", {87}, "Crowded text: 87%"},
        {Class::app, "ja", "changeExceedsLimit", {5000}, "上限 (5000) を超えるため、Pellavo はこの変更を行いませんでした。"},
        {Class::app, "en", "changeExceedsLimit", {200000}, "Pellavo did not make this change: it would exceed the limit of 200000."},
        {Class::app, "fi", "slideOfTotal", {3, 12}, "Dia 3/12"},
        {Class::app, "tr", "slideOfTotal", {3, 12}, "Slayt 3 / 12"},
        {Class::app, "fi", "statusSlidePosition", {3, 12}, "Dia 3 / 12"},
        {Class::app, "fr", "versionNumber", {"0.5.0"}, "Version : 0.5.0"},
        {Class::app, "ja", "versionNumber", {"0.5.0"}, "バージョン：0.5.0"},
        {Class::app, "en", "chartLimits", {50, 10000}, "A chart holds up to 50 series and 10000 points."},
        {Class::app, "fr", "slideThumbLabelWithTitle", {3, 12, "Intro"}, "Diapositive 3 sur 12 : Intro"},
        {Class::app, "tr", "gradientRemoveStop", {2}, "2. noktayı kaldır"},
        {Class::app, "ja", "slideRejectLimitReached", {5000}, "プレゼンテーションのスライド数が上限の 5000 枚に達しました。"},
        {Class::app, "ja", "exportPreviewPageOf", {3, 12, 2}, "12ページ中3ページ"},
        {Class::app, "ja", "slideGridHiddenSlide", {3}, "スライド 3（非表示）"},
        {Class::app, "tr", "slideshowNoSuchSlide", {12}, "12. slayt yok"},
        {Class::app, "ja", "audienceDisplayDisconnected", {"HDMI-1"}, "HDMI-1（オフ）"},
        {Class::app, "en", "chartItemColor", {"Q3"}, "Color of “Q3”"},
        {Class::app, "en", "themeEditorContrastIssue", {"Text", "Blank", "3.2", "4.5"},
         "Text in “Blank”: 3.2 to 1 (minimum is 4.5)"},
        {Class::app, "ja", "themeEditorContrastIssue", {"Text", "Blank", "3.2", "4.5"},
         "「Blank」のText：3.2 対 1（最小値は 4.5）"},
        {Class::app, "tr", "themeEditorContrastIssue", {"Text", "Blank", "3.2", "4.5"},
         "“Blank” düzeninde Text: 1’e 3.2 (en düşük değer 4.5)"},
        // Quotation marks as each locale writes them.
        {Class::app, "en", "fontPickerNoMatch", {"x"}, "No fonts matching “x”."},
        {Class::app, "de", "fontPickerNoMatch", {"x"}, "Keine Schriften passend zu „x“."},
        {Class::app, "pl", "fontPickerNoMatch", {"x"}, "Brak czcionek pasujących do „x”."},
        {Class::app, "fr", "fontPickerNoMatch", {"x"}, "Aucune police ne correspond à «\u00A0x\u00A0»."},
        {Class::app, "ru", "fontPickerNoMatch", {"x"}, "Нет шрифтов, соответствующих «x»."},
        {Class::app, "uk", "fontPickerNoMatch", {"x"}, "Немає шрифтів, що відповідають «x»."},
        {Class::app, "ja", "fontPickerNoMatch", {"x"}, "「x」に一致するフォントはありません。"},
        {Class::app, "de", "iconPickerNoMatch", {"arow"}, "Keine Symbole passen zu „arow“."},
        {Class::app, "fr", "iconPickerNoMatch", {"arow"}, "Aucune icône ne correspond à «\u00A0arow\u00A0»."},
        {Class::app, "ja", "iconPickerNoMatch", {"arow"}, "「arow」に一致するアイコンはありません。"},
        {Class::app, "fr", "pdfImportCouldNotUse", {"a.pdf"}, "Impossible d’utiliser «\u00A0a.pdf\u00A0»."},
        // French no-break spaces inside « » and before "?" only where the texts have them.
        {Class::app, "fr", "fileAlreadyExistsReplace", {"a.odp"}, "« a.odp » existe déjà. Le remplacer ?"},
        {Class::app, "fr", "fileNoLongerWhereItWas", {"a.odp"}, "« a.odp » n’est plus là où il était"},
        {Class::app, "fr", "appliesToSelectedSlides", {1}, "S'applique à la diapositive sélectionnée"},
        {Class::app, "fr", "notANumber", {"x"}, "« x » n’est pas un nombre."},
        {Class::app, "de", "notANumber", {"x"}, "„x“ ist keine Zahl."},
        {Class::app, "ja", "notANumber", {"x"}, "「x」は数値ではありません。"},
        {Class::app, "fr", "notesTextSizeHelp", {}, "En mode présentateur ; modifiable aussi pendant le diaporama."},
        {Class::ux, "eo", "ok", {}, "Bone"},
        {Class::ux, "es", "ok", {}, "Aceptar"},
        {Class::ux, "tr", "ok", {}, "Tamam"},
        {Class::app, "en", "slideSizeWidescreenHint", {}, "Widescreen (16:9)"},
        {Class::app, "it", "slideSizeWidescreenHint", {}, "Widescreen (16:9)"},
        {Class::app, "pt", "slideSizeWidescreenHint", {}, "Widescreen (16:9)"},
        {Class::app, "pt_BR", "slideSizeWidescreenHint", {}, "Widescreen (16:9)"},
        {Class::app, "de", "layoutNameStatement", {}, "Hervorgehobener Satz"},
        {Class::app, "en", "themeVariantStandard", {}, "Default"},
        {Class::app, "de", "languageNameGerman", {}, "Deutsch"},
        {Class::app, "ja", "languageNameJapanese", {}, "日本語"},
        {Class::app, "de", "copyFileNameWord", {}, "Kopie"},
        {Class::core, "de", "relatorioS5LabelB", {}, "Ist"},
    };
    for (const Example& e : examples) {
        // The comparison is by code unit, without normalising, so a plain space in place of U+00A0
        // or a straight quote for a curly one fails. An unknown key fails twice: once inside
        // message(), and once here because it returns an empty text.
        EXPECT_EQ(message(e.cls, e.locale, e.key, e.args), QString::fromUtf8(e.text)) << e.key << " in " << e.locale;
    }
}

// Compares messages with one another, across keys or locales, where the table above pins single
// texts. This suits rules that must hold in every locale without spelling out each translation.
TEST(CatalogueExamples, RowsThatReadAlikeOrApartAcrossLocales)
{
    for (const char* locale : kLocales) {
        // A std::string, so that the == tests below compare characters; on two const char* they
        // would compare addresses.
        const std::string l = locale;
        const QString ok = message(Class::ux, locale, "ok");
        // These three locales have a word of their own for the button, which the table above pins
        // ("Bone", "Aceptar", "Tamam").
        if (l != "eo" && l != "es" && l != "tr") {
            EXPECT_EQ(ok, "OK") << locale;
        }
        // The name comes first and the count follows in ASCII brackets, in Japanese too, so one
        // expected text serves all locales.
        EXPECT_EQ(message(Class::app, locale, "compatItemCount", {"Tablo", 3}), "Tablo (3)") << locale;
        // The sizes must stay ungrouped: 1920 may not turn into "1,920" or "1 920". The sign
        // between them is U+00D7, not the letter x.
        EXPECT_EQ(message(Class::app, locale, "audienceDisplayWithSize", {"Monitor", 1920, 1080}),
                  QString::fromUtf8("Monitor (1920 × 1080)"))
            << locale;
        EXPECT_TRUE(message(Class::app, locale, "missingFontsIntro").contains(u"Pellavo")) << locale;
        // The escapes are the regional indicator symbols B and R, which a font draws as one flag
        // only when they stand side by side in this order. Searching for the pair as one string
        // checks both.
        EXPECT_TRUE(message(Class::app, locale, "aboutMadeIn").contains(QString::fromUtf8("\U0001F1E7\U0001F1F7")))
            << locale;
        // Every locale's own zero text, not the count's other form.
        const QString none = message(Class::app, locale, "pdfImportBlankPages", {0, ""});
        // The English form for several pages lists the pages but not their number. Without a zero
        // form, counts 0 and 2 with an empty page list would thus give the same text, and this
        // comparison would catch it.
        EXPECT_FALSE(none.isEmpty() || none == message(Class::app, locale, "pdfImportBlankPages", {2, ""})) << locale;
        if (l != "en") {
            // Catches a zero text left in English after the rest of the message was translated.
            EXPECT_NE(none, message(Class::app, "en", "pdfImportBlankPages", {0, ""})) << locale;
        }
        const QString word = message(Class::app, locale, "copyFileNameWord");
        // Outside German the word must be all lower case. German nouns keep their capital
        // ("Kopie"), so for de the word is compared with itself and the line asks nothing of it.
        EXPECT_EQ(word, l == "de" ? word : word.toLower()) << locale;
        // The word becomes part of a file name, where a slash or backslash could be read as a
        // folder separator.
        EXPECT_FALSE(word.isEmpty() || word.contains(u'/') || word.contains(u'\\')) << locale;
        // Control characters such as a tab or line break have no place in a file name either, and
        // they would be hard to notice in the catalogue.
        for (QChar c : word)
            EXPECT_FALSE(c.category() == QChar::Other_Control) << locale;
        // The layout's title role and the title object's label are separate keys in the core
        // class, but must read the same within a locale. Changing one translation means changing
        // the other.
        EXPECT_EQ(message(Class::core, locale, "layoutRoleTitle"), message(Class::core, locale, "objectLabelTitle"));
        // Compares the direction "right" of a motion path with that of other effects. German needs
        // two wordings and English has one.
        const bool pathRightDiffers =
            message(Class::core, locale, "effectOptionPathRight") != message(Class::core, locale, "effectOptionRight");
        // Only these two locales are held to a result; in the others the two texts may be equal or
        // not.
        if (l == "de" || l == "en") {
            EXPECT_EQ(pathRightDiffers, l == "de");
        }
        // ru and uk take the one form for 21, pl the many form.
        if (l == "ru" || l == "uk") {
            // The expected text is made from the one for count 1 by writing 21 for the digit, as
            // "1 слайд" becomes "21 слайд". If 21 took another plural form, the word endings would
            // differ and the comparison fail. Each '1' is replaced, so the count must be the only
            // place where that digit stands.
            EXPECT_EQ(message(Class::app, locale, "exportImagesDone", {21}),
                      message(Class::app, locale, "exportImagesDone", {1}).replace(u'1', QStringLiteral("21")));
        }
        // A form with a fixed "1" would show the wrong number for 21 in ru and uk, where 21 takes
        // the one form. Finding "21" proves the count itself is written.
        EXPECT_TRUE(message(Class::app, locale, "recoveryItemsNotBack", {21}).contains(u"21")) << locale;
        EXPECT_TRUE(message(Class::app, locale, "preservedItemCount", {21}).contains(u"21")) << locale;
    }
    // The Polish counterpart of the check above: 21 takes the genitive plural "obrazów", not the
    // singular that belongs to 1.
    EXPECT_EQ(message(Class::app, "pl", "exportImagesDone", {21}), "Wyeksportowano 21 obrazów.");
    // pt and pt_BR differ where Portugal and Brazil say it differently, and share the rest.
    for (const char* key : {"removeLink", "deleteSlides", "fontLabel", "startEmptyText"}) {
        // Of these keys only deleteSlides is given a count, and 1 compares the singular forms. The
        // key is made a std::string so that its characters are compared, not its address.
        const std::vector<Arg> args = std::string(key) == "deleteSlides" ? std::vector<Arg>{1} : std::vector<Arg>{};
        // localeOf splits "pt_BR" into the language pt and the region BR, so equal texts here
        // would mean that Brazil reads the same as Portugal for this key.
        EXPECT_NE(message(Class::app, "pt", key, args), message(Class::app, "pt_BR", key, args)) << key;
    }
    // These keys belong to the ux class, hence a loop of their own: message() would report them as
    // unknown if asked of the wrong class.
    for (const char* key : {"fileMenu", "viewMenu"})
        EXPECT_NE(message(Class::ux, "pt", key), message(Class::ux, "pt_BR", key)) << key;
    // Guards the other direction: not every text may drift apart between the two.
    EXPECT_EQ(message(Class::app, "pt", "recentHeader"), message(Class::app, "pt_BR", "recentHeader"));
    // Typography the texts keep.
    EXPECT_TRUE(message(Class::app, "en", "conversionLossBody", {"ODP"}).contains(u"doesn't"));
    // This text has the curly apostrophe U+2019 while the one above has the straight one. Both are
    // pinned as they stand, so replacing one kind by the other across the catalogue fails here.
    EXPECT_TRUE(message(Class::app, "en", "preservedBody").contains(QString::fromUtf8("don’t")));
    EXPECT_TRUE(message(Class::app, "en", "themeSaveMessage").contains(QString::fromUtf8("Slide › My themes")));
    // The no-break space keeps the colon on the same line as the word before it.
    EXPECT_TRUE(message(Class::app, "fr", "sessionThemeNotWritable").contains(QString::fromUtf8("copie\u00A0:")));
    // These languages write the names of languages in lower case, unlike "Deutsch" in the German
    // table row. Only the German entry is checked, as a sample.
    for (const char* locale : {"fi", "pl", "ru", "uk"}) {
        const QString german = message(Class::app, locale, "languageNameGerman");
        EXPECT_EQ(german, german.toLower()) << locale;
    }
}

// The numbers in a text, in order.
QStringList numbersIn(const QString& text)
{
    // Collects each unbroken run of digits as text. A grouped "10,000" comes out as "10" and
    // "000", and a decimal "3.2" as "3" and "2", so a caller comparing whole numbers also notices
    // separators.
    QStringList out;
    const QRegularExpression digits(QStringLiteral("\\d+"));
    // The loop has no step expression because it.next() in the body both returns the match and
    // moves on.
    for (auto it = digits.globalMatch(text); it.hasNext();)
        out << it.next().captured();
    return out;
}

// The limits are read from ModelLimits, not written out, so the test follows a changed limit by
// itself. What it proves is that each locale prints all three numbers, ungrouped and in the same
// order.
TEST(CatalogueExamples, DiagramLimitsTextWritesTheModelsLimits)
{
    using pellavo::model::ModelLimits;
    const QString items = QString::number(ModelLimits::diagramItems.max);
    const QString levels = QString::number(ModelLimits::diagramDepth.max);
    const QString chars = QString::number(ModelLimits::diagramItemText.max);
    for (const char* locale : kLocales) {
        // The casts to int are needed because Arg holds only an int or a text. The order is items,
        // levels, characters, as the expected list below has it.
        const QString text = message(Class::app, locale, "diagramLimits",
                                     {int(ModelLimits::diagramItems.max), int(ModelLimits::diagramDepth.max),
                                      int(ModelLimits::diagramItemText.max)});
        // Not const, since the next line removes entries in place.
        QStringList numbers = numbersIn(text);
        // Drops each lone 1 in any locale, leaving numbers such as 10 or 21 alone. This works as
        // long as none of the three limits is itself 1.
        numbers.removeAll(QStringLiteral("1")); // ja: "per one item"
        // Compares the complete lists, so an extra number in the text fails as well as a missing
        // or reordered one. The inner brackets keep the commas of the braces from splitting the
        // macro's arguments.
        EXPECT_EQ(numbers, (QStringList{items, levels, chars})) << locale << ": " << text.toStdString();
    }
}

} // namespace catalogue_examples_test
