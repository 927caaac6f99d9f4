/*
 * Checks how a slide's export title is picked and shortened, and the fixed texts of the export
 * enums. Each title case builds a small in-memory deck through deckOf, fills placeholders through
 * titled, and compares what exportSlideTitle returns for an id. The decks share one theme, master
 * and layout, so a case lists only its slides and their objects.
 */
#include "core/export/export_options.h"
#include "model/objects/placeholder.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace export_options_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::core::exportSlideTitle;

Ref<ShapeObject> titled(const QString& id, const QString& parentId, PlaceholderRole role, const QString& text)
{
    ObjectBase base = baseIn(parentId);
    base.placeholder = PlaceholderLink{role, 0};
    return shapeWith(id, std::move(base), TextBody::plain(text));
}

Presentation deckOf(std::vector<EntityRef> entities, const QStringList& slides)
{
    // Callers must hang their slides on l1 and keep the ids t1, m1 and l1 free, since those
    // entities are added here.
    entities.insert(entities.begin(), {root(slides, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1")});
    return Presentation::fromEntities(entities);
}

TEST(ExportSlideTitle, FoldsSpacesAndCutsLongTitles)
{
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // one code point, two UTF-16 units
    // The limit is 120 UTF-16 units with the ellipsis counted: 120 pass whole, 121 become 119 plus
    // U+2026. After 117 x the pair fills units 118 and 119, so it stays.
    const struct {
        QString text;
        QString title;
    } rows[] = {
        {QStringLiteral("  Dois  \u2028 mundos\n\t"), QStringLiteral("Dois mundos")},
        {QStringLiteral("a\uFFFCb"), QStringLiteral("a b")},
        {QString(120, u'x'), QString(120, u'x')},
        {QString(121, u'x'), QString(119, u'x') + QChar(0x2026)},
        // The 119th unit opens a surrogate pair: the cut falls before the pair.
        {QString(118, u'x') + pair + QStringLiteral("yy"), QString(118, u'x') + QChar(0x2026)},
        {QString(117, u'x') + pair + QStringLiteral("yy"), QString(117, u'x') + pair + QChar(0x2026)},
    };
    for (const auto& row : rows) {
        const Presentation p = deckOf({slide("s1", "l1", {"t"}), titled("t", "s1", PlaceholderRole::title, row.text)},
                                      {"s1"});
        EXPECT_EQ(exportSlideTitle(p, "s1"), row.title) << row.text.toStdString();
    }
}

TEST(ExportSlideTitle, TakesTheFirstTitleWithTextElseTheSlideNumber)
{
    // In s1 the blank title and the body text are passed over, and the title inside group g is
    // found. In s2 the lone U+FFFC counts as no text; in s3 the shape has text but is given no
    // title role.
    const Presentation p = deckOf(
        {slide("s1", "l1", {"empty", "body", "g"}), titled("empty", "s1", PlaceholderRole::title, QStringLiteral(" ")),
         titled("body", "s1", PlaceholderRole::body, QStringLiteral("Corpo")), group("g", "s1", {"centred"}),
         titled("centred", "g", PlaceholderRole::centeredTitle, QStringLiteral("Centrado")),
         slide("s2", "l1", {"date"}), titled("date", "s2", PlaceholderRole::title, QString(QChar(0xFFFC))),
         slide("s3", "l1", {"plain"}), shape("plain", "s3", TextBody::plain(QStringLiteral("Sem título")))},
        {"s1", "s2", "s3"});
    EXPECT_EQ(exportSlideTitle(p, "s1"), QStringLiteral("Centrado"));
    EXPECT_EQ(exportSlideTitle(p, "s2"), QStringLiteral("Slide 2"));
    EXPECT_EQ(exportSlideTitle(p, "s3"), QStringLiteral("Slide 3"));
    // A theme's id and an unknown id have no place among the slides, so the number falls to 0.
    EXPECT_EQ(exportSlideTitle(p, "t1"), QStringLiteral("Slide 0"));
    EXPECT_EQ(exportSlideTitle(p, "nothing"), QStringLiteral("Slide 0"));
}

TEST(ExportVocabulary, TextForms)
{
    using namespace pellavo::core;
    EXPECT_EQ(enumText(ExportLayout::notes), QStringLiteral("ExportLayout.notes"));
    // The text says auto, a C++ keyword that the enumerator itself cannot use.
    EXPECT_EQ(enumText(ExportOrientation::automatic), QStringLiteral("ExportOrientation.auto"));
    EXPECT_EQ(enumText(PdfImageQuality::dpi300), QStringLiteral("PdfImageQuality.dpi300"));
    EXPECT_EQ(enumText(PrintRoute::openPdf), QStringLiteral("PrintRoute.openPdf"));
    EXPECT_EQ(enumText(ImageExportSize::uhd), QStringLiteral("ImageExportSize.uhd"));
    EXPECT_EQ(enumText(ExportStage::saving), QStringLiteral("ExportStage.saving"));
}

} // namespace export_options_test
