// Saving a slide's animation timeline into the p:timing it was read from:
// the file's effect nodes are reused, and what cannot be matched refuses.
#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_media.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/tests/corpus_files.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/tests/pptx_patch_fixture.h"
#include "formats/timing/pptx_timing.h"
#include "formats/timing/pptx_timing_reader.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_part.h"
#include "formats/zip/byte_sink.h"

#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <iostream>

namespace pptx_timing_patch_test {

using namespace pellavo;
using namespace pellavo::formats;
using model::Effect;
using model::EffectTrigger;
namespace real = pellavo::model::testing::real;

namespace {

const QString kSlideName = QStringLiteral("ppt/slides/slide1.xml");

// One behaviour pair of an effect node: shown at once, then faded in over
// dur from a start of delay.
QString behaviours(int spid, int dur, int delay = 0, const QString& range = {})
{
    const QString target = QStringLiteral("<p:tgtEl><p:spTgt spid=\"%1\">%2</p:spTgt></p:tgtEl>")
                               .arg(QString::number(spid), range);
    return QStringLiteral("<p:set><p:cBhvr><p:cTn id=\"0\" dur=\"1\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/>"
                          "</p:stCondLst></p:cTn>%1<p:attrNameLst><p:attrName>style.visibility</p:attrName>"
                          "</p:attrNameLst></p:cBhvr><p:to><p:strVal val=\"visible\"/></p:to></p:set>"
                          "<p:animEffect transition=\"in\" filter=\"fade\"><p:cBhvr><p:cTn id=\"0\" dur=\"%2\">"
                          "<p:stCondLst><p:cond delay=\"%3\"/></p:stCondLst></p:cTn>%1</p:cBhvr></p:animEffect>")
        .arg(target, QString::number(dur), QString::number(delay));
}

struct NodeSpec {
    int spid = 2;
    QString nodeType = QStringLiteral("clickEffect");
    int delay = 0;
    int dur = 500;
    QString presetClass = QStringLiteral("entr");
    int presetId = 10;
    QString range{}; // a p:txEl for paragraph effects
    int innerDelay = 0;
};

QString effectXml(const NodeSpec& n)
{
    return QStringLiteral("<p:par><p:cTn id=\"0\" presetID=\"%1\" presetClass=\"%2\" presetSubtype=\"0\" fill=\"hold\" "
                          "grpId=\"0\" nodeType=\"%3\"><p:stCondLst><p:cond delay=\"%4\"/></p:stCondLst><p:childTnLst>")
               .arg(QString::number(n.presetId), n.presetClass, n.nodeType, QString::number(n.delay))
        + behaviours(n.spid, n.dur, n.innerDelay, n.range) + QStringLiteral("</p:childTnLst></p:cTn></p:par>");
}

QString paragraphRange(int first, int last)
{
    return QStringLiteral("<p:txEl><p:pRg st=\"%1\" end=\"%2\"/></p:txEl>").arg(first).arg(last);
}

QString parWith(const QString& delay, const QString& children)
{
    return QStringLiteral("<p:par><p:cTn id=\"0\" fill=\"hold\"><p:stCondLst><p:cond delay=\"") + delay
        + QStringLiteral("\"/></p:stCondLst><p:childTnLst>") + children
        + QStringLiteral("</p:childTnLst></p:cTn></p:par>");
}

// One click group of one step per effect node list.
QString clickGroup(const std::vector<QString>& steps, const std::vector<int>& starts)
{
    QString inner;
    for (size_t i = 0; i < steps.size(); ++i)
        inner += parWith(QString::number(starts[i]), steps[i]);
    return parWith(QStringLiteral("indefinite"), inner);
}

QString mainSequenceXml(const QString& groups)
{
    return QStringLiteral("<p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"0\" dur=\"indefinite\" "
                          "nodeType=\"mainSeq\"><p:childTnLst>")
        + groups
        + QStringLiteral("</p:childTnLst></p:cTn><p:prevCondLst><p:cond evt=\"onPrev\" delay=\"0\"><p:tgtEl>"
                         "<p:sldTgt/></p:tgtEl></p:cond></p:prevCondLst><p:nextCondLst><p:cond evt=\"onNext\" "
                         "delay=\"0\"><p:tgtEl><p:sldTgt/></p:tgtEl></p:cond></p:nextCondLst></p:seq>");
}

// An interactive sequence started by a click on shape 4.
QString interactiveXml()
{
    NodeSpec spec;
    spec.spid = 3;
    return QStringLiteral("<p:seq concurrent=\"1\" nextAc=\"seek\"><p:cTn id=\"0\" restart=\"whenNotActive\" "
                          "fill=\"hold\" evtFilter=\"cancelBubble\" nodeType=\"interactiveSeq\"><p:stCondLst>"
                          "<p:cond evt=\"onClick\" delay=\"0\"><p:tgtEl><p:spTgt spid=\"4\"/></p:tgtEl></p:cond>"
                          "</p:stCondLst><p:childTnLst>")
        + clickGroup({effectXml(spec)}, {0})
        + QStringLiteral("</p:childTnLst></p:cTn><p:nextCondLst><p:cond evt=\"onClick\" delay=\"0\"><p:tgtEl>"
                         "<p:spTgt spid=\"4\"/></p:tgtEl></p:cond></p:nextCondLst></p:seq>");
}

QString timingXml(const QString& rootChildren, const QString& builds = {})
{
    return QStringLiteral("<p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" "
                          "nodeType=\"tmRoot\"><p:childTnLst>")
        + rootChildren + QStringLiteral("</p:childTnLst></p:cTn></p:par></p:tnLst>") + builds
        + QStringLiteral("</p:timing>");
}

QString slideOpen()
{
    return QStringLiteral("<p:sld xmlns:p=\"%1\" xmlns:a=\"%2\" xmlns:r=\"%3\">")
        .arg(PptxNamespaces::p, PptxNamespaces::a, PptxNamespaces::r);
}

// A slide part as a file would hold it: time nodes numbered in order.
XmlPart slidePart(const QString& children)
{
    XmlPart draft = XmlPart::parse(kSlideName, (slideOpen() + children + QStringLiteral("</p:sld>")).toUtf8());
    if (XElement* timing = pChild(draft.root(), u"timing"))
        PptxTimingWriter::renumberTimeNodes(*timing);
    return XmlPart::parse(kSlideName, draft.root()->toXmlString().toUtf8());
}

// Shapes 2, 3 and 4 are o1 (paragraph keys 10 to 13), o2 and o3 of slide s1.
struct Deck {
    model::Presentation before = real::unchecked(
        {real::shape(QStringLiteral("o1"), QStringLiteral("s1"), real::textWithKeys({10, 11, 12, 13})),
         real::shape(QStringLiteral("o2"), QStringLiteral("s1")), real::shape(QStringLiteral("o3"), QStringLiteral("s1"))});
    model::Presentation after = before;
    int nextId = 0;

