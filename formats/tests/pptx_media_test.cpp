// Audio and video of a PPTX slide: how a clip plays, read from the timing.
#include "formats/pptx/media_poster_placeholder.h"
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/package_builder.h"
#include "model/media/media_item.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "formats/timing/pptx_timing.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/xml_test_support.h"
#include <gtest/gtest.h>

namespace pellavo::formats {
namespace {

// The fragments below are parsed on their own, so a root element has to declare the prefixes used
// inside it; without the declarations the p:, a: and p14: names would belong to no namespace. The
// literals in front of this text end in a space, so it needs none of its own.
const QString kNs = QStringLiteral(
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p14=\"http://schemas.microsoft.com/office/powerpoint/2010/main\"");

// An empty argument gives a slide without p:timing, which is how the no-timing case is made.
// p:cSld can stay empty because the timing functions are handed the shape id by the test and need
// no shape tree.
QString slideWithTiming(const QString& timing)
{
    return QStringLiteral("<p:sld ") + kNs + QStringLiteral("><p:cSld/>") + timing + QStringLiteral("</p:sld>");
}

// The placeholders do not follow the parameter order: nodeAttrs goes to p:video, mediaAttrs to
// p:cMediaNode and cTnAttrs to the time node inside it. The target is fixed at shape 4, so a
// question about another shape must find nothing here.
QString videoNode(const QString& mediaAttrs, const QString& cTnAttrs = {}, const QString& nodeAttrs = {})
{
    return QStringLiteral("<p:timing><p:tnLst><p:par><p:cTn id=\"1\"><p:childTnLst><p:video %1><p:cMediaNode %2>"
                          "<p:cTn id=\"2\" %3/><p:tgtEl><p:spTgt spid=\"4\"/></p:tgtEl></p:cMediaNode></p:video>"
                          "</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>")
        .arg(nodeAttrs, mediaAttrs, cTnAttrs);
}

// A clip linked by a:videoFile alone, without a p14:media extension, so what the options report
// with it comes from the timing.
const QString kNvPr = QStringLiteral("<p:nvPr ") + kNs + QStringLiteral("><a:videoFile r:link=\"rId2\"/></p:nvPr>");

TEST(PptxMediaTiming, VolumeAndLoopComeFromTheShapesMediaNode)
{
    struct Case {
        QString mediaAttrs;
        double volume;
    };
    // vol counts thousandths of a percent, so 80000 / 100000 = 0.8, while the form with a percent
    // sign reads 50% as 0.5. A mute of 1 wins over vol, 250000 would be 2.5 and is held at 1.0,
    // and a media node that states no vol counts as half volume.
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
    // Without a media node the clip has full volume. A node that is present but has no vol is a
    // different case and gave 0.5 above.
    EXPECT_DOUBLE_EQ(PptxMediaTiming::options(*noTiming.root(), QStringLiteral("4"), *nvPr.root()).volume, 1.0);
    // Another shape's node says nothing about this one.
    const XmlPart other = testing::parseText(slideWithTiming(videoNode(QStringLiteral("vol=\"0\""))));
    EXPECT_DOUBLE_EQ(PptxMediaTiming::options(*other.root(), QStringLiteral("5"), *nvPr.root()).volume, 1.0);

    const XmlPart looping =
        testing::parseText(slideWithTiming(videoNode({}, QStringLiteral("repeatCount=\"indefinite\""))));
    // Only the indefinite repeat count is a loop; a finite count such as 3 reads as no loop.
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
    // The list is compared in order: the children of p14:media first, then showWhenStopped,
    // fullScrn and numSld. That is not document order, since fullScrn sits on the outer p:video
    // and the other two share p:cMediaNode.
    EXPECT_EQ(PptxMediaTiming::options(*slide.root(), QStringLiteral("4"), *nvPr.root()).options,
              (QStringList{"trim", "fade", "showWhenStopped", "fullScrn", "numSld"}));
    // The embedded file's id comes first although a:videoFile stands before the extension in the
    // XML, so a caller that tries the ids in turn meets the embedded clip before the linked one.
    EXPECT_EQ(mediaRelationshipIds(*nvPr.root()), (QStringList{"rId3", "rId2"}));
    EXPECT_TRUE(hasMediaFile(nvPr.root()));
}

// The effect that plays shape 4. The node type is left open because it decides the start:
// afterEffect runs on its own, clickEffect waits for a click.
QString mediaCall(const QString& nodeType)
{
    return QStringLiteral("<p:par><p:cTn presetClass=\"mediacall\" nodeType=\"%1\"><p:childTnLst><p:cmd>"
                          "<p:cBhvr><p:tgtEl><p:spTgt spid=\"4\"/></p:tgtEl></p:cBhvr></p:cmd></p:childTnLst>"
                          "</p:cTn></p:par>")
        .arg(nodeType);
}

// The outer p:par carries the condition that opens the group and the inner one is a step within
// it. An empty inner text still leaves a group that takes its place in the sequence.
QString clickGroup(const QString& condition, const QString& inner)
{
    return QStringLiteral("<p:par><p:cTn><p:stCondLst>%1</p:stCondLst><p:childTnLst><p:par><p:cTn><p:childTnLst>"
                          "%2</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par>")
        .arg(condition, inner);
}

// The mainSeq mark belongs on the p:cTn and not on the p:seq around it, because the lookup returns
// the p:cTn that carries it.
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
    // A clip starts on entry when three things hold: its group is the first, that group opens
    // without a click, and the call is not a clickEffect. The first two cases meet all three. The
    // later ones break one each: the group's condition, the call's node type, the group's place.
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

// ---------------------------------------------------------------- the reader

QByteArray wavBytes()
{
    QByteArray bytes("RIFF");
    // The explicit count keeps the four zero bytes, which a plain string literal would cut off at
    // the first one. With the header and the filler the clip is 4 + 4 + 8 + 200 = 216 bytes long.
    bytes += QByteArray(4, '\0') + "WAVEfmt ";
    bytes += QByteArray(200, '\x11');
    return bytes;
}

// mediaLink and poster are relationship ids, so the deck must hold a testing::rel with the same id
// for either to lead to a file. click is XML placed inside p:cNvPr and adds nothing when empty.
QByteArray clipPicture(const char* id, const QByteArray& mediaLink, const QByteArray& poster = "rIdPoster",
                       const QByteArray& click = {})
{
    return QByteArray("<p:pic><p:nvPicPr><p:cNvPr id=\"") + id + "\" name=\"clip\">" + click
        + "</p:cNvPr><p:cNvPicPr/><p:nvPr>"
        "<a:videoFile r:link=\"" + mediaLink + "\"/></p:nvPr></p:nvPicPr><p:blipFill><a:blip r:embed=\"" + poster
        + "\"/></p:blipFill><p:spPr/></p:pic>";
}

// Keeps a package open together with the reader working on it. reader is built from package, so
// package has to be declared first: members are initialised in declaration order, whatever the
// initialiser list says.
struct ClipDeck {
    Package package;
    PptxReader reader;
    PptxReadContext ctx;

