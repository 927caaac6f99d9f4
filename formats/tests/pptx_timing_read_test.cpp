#include "formats/inventory/compat_inventory.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/timing/pptx_timing_reader.h"
#include "formats/tests/pptx_package_fixture.h"

#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"

#include "xml_test_support.h"

#include <algorithm>

namespace pptx_timing_read_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::AnimationCatalog;
using pellavo::model::AnimationTimeline;
using pellavo::model::Effect;
using pellavo::model::EffectClass;
using pellavo::model::EffectRepeat;
using pellavo::model::EffectTarget;
using pellavo::model::EffectTrigger;

namespace {

// A p:timing whose main sequence holds `effects` (one click group).
QByteArray mainSequence(const QByteArray& effects)
{
    return "<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" nodeType=\"tmRoot\">"
           "<p:childTnLst><p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"2\" dur=\"indefinite\" "
           "nodeType=\"mainSeq\"><p:childTnLst><p:par><p:cTn id=\"3\" fill=\"hold\"><p:stCondLst>"
           "<p:cond delay=\"indefinite\"/></p:stCondLst><p:childTnLst><p:par><p:cTn id=\"4\" fill=\"hold\">"
           "<p:childTnLst>"
        + effects
        + "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn>"
          "<p:prevCondLst/><p:nextCondLst/></p:seq></p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";
}

// An effect node: cTn attributes, then the children of its cTn.
QByteArray effectNode(const QByteArray& attributes, const QByteArray& children)
{
    return "<p:par><p:cTn id=\"5\" " + attributes + ">" + children + "</p:cTn></p:par>";
}

// A fade of shape 2 (paragraphs st..end when given) lasting 500 ms.
QByteArray fadeBehaviors(const QByteArray& range = {})
{
    const QByteArray target =
        "<p:tgtEl><p:spTgt spid=\"2\">" + (range.isEmpty() ? QByteArray() : "<p:txEl>" + range + "</p:txEl>")
        + "</p:spTgt></p:tgtEl>";
    return "<p:childTnLst><p:set><p:cBhvr><p:cTn id=\"6\" dur=\"1\" fill=\"hold\"><p:stCondLst>"
           "<p:cond delay=\"0\"/></p:stCondLst></p:cTn>"
        + target
        + "<p:attrNameLst><p:attrName>style.visibility</p:attrName></p:attrNameLst></p:cBhvr><p:to>"
          "<p:strVal val=\"visible\"/></p:to></p:set><p:animEffect transition=\"in\" filter=\"fade\"><p:cBhvr>"
          "<p:cTn id=\"7\" dur=\"500\"/>"
        + target + "</p:cBhvr></p:animEffect></p:childTnLst>";
}

const QByteArray kFadeIn = effectNode("presetID=\"10\" presetClass=\"entr\" presetSubtype=\"0\" fill=\"hold\" "
                                      "nodeType=\"clickEffect\"",
                                      "<p:stCondLst><p:cond delay=\"0\"/></p:stCondLst>" + fadeBehaviors());

const QByteArray kMediaCall =
    "<p:par><p:cTn id=\"5\" presetID=\"1\" presetClass=\"mediacall\" presetSubtype=\"0\" fill=\"hold\" "
    "nodeType=\"afterEffect\"><p:childTnLst><p:cmd type=\"call\" cmd=\"playFrom(0.0)\"><p:cBhvr>"
    "<p:cTn id=\"6\" dur=\"5000\" fill=\"hold\"/><p:tgtEl><p:spTgt spid=\"4\"/></p:tgtEl></p:cBhvr></p:cmd>"
    "</p:childTnLst></p:cTn></p:par>";

// An interactive sequence started by a click on shape 2.
QByteArray interactive(const QByteArray& effects)
{
    return "<p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"20\" nodeType=\"interactiveSeq\"><p:childTnLst>"
           "<p:par><p:cTn id=\"21\" fill=\"hold\"><p:childTnLst>"
        + effects + "</p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn></p:seq>";
}

// The main sequence and one interactive sequence under the timing root.
QByteArray withInteractive(const QByteArray& effects)
{
    QByteArray timing = mainSequence(QByteArray());
    const QByteArray end = "</p:childTnLst></p:cTn></p:par></p:tnLst></p:timing>";
    timing.chop(end.size());
    return timing + interactive(effects) + end;
}

const QByteArray kShapeTree =
    "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
    "<p:grpSpPr/><p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Box\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr>"
    "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" cy=\"100\"/></a:xfrm></p:spPr><p:txBody><a:bodyPr/>"
    "<a:p><a:r><a:t>one</a:t></a:r></a:p><a:p><a:r><a:t>two</a:t></a:r></a:p><a:p><a:r><a:t>three</a:t>"
    "</a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld>";

struct ReadSlide {
    bool itemListed = false;
    bool markedUnread = false;
    std::vector<Effect> effects;
    QString boxId;
};

// Reads a deck of one plain slide and one slide holding the box and
// `timing`, and answers for the second one (the first must never be touched).
ReadSlide readWithTiming(const QByteArray& timing)
{
    PptxPackageFixture deck(1);
    deck.addSlide(pptxSlideXml(kShapeTree + timing));
    Package package = deck.open();
    const PptxDocument read = PptxReader::read(package);
    const auto slides = read.presentation.slides();
    EXPECT_EQ(slides.size(), 2u);
    if (slides.size() != 2u)
        return {};
    const auto& items = read.anchors->inventory.items();
    const auto listed = [&items](const QString& slideId) {
        return std::count(items.begin(), items.end(),
                          CompatItem{CompatLevel::preserved, CompatFeatures::animation, slideId, std::nullopt});
    };
    EXPECT_EQ(listed(slides[0]->id()), 0);
    EXPECT_FALSE(pptxSlideTimingUnread(*slides[0]));
    const auto& slide = *slides[1];
    const QStringList children = slide.children();
    return ReadSlide{listed(slide.id()) == 1, pptxSlideTimingUnread(slide), slide.timeline()->effects,
                     children.isEmpty() ? QString() : children.front()};
}

// A reader over a slide made in code: shape "2" is object "o2" with
// paragraph keys 4, 5 and 6; effect ids e1, e2, ...
struct TreeReader {
    int drawn = 0;
    PptxTimingReader reader{index(), [this] { return QStringLiteral("e") + QString::number(++drawn); },
                            AnimationCatalog::standard()};

