/*
 * Checks how reading a deck reports slides whose animation was not taken into the model. Each
 * timing snippet is put into the second slide of a generated package, read back through
 * PptxReader, and judged by two signals that must agree: an item in the compatibility inventory
 * and a marker on the slide's timeline. The marker travels in the timeline's extras, so it must
 * not change comparisons or add effects, and it goes away once the timeline is replaced. The first
 * slide of the deck stays plain and serves as the control.
 */
#include "formats/inventory/compat_inventory.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_reader.h"
#include "formats/pptx/pptx_timing_unread.h"
#include "formats/tests/pptx_package_fixture.h"

#include "model/animation/animation_timeline.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"

#include "xml_test_support.h"

#include <algorithm>

namespace pptx_timing_unread_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::AnimationTimeline;

namespace {

// A p:timing whose main sequence holds `effects` (one click group).
QByteArray mainSequence(const QByteArray& effects)
{
    // The wrapper uses the time node ids 1 to 4 for root, main sequence, click group and step, so
    // the effects passed in number theirs from 5. Empty effects give a complete but idle main
    // sequence.
    return "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" nodeType=\"tmRoot\">"
           "<p:childTnLst><p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" dur=\"indefinite\" "
           "nodeType=\"mainSeq\"><p:childTnLst><p:par><p:cTn id=\"3\" fill=\"hold\"><p:stCondLst>"
           "<p:cond delay=\"indefinite\"/></p:stCondLst><p:childTnLst><p:par><p:cTn id=\"4\" fill=\"hold\">"
           "<p:childTnLst>"
        + effects
        + "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn>"
          "<p:prevCondLst/><p:nextCondLst/></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";
}

// One effect made of two behaviours on shape 2: a p:set that makes it visible and a p:animEffect
// that fades it in.
const QByteArray kFadeIn =
    "<p:par><p:cTn id=\"5\" presetID=\"10\" presetClass=\"entr\" presetSubtype=\"0\" fill=\"hold\" "
    "nodeType=\"clickEffect\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst>"
    "<p:set><p:cBhvr><p:cTn id=\"6\" dur=\"1\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst>"
    "</p:cTn><p:tgtEl><p:spTgt spid=\"2\"/></p:tgtEl><p:attrNameLst><p:attrName>style.visibility</p:attrName>"
    "</p:attrNameLst></p:cBhvr><p:to><p:strVal val=\"visible\"/></p:to></p:set>"
    "<p:animEffect transition=\"in\" filter=\"fade\"><p:cBhvr><p:cTn id=\"7\" dur=\"500\"/><p:tgtEl>"
    "<p:spTgt spid=\"2\"/></p:tgtEl></p:cBhvr></p:animEffect></p:childTnLst></p:cTn></p:par>";

// A clip's start on entering the slide and its playback node, as the media reader takes them.
const QByteArray kMediaOnly =
    "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" nodeType=\"tmRoot\">"
    "<p:childTnLst><p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" dur=\"indefinite\" nodeType=\"mainSeq\">"
    "<p:childTnLst><p:par><p:cTn id=\"3\" fill=\"hold\"><p:stCondLst><p:cond delay=\"indefinite\"/>"
    "<p:cond evt=\"onBegin\" delay=\"0\"><p:tn val=\"2\"/></p:cond></p:stCondLst><p:childTnLst><p:par>"
    "<p:cTn id=\"4\" fill=\"hold\"><p:childTnLst><p:par><p:cTn id=\"5\" presetID=\"1\" presetClass=\"mediacall\" "
    "presetSubtype=\"0\" fill=\"hold\" nodeType=\"afterEffect\"><p:childTnLst><p:cmd type=\"call\" "
    "cmd=\"playFrom(0.0)\"><p:cBhvr><p:cTn id=\"6\" dur=\"5000\" fill=\"hold\"/><p:tgtEl><p:spTgt spid=\"4\"/>"
    "</p:tgtEl></p:cBhvr></p:cmd></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst>"
    "</p:cTn></p:par></p:childTnLst></p:cTn><p:prevCondLst/><p:nextCondLst/></p:seq>"
    "<p:video><p:cMediaNode vol=\"80000\"><p:cTn id=\"7\" fill=\"hold\" display=\"0\"><p:stCondLst>"
    "<p:cond delay=\"indefinite\"/></p:stCondLst></p:cTn><p:tgtEl><p:spTgt spid=\"4\"/></p:tgtEl></p:cMediaNode>"
    "</p:video></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";

// The flags start as false, so a slide that could not be read also fails the test's check for an
// empty timeline.
struct ReadSlide {
    bool itemListed = false;
    bool markedUnread = false;
    bool timelineEqualsEmpty = false;
    bool timelineHasEffects = false;
};

// Reads a deck of one plain slide and one slide holding `timing`, and answers
// for the second one (the first must never be touched).
ReadSlide readWithTiming(const QByteArray& timing)
{
    // The package starts with one slide, and the slide under test is added as the second.
    PptxPackageFixture deck(1);
    // The timing follows the shape tree in the slide's XML, and an empty byte array leaves a slide
    // without any timing.
    deck.addSlide(pptxSlideXml(kEmptyShapeTree + timing));
    Package package = deck.open();
    const PptxDocument read = PptxReader::read(package);
    const auto slides = read.presentation.slides();
    EXPECT_EQ(slides.size(), 2u);
    // The fatal gtest assertions need a function returning void, so the size is checked with
    // EXPECT and the function then leaves by hand before slides[1] could be out of range.
    if (slides.size() != 2u)
        return {};
    const auto& items = read.anchors->inventory.items();
    // Counts exact matches of level, feature and slide id, so an item listed for the wrong slide
    // or at another level does not count.
    const auto listed = [&items](const QString& slideId) {
        return std::count(items.begin(), items.end(),
                          CompatItem{CompatLevel::preserved, CompatFeatures::animation, slideId, std::nullopt});
    };
    // The control slide must be neither listed nor marked, whatever the other slide holds.
    EXPECT_EQ(listed(slides[0]->id()), 0);
    EXPECT_FALSE(pptxSlideTimingUnread(*slides[0]));
    // Nothing else about the document differs for an unread timing.
    const auto animationItems = std::count_if(items.begin(), items.end(), [](const CompatItem& item) {
        return item.feature == CompatFeatures::animation;
    });
    // Counting by feature alone also catches a second animation item that has another level or
    // carries no slide id, which the exact count would overlook.
    EXPECT_LE(animationItems, 1);

    const auto& slide = *slides[1];
    // The item must be listed exactly once, so a duplicate turns itemListed false. The timeline is
    // compared as a value with the shared empty one, which shows whether the marker in its extras
    // affects equality.
    return ReadSlide{listed(slide.id()) == 1, pptxSlideTimingUnread(slide),
                     *slide.timeline() == *AnimationTimeline::empty(), !slide.timeline()->effects.empty()};
}

} // namespace