    explicit ClipDeck(const QByteArray& slideBody, const QByteArray& slideRels, testing::FileSpecs extra = {})
        : package(open(slideBody, slideRels, std::move(extra))), reader(package)
    {
        // The owner, the slide and the reader's current slide all carry the id s_1, under which
        // the tests later look up the compat items.
        ctx.part = reader.part(QStringLiteral("ppt/slides/slide1.xml"));
        ctx.ownerId = QStringLiteral("s_1");
        ctx.slideId = ctx.ownerId;
        reader.currentSlideId = ctx.slideId;
    }

    // Static because it runs while package is being initialised, before the other members exist.
    // Slots 4 and 5 of the picture deck are overwritten with the slide and its relationships, so
    // this depends on the order in which pictureDeck lists its files.
    static Package open(const QByteArray& slideBody, const QByteArray& slideRels, testing::FileSpecs extra)
    {
        testing::FileSpecs files = testing::pictureDeck();
        files[4].bytes = testing::slideXml("<p:cSld><p:spTree>" + slideBody + "</p:spTree></p:cSld>");
        files[5].bytes = testing::rels(slideRels);
        for (auto& f : extra)
            files.push_back(std::move(f));
        return testing::openPackage(files);
    }

    model::Ref<model::SlideObject> read(int index)
    {
        // index counts the p:pic elements directly under the shape tree, and the object id is made
        // from it: the second picture, index 1, becomes o_1. The reader is told that id before it
        // reads, so that compat items name the right object.
        const auto pics = pChild(ctx.part->root()->firstElement(), u"spTree")->elements(PptxNamespaces::p, u"pic").toVector();
        const XElement& pic = *pics.at(index);
        const QString id = QStringLiteral("o_%1").arg(index);
        reader.currentEntityId = id;
        return reader.mediaPicture(pic, id, ctx.ownerId, ctx, *pChild(pChild(&pic, u"nvPicPr"), u"nvPr"));
    }
};

constexpr const char* kVideoRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/video";

TEST(PptxMediaReader, ClipsOfOneEntryShareTheirItemAndPlaceholderPostersAreDropped)
{
    // Both pictures use one media relationship and differ in their poster: the first has a real
    // image, the second the placeholder's own bytes.
    ClipDeck deck(clipPicture("4", "rIdClip") + clipPicture("5", "rIdClip", "rIdPixel"),
                  testing::rel("rIdClip", kVideoRel, "../media/clip1.wav")
                      + testing::rel("rIdPoster", testing::kImageRel, "../media/image1.png")
                      + testing::rel("rIdPixel", testing::kImageRel, "../media/pixel.png"),
                  {{QStringLiteral("ppt/media/clip1.wav"), wavBytes()},
                   {QStringLiteral("ppt/media/pixel.png"), MediaPosterPlaceholder::png()}});
    const auto first = model::entityCast<model::MediaObject>(deck.read(0));
    const auto second = model::entityCast<model::MediaObject>(deck.read(1));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->mediaId(), second->mediaId());
    EXPECT_TRUE(first->posterId().has_value());
    EXPECT_EQ(second->posterId(), std::nullopt);
    EXPECT_EQ(*deck.reader.anchors().mediaEntries.find(first->mediaId()), QStringLiteral("ppt/media/clip1.wav"));
    int items = 0;
    // Equal media ids alone would not show a second item left behind, so the items among the
    // entities are counted. The cast gives null for other types, which add 0.
    for (const auto& entity : deck.reader.entities)
        items += model::entityCast<model::MediaItem>(entity) ? 1 : 0;
    EXPECT_EQ(items, 1);
}

TEST(PptxMediaReader, TheClipsOwnPlayCommandIsNoClickAction)
{
    // Picture 0 carries the play command and picture 1 a macro. Both use the same kind of element,
    // so the action text has to tell them apart.
    ClipDeck deck(clipPicture("4", "rIdClip", "rIdPoster", "<a:hlinkClick r:id=\"\" action=\"ppaction://media\"/>")
                      + clipPicture("5", "rIdClip", "rIdPoster",
                                    "<a:hlinkClick r:id=\"\" action=\"ppaction://macro?name=Go\"/>"),
                  testing::rel("rIdClip", kVideoRel, "../media/clip1.wav")
                      + testing::rel("rIdPoster", testing::kImageRel, "../media/image1.png"),
                  {{QStringLiteral("ppt/media/clip1.wav"), wavBytes()}});
    const auto playing = model::entityCast<model::MediaObject>(deck.read(0));
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->base().action, std::nullopt);
    EXPECT_FALSE(deck.reader.compat().holds(
        CompatItem{CompatLevel::refused, CompatFeatures::action, QStringLiteral("s_1"), QStringLiteral("o_0")}));
    const auto macro = model::entityCast<model::MediaObject>(deck.read(1));
    ASSERT_TRUE(macro);
    ASSERT_TRUE(macro->base().action.has_value());
    EXPECT_TRUE(macro->base().action->is<model::PreservedAction>());
    bool macroRefused = false;
    // The search goes by level and entity and leaves the feature open, unlike the exact lookup
    // made for o_0 above.
    for (const CompatItem& item : deck.reader.compat().items())
        macroRefused = macroRefused || (item.level == CompatLevel::refused && item.entityId == u"o_1");
    EXPECT_TRUE(macroRefused);
}