    static PptxTargetIndex index()
    {
        return PptxTargetIndex(
            [](QStringView spid) -> std::optional<QString> {
                return spid == u"2" ? std::optional(QStringLiteral("o2")) : std::nullopt;
            },
            [](QStringView) { return std::vector<int>{4, 5, 6}; });
    }

    PptxTimingRead read(const QByteArray& timing)
    {
        const XmlPart slide = parseText(QString::fromUtf8(pptxSlideXml(kEmptyShapeTree + timing)));
        return reader.read(*slide.root());
    }

    // One effect node read on its own.
    std::pair<Effect, bool> effect(const QByteArray& attributes, const QByteArray& children = fadeBehaviors())
    {
        const XmlPart node = parseText(QString::fromUtf8(
            "<p:par " + kPptxNamespaceDeclarations + "><p:cTn id=\"5\" " + attributes + ">" + children
            + "</p:cTn></p:par>"));
        return reader.readEffect(*node.root(), EffectTarget{QStringLiteral("o2")});
    }
};

} // namespace

TEST(PptxTimingReading, ReadsTheMainSequenceAndFlagsWhatItLeaves)
{
    const QByteArray stray = "<p:par><p:cTn id=\"5\"><p:childTnLst><p:cmd type=\"verb\" cmd=\"0\"><p:cBhvr>"
                             "<p:cTn id=\"6\" dur=\"1\"/><p:tgtEl><p:spTgt spid=\"2\"/></p:tgtEl></p:cBhvr></p:cmd>"
                             "</p:childTnLst></p:cTn></p:par>";
    const struct {
        const char* what;
        QByteArray timing;
        bool unread;
        size_t effects;
    } rows[] = {
        {"no timing", QByteArray(), false, 0},
        {"empty timing", "<p:timing/>", false, 0},
        {"empty node list", "<p:timing><p:tnLst/></p:timing>", false, 0},
        {"empty main sequence", mainSequence(QByteArray()), false, 0},
        {"build list only", "<p:timing><p:bldLst><p:bldP spid=\"2\" grpId=\"0\"/></p:bldLst></p:timing>", false, 0},
        {"a clip started with the slide", mainSequence(kMediaCall), false, 0},
        {"a fade in", mainSequence(kFadeIn), false, 1},
        {"an effect on a shape the part does not have", mainSequence(QByteArray(kFadeIn).replace("spid=\"2\"", "spid=\"9\"")), true, 0},
        {"an effect node without target",
         mainSequence("<p:par><p:cTn id=\"5\" presetID=\"1\" presetClass=\"emph\" nodeType=\"clickEffect\"/></p:par>"),
         true, 0},
        {"a behaviour outside any sequence",
         "<p:timing><p:tnLst><p:par><p:cTn id=\"1\"><p:childTnLst><p:anim><p:cBhvr><p:cTn id=\"2\" dur=\"500\"/>"
         "<p:tgtEl><p:spTgt spid=\"2\"/></p:tgtEl></p:cBhvr></p:anim></p:childTnLst></p:cTn></p:par></p:tnLst>"
         "</p:timing>",
         true, 0},
        {"a command in the main sequence outside any effect", mainSequence(stray + kFadeIn), true, 1},
        {"a media-only interactive sequence", withInteractive(kMediaCall), false, 0},
        {"an interactive sequence with an effect", withInteractive(kFadeIn), true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const ReadSlide slide = readWithTiming(row.timing);
        EXPECT_EQ(slide.itemListed, row.unread);
        EXPECT_EQ(slide.markedUnread, row.unread);
        EXPECT_EQ(slide.effects.size(), row.effects);
        for (const Effect& effect : slide.effects)
            EXPECT_EQ(effect.target.objectId, slide.boxId);
    }
}

TEST(PptxTimingReading, RecognisesCatalogueEffectsAndKeepsParagraphRanges)
{
    const ReadSlide plain = readWithTiming(mainSequence(kFadeIn));
    ASSERT_EQ(plain.effects.size(), 1u);
    EXPECT_EQ(plain.effects[0].effectClass, EffectClass::entrance);
    EXPECT_EQ(plain.effects[0].preset, u"fade");
    EXPECT_TRUE(plain.effects[0].behaviors.empty());
    EXPECT_FALSE(plain.effects[0].id.isEmpty());

    const QByteArray byParagraph =
        effectNode("presetID=\"10\" presetClass=\"entr\" nodeType=\"clickEffect\"",
                   fadeBehaviors("<p:pRg st=\"1\" end=\"2\"/>"));
    const ReadSlide paragraphs = readWithTiming(mainSequence(byParagraph));
    ASSERT_EQ(paragraphs.effects.size(), 1u);
    EXPECT_EQ(paragraphs.effects[0].target, (EffectTarget{paragraphs.boxId, 2, 3}));
    EXPECT_EQ(paragraphs.effects[0].target.lastParagraphKey, std::optional<int>(3));
}

TEST(PptxTimingReading, ReadsEffectAttributes)
{
    const QByteArray onNext = "<p:endCondLst><p:cond evt=\"onNext\" delay=\"0\"/></p:endCondLst>";
    const struct {
        const char* what;
        QByteArray attributes;
        QByteArray before; // children of the cTn before the behaviours
        EffectRepeat repeat;
        int delayMs;
        double accelerate;
        EffectTrigger trigger;
    } rows[] = {
        {"defaults", "", "", {}, 0, 0, EffectTrigger::onClick},
        {"until the next click", "repeatCount=\"indefinite\"", onNext, {1, true, false}, 0, 0, EffectTrigger::onClick},
        {"until the end of the slide", "repeatCount=\"indefinite\"", "", {1, false, true}, 0, 0, EffectTrigger::onClick},
        {"2.5 runs", "repeatCount=\"2500\"", "", {2.5, false, false}, 0, 0, EffectTrigger::onClick},
        {"at least 0.01 runs", "repeatCount=\"0\"", "", {0.01, false, false}, 0, 0, EffectTrigger::onClick},
        {"a count that is no number", "repeatCount=\"often\"", "", {}, 0, 0, EffectTrigger::onClick},
        {"accelerate half", "accel=\"50000\"", "", {}, 0, 0.5, EffectTrigger::onClick},
        {"accelerate beyond all", "accel=\"250000\"", "", {}, 0, 1, EffectTrigger::onClick},
        {"accelerate negative", "accel=\"-5\"", "", {}, 0, 0, EffectTrigger::onClick},
        {"indefinite delay", "", "<p:stCondLst><p:cond delay=\"indefinite\"/></p:stCondLst>", {}, 0, 0,
         EffectTrigger::onClick},
        {"a delay beyond a day", "", "<p:stCondLst><p:cond delay=\"90000000\"/></p:stCondLst>", {}, 86400000, 0,
         EffectTrigger::onClick},
        {"with previous", "nodeType=\"withEffect\"", "", {}, 0, 0, EffectTrigger::withPrevious},
        {"after previous", "nodeType=\"afterEffect\"", "", {}, 0, 0, EffectTrigger::afterPrevious},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TreeReader tree;
        const auto [effect, unread] = tree.effect(row.attributes, row.before + fadeBehaviors());
        EXPECT_FALSE(unread);
        EXPECT_EQ(effect.repeat, row.repeat);
        EXPECT_EQ(effect.delayMs, row.delayMs);
        EXPECT_DOUBLE_EQ(effect.accelerate, row.accelerate);
        EXPECT_EQ(effect.trigger, row.trigger);
    }
}

TEST(PptxTimingReading, KeepsUnrecognisedEffectsAsFileEffects)
{
    TreeReader tree;
    // A verb effect: no class, no catalogue lookup, the behaviours kept.
    const auto [verb, verbUnread] = tree.effect("presetID=\"7\" presetClass=\"verb\" presetSubtype=\"3\"");
    EXPECT_FALSE(verbUnread);
    EXPECT_EQ(verb.effectClass, EffectClass::file);
    EXPECT_TRUE(verb.preset.isEmpty());
    EXPECT_EQ(verb.params, (std::map<QString, QString>{{"pptxPresetId", "7"}, {"pptxSubtype", "3"}}));
    EXPECT_EQ(verb.behaviors.size(), 2u);
    EXPECT_EQ(verb.durationMs, 500);

    // An entrance whose preset id no recipe has keeps its class as a parameter.
    const auto [entrance, entranceUnread] = tree.effect("presetID=\"99\" presetClass=\"entr\"");
    EXPECT_EQ(entrance.effectClass, EffectClass::file);
    EXPECT_EQ(entrance.params, (std::map<QString, QString>{{"fileClass", "entrance"}, {"pptxPresetId", "99"}}));
    EXPECT_EQ(entrance.effectiveClass(), EffectClass::entrance);

    // Behaviours that all end at 0 give an effect of 1 ms.
    const auto [instant, instantUnread] =
        tree.effect("", "<p:childTnLst><p:animEffect filter=\"fade\"><p:cBhvr><p:cTn dur=\"0\"/><p:tgtEl>"
                        "<p:spTgt spid=\"2\"/></p:tgtEl></p:cBhvr></p:animEffect></p:childTnLst>");
    EXPECT_EQ(instant.durationMs, 1);

    // An iterated effect that no recipe recognises is flagged; one that is recognised is not.
    const QByteArray iterate = "<p:iterate type=\"lt\"><p:tmPct val=\"10000\"/></p:iterate>";
    EXPECT_TRUE(tree.effect("presetID=\"99\" presetClass=\"entr\"", iterate + fadeBehaviors()).second);
    EXPECT_FALSE(tree.effect("presetID=\"10\" presetClass=\"entr\"", iterate + fadeBehaviors()).second);
    EXPECT_EQ(tree.drawn, 5);
}

TEST(PptxTimingReading, ReadsAtMostTwoThousandEffectsAndDrawsIdsInOrder)
{
    QByteArray effects;
    for (int i = 0; i < 2001; ++i)
        effects += kFadeIn;
    TreeReader tree;
    const PptxTimingRead read = tree.read(mainSequence(effects));
    ASSERT_EQ(read.timeline.effects.size(), 2000u);
    EXPECT_TRUE(read.unsupported);
    EXPECT_EQ(read.timeline.effects.front().id, u"e1");
    EXPECT_EQ(read.timeline.effects.back().id, u"e2000");
    EXPECT_EQ(tree.drawn, 2000);

    // Dropped effect nodes draw no id.
    TreeReader other;
    const PptxTimingRead some =
        other.read(mainSequence(QByteArray(kFadeIn).replace("spid=\"2\"", "spid=\"9\"") + kFadeIn));
    ASSERT_EQ(some.timeline.effects.size(), 1u);
    EXPECT_EQ(some.timeline.effects[0].id, u"e1");
    EXPECT_TRUE(some.unsupported);
}

TEST(PptxTimingReading, OnlyTheMarkerOfAPptxReadAnswers)
{
    const pellavo::model::Slide plain(QStringLiteral("s_1"), QStringLiteral("l_1"));
    EXPECT_FALSE(pptxSlideTimingUnread(plain));

    const auto markedTimeline = pptxMarkTimingUnread(AnimationTimeline{});
    EXPECT_EQ(*markedTimeline, *AnimationTimeline::empty());
    const pellavo::model::Slide marked(QStringLiteral("s_1"), QStringLiteral("l_1"), {}, false, nullptr,
                                       std::nullopt, true, {}, nullptr, markedTimeline);
    EXPECT_TRUE(pptxSlideTimingUnread(marked));

    // The same item from another format is no marker.
    const auto odpItems = pellavo::model::makeRef<AnimationTimeline>(AnimationTimeline{
        {}, pellavo::model::Extras(pellavo::model::SourceFormat::odp, markedTimeline->extras.items())});
    const pellavo::model::Slide fromOdp(QStringLiteral("s_1"), QStringLiteral("l_1"), {}, false, nullptr,
                                        std::nullopt, true, {}, nullptr, odpItems);
    EXPECT_FALSE(pptxSlideTimingUnread(fromOdp));

    // A timeline rebuilt by an edit carries no extras, and so no marker.
    const auto rebuilt = pellavo::model::makeRef<AnimationTimeline>(AnimationTimeline{});
    EXPECT_FALSE(pptxSlideTimingUnread(*marked.copyWith({.timeline = rebuilt})));
}

} // namespace pptx_timing_read_test