    PptxTargetIndex index() const
    {
        return PptxTargetIndex(
            [](QStringView spid) -> std::optional<QString> {
                if (spid == u"2")
                    return QStringLiteral("o1");
                if (spid == u"3")
                    return QStringLiteral("o2");
                if (spid == u"4")
                    return QStringLiteral("o3");
                return std::nullopt;
            },
            [](QStringView id) { return id == u"o1" ? std::vector<int>{10, 11, 12, 13} : std::vector<int>{}; });
    }
    PptxModelTargets targets() const
    {
        PptxModelTargets t;
        t.presentation = &after;
        t.spidOf = [](const QString& id) -> std::optional<QString> {
            if (id == u"o1")
                return QStringLiteral("2");
            if (id == u"o2")
                return QStringLiteral("3");
            if (id == u"o3")
                return QStringLiteral("4");
            return std::nullopt;
        };
        return t;
    }
    PptxTimingRead read(const XElement& slide)
    {
        return PptxTimingReader(index(), [this] { return QStringLiteral("e") + QString::number(++nextId); },
                                model::AnimationCatalog::standard())
            .read(slide);
    }
    // Reads the slide's timeline, patches `edit` of it in, and answers it.
    model::AnimationTimeline patch(XmlPart& part, const std::function<void(std::vector<Effect>&)>& edit)
    {
        const PptxTimingRead baseline = read(*part.root());
        model::AnimationTimeline timeline = baseline.timeline;
        edit(timeline.effects);
        patchFrom(part, baseline.timeline, timeline);
        return timeline;
    }
    void patchFrom(XmlPart& part, const model::AnimationTimeline& baseline, const model::AnimationTimeline& timeline)
    {
        PptxNames names(part.root());
        PptxTimingWriter writer(names, model::AnimationCatalog::standard());
        writer.patch(*part.root(), baseline, timeline, targets(), index(), {});
    }
};

// The parts of effects that saving in place must carry, ids aside.
struct EffectFacts {
    model::EffectTarget target;
    model::EffectClass effectClass;
    QString preset;
    std::map<QString, QString> params;
    EffectTrigger trigger;
    int delayMs;
    int durationMs;
    bool operator==(const EffectFacts&) const = default;
};

void PrintTo(const EffectFacts& f, std::ostream* out)
{
    *out << f.target.toString().toStdString() << " class " << int(f.effectClass) << " " << f.preset.toStdString()
         << " trigger " << int(f.trigger) << " delay " << f.delayMs << " duration " << f.durationMs;
}

std::vector<EffectFacts> factsOf(const std::vector<Effect>& effects)
{
    std::vector<EffectFacts> out;
    for (const Effect& e : effects)
        out.push_back({e.target, e.effectClass, e.preset, e.params, e.trigger, e.delayMs, e.durationMs});
    return out;
}

std::vector<const XElement*> effectNodesOf(const XElement& slide)
{
    const XElement* main = PptxTiming::mainSequence(slide);
    return main ? PptxTiming::effectNodes(*main) : std::vector<const XElement*>{};
}

QString refusalOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const PptxTimingUnsupported& e) {
        return e.detail();
    }
    return {};
}

// Three effects on click, with previous and after previous in one group.
QString threeEffects()
{
    NodeSpec first;
    NodeSpec second{.spid = 3, .nodeType = QStringLiteral("withEffect")};
    NodeSpec third{.spid = 4, .nodeType = QStringLiteral("afterEffect")};
    return timingXml(mainSequenceXml(clickGroup({effectXml(first) + effectXml(second), effectXml(third)}, {0, 500})));
}

} // namespace