TEST(PptxMediaReader, LinkedOrUnprobeableClipsAreKept)
{
    // The last argument of the first relationship marks its target as external. The second target
    // is in the package, but its bytes are not a media file.
    ClipDeck deck(clipPicture("4", "rIdLinked") + clipPicture("5", "rIdBroken"),
                  testing::rel("rIdLinked", kVideoRel, "https://example.com/v.mp4", true)
                      + testing::rel("rIdBroken", kVideoRel, "../media/broken.mp4")
                      + testing::rel("rIdPoster", testing::kImageRel, "../media/image1.png"),
                  {{QStringLiteral("ppt/media/broken.mp4"), QByteArray("not a clip at all")}});
    const auto linked = model::entityCast<model::PreservedObject>(deck.read(0));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->preservedKind(), QStringLiteral("linkedMedia"));
    EXPECT_TRUE(linked->fallback().has_value());
    const CompatItem refused{CompatLevel::refused, CompatFeatures::externalLink, QStringLiteral("s_1"),
                             QStringLiteral("o_0")};
    EXPECT_TRUE(deck.reader.compat().holds(refused));
    const auto broken = model::entityCast<model::PreservedObject>(deck.read(1));
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->preservedKind(), QStringLiteral("media"));
    EXPECT_TRUE(deck.reader.mediaByEntry.count(QStringLiteral("ppt/media/broken.mp4")));
    // A failed probe stays on record: the entry's key is in the map with no media behind it, which
    // is not the same as a key that is absent.
    EXPECT_EQ(deck.reader.mediaByEntry.at(QStringLiteral("ppt/media/broken.mp4")), std::nullopt);
}

} // namespace
} // namespace pellavo::formats
