/*
 * Checks how the relationships of one part get their ids, targets and markup. slideRelations sets
 * up a slide part with lookup functions that turn ids into part names. The tests then ask for
 * images, media, slides, links and posters, and compare the returned ids with the list in
 * relationships(). An id is "rId" plus the entry's position in that list counted from one, so the
 * calls within a test form one sequence: adding or moving a call shifts the ids expected after it.
 */
#include "formats/pptx/write/pptx_relations.h"
#include "formats/pptx/pptx_xml.h"

#include "xml_test_support.h"

#include <gtest/gtest.h>

namespace pptx_relations_test {

using namespace pellavo::formats;

namespace {

QString written(const PptxRelations& relations)
{
    QString out;
    relations.element()->writeTo(out);
    return out;
}

// The lookups know "img", "vid" and "s2" and answer nullopt for other ids, which is what the tests
// of missing parts rely on. The part name given first is the starting point for relative targets:
// ppt/media/image1.png seen from ppt/slides/slide1.xml becomes ../media/image1.png.
PptxRelations slideRelations()
{
    auto media = [](const QString& id) -> std::optional<QString> {
        if (id == u"img")
            return QStringLiteral("ppt/media/image1.png");
        if (id == u"vid")
            return QStringLiteral("ppt/media/media2.mp4");
        return std::nullopt;
    };
    auto slides = [](const QString& id) -> std::optional<QString> {
        if (id == u"s2")
            return QStringLiteral("ppt/slides/slide2.xml");
        return std::nullopt;
    };
    return PptxRelations(QStringLiteral("ppt/slides/slide1.xml"), media, slides, {},
                         [](bool audio) {
                             return audio ? QStringLiteral("ppt/media/pellavo-poster-audio.png")
                                          : QStringLiteral("ppt/media/pellavo-poster.png");
                         });
}

} // namespace

// The leading folders that both paths share drop out, each folder left in the source becomes "..",
// and the rest of the target follows. From ppt/slides/slide1.xml to ppt/media/image1.png, "ppt" is
// shared and "slides" is left, giving ../media/image1.png. An empty source stands for the package
// root, so the target stays whole.
TEST(PptxRelations, RelativeTargets)
{
    struct Case {
        const char16_t* from;
        const char16_t* to;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"ppt/slides/slide1.xml", u"ppt/media/image1.png", u"../media/image1.png"},
        {u"ppt/presentation.xml", u"ppt/slides/slide1.xml", u"slides/slide1.xml"},
        {u"ppt/charts/chart1.xml", u"ppt/embeddings/Microsoft_Excel_Worksheet1.xlsx",
         u"../embeddings/Microsoft_Excel_Worksheet1.xlsx"},
        {u"ppt/slides/slide1.xml", u"ppt/slides/slide2.xml", u"slide2.xml"},
        {u"ppt/notesSlides/notesSlide1.xml", u"ppt/notesMasters/notesMaster1.xml",
         u"../notesMasters/notesMaster1.xml"},
        // A folder named like the target's file never counts as shared.
        {u"ppt/slides/x/a.xml", u"ppt/slides", u"../../slides"},
        {u"", u"ppt/presentation.xml", u"ppt/presentation.xml"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PptxRelations::relativePartPath(QString::fromUtf16(c.from), QString::fromUtf16(c.to)),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.from).toStdString() << " -> " << QString::fromUtf16(c.to).toStdString();
}

// The relationships of a part sit in a _rels folder beside it, under the part's full file name
// with .rels added. The empty name of the package itself gives _rels/.rels.
TEST(PptxRelations, RelationshipsPartNames)
{
    EXPECT_EQ(PptxRelations::relationshipsPartName(QStringLiteral("ppt/slides/slide1.xml")),
              QStringLiteral("ppt/slides/_rels/slide1.xml.rels"));
    EXPECT_EQ(PptxRelations::relationshipsPartName(QStringLiteral("ppt/presentation.xml")),
              QStringLiteral("ppt/_rels/presentation.xml.rels"));
    EXPECT_EQ(PptxRelations::relationshipsPartName(QString()), QStringLiteral("_rels/.rels"));
}

TEST(PptxRelations, EqualRequestsShareOneIdAndNewOnesCountOn)
{
    PptxRelations rels = slideRelations();
    // An entry is matched by type and target together; a match returns the id it already has and
    // adds nothing.
    EXPECT_EQ(rels.add(PptxRelationshipTypes::slideLayout, QStringLiteral("../slideLayouts/slideLayout1.xml")),
              QStringLiteral("rId1"));
    EXPECT_EQ(rels.image(QStringLiteral("img")), QStringLiteral("rId2"));
    EXPECT_EQ(rels.image(QStringLiteral("img")), QStringLiteral("rId2"));
    EXPECT_EQ(rels.hyperlink(QStringLiteral("https://example.org/a")), QStringLiteral("rId3"));
    EXPECT_EQ(rels.hyperlink(QStringLiteral("https://example.org/b")), QStringLiteral("rId4"));
    EXPECT_EQ(rels.hyperlink(QStringLiteral("https://example.org/a")), QStringLiteral("rId3"));
    // Same target, another type: another relationship.
    EXPECT_EQ(rels.add(PptxRelationshipTypes::hyperlink, QStringLiteral("https://example.org/a")),
              QStringLiteral("rId5"));

    // One media request needs two relationships to the same file: the video one takes rId6 and the
    // media one rId7. Their list positions are 5 and 6, one less than the number in the id.
    const auto video = rels.media(QStringLiteral("vid"), true);
    ASSERT_TRUE(video);
    EXPECT_EQ(*video, (PptxMediaIds{QStringLiteral("rId6"), QStringLiteral("rId7")}));
    EXPECT_EQ(rels.relationships()[5].type, PptxRelationshipTypes::video);
    EXPECT_EQ(rels.relationships()[6].type, PptxRelationshipTypes::media);
    EXPECT_EQ(rels.relationships()[5].target, rels.relationships()[6].target);
    EXPECT_EQ(rels.relationships()[5].target, QStringLiteral("../media/media2.mp4"));

    // The same file asked for as audio reuses the media relationship rId7 and adds just an audio
    // one, rId8 at position 7. That is why the slide below gets rId9.
    const auto audio = rels.media(QStringLiteral("vid"), false);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->embed, QStringLiteral("rId7"));
    EXPECT_EQ(rels.relationships()[7].type, PptxRelationshipTypes::audio);

