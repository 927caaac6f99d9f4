// Audio and video of a PPTX slide: how a clip plays, read from the timing.
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/pptx_timing.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/xml_test_support.h"
#include <gtest/gtest.h>

namespace pellavo::formats {
namespace {

const QString kNs = QStringLiteral(
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\"");

QString slideWithTiming(const QString& timing)
{
    return QStringLiteral("<p:sld ") + kNs + QStringLiteral("><p:cSld/>") + timing + QStringLiteral("</p:sld>");
}

QString videoNode(const QString& mediaAttrs, const QString& cTnAttrs = {}, const QString& nodeAttrs = {})
{
    return QStringLiteral("<p:timing><p:tnLst><p:par><p:cTn id=\"1\"><p:childTnLst><p:video %1><p:cMediaNode %2>"
                          "<p:cTn id=\"2\" %3/><p:tgtEl><p:spTgt spid=\"4\"/></p:tgtEl></p:cMediaNode></p:video>"
                          "</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>")
        .arg(nodeAttrs, mediaAttrs, cTnAttrs);
}

const QString kNvPr = QStringLiteral("<p:nvPr ") + kNs + QStringLiteral("><a:videoFile r:link=\"rId2\"/></p:nvPr>");

TEST(PptxMediaTiming, VolumeAndLoopComeFromTheShapesMediaNode)
{
    struct Case {
        QString mediaAttrs;
        double volume;
    };
    const std::vector<Case> cases{
        {QStringLiteral("vol=\"80000\" mute=\"0\""), 0.8},
        {QStringLiteral("vol=\"50%\""), 0.5},
        {QStringLiteral("vol=\"80000\" mute=\"1\""), 0.0},
        {QStringLiteral("vol=\"250000\""), 1.0},
        {QString(), 0.5},
    };
    const XmlPart nvPr = testing::parseText(kNvPr);
    for (const Case& c : cases) {
        const XmlPart slide = testing::parseText(slideWithTiming(videoNode(c.mediaAttrs)));
        EXPECT_DOUBLE_EQ(PptxMediaTiming::options(*slide.root(), QStringLiteral("4"), *nvPr.root()).volume, c.volume)
            << c.mediaAttrs.toStdString();
    }
    const XmlPart noTiming = testing::parseText(slideWithTiming({}));
    EXPECT_DOUBLE_EQ(PptxMediaTiming::options(*noTiming.root(), QStringLiteral("4"), *nvPr.root()).volume, 1.0);
    // Another shape's node says nothing about this one.
    const XmlPart other = testing::parseText(slideWithTiming(videoNode(QStringLiteral("vol=\"0\""))));
    EXPECT_DOUBLE_EQ(PptxMediaTiming::options(*other.root(), QStringLiteral("5"), *nvPr.root()).volume, 1.0);

    const XmlPart looping =
        testing::parseText(slideWithTiming(videoNode({}, QStringLiteral("repeatCount=\"indefinite\""))));
    EXPECT_TRUE(PptxMediaTiming::options(*looping.root(), QStringLiteral("4"), *nvPr.root()).loop);
    const XmlPart thrice = testing::parseText(slideWithTiming(videoNode({}, QStringLiteral("repeatCount=\"3\""))));
    EXPECT_FALSE(PptxMediaTiming::options(*thrice.root(), QStringLiteral("4"), *nvPr.root()).loop);
}

TEST(PptxMediaTiming, OptionsTheModelDoesNotCarryAreNamed)
{
    const XmlPart nvPr = testing::parseText(
        QStringLiteral("<p:nvPr ") + kNs
        + QStringLiteral("><a:videoFile r:link=\"rId2\"/><p:extLst><p:ext uri=\"x\"><p14:media r:embed=\"rId3\">"
                         "<p14:trim st=\"1\"/><p14:fade in=\"2\"/></p14:media></p:ext></p:extLst></p:nvPr>"));
    const XmlPart slide = testing::parseText(slideWithTiming(
        videoNode(QStringLiteral("showWhenStopped=\"0\" numSld=\"3\""), {}, QStringLiteral("fullScrn=\"1\""))));
    EXPECT_EQ(PptxMediaTiming::options(*slide.root(), QStringLiteral("4"), *nvPr.root()).options,
              (QStringList{"trim", "fade", "showWhenStopped", "fullScrn", "numSld"}));
    EXPECT_EQ(mediaRelationshipIds(*nvPr.root()), (QStringList{"rId3", "rId2"}));
    EXPECT_TRUE(hasMediaFile(nvPr.root()));
}

QString mediaCall(const QString& nodeType)
{
    return QStringLiteral("<p:par><p:cTn presetClass=\"mediacall\" nodeType=\"%1\"><p:childTnLst><p:cmd>"
                          "<p:cBhvr><p:tgtEl><p:spTgt spid=\"4\"/></p:tgtEl></p:cBhvr></p:cmd></p:childTnLst>"
                          "</p:cTn></p:par>")
        .arg(nodeType);
}

QString clickGroup(const QString& condition, const QString& inner)
{
    return QStringLiteral("<p:par><p:cTn><p:stCondLst>%1</p:stCondLst><p:childTnLst><p:par><p:cTn><p:childTnLst>"
                          "%2</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>")
        .arg(condition, inner);
}

QString mainSequence(const QString& groups)
{
    return QStringLiteral("<p:timing><p:tnLst><p:par><p:cTn nodeType=\"tmRoot\"><p:childTnLst><p:seq>"
                          "<p:cTn nodeType=\"mainSeq\"><p:childTnLst>%1</p:childTnLst></p:cTn></p:seq>"
                          "</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>")
        .arg(groups);
}

TEST(PptxMediaTiming, StartsOnEnterOnlyFromTheFirstAutomaticClickGroup)
{
    const QString automatic = QStringLiteral("<p:cond delay=\"0\"/>");
    const QString byClick = QStringLiteral("<p:cond delay=\"indefinite\"/>");
    const QString call = mediaCall(QStringLiteral("afterEffect"));
    struct Case {
        QString groups;
        model::MediaStart start;
    };
    const std::vector<Case> cases{
        {clickGroup(automatic, call), model::MediaStart::onEnter},
        {clickGroup(QStringLiteral("<p:cond evt=\"onBegin\" delay=\"0\"/>"), call), model::MediaStart::onEnter},
        {clickGroup(byClick, call), model::MediaStart::onClick},
        {clickGroup(automatic, mediaCall(QStringLiteral("clickEffect"))), model::MediaStart::onClick},
        {clickGroup(byClick, QString()) + clickGroup(automatic, call), model::MediaStart::onClick},
    };
    for (const Case& c : cases) {
        const XmlPart slide = testing::parseText(slideWithTiming(mainSequence(c.groups)));
        EXPECT_EQ(PptxMediaTiming::startOf(*slide.root(), QStringLiteral("4")), c.start) << c.groups.toStdString();
    }
    const XmlPart slide = testing::parseText(slideWithTiming(mainSequence(clickGroup(automatic, call))));
    ASSERT_TRUE(PptxTiming::mainSequence(*slide.root()));
    EXPECT_EQ(PptxTiming::mainSequence(*slide.root())->attr(u"nodeType"), std::optional<QString>("mainSeq"));
}

} // namespace
} // namespace pellavo::formats