TEST(PptxTimingPatch, ADelayChangeReusesEveryEffectNode)
{
    XmlPart part = slidePart(QStringLiteral("<p:cSld/>") + threeEffects());
    Deck deck;
    const std::vector<const XElement*> before = effectNodesOf(*part.root());
    ASSERT_EQ(before.size(), 3u);
    std::vector<QString> behaviourText;
    for (const XElement* node : before)
        behaviourText.push_back(pChild(pChild(node, u"cTn"), u"childTnLst")->toXmlString());

    const model::AnimationTimeline timeline =
        deck.patch(part, [](std::vector<Effect>& effects) { effects[1].delayMs = 250; });

    const std::vector<const XElement*> after = effectNodesOf(*part.root());
    ASSERT_EQ(after, before); // the very same nodes, in the same order
    for (size_t i = 0; i < after.size(); ++i) {
        const XElement* list = pChild(pChild(after[i], u"cTn"), u"childTnLst");
        EXPECT_TRUE(list->unchanged()) << i;
        EXPECT_EQ(list->toXmlString(), behaviourText[i]);
    }
    const XElement* delay = pChild(pChild(pChild(after[1], u"cTn"), u"stCondLst"), u"cond");
    EXPECT_EQ(delay->attr(u"delay"), QStringLiteral("250"));
    EXPECT_EQ(pChild(pChild(pChild(after[0], u"cTn"), u"stCondLst"), u"cond")->attr(u"delay"), QStringLiteral("0"));

    // Read back, the file tells the edited timeline; the third step now
    // starts after the delayed second effect ends.
    Deck reader;
    const PptxTimingRead reread = reader.read(*part.root());
    EXPECT_FALSE(reread.unsupported);
    EXPECT_EQ(factsOf(reread.timeline.effects), factsOf(timeline.effects));
    const XElement* main = PptxTiming::mainSequence(*part.root());
    const auto steps = pChild(pChild(pChild(main, u"childTnLst")->firstElement(), u"cTn"), u"childTnLst")
                           ->elements(PptxNamespaces::p, u"par")
                           .toVector();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(pChild(pChild(pChild(steps[1], u"cTn"), u"stCondLst"), u"cond")->attr(u"delay"), QStringLiteral("750"));

    // Ids run 1..n in document order.
    int expected = 0;
    for (const XElement* e : pChild(part.root(), u"timing")->descendants()) {
        if (isP(e, u"cTn")) {
            EXPECT_EQ(e->attr(u"id"), QString::number(++expected));
        }
    }
}

TEST(PptxTimingPatch, TimingChangesAreWrittenIntoTheReusedNode)
{
    XmlPart part = slidePart(QStringLiteral("<p:cSld/>") + threeEffects());
    Deck deck;
    (void)deck.patch(part, [](std::vector<Effect>& effects) {
        effects[0].trigger = EffectTrigger::afterPrevious;
        effects[0].accelerate = 0.25;
        effects[0].autoReverse = true;
        effects[0].repeat.untilNextClick = true;
        effects[2].trigger = EffectTrigger::onClick;
    });
    const auto nodes = effectNodesOf(*part.root());
    ASSERT_EQ(nodes.size(), 3u);
    const XElement* first = pChild(nodes[0], u"cTn");
    EXPECT_EQ(first->attr(u"nodeType"), QStringLiteral("afterEffect"));
    EXPECT_EQ(first->attr(u"accel"), QStringLiteral("25000"));
    EXPECT_EQ(first->attr(u"autoRev"), QStringLiteral("1"));
    EXPECT_EQ(first->attr(u"repeatCount"), QStringLiteral("indefinite"));
    EXPECT_TRUE(pChild(first, u"endCondLst"));
    EXPECT_EQ(pChild(nodes[2], u"cTn")->attr(u"nodeType"), QStringLiteral("clickEffect"));
    // Group 0 (the first two effects start with the slide) and a click group.
    const XElement* main = PptxTiming::mainSequence(*part.root());
    EXPECT_EQ(pChild(main, u"childTnLst")->elements(PptxNamespaces::p, u"par").toVector().size(), 2u);
}

TEST(PptxTimingPatch, AFileEffectOfNewLengthScalesItsTimes)
{
    NodeSpec spec{.dur = 1000, .presetClass = QStringLiteral("emph"), .presetId = 99, .innerDelay = 500};
    XmlPart part = slidePart(QStringLiteral("<p:cSld/>")
                             + timingXml(mainSequenceXml(clickGroup({effectXml(spec)}, {0}))));
    Deck deck;
    const XElement* node = effectNodesOf(*part.root()).at(0);
    (void)deck.patch(part, [](std::vector<Effect>& effects) {
        ASSERT_EQ(effects[0].effectClass, model::EffectClass::file);
        ASSERT_EQ(effects[0].durationMs, 1500);
        effects[0].durationMs = 3000;
    });
    ASSERT_EQ(effectNodesOf(*part.root()).at(0), node);
    QStringList durations;
    QStringList delays;
    for (const XElement* e : pChild(pChild(node, u"cTn"), u"childTnLst")->descendants()) {
        if (isP(e, u"cTn"))
            durations.append(e->attr(u"dur").value_or(QString()));
        if (isP(e, u"cond"))
            delays.append(e->attr(u"delay").value_or(QString()));
    }
    EXPECT_EQ(durations, (QStringList{QStringLiteral("1"), QStringLiteral("2000")}));
    EXPECT_EQ(delays, (QStringList{QStringLiteral("0"), QStringLiteral("1000")}));
    // The effect's own start delay is no part of its length.
    EXPECT_EQ(pChild(pChild(pChild(node, u"cTn"), u"stCondLst"), u"cond")->attr(u"delay"), QStringLiteral("0"));
}