    EXPECT_EQ(rels.slide(QStringLiteral("s2")), QStringLiteral("rId9"));
    EXPECT_EQ(rels.poster(true), QStringLiteral("rId10"));
    EXPECT_EQ(rels.poster(false), QStringLiteral("rId11"));
    EXPECT_EQ(rels.relationships().size(), 11u);
}

// A failed lookup must leave the list untouched. This matters most for media, where a relationship
// added before the lookup failed would remain as an entry without a target part.
TEST(PptxRelations, WhatHasNoPartGetsNoId)
{
    PptxRelations rels = slideRelations();
    EXPECT_FALSE(rels.slide(QStringLiteral("not-a-slide")));
    EXPECT_FALSE(rels.image(QStringLiteral("missing")));
    EXPECT_FALSE(rels.media(QStringLiteral("missing"), true));
    EXPECT_TRUE(rels.isEmpty());

    // The braces matter: with round brackets this line would declare a function. No lookups are
    // passed, so even "img", known to the slide above, gets no id.
    PptxRelations package{QString()};
    EXPECT_FALSE(package.image(QStringLiteral("img")));
    EXPECT_FALSE(package.poster(true));
    EXPECT_TRUE(package.isEmpty());
}

TEST(PptxRelations, ElementListsRelationshipsInOrderWithExternalMode)
{
    PptxRelations rels = slideRelations();
    rels.image(QStringLiteral("img"));
    // The ampersand shows that targets are escaped when written, as &amp;. The link also carries
    // TargetMode="External", while the image, a part of the package, has no mode. The comparison
    // is on the whole text, so attribute order counts too.
    rels.hyperlink(QStringLiteral("https://example.org/?a=1&b=2"));
    EXPECT_EQ(written(rels),
              QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                             "<Relationship Id=\"rId1\" "
                             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                             "Target=\"../media/image1.png\"/>"
                             "<Relationship Id=\"rId2\" "
                             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
                             "Target=\"https://example.org/?a=1&amp;b=2\" TargetMode=\"External\"/>"
                             "</Relationships>"));
}

} // namespace pptx_relations_test