TEST(PptxTimingUnread, AnimatedSlidesAreListedAndMarkedOthersAreNot)
{
    // Containers without content, a build list by itself and the nodes of a media clip leave
    // nothing unread. An effect node counts even without behaviours, and a behaviour counts even
    // outside an effect. Commands and sounds count unless they belong to a media clip, so the rows
    // with a verb command and with p:sndTgt are unread.
    const struct {
        const char* what;
        QByteArray timing;
        bool unread;
    } rows[] = {
        {"no timing", QByteArray(), false},
        {"empty timing", "<p:timing/>", false},
        {"empty node list", "<p:timing><p:tnLst/></p:timing>", false},
        {"bare root node",
         "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" nodeType=\"tmRoot\"/>"
         "</p:par></p:tnLst></p:timing>",
         false},
        {"empty main sequence", mainSequence(QByteArray()), false},
        {"build list only", "<p:timing><p:bldLst><p:bldP spid=\"2\" grpId=\"0\"/></p:bldLst></p:timing>", false},
        {"media start and playback only", kMediaOnly, false},
        {"an entrance effect", mainSequence(kFadeIn), true},
        {"an effect node without behaviours",
         mainSequence("<p:par><p:cTn id=\"5\" presetID=\"1\" presetClass=\"emph\" nodeType=\"clickEffect\"/></p:par>"),
         true},
        {"a behaviour outside any effect",
         "<p:timing><p:tnLst><p:par><p:cTn id=\"1\"><p:childTnLst><p:anim><p:cBhvr><p:cTn id=\"2\" dur=\"500\"/>"
         "<p:tgtEl><p:spTgt spid=\"2\"/></p:tgtEl></p:cBhvr></p:anim></p:childTnLst></p:cTn></p:par></p:tnLst>"
         "</p:timing>",
         true},
        {"a command that is no media call",
         mainSequence("<p:par><p:cTn id=\"5\"><p:childTnLst><p:cmd type=\"verb\" cmd=\"0\"><p:cBhvr>"
                      "<p:cTn id=\"6\" dur=\"1\"/><p:tgtEl><p:spTgt spid=\"2\"/></p:tgtEl></p:cBhvr></p:cmd>"
                      "</p:childTnLst></p:cTn></p:par>"),
         true},
        {"a sound that is no clip",
         mainSequence("<p:par><p:cTn id=\"5\"><p:childTnLst><p:audio><p:cMediaNode><p:cTn id=\"6\"/><p:tgtEl>"
                      "<p:sndTgt r:embed=\"rId9\" name=\"applause.wav\"/></p:tgtEl></p:cMediaNode></p:audio>"
                      "</p:childTnLst></p:cTn></p:par>"),
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row goes through a full write and read of a package, so the result covers the
        // reader as a whole and not just the function that detects the timing.
        const ReadSlide slide = readWithTiming(row.timing);
        // The list entry and the marker are checked separately because they are stored in
        // different places, one in the inventory of the document and one on the slide.
        EXPECT_EQ(slide.itemListed, row.unread);
        EXPECT_EQ(slide.markedUnread, row.unread);
        // The marker changes no comparison and adds no effect.
        EXPECT_TRUE(slide.timelineEqualsEmpty);
        // This holds for the entrance effect too: an unread timing is reported, but its effects do
        // not appear in the timeline.
        EXPECT_FALSE(slide.timelineHasEffects);
    }
}

TEST(PptxTimingUnread, OnlyTheMarkerOfAPptxReadAnswers)
{
    // A slide built without a timeline argument must answer no, without needing extras to look at.
    const pellavo::model::Slide plain(QStringLiteral("s_1"), QStringLiteral("l_1"));
    EXPECT_FALSE(pptxSlideTimingUnread(plain));

    // The marker is a ready-made timeline handed over as the last constructor argument. The
    // arguments before it only fill the positions up to there.
    const pellavo::model::Slide marked(QStringLiteral("s_1"), QStringLiteral("l_1"), {}, false, nullptr,
                                       std::nullopt, true, {}, nullptr, pptxUnreadTimingTimeline());
    EXPECT_TRUE(pptxSlideTimingUnread(marked));

    // The same item from another format is no marker.
    const auto odpItems = pellavo::model::makeRef<AnimationTimeline>(AnimationTimeline{
        {}, pellavo::model::Extras(pellavo::model::SourceFormat::odp, pptxUnreadTimingTimeline()->extras.items())});
    // The extras hold the same items and differ from the marker in their source format alone, so
    // the answer has to depend on that format.
    const pellavo::model::Slide fromOdp(QStringLiteral("s_1"), QStringLiteral("l_1"), {}, false, nullptr,
                                        std::nullopt, true, {}, nullptr, odpItems);
    EXPECT_FALSE(pptxSlideTimingUnread(fromOdp));

    // A timeline rebuilt by an edit carries no extras, and so no marker.
    const auto rebuilt = pellavo::model::makeRef<AnimationTimeline>(AnimationTimeline{});
    // Only the timeline is replaced in the copy. The marker sits in the old timeline's extras and
    // not on the slide itself, so it is gone from the copy.
    EXPECT_FALSE(pptxSlideTimingUnread(*marked.copyWith({.timeline = rebuilt})));
}

} // namespace pptx_timing_unread_test