TEST(PptxTimingPatch, ChangedEffectsGetNewNodesAndParagraphRangesFollowTheText)
{
    NodeSpec onParagraphs{.range = paragraphRange(1, 2)};
    NodeSpec other{.spid = 3};
    XmlPart part = slidePart(QStringLiteral("<p:cSld/>")
                             + timingXml(mainSequenceXml(clickGroup({effectXml(onParagraphs)}, {0})
                                                         + clickGroup({effectXml(other)}, {0})),
                                         QStringLiteral("<p:bldLst><p:bldP spid=\"2\" grpId=\"0\" build=\"p\"/>"
                                                        "</p:bldLst>")));
    Deck deck;
    // A paragraph put before key 11 moves the range from 1..2 to 2..3.
    deck.after = real::unchecked({real::shape(QStringLiteral("o1"), QStringLiteral("s1"),
                                              real::textWithKeys({10, 20, 11, 12, 13})),
                                  real::shape(QStringLiteral("o2"), QStringLiteral("s1")),
                                  real::shape(QStringLiteral("o3"), QStringLiteral("s1"))});
    const auto before = effectNodesOf(*part.root());
    (void)deck.patch(part, [](std::vector<Effect>& effects) {
        ASSERT_EQ(effects[0].target.firstParagraphKey, std::optional(11));
        effects[1] = real::effect(effects[1].id, QStringLiteral("o3"));
    });
    const auto after = effectNodesOf(*part.root());
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_NE(after[1], before[1]);
    QStringList ranges;
    for (const XElement* e : after[0]->descendants())
        if (isP(e, u"pRg"))
            ranges.append(*e->attr(u"st") + u'-' + *e->attr(u"end"));
    EXPECT_EQ(ranges, (QStringList{QStringLiteral("2-3"), QStringLiteral("2-3")}));
    const PptxTargetIndex newIndex(
        [](QStringView spid) -> std::optional<QString> {
            if (spid == u"2")
                return QStringLiteral("o1");
            if (spid == u"4")
                return QStringLiteral("o3");
            return std::nullopt;
        },
        [](QStringView) { return std::vector<int>{10, 20, 11, 12, 13}; });
    const PptxTimingRead reread =
        PptxTimingReader(newIndex, [] { return QStringLiteral("x"); }, model::AnimationCatalog::standard())
            .read(*part.root());
    ASSERT_EQ(reread.timeline.effects.size(), 2u);
    EXPECT_EQ(reread.timeline.effects[0].target, (model::EffectTarget{QStringLiteral("o1"), 11, 12}));
    EXPECT_EQ(reread.timeline.effects[1].target, (model::EffectTarget{QStringLiteral("o3")}));
    EXPECT_EQ(reread.timeline.effects[1].preset, QStringLiteral("fade"));
    EXPECT_TRUE(pChild(pChild(part.root(), u"timing"), u"bldLst")) << "o1 is still built by paragraph";
}

TEST(PptxTimingPatch, AnEffectWhoseParagraphsAreGoneIsLeftOut)
{
    NodeSpec onParagraphs{.range = paragraphRange(1, 1)};
    NodeSpec other{.spid = 3};
    XmlPart part = slidePart(QStringLiteral("<p:cSld/>")
                             + timingXml(mainSequenceXml(clickGroup({effectXml(onParagraphs)}, {0})
                                                         + clickGroup({effectXml(other)}, {0})),
                                         QStringLiteral("<p:bldLst><p:bldP spid=\"2\" grpId=\"0\" build=\"p\"/>"
                                                        "</p:bldLst>")));
    Deck deck;
    deck.after = real::unchecked({real::shape(QStringLiteral("o1"), QStringLiteral("s1"), real::textWithKeys({10, 12})),
                                  real::shape(QStringLiteral("o2"), QStringLiteral("s1"))});
    (void)deck.patch(part, [](std::vector<Effect>&) {});
    const auto nodes = effectNodesOf(*part.root());
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(deck.index().targetOf(*nodes[0])->objectId, QStringLiteral("o2"));
    EXPECT_FALSE(pChild(pChild(part.root(), u"timing"), u"bldLst"));
}

