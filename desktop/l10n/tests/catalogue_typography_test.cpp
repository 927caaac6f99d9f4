// Typography that a plain comparison of texts would not show: which texts hold
// a no-break space and where it sits, and where Portugal's and Brazil's texts
// part or stay one.
#include "desktop/l10n/tests/catalogue_messages.h"

#include <QRegularExpression>

#include <map>
#include <set>
#include <string>

namespace catalogue_typography_test {

using catalogue_messages::Class;
using catalogue_messages::kLocales;
using catalogue_messages::schemaOf;
using catalogue_messages::textsOf;

constexpr QChar kNoBreak(0x00A0);

// Reads the text as the catalogue stores it, with placeholders unfilled, so no arguments are
// needed. An unknown key records a failure and returns a null string; the calling test goes on to
// its next row.
QString storedText(Class c, const char* locale, const char* key)
{
    const int index = pellavo::l10n::findCatalogueMessage(schemaOf(c), QString::fromUtf8(key));
    if (index < 0) {
        ADD_FAILURE() << schemaOf(c).className << " has no message " << key;
        return QString();
    }
    return QString::fromUtf16(pellavo::l10n::catalogueText(textsOf(c, locale), index));
}

// Every text that holds a no-break space, with its locales. French puts one
// inside « » and before ; : ? ! and %, but only in these texts: elsewhere the
// French rows keep the ordinary spaces they were written with (among them
// fileAlreadyExistsReplace, fileNoLongerWhereItWas and slideshowSlideOf). de, es,
// fi, fr, ru and uk hold one between a number and % in the sample texts.
const std::map<std::string, std::set<std::string>>& noBreakTexts()
{
    static const std::set<std::string> fr = {"fr"};
    static const std::set<std::string> percent = {"de", "es", "fi", "fr", "ru", "uk"};
    // Built once and keyed by the bare message key, without its class: a key that two classes
    // shared would be expected to hold the space in both.
    static const std::map<std::string, std::set<std::string>> texts = {
        {"recoverUntitledChangedAt", fr}, {"recoverNamedChangedAt", fr}, {"fileChangedOnDisk", fr},
        {"saveChangesTo", fr}, {"couldNotOpenNamed", fr}, {"openingNamed", fr}, {"couldNotSaveNamed", fr},
        {"templateSavedWithOmissions", fr}, {"themeEditorContrastIssue", fr}, {"layoutDeleteMessage", fr},
        {"footerFixedDateHint", fr}, {"themeDeleteTitle", fr}, {"themeDeleted", fr}, {"themeImported", fr},
        {"themeApplied", fr}, {"themeSaved", fr}, {"masterViewEditingLayout", fr}, {"masterViewEditingMaster", fr},
        {"layoutDeleteTitle", fr}, {"pdfImportCouldNotUse", fr}, {"sessionThemeNotWritable", fr},
        // Written by us to the same rule as the rows above.
        {"chartItemColor", fr}, {"iconPickerNoMatch", fr}, {"fontPickerNoMatch", fr}, {"altTextDialogMessage", fr},
        {"propostaS5Title", percent}, {"relatorioS2Title", percent}, {"chartGroupingPercentStacked", percent},
    };
    return texts;
}

// Checks both directions over every message of the four classes in each locale of kLocales: an
// unlisted text that gains a no-break space fails, and so does a listed one that loses it. In the
// first pattern the lookbehind accepts the space after « and the lookahead the one before a mark
// such as %, so "50", no-break space, "%" passes while the same space between two words is
// reported.
TEST(CatalogueTypography, NoBreakSpacesOnlyWhereTheTextsPlaceThem)
{
    // After « or before » ; : ? ! %, and nowhere else.
    const QRegularExpression misplaced(QStringLiteral("(?<!«)\u00A0(?![»;:?!%])"));
    // An ordinary space where a text of the list has a no-break one.
    const QRegularExpression ordinary(QStringLiteral("« | [»;:?!%]"));
    // Collects the listed keys actually met. As a set it counts a key once, however many locales
    // hold the space: propostaS5Title is inserted for six locales and adds one.
    std::set<std::string> seen;
    for (Class c : {Class::app, Class::core, Class::ux, Class::ox}) {
        const pellavo::l10n::CatalogueSchema& schema = schemaOf(c);
        // The position i serves for the schema's key and for every locale's text alike, so the key
        // and its entry in the list are looked up once per message, outside the locale loop.
        for (int i = 0; i < schema.messageCount; ++i) {
            const std::string key = QString::fromUtf16(schema.messages[i].key).toStdString();
            const auto listed = noBreakTexts().find(key);
            for (const char* locale : kLocales) {
                const QString text = QString::fromUtf16(pellavo::l10n::catalogueText(textsOf(c, locale), i));
                // Both the key and the locale have to be listed: chartGroupingPercentStacked is
                // expected to hold the space in "de" but not in "en", and a key absent from the
                // list is expected to hold none anywhere.
                const bool expected = listed != noBreakTexts().end() && listed->second.count(locale) > 0;
                EXPECT_EQ(text.contains(kNoBreak), expected) << key << " in " << locale;
                // Runs on listed texts too, since a text may have one space in the right place and
                // another in a wrong one.
                EXPECT_FALSE(misplaced.match(text).hasMatch()) << key << " in " << locale;
                if (expected) {
                    seen.insert(key);
                    // Applies to listed texts only, because the other rows may keep ordinary
                    // spaces at these marks. One plain blank next to such a mark fails the text
                    // even if its other spaces are no-break ones.
                    EXPECT_FALSE(ordinary.match(text).hasMatch()) << key << " in " << locale << " keeps a plain blank";
                }
            }
        }
    }
    // Catches a list entry that the loop never reached, such as a misspelt key or one removed from
    // the catalogues. The checks inside the loop start from the schemas and would not notice it.
    EXPECT_EQ(seen.size(), noBreakTexts().size());
}

// Names a message by class and key, since storedText searches one class's schema at a time.
struct Row {
    Class cls;
    const char* key;
};

// Compares stored texts for equality, so a difference of one letter or one kind of space already
// counts as parting. Rewording a message in only one of the two locales can mean moving its row to
// the other list.
TEST(CatalogueTypography, PortugalAndBrazilPartOnlyWhereTheirTextsDo)
{
    // Rows whose text must be identical in pt and pt_BR. With a key that does not exist both sides
    // are null strings and compare equal, so it is the failure recorded in storedText that reports
    // it.
    const Row shared[] = {
        {Class::app, "recoverUntitledChangedAt"}, {Class::app, "recoverNamedChangedAt"},
        {Class::app, "fileAlreadyExistsReplace"}, {Class::app, "fileChangedOnDisk"}, {Class::app, "recoverAction"},
        {Class::app, "couldNotOpenNamed"}, {Class::app, "nameRecovered"}, {Class::app, "untitledNumber"},
        {Class::app, "crowdedText"}, {Class::app, "themeBackgroundNumber"}, {Class::app, "gradientFromTo"},
        {Class::app, "textHorizontal"}, {Class::app, "backgroundRoleText2"}, {Class::app, "slideSizeSquare"},
        {Class::app, "stopColor"}, {Class::app, "justify"}, {Class::app, "outline"}, {Class::app, "axisX"},
        {Class::app, "axisY"}, {Class::app, "cellPosition"}, {Class::app, "clickStep"}, {Class::core, "smartArt"},
        {Class::app, "rowsAndColumns"}, {Class::app, "dateLabel"}, {Class::app, "legendLabel"},
        {Class::app, "automatic"}, {Class::app, "maximum"}, {Class::core, "objectTypeConnector"},
        {Class::core, "objectTypeShape"}, {Class::app, "itemsToFix"}, {Class::app, "listPair"},
        {Class::app, "versionNumber"}, {Class::ux, "ok"}, {Class::app, "allSlides"}, {Class::app, "printingFailed"},
        {Class::app, "unitMillimeters"}, {Class::ux, "mixed"}, {Class::core, "dark"}, {Class::core, "light"},
        {Class::app, "notANumber"}, {Class::core, "seriesNumbered"}, {Class::core, "categoryNumbered"},
        {Class::app, "cellFill"}, {Class::app, "start"},
    };
    // Rows whose two texts must differ. They guard against one country's text being copied over
    // the other's.
    const Row apart[] = {
        {Class::app, "fileNoLongerWhereItWas"}, {Class::app, "saveChangesTo"}, {Class::app, "decideLater"},
        {Class::app, "fileMovedRenamedOrDeleted"}, {Class::app, "statusSlideCount"}, {Class::app, "openingNamed"},
        {Class::app, "legacyPptFile"}, {Class::app, "statusSaving"}, {Class::app, "backgroundRoleAccent"},
        {Class::app, "textRotated270"}, {Class::app, "changeExceedsLimit"}, {Class::app, "couldNotUseFont"},
        {Class::app, "changeShape"}, {Class::app, "slideMaster"}, {Class::app, "layoutLabel"},
        {Class::app, "slideCount"}, {Class::app, "duplicateSlides"}, {Class::app, "slideOfTotal"},
        {Class::app, "playFromStart"}, {Class::app, "playFromCurrentSlide"}, {Class::app, "mergeCells"},
        {Class::app, "alignTop"}, {Class::app, "onThisComputer"}, {Class::app, "slideNumber"},
        {Class::app, "customLayout"}, {Class::app, "appliesToSelectedSlides"}, {Class::app, "slideAtSeconds"},
        {Class::app, "tableStyle"}, {Class::app, "copySavedItemsLeftOut"}, {Class::app, "slideshowSlideOf"},
        {Class::app, "couldNotSaveNamed"}, {Class::app, "closedWithoutSaving"}, {Class::ux, "settings"},
        {Class::app, "allSlidesTitle"},
    };
    for (const Row& r : shared)
        EXPECT_EQ(storedText(r.cls, "pt", r.key), storedText(r.cls, "pt_BR", r.key)) << r.key;
    for (const Row& r : apart)
        EXPECT_NE(storedText(r.cls, "pt", r.key), storedText(r.cls, "pt_BR", r.key)) << r.key;
}

} // namespace catalogue_typography_test