TEST(PptxTimingPatch, RemovingEveryEffectKeepsOnlyOtherTiming)
{
    struct Case {
        const char* what;
        QString timing;
        QString expected; // the slide after p:cSld; null: keep the timing without effects
    };
    const QString main = mainSequenceXml(clickGroup({effectXml({})}, {0}));
    const std::vector<Case> cases{
        {"only the main sequence", timingXml(main), QString()},
        {"an interactive sequence beside it", timingXml(main + interactiveXml()), QStringLiteral("kept")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlPart part = slidePart(QStringLiteral("<p:cSld/>") + c.timing);
        Deck deck;
        (void)deck.patch(part, [](std::vector<Effect>& effects) { effects.clear(); });
        const XElement* timing = pChild(part.root(), u"timing");
        if (c.expected.isNull()) {
            EXPECT_FALSE(timing);
            continue;
        }
        ASSERT_TRUE(timing);
        const XElement* mainNode = PptxTiming::mainSequence(*part.root());
        ASSERT_TRUE(mainNode);
        EXPECT_FALSE(pChild(mainNode, u"childTnLst"));
        EXPECT_TRUE(PptxTiming::hasForeignInteractive(*part.root()));
    }
}

TEST(PptxTimingPatch, NewTimingGoesWhereTheSlideOrderPutsIt)
{
    struct Case {
        const char* what;
        QString slide;
        QString before; // what precedes p:timing
    };
    const std::vector<Case> cases{
        {"no timing", QStringLiteral("<p:cSld/><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr><p:extLst/>"),
         QStringLiteral("clrMapOvr")},
        {"an empty timing", QStringLiteral("<p:cSld/><p:timing/><p:extLst/>"), QStringLiteral("cSld")},
        {"a bare timing root",
         QStringLiteral("<p:cSld/><p:timing><p:tnLst><p:par><p:cTn id=\"1\" dur=\"indefinite\" restart=\"never\" "
                        "nodeType=\"tmRoot\"/></p:par></p:tnLst></p:timing><p:extLst/>"),
         QStringLiteral("cSld")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlPart part = slidePart(c.slide);
        Deck deck;
        model::AnimationTimeline timeline;
        timeline.effects = {real::effect(QStringLiteral("n1"), QStringLiteral("o1"), 12, 12),
                            real::effect(QStringLiteral("n2"), QStringLiteral("o2"))};
        deck.patchFrom(part, {}, timeline);
        const XElement* timing = pChild(part.root(), u"timing");
        ASSERT_TRUE(timing);
        const auto index = part.root()->indexOf(*timing);
        EXPECT_EQ(part.root()->childNodes()[*index - 1]->tryAs<XElement>()->localName(), c.before);
        EXPECT_EQ(part.root()->childNodes()[*index + 1]->tryAs<XElement>()->localName(), QStringLiteral("extLst"));
        Deck reader;
        const PptxTimingRead reread = reader.read(*part.root());
        EXPECT_EQ(factsOf(reread.timeline.effects), factsOf(timeline.effects));
        EXPECT_TRUE(pChild(timing, u"bldLst"));
    }
}

TEST(PptxTimingPatch, AMainSequenceJoinsARootOfOtherSequences)
{
    XmlPart part = slidePart(QStringLiteral("<p:cSld/>") + timingXml(interactiveXml()));
    const int64_t largest = PptxTimingWriter::maxTimeNodeId(*pChild(part.root(), u"timing"));
    ASSERT_GT(largest, 2);
    Deck deck;
    model::AnimationTimeline timeline;
    Effect withSlide = real::effect(QStringLiteral("n1"), QStringLiteral("o1"));
    withSlide.trigger = EffectTrigger::withPrevious;
    timeline.effects = {withSlide};
    const QString interactive = pChild(pChild(pChild(pChild(part.root(), u"timing"), u"tnLst"), u"par"), u"cTn")
                                    ->toXmlString();
    deck.patchFrom(part, {}, timeline);

    const XElement* list = PptxTiming::rootChildren(*pChild(part.root(), u"timing"));
    const auto sequences = list->elements(PptxNamespaces::p, u"seq").toVector();
    ASSERT_EQ(sequences.size(), 2u);
    const XElement* main = pChild(sequences[0], u"cTn");
    EXPECT_EQ(main->attr(u"nodeType"), QStringLiteral("mainSeq"));
    EXPECT_EQ(main, PptxTiming::mainSequence(*part.root()));
    // The group that starts with the slide still names the main sequence
    // after renumbering: its id was fresh, not one the root already used.
    const XElement* begin = nullptr;
    for (const XElement* e : main->descendants())
        if (isP(e, u"tn"))
            begin = e;
    ASSERT_TRUE(begin);
    EXPECT_EQ(begin->attr(u"val"), main->attr(u"id"));
    EXPECT_EQ(pChild(sequences[1], u"cTn")->attr(u"nodeType"), QStringLiteral("interactiveSeq"));
    (void)interactive;
}

TEST(PptxTimingPatch, RefusesBeforeTouchingTheSlide)
{
    NodeSpec unknownShape{.spid = 9};
    NodeSpec plain;
    // A sound played by a step of its own is no effect the model reads.
    const QString sound = QStringLiteral("<p:audio><p:cMediaNode><p:cTn id=\"0\"/><p:tgtEl><p:sndTgt r:embed=\"rId3\" "
                                         "name=\"click.wav\"/></p:tgtEl></p:cMediaNode></p:audio>");
    struct Case {
        const char* what;
        QString timing;
        int baselineEffects; // effects the baseline holds (of those read)
        QString refusal;
    };
    const std::vector<Case> cases{
        {"an effect on a shape reading did not resolve",
         timingXml(mainSequenceXml(clickGroup({effectXml(plain) + effectXml(unknownShape)}, {0}))), 1,
         PptxTimingWriter::kPreservedOnly},
        {"a file sequence unlike the baseline",
         timingXml(mainSequenceXml(clickGroup({effectXml(plain)}, {0}) + clickGroup({effectXml(plain)}, {0}))), 1,
         PptxTimingWriter::kNotBaseline},
        {"a sound in a click group", timingXml(mainSequenceXml(clickGroup({effectXml(plain) + sound}, {0}))), 1,
         PptxTimingWriter::kPreservedOnly},
        {"a timing without its root list",
         QStringLiteral("<p:timing><p:tnLst><p:par><p:cTn id=\"1\" nodeType=\"custom\"/></p:par></p:tnLst>"
                        "</p:timing>"),
         0, PptxTimingWriter::kNoRootList},
        {"a bare root beside build entries",
         QStringLiteral("<p:timing><p:tnLst><p:par><p:cTn id=\"1\" nodeType=\"tmRoot\"/></p:par></p:tnLst>"
                        "<p:bldLst><p:bldP spid=\"2\" grpId=\"0\"/></p:bldLst></p:timing>"),
         0, PptxTimingWriter::kNoRootList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlPart part = slidePart(QStringLiteral("<p:cSld/>") + c.timing);
        const QString source = part.root()->toXmlString();
        Deck deck;
        PptxTimingRead baseline = deck.read(*part.root());
        baseline.timeline.effects.resize(size_t(c.baselineEffects), baseline.timeline.effects.empty()
                                                                         ? real::effect(QStringLiteral("b"), QStringLiteral("o1"))
                                                                         : baseline.timeline.effects.front());
        model::AnimationTimeline timeline;
        timeline.effects = {real::effect(QStringLiteral("n1"), QStringLiteral("o2"))};
        EXPECT_EQ(refusalOf([&] { deck.patchFrom(part, baseline.timeline, timeline); }), c.refusal);
        EXPECT_EQ(part.root()->toXmlString(), source);
        EXPECT_FALSE(part.root()->changed() || part.root()->descendantChanged());
    }
}

TEST(PptxTimingPatch, ReadingFlagsNodesAClickGroupRewriteWouldDrop)
{
    NodeSpec plain;
    const QString set = QStringLiteral("<p:set><p:cBhvr><p:cTn id=\"0\" dur=\"1\"/><p:tgtEl><p:spTgt spid=\"2\"/>"
                                       "</p:tgtEl><p:attrNameLst><p:attrName>style.visibility</p:attrName>"
                                       "</p:attrNameLst></p:cBhvr><p:to><p:strVal val=\"visible\"/></p:to></p:set>");
    struct Case {
        const char* what;
        QString groups;
        bool flagged;
    };
    const std::vector<Case> cases{
        {"plain groups", clickGroup({effectXml(plain)}, {0}), false},
        {"a behaviour straight in a step", clickGroup({effectXml(plain) + set}, {0}), true},
        {"a container in a step", clickGroup({parWith(QStringLiteral("0"), effectXml(plain))}, {0}), true},
        {"an effect node as a group", effectXml(plain), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XmlPart part = slidePart(QStringLiteral("<p:cSld/>") + timingXml(mainSequenceXml(c.groups)));
        const XElement* main = PptxTiming::mainSequence(*part.root());
        EXPECT_EQ(!PptxTiming::strayClickNodes(*main).empty(), c.flagged);
        Deck deck;
        EXPECT_EQ(deck.read(*part.root()).unsupported, c.flagged);
    }
}

TEST(PptxTimingPatch, ClipPlaybackIsCarriedAcrossTheRewrite)
{
    NodeSpec plain;
    const QString call = QStringLiteral(
        "<p:par><p:cTn id=\"0\" presetID=\"1\" presetClass=\"mediacall\" presetSubtype=\"0\" fill=\"hold\" "
        "nodeType=\"clickEffect\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst><p:childTnLst><p:cmd type=\"call\" "
        "cmd=\"playFrom(0.0)\"><p:cBhvr><p:cTn id=\"0\" dur=\"5000\" fill=\"hold\"/><p:tgtEl><p:spTgt spid=\"5\"/>"
        "</p:tgtEl></p:cBhvr></p:cmd></p:childTnLst></p:cTn></p:par>");
    const QString video = QStringLiteral(
        "<p:video><p:cMediaNode vol=\"80000\"><p:cTn id=\"0\" fill=\"hold\" display=\"0\"><p:stCondLst>"
        "<p:cond delay=\"indefinite\"/></p:stCondLst></p:cTn><p:tgtEl><p:spTgt spid=\"5\"/></p:tgtEl>"
        "</p:cMediaNode></p:video>");
    XmlPart part = slidePart(
        QStringLiteral("<p:cSld/>")
        + timingXml(mainSequenceXml(clickGroup({effectXml(plain)}, {0}) + clickGroup({call}, {0})) + video));
    Deck deck;
    const PptxTimingRead baseline = deck.read(*part.root());
    ASSERT_EQ(baseline.timeline.effects.size(), 1u);
    model::AnimationTimeline timeline = baseline.timeline;
    timeline.effects[0].delayMs = 400;
    PptxNames names(part.root());
    PptxTimingWriter writer(names, model::AnimationCatalog::standard());
    PptxMediaTiming::carryOver(*part.root(), names, [&] {
        writer.patch(*part.root(), baseline.timeline, timeline, deck.targets(), deck.index(), {});
    });

    EXPECT_EQ(PptxMediaTiming::calls(*part.root(), QStringLiteral("5")).size(), 1u);
    const XElement* node = PptxMediaTiming::mediaNodeFor(*part.root(), QStringLiteral("5"));
    ASSERT_TRUE(node);
    EXPECT_EQ(pChild(node, u"cMediaNode")->attr(u"vol"), QStringLiteral("80000"));
    Deck reader;
    const PptxTimingRead back = reader.read(*part.root());
    EXPECT_FALSE(back.unsupported);
    EXPECT_EQ(factsOf(back.timeline.effects), factsOf(timeline.effects));
    int expected = 0;
    for (const XElement* e : pChild(part.root(), u"timing")->descendants()) {
        if (isP(e, u"cTn")) {
            EXPECT_EQ(e->attr(u"id"), QString::number(++expected));
        }
    }
}

// ---------------------------------------------------------------- through the patcher

namespace {

QByteArray shapeXml(int id, const QByteArray& paragraphs = {})
{
    QByteArray body;
    if (!paragraphs.isNull())
        body = "<p:txBody><a:bodyPr/><a:lstStyle/>" + paragraphs + "</p:txBody>";
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"S" + QByteArray::number(id)
        + "\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" "
          "cy=\"100\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr>"
        + body + "</p:sp>";
}

QByteArray deckSlide(const QString& timing)
{
    const QByteArray tree = "<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/>"
                            "</p:nvGrpSpPr><p:grpSpPr/>"
        + shapeXml(2, "<a:p><a:r><a:t>one</a:t></a:r></a:p><a:p><a:r><a:t>two</a:t></a:r></a:p>") + shapeXml(3)
        + shapeXml(4) + "</p:spTree></p:cSld>";
    XmlPart numbered = XmlPart::parse(kSlideName, formats::testing::pptxSlideXml(tree + timing.toUtf8()));
    if (XElement* element = pChild(numbered.root(), u"timing"))
        PptxTimingWriter::renumberTimeNodes(*element);
    return numbered.root()->toXmlString().toUtf8();
}

struct Opened {
    Package package;
    PptxDocument document;

    explicit Opened(const QString& timing)
        : package([&] {
              formats::testing::PptxPackageFixture fixture(1);
              fixture.put(kSlideName, deckSlide(timing));
              return fixture.open();
          }()),
          document(PptxReader::read(package))
    {
    }
    [[nodiscard]] const model::Presentation& presentation() const { return document.presentation; }
    [[nodiscard]] model::Ref<model::Slide> slide() const { return presentation().slides().at(0); }
    [[nodiscard]] model::Presentation withTimeline(std::vector<Effect> effects) const
    {
        auto timeline = model::makeRef<model::AnimationTimeline>(model::AnimationTimeline{std::move(effects), {}});
        return formats::testing::edited(presentation(), {slide()->copyWith({.timeline = timeline})});
    }
};

PackageEdit saveInPlace(Opened& opened, const model::Presentation& current)
{
    PptxPatcher patcher(opened.package, opened.document.anchors, opened.presentation(), current,
                        formats::testing::diffOf(opened.presentation(), current), {});
    return patcher.patch();
}

PptxDocument reread(const PackageEdit& edit)
{
    MemoryByteSink sink;
    edit.commit().writeTo(sink);
    Package package = formats::testing::openPackage(sink.takeBytes());
    return PptxReader::read(package);
}

} // namespace

TEST(PptxTimingPatch, ThePatcherRewritesAChangedTimelineInPlace)
{
    NodeSpec first;
    NodeSpec second{.spid = 3, .nodeType = QStringLiteral("withEffect")};
    NodeSpec third{.spid = 2, .nodeType = QStringLiteral("afterEffect"), .range = paragraphRange(1, 1)};
    const QString timing = timingXml(mainSequenceXml(clickGroup({effectXml(first) + effectXml(second), effectXml(third)},
                                                                {0, 500})),
                                     QStringLiteral("<p:bldLst><p:bldP spid=\"2\" grpId=\"0\" build=\"p\"/></p:bldLst>"));
    Opened opened(timing);
    const auto& effects = opened.slide()->timeline()->effects;
    ASSERT_EQ(effects.size(), 3u);
    std::vector<Effect> changed = effects;
    changed[1].delayMs = 300;
    const PackageEdit edit = saveInPlace(opened, opened.withTimeline(changed));
    EXPECT_EQ(edit.replacedNames(), QStringList{kSlideName});

    const QString source = QString::fromUtf8(opened.package.readBytes(kSlideName));
    const QString written = QString::fromUtf8(*edit.replacement(kSlideName));
    // Everything before the timing is the file's own text.
    EXPECT_EQ(written.left(written.indexOf(u"<p:timing>")), source.left(source.indexOf(u"<p:timing>")));
    const PptxDocument back = reread(edit);
    EXPECT_EQ(factsOf(back.presentation.slides().at(0)->timeline()->effects), factsOf(changed));
}

TEST(PptxTimingPatch, ThePatcherRefusesWhatTheFileTimingCannotTake)
{
    NodeSpec plain;
    NodeSpec unknown{.spid = 9};
    Opened opened(timingXml(mainSequenceXml(clickGroup({effectXml(plain) + effectXml(unknown)}, {0}))));
    ASSERT_EQ(opened.slide()->timeline()->effects.size(), 1u);
    std::vector<Effect> changed = opened.slide()->timeline()->effects;
    changed[0].delayMs = 100;
    try {
        (void)saveInPlace(opened, opened.withTimeline(changed));
        FAIL() << "saved in place";
    } catch (const PptxPatchUnsupported& refusal) {
        EXPECT_EQ(refusal.entityId(), opened.slide()->id());
        EXPECT_EQ(refusal.reason(), QStringLiteral("animation"));
    }
}

TEST(PptxTimingPatch, ASlideEditThatLeavesTheTimelineKeepsItsBytes)
{
    NodeSpec plain;
    Opened opened(timingXml(mainSequenceXml(clickGroup({effectXml(plain)}, {0}))));
    const model::Presentation current =
        formats::testing::edited(opened.presentation(), {opened.slide()->copyWith({.name = QStringLiteral("Named")})});
    const PackageEdit edit = saveInPlace(opened, current);
    const QString source = QString::fromUtf8(opened.package.readBytes(kSlideName));
    const QString written = QString::fromUtf8(*edit.replacement(kSlideName));
    EXPECT_EQ(written.mid(written.indexOf(u"<p:timing>")), source.mid(source.indexOf(u"<p:timing>")));
}

TEST(PptxTimingPatch, ParagraphEffectsFollowTextEditsInPlace)
{
    NodeSpec onSecond{.range = paragraphRange(1, 1)};
    NodeSpec other{.spid = 3};
    const QString builds = QStringLiteral("<p:bldLst><p:bldP spid=\"2\" grpId=\"0\" build=\"p\"/></p:bldLst>");
    struct Case {
        const char* what;
        QString timing;
        bool inPlace;
    };
    const std::vector<Case> cases{
        {"effects of the main sequence",
         timingXml(mainSequenceXml(clickGroup({effectXml(onSecond)}, {0}) + clickGroup({effectXml(other)}, {0})),
                   builds),
         true},
        {"a character range", QString(timingXml(mainSequenceXml(clickGroup({effectXml(onSecond)}, {0})), builds))
                                  .replace(QStringLiteral("<p:pRg st=\"1\" end=\"1\"/>"),
                                           QStringLiteral("<p:charRg st=\"0\" end=\"2\"/>")),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened opened(c.timing);
        const model::Ref<model::SlideObject> object = opened.presentation().objectsOf(*opened.slide()).at(0);
        const auto& shape = object->as<model::ShapeObject>();
        const auto& paragraphs = shape.text()->content->paragraphs;
        ASSERT_EQ(paragraphs.size(), 2u);
        // The animated paragraph moves to the front.
        const model::Presentation current = formats::testing::edited(
            opened.presentation(),
            {shape.withText(shape.text()->copyWith(
                {.content = model::TextContent::make({paragraphs[1], paragraphs[0]})}))});
        if (!c.inPlace) {
            EXPECT_THROW((void)saveInPlace(opened, current), PptxPatchUnsupported);
            continue;
        }
        const PackageEdit edit = saveInPlace(opened, current);
        const QString written = QString::fromUtf8(*edit.replacement(kSlideName));
        EXPECT_TRUE(written.contains(u"<p:pRg st=\"0\" end=\"0\"/>")) << written.toStdString();
        const PptxDocument back = reread(edit);
        const auto& effects = back.presentation.slides().at(0)->timeline()->effects;
        ASSERT_EQ(effects.size(), 2u);
        const auto backShape = back.presentation.objectsOf(*back.presentation.slides().at(0)).at(0);
        EXPECT_EQ(backShape->text()->paragraphs().at(0)->runs.at(0)->text, QStringLiteral("two"));
        EXPECT_EQ(effects[0].target.firstParagraphKey, backShape->text()->paragraphs().at(0)->props->key);
    }
}

// Decks of the shared corpus: one delay changed on every animated slide, and
// an effect added to every other slide that has an object, save in place to
// exactly the edited timelines, or refuse as a whole.
TEST(PptxTimingPatch, CorpusDecksTakeATimingChangeInPlace)
{
    const QStringList files = formats::testing::pptxCorpusFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "no PPTX corpus";
    int patched = 0;
    int refused = 0;
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        Package package = openPackageFile(path);
        PptxDocument document = PptxReader::read(package);
        std::vector<model::EntityRef> edits;
        for (const auto& slide : document.presentation.slides()) {
            std::vector<Effect> effects = slide->timeline()->effects;
            if (!effects.empty())
                effects.back().delayMs += 100;
            else if (!slide->children().isEmpty())
                effects.push_back(real::effect(QStringLiteral("added"), slide->children().front()));
            else
                continue;
            edits.push_back(slide->copyWith(
                {.timeline = model::makeRef<model::AnimationTimeline>(model::AnimationTimeline{effects, {}})}));
        }
        if (edits.empty())
            continue;
        const model::Presentation current = formats::testing::edited(document.presentation, edits);
        std::optional<PackageEdit> edit;
        try {
            PptxPatcher patcher(package, document.anchors, document.presentation, current,
                                formats::testing::diffOf(document.presentation, current), {});
            edit = patcher.patch();
        } catch (const PptxPatchUnsupported&) {
            ++refused;
            continue;
        }
        ++patched;
        const PptxDocument back = reread(*edit);
        const auto slides = back.presentation.slides();
        ASSERT_EQ(slides.size(), current.slides().size());
        // Ids are drawn afresh by the second read: objects go by position.
        const auto positioned = [](const model::Slide& slide) {
            std::vector<EffectFacts> facts = factsOf(slide.timeline()->effects);
            const QStringList children = slide.children();
            for (EffectFacts& f : facts)
                f.target.objectId = QString::number(children.indexOf(f.target.objectId));
            return facts;
        };
        for (size_t i = 0; i < slides.size(); ++i)
            EXPECT_EQ(positioned(*slides[i]), positioned(*current.slides()[i]))
                << "slide " << i + 1;
    }
    EXPECT_GT(patched, 0);
    RecordProperty("patched", patched);
    RecordProperty("refused", refused);
    std::cerr << "corpus decks: " << patched << " saved in place, " << refused << " refused\n";
}

} // namespace pptx_timing_patch_test
