/*
 * Checks the way from model effects to p:timing XML and back. The effects are built by hand or
 * from catalogue recipes, PptxTimingWriter turns them into an element tree with the help of a
 * shape lookup, and the tests compare parts of that tree, single behaviours or the full bytes with
 * fixed text. One test parses the written tree again and expects PptxTimingReader to return equal
 * effects. The lookups for both directions describe the same small deck, so object ids, shape ids
 * and paragraph keys have to stay in step between them.
 */
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/timing/pptx_timing.h"
#include "formats/timing/pptx_timing_reader.h"
#include "formats/timing/pptx_timing_writer.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/animation_catalog.h"
#include "model/animation/animation_timeline.h"
#include "model/animation/motion_path.h"
#include "model/tests/real_deck.h"

#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

namespace pptx_timing_write_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// Slide s1 with shape o1 (paragraph keys 10 to 13) and shape o2.
Presentation deck()
{
    // The paragraph keys start at 10, so they cannot be mistaken for positions: key 11 is
    // paragraph 1 in the file.
    return real::unchecked({real::shape(QStringLiteral("o1"), QStringLiteral("s1"), real::textWithKeys({10, 11, 12, 13})),
                            real::shape(QStringLiteral("o2"), QStringLiteral("s1"))});
}

// o1 is shape 2, o2 shape 3; nothing else has a shape.
PptxModelTargets targetsIn(const Presentation& presentation)
{
    PptxModelTargets targets;
    // Only the address is kept, so the presentation has to outlive the targets made from it.
    targets.presentation = &presentation;
    // An object without a shape id gives an empty optional, which makes the writer refuse the
    // effect. The tests use o9 for this.
    targets.spidOf = [](const QString& id) -> std::optional<QString> {
        if (id == u"o1")
            return QStringLiteral("2");
        if (id == u"o2")
            return QStringLiteral("3");
        return std::nullopt;
    };
    return targets;
}

// Sets kind and timing only. The values of the behaviour stay unset, so each test fills in just
// those its case is about.
Behavior span(BehaviorKind kind, int offset = 0, int duration = 500)
{
    Behavior b;
    b.kind = kind;
    b.offsetMs = offset;
    b.durationMs = duration;
    return b;
}

// Opacity from 0 to 1 is the pair of values the writer turns into the fade filter. Other opacity
// values take a different form in the XML.
Behavior fadeIn(int offset = 0, int duration = 500)
{
    Behavior b = span(BehaviorKind::opacity, offset, duration);
    b.from = 0.0;
    b.to = 1.0;
    return b;
}

// An effect kept from a file: its own behaviours, its class as a parameter.
Effect fileEffect(const QString& id, const QString& object, EffectTrigger trigger,
                  std::vector<Behavior> behaviors = {fadeIn()})
{
    Effect e;
    e.id = id;
    e.target = EffectTarget{object};
    e.effectClass = EffectClass::file;
    // These parameters reappear as attributes of the effect node: the class emphasis is written as
    // presetClass emph, and 99 as presetID.
    e.params = {{QStringLiteral("fileClass"), QStringLiteral("emphasis")},
                {QStringLiteral("pptxPresetId"), QStringLiteral("99")},
                {QStringLiteral("pptxSubtype"), QStringLiteral("0")}};
    e.trigger = trigger;
    e.behaviors = std::move(behaviors);
    // The length is taken from e.behaviors after the move, because the parameter no longer holds
    // them by then.
    e.durationMs = EffectTiming::spanMs(e.behaviors);
    return e;
}

// Writes the effects on construction and keeps the results together. The presentation is a member
// because the targets point to it, and both it and the names are declared before timing, so they
// are ready when the constructor body runs.
struct Written {
    Presentation presentation = deck();
    PptxNames names;
    XElementPtr timing;
    QStringList lost;

    explicit Written(const std::vector<Effect>& effects)
    {
        PptxTimingWriter writer(names, AnimationCatalog::standard());
        // With this function given, an effect that cannot be written is reported and left out, and
        // the rest is still written. If nothing remains, timing is null.
        timing = writer.timing(AnimationTimeline{effects, {}}, targetsIn(presentation),
                               [this](const Effect& effect) { lost.append(effect.id); });
    }

    // Requires a timing that is not null. A test in which effects may be lost has to check that
    // first.
    const XElement* mainSequence() const
    {
        for (const XElement* e : timing->descendants())
            if (isP(e, u"cTn") && e->attr(u"nodeType") == u"mainSeq")
                return e;
        return nullptr;
    }
    // The direct p:par children of the main sequence are the click groups. Nested ones are not
    // included, so the count is the number of groups.
    std::vector<XElement*> groups() const
    {
        return pChild(mainSequence(), u"childTnLst")->elements(PptxNamespaces::p, u"par").toVector();
    }
};

// Goes down one level of the tree. Called on a group it gives the steps, and called on a step it
// gives the effects.
std::vector<XElement*> childParsOf(const XElement* par)
{
    return pChild(pChild(par, u"cTn"), u"childTnLst")->elements(PptxNamespaces::p, u"par").toVector();
}

// Returns the conditions as XML text, so a comparison covers their attributes, their content and
// their order at once.
QStringList conditionsOf(const XElement* par)
{
    QStringList out;
    for (const XElement* cond : pChild(pChild(par, u"cTn"), u"stCondLst")->elements(PptxNamespaces::p, u"cond"))
        out.append(cond->toXmlString());
    return out;
}

// Looks at the p:cTn inside the p:par, where the time attributes are. An absent attribute gives an
// empty optional.
std::optional<QString> nodeAttr(const XElement* par, QStringView name)
{
    return pChild(par, u"cTn")->attr(name);
}

} // namespace

TEST(PptxTimingWriting, LaysEffectsOutInClickGroupsAndSteps)
{
    // The first two effects share step 0, and the third waits for them and opens step 1 in the
    // same group.
    const Written written({fileEffect("a", "o1", EffectTrigger::onClick), fileEffect("b", "o2", EffectTrigger::withPrevious),
                           fileEffect("c", "o1", EffectTrigger::afterPrevious)});
    ASSERT_TRUE(written.timing);
    const auto groups = written.groups();
    ASSERT_EQ(groups.size(), 1u);
    // An indefinite delay makes the group wait for a click.
    EXPECT_EQ(conditionsOf(groups[0]), QStringList{"<p:cond delay=\"indefinite\"/>"});
    const auto steps = childParsOf(groups[0]);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(conditionsOf(steps[0]), QStringList{"<p:cond delay=\"0\"/>"});
    // The delay of a step counts from the start of its group. The effects of step 0 last 500 ms,
    // so step 1 starts at 500.
    EXPECT_EQ(conditionsOf(steps[1]), QStringList{"<p:cond delay=\"500\"/>"});
    const auto first = childParsOf(steps[0]);
    const auto second = childParsOf(steps[1]);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(nodeAttr(first[0], u"nodeType"), std::optional<QString>("clickEffect"));
    EXPECT_EQ(nodeAttr(first[1], u"nodeType"), std::optional<QString>("withEffect"));
    EXPECT_EQ(nodeAttr(second[0], u"nodeType"), std::optional<QString>("afterEffect"));
    // The effect's own delay is written separately from that of its step, and it is 0 here
    // although the effect is started by a click.
    EXPECT_EQ(conditionsOf(first[0]), QStringList{"<p:cond delay=\"0\"/>"});
    EXPECT_EQ(nodeAttr(first[0], u"presetClass"), std::optional<QString>("emph"));
    EXPECT_EQ(nodeAttr(first[0], u"presetID"), std::optional<QString>("99"));
    // The effect node carries no duration of its own, as the lengths are written on its
    // behaviours.
    EXPECT_FALSE(nodeAttr(first[0], u"dur"));
    // Both targets are whole shapes, so no build list is needed.
    EXPECT_FALSE(pChild(written.timing.get(), u"bldLst"));
    EXPECT_TRUE(written.lost.isEmpty());
}

TEST(PptxTimingWriting, EffectsBeforeTheFirstClickBeginWithTheMainSequence)
{
    // The first effect has no click before it and so falls into a group that comes ahead of the
    // first click group.
    const Written written({fileEffect("a", "o1", EffectTrigger::withPrevious), fileEffect("b", "o1", EffectTrigger::onClick)});
    const auto groups = written.groups();
    ASSERT_EQ(groups.size(), 2u);
    // The id matters because the condition checked next refers to the main sequence by this
    // number. If the numbering shifted, the reference in p:tn would have to shift with it.
    EXPECT_EQ(written.mainSequence()->attr(u"id"), std::optional<QString>("2"));
    // The second condition lets the group begin together with the main sequence, so the effect
    // runs without a click.
    EXPECT_EQ(conditionsOf(groups[0]),
              (QStringList{"<p:cond delay=\"indefinite\"/>", "<p:cond evt=\"onBegin\" delay=\"0\"><p:tn val=\"2\"/></p:cond>"}));
    EXPECT_EQ(conditionsOf(groups[1]), QStringList{"<p:cond delay=\"indefinite\"/>"});

    // Every time node numbered in document order, without gaps.
    int expected = 0;
    for (const XElement* e : written.timing->descendants()) {
        if (isP(e, u"cTn")) {
            EXPECT_EQ(e->attr(u"id"), std::optional<QString>(QString::number(++expected)));
        }
    }
    // The root, the main sequence and four nodes in each of the two groups (group, step, effect,
    // behaviour) make ten, so the bound shows that the loop really went through both groups.
    EXPECT_GT(expected, 8);
}

TEST(PptxTimingWriting, WritesRepeatAndEasingOnTheEffectNode)
{
    // The repeat count is written in thousandths (2.5 gives 2500) and easing in thousandths of a
    // percent (0.25 gives 25000). Both open-ended repeats are written as indefinite, and only the
    // one that ends at the next click gets an end condition as well. Default values leave the
    // attribute out.
    const struct {
        const char* what;
        EffectRepeat repeat;
        double accelerate;
        bool autoReverse;
        std::optional<QString> repeatCount;
        bool endsOnNext;
        std::optional<QString> accel;
    } rows[] = {
        {"once", {}, 0, false, std::nullopt, false, std::nullopt},
        {"2.5 times", {2.5, false, false}, 0.25, false, QStringLiteral("2500"), false, QStringLiteral("25000")},
        {"until the next click", {1, true, false}, 0, true, QStringLiteral("indefinite"), true, std::nullopt},
        {"until the end of the slide", {1, false, true}, 1, false, QStringLiteral("indefinite"), false, QStringLiteral("100000")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Effect effect = fileEffect("a", "o1", EffectTrigger::onClick);
        effect.repeat = row.repeat;
        effect.accelerate = row.accelerate;
        effect.autoReverse = row.autoReverse;
        const Written written({effect});
        // The three steps down lead from the group through its first step to the first effect.
        const XElement* cTn = pChild(childParsOf(childParsOf(written.groups()[0])[0])[0], u"cTn");
        EXPECT_EQ(cTn->attr(u"repeatCount"), row.repeatCount);
        EXPECT_EQ(cTn->attr(u"accel"), row.accel);
        EXPECT_FALSE(cTn->attr(u"decel"));
        EXPECT_EQ(cTn->attr(u"autoRev"), row.autoReverse ? std::optional<QString>("1") : std::nullopt);
        const XElement* ends = pChild(cTn, u"endCondLst");
        EXPECT_EQ(ends != nullptr, row.endsOnNext);
        if (ends) {
            // The schema for time nodes fixes the order of the children, and the end conditions
            // have to come right after the start conditions.
            EXPECT_EQ(*cTn->indexOf(*ends), *cTn->indexOf(*pChild(cTn, u"stCondLst")) + 1);
            EXPECT_EQ(ends->toXmlString(), "<p:endCondLst><p:cond evt=\"onNext\" delay=\"0\"><p:tgtEl><p:sldTgt/>"
                                           "</p:tgtEl></p:cond></p:endCondLst>");
        }
    }
}

TEST(PptxTimingWriting, AimsAtParagraphRangesAndListsTheirBuild)
{
    Effect effect = fileEffect("a", "o1", EffectTrigger::onClick);
    // The keys 11 to 13 are the positions 1 to 3 in o1, which gives st 1 and end 3.
    effect.target = EffectTarget{QStringLiteral("o1"), 11, 13};
    const Written written({effect, fileEffect("b", "o2", EffectTrigger::withPrevious)});
    ASSERT_TRUE(written.timing);
    // The ranges are counted so that the check inside the loop cannot pass by never being reached.
    int ranges = 0;
    for (const XElement* e : written.timing->descendants())
        if (isP(e, u"pRg")) {
            ++ranges;
            EXPECT_EQ(e->toXmlString(), "<p:pRg st=\"1\" end=\"3\"/>");
        }
    EXPECT_GT(ranges, 0);
    const XElement* builds = pChild(written.timing.get(), u"bldLst");
    ASSERT_TRUE(builds);
    // Only shape 2 is animated by paragraph and gets an entry. The effect on o2 aims at the whole
    // shape and adds none.
    EXPECT_EQ(builds->toXmlString(), "<p:bldLst><p:bldP spid=\"2\" grpId=\"0\" build=\"p\"/></p:bldLst>");
    // The two children are the node list and the build list.
    EXPECT_EQ(written.timing->childCount(), 2u);
}

TEST(PptxTimingWriting, LeavesOutEffectsWithoutShapeOrParagraphs)
{
    Effect noShape = fileEffect("a", "o9", EffectTrigger::onClick);
    Effect noParagraph = fileEffect("b", "o1", EffectTrigger::onClick);
    // Key 10 exists but 99 does not. One missing end is enough to refuse the effect; the range is
    // not shortened to the paragraphs that are there.
    noParagraph.target = EffectTarget{QStringLiteral("o1"), 10, 99};
    // When every effect is refused, no p:timing is produced at all, not an empty one.
    const Written none({noShape, noParagraph});
    EXPECT_FALSE(none.timing);
    EXPECT_EQ(none.lost, (QStringList{"a", "b"}));

    // One refused effect does not affect the next, and no empty click group is left behind for it.
    const Written some({noShape, fileEffect("c", "o2", EffectTrigger::onClick)});
    ASSERT_TRUE(some.timing);
    EXPECT_EQ(some.lost, QStringList{"a"});
    EXPECT_EQ(some.groups().size(), 1u);

    // Without a lost-effect function the refusal reaches the caller.
    const Presentation presentation = deck();
    PptxNames names;
    PptxTimingWriter writer(names, AnimationCatalog::standard());
    // The same two effects go to arrange one at a time. It is given no function for lost effects,
    // so the refusal arrives as an exception.
    const struct {
        Effect effect;
        const char* text;
    } rows[] = {
        {noShape, "PptxTimingUnsupported(o alvo o9 não está na parte)"},
        {noParagraph, "PptxTimingUnsupported(o parágrafo do alvo o1 não está no corpo)"},
    };
    for (const auto& row : rows) {
        try {
            (void)writer.arrange({row.effect}, targetsIn(presentation));
            // Reached only if no exception was thrown. The failure is not fatal, so the other row
            // still runs.
            ADD_FAILURE() << "no refusal for " << row.text;
        } catch (const PptxTimingUnsupported& refusal) {
            // The expected text contains accented letters, so it has to be decoded as UTF-8 before
            // the comparison.
            EXPECT_EQ(refusal.toString(), QString::fromUtf8(row.text));
        }
    }
}

TEST(PptxTimingWriting, BuildListFollowsTheAnimatedShapes)
{
    // The tree animates shape 3 only, while the list also has an entry for shape 7. The update is
    // expected to drop 7, keep 3 and add the shapes that the given effects need.
    const XmlPart part = parseText(QStringLiteral(
        "<p:timing xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:tnLst><p:par><p:cTn>"
        "<p:childTnLst><p:set><p:cBhvr><p:tgtEl><p:spTgt spid=\"3\"/></p:tgtEl></p:cBhvr></p:set></p:childTnLst>"
        "</p:cTn></p:par></p:tnLst><p:bldLst><p:bldP spid=\"7\" grpId=\"0\"/><p:bldP spid=\"3\" grpId=\"0\" "
        "build=\"p\"/></p:bldLst></p:timing>"));
    const Presentation presentation = deck();
    PptxNames names(part.root());
    PptxTimingWriter writer(names, AnimationCatalog::standard());
    Effect byParagraph = fileEffect("a", "o1", EffectTrigger::onClick);
    // The range has a first key and no last one, which still counts as animation by paragraph.
    byParagraph.target = EffectTarget{QStringLiteral("o1"), 10, std::nullopt};
    // Changes the parsed tree in place. Entries that stay keep their attributes and come before
    // the new one for shape 2.
    writer.updateBuildList(*part.root(), {byParagraph}, targetsIn(presentation));
    EXPECT_EQ(pChild(part.root(), u"bldLst")->toXmlString(),
              "<p:bldLst><p:bldP spid=\"3\" grpId=\"0\" build=\"p\"/><p:bldP spid=\"2\" grpId=\"0\" build=\"p\"/>"
              "</p:bldLst>");
    // With no effects given, the entry for shape 2 goes again because nothing in the tree aims at
    // that shape. Shape 3 stays because the tree still animates it.
    writer.updateBuildList(*part.root(), {}, targetsIn(presentation));
    EXPECT_EQ(pChild(part.root(), u"bldLst")->toXmlString(),
              "<p:bldLst><p:bldP spid=\"3\" grpId=\"0\" build=\"p\"/></p:bldLst>");
}

TEST(PptxBehaviorWriting, WritesEachKindAsItsPresentationElements)
{
    const QString target = QStringLiteral("<p:tgtEl><p:spTgt spid=\"2\"/></p:tgtEl>");
    const auto names = [](const QString& name) {
        return QStringLiteral("<p:attrNameLst><p:attrName>") + name + QStringLiteral("</p:attrName></p:attrNameLst>");
    };
    // Expected form of a numeric animation with two key values, at 0 and at 100000, the latter
    // being the end of the duration. The node id is 0 in all the expected texts here because
    // behaviorNodes leaves the numbering undone.
    const auto anim = [&](const QString& attribute, const QString& from, const QString& to) {
        return QStringLiteral("<p:anim calcmode=\"lin\" valueType=\"num\"><p:cBhvr additive=\"base\">"
                              "<p:cTn id=\"0\" dur=\"500\" fill=\"hold\"/>")
               + target + names(attribute) + QStringLiteral("</p:cBhvr><p:tavLst><p:tav tm=\"0\"><p:val><p:strVal val=\"")
               + from + QStringLiteral("\"/></p:val></p:tav><p:tav tm=\"100000\"><p:val><p:strVal val=\"") + to
               + QStringLiteral("\"/></p:val></p:tav></p:tavLst></p:anim>");
    };
    // Unlike the other forms, the time node of a filter effect is expected without a fill
    // attribute.
    const auto effect = [&](const QString& transition, const QString& filter) {
        return QStringLiteral("<p:animEffect transition=\"") + transition + QStringLiteral("\" filter=\"") + filter
               + QStringLiteral("\"><p:cBhvr><p:cTn id=\"0\" dur=\"500\"/>") + target
               + QStringLiteral("</p:cBhvr></p:animEffect>");
    };
    // The time node is passed in because visibility needs a start condition on it, while the other
    // uses take the plain held node.
    const auto set = [&](const QString& attribute, const QString& value, const QString& node) {
        return QStringLiteral("<p:set><p:cBhvr>") + node + target + names(attribute)
               + QStringLiteral("</p:cBhvr><p:to><p:strVal val=\"") + value + QStringLiteral("\"/></p:to></p:set>");
    };
    const QString heldNode = QStringLiteral("<p:cTn id=\"0\" dur=\"500\" fill=\"hold\"/>");

    Behavior visible = span(BehaviorKind::visibility, 0, 1);
    visible.visible = true;
    // Offsets become formulas around the shape's own place, one animation for each axis: 0.25
    // gives #ppt_x+0.25 and -0.1 gives #ppt_y-0.1.
    Behavior offsets = span(BehaviorKind::move);
    offsets.from = 0;
    offsets.fromY = 0;
    offsets.to = 0.25;
    offsets.toY = -0.1;
    // Positions are formulas already and only need their variable names translated.
    Behavior positions = span(BehaviorKind::move);
    positions.fromPosition = AnimPosition{"x", "y-0.5"};
    positions.toPosition = AnimPosition{"x", "y"};
    // Growing from 0 cannot be expressed as a factor of the start size, so width and height are
    // animated from 0 to the shape's own size.
    Behavior grow = span(BehaviorKind::scale);
    grow.from = 0;
    grow.fromY = 0;
    grow.to = 1;
    grow.toY = 1;
    // Starting from the own size allows a single p:animScale, with 1.5 written as 150000.
    Behavior bigger = span(BehaviorKind::scale);
    bigger.from = 1;
    bigger.fromY = 1;
    bigger.to = 1.5;
    bigger.toY = 1.5;
    // Without a start angle the turn is relative and is written with by. Angles count in 60000ths
    // of a degree, so 360 becomes 21600000.
    Behavior turn = span(BehaviorKind::rotate);
    turn.to = 360;
    // With a start angle both ends are written instead: 90 gives 5400000 and 180 gives 10800000.
    Behavior turnFrom = span(BehaviorKind::rotate);
    turnFrom.from = 90;
    turnFrom.to = 180;
    Behavior dissolve = span(BehaviorKind::reveal);
    dissolve.reveal = QStringLiteral("pptx:dissolve");
    dissolve.revealIn = true;
    // No PPTX filter matches this name, so the writer falls back to a fade. The direction survives
    // as transition out.
    Behavior odpFilter = span(BehaviorKind::reveal);
    odpFilter.reveal = QStringLiteral("odp:clockWipe/twoBladeVertical");
    odpFilter.revealIn = false;
    // Neither end is a full fade, so the opacity attribute itself is animated with number values.
    Behavior partly = span(BehaviorKind::opacity);
    partly.from = 0.2;
    partly.to = 0.8;
    // Equal ends mean that nothing changes over time, so a p:set holding the value is enough.
    Behavior held = span(BehaviorKind::opacity);
    held.from = 0.5;
    held.to = 0.5;
    // A fill colour takes three elements: the colour change and two p:set nodes that switch on a
    // solid fill, so that a shape without a fill shows the colour too. The colour is written in
    // capitals however the literal was typed.
    Behavior recolor = span(BehaviorKind::color);
    recolor.colorTarget = ColorTarget::fill;
    recolor.fromColor = FixedColor(0xE53935);
    recolor.toColor = FixedColor(0x1e88e5);
    // The offset of 250 ms becomes a start condition on the behaviour's node, and the path text
    // gains a closing E.
    Behavior path = span(BehaviorKind::move, 250, 500);
    path.path = MotionPath::parse(u"M 0 0 L 0.25 0.1");

    const struct {
        const char* what;
        Behavior behavior;
        QString xml;
    } rows[] = {
        {"visibility at 0 keeps its start condition", visible,
         set("style.visibility", "visible",
             QStringLiteral("<p:cTn id=\"0\" dur=\"1\" fill=\"hold\"><p:stCondLst><p:cond delay=\"0\"/></p:stCondLst></p:cTn>"))},
        {"fade in", fadeIn(), effect("in", "fade")},
        {"move by offsets", offsets, anim("ppt_x", "#ppt_x", "#ppt_x+0.25") + anim("ppt_y", "#ppt_y", "#ppt_y-0.1")},
        {"move between positions", positions, anim("ppt_x", "#ppt_x", "#ppt_x") + anim("ppt_y", "#ppt_y-0.5", "#ppt_y")},
        {"scale from nothing", grow, anim("ppt_w", "0", "#ppt_w") + anim("ppt_h", "0", "#ppt_h")},
        {"scale from the own size", bigger,
         QStringLiteral("<p:animScale><p:cBhvr>") + heldNode + target
             + QStringLiteral("</p:cBhvr><p:by x=\"150000\" y=\"150000\"/></p:animScale>")},
        {"rotation by", turn,
         QStringLiteral("<p:animRot by=\"21600000\"><p:cBhvr>") + heldNode + target + names("r")
             + QStringLiteral("</p:cBhvr></p:animRot>")},
        {"rotation from and to", turnFrom,
         QStringLiteral("<p:animRot from=\"5400000\" to=\"10800000\"><p:cBhvr>") + heldNode + target + names("r")
             + QStringLiteral("</p:cBhvr></p:animRot>")},
        {"a kept PPTX filter", dissolve, effect("in", "dissolve")},
        {"a filter PPTX does not have", odpFilter, effect("out", "fade")},
        {"opacity between two values", partly,
         QStringLiteral("<p:anim calcmode=\"lin\" valueType=\"num\"><p:cBhvr>") + heldNode + target + names("style.opacity")
             + QStringLiteral("</p:cBhvr><p:tavLst><p:tav tm=\"0\"><p:val><p:fltVal val=\"0.2\"/></p:val></p:tav>"
                              "<p:tav tm=\"100000\"><p:val><p:fltVal val=\"0.8\"/></p:val></p:tav></p:tavLst></p:anim>")},
        {"opacity held", held, set("style.opacity", "0.5", heldNode)},
        {"fill colour", recolor,
         QStringLiteral("<p:animClr clrSpc=\"rgb\" dir=\"cw\"><p:cBhvr override=\"childStyle\">") + heldNode + target
             + names("fillcolor")
             + QStringLiteral("</p:cBhvr><p:from><a:srgbClr val=\"E53935\"/></p:from><p:to><a:srgbClr val=\"1E88E5\"/>"
                              "</p:to></p:animClr>")
             + set("fill.type", "solid", heldNode) + set("fill.on", "true", heldNode)},
        {"motion path after a delay", path,
         QStringLiteral("<p:animMotion origin=\"layout\" path=\"M 0 0 L 0.25 0.1 E\" pathEditMode=\"relative\"><p:cBhvr>"
                        "<p:cTn id=\"0\" dur=\"500\" fill=\"hold\"><p:stCondLst><p:cond delay=\"250\"/></p:stCondLst>"
                        "</p:cTn>")
             + target + QStringLiteral("<p:attrNameLst><p:attrName>ppt_x</p:attrName><p:attrName>ppt_y</p:attrName>"
                                       "</p:attrNameLst></p:cBhvr></p:animMotion>")},
    };
    PptxNames pptxNames;
    PptxTimingWriter writer(pptxNames, AnimationCatalog::standard());
    // A function and not a finished element, because one behaviour may need several: a move gives
    // two p:anim elements, each with a p:tgtEl of its own.
    const PptxTimingWriter::TargetElement targetElement = [&pptxNames] {
        std::vector<XNodePtr> children;
        children.push_back(pptxNames.p(u"spTgt", {{QStringLiteral("spid"), QStringLiteral("2")}}));
        return pptxNames.p(u"tgtEl", {}, std::move(children));
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QString xml;
        // The elements are joined in the order returned, so the comparison also pins their number
        // and order.
        for (const auto& element : writer.behaviorNodes(row.behavior, targetElement))
            xml += element->toXmlString();
        EXPECT_EQ(xml, row.xml);
    }
}

TEST(PptxBehaviorWriting, BuildsFormulaTexts)
{
    EXPECT_EQ(PptxTimingWriter::offsetFormula("x", 0.0), "x");
    // Offsets too small to matter are dropped, so rounding noise does not end up in the formula.
    EXPECT_EQ(PptxTimingWriter::offsetFormula("x", 1e-10), "x");
    // A negative offset brings its own sign, and no plus is put before it.
    EXPECT_EQ(PptxTimingWriter::offsetFormula("y", -0.125), "y-0.125");
    // Factor 0 shortens to 0 and factor 1 to the bare name. Other factors are written as a
    // product.
    EXPECT_EQ(PptxTimingWriter::scaleFormula("width", 0.0), "0");
    EXPECT_EQ(PptxTimingWriter::scaleFormula("width", 1.0), "width");
    EXPECT_EQ(PptxTimingWriter::scaleFormula("height", 2.5), "2.5*height");
    // Whole names are replaced, not letters: the x in max must stay as it is while a lone x
    // becomes #ppt_x.
    EXPECT_EQ(PptxTimingWriter::pptxFormula("x+width/2-max(y,height)"), "#ppt_x+#ppt_w/2-max(#ppt_y,#ppt_h)");
    // A given position wins over the offset of 0.5, and the axis picks its second half. With
    // neither given, the bare axis name remains.
    EXPECT_EQ(PptxTimingWriter::positionFormula(AnimPosition{"x-1", "y*2"}, 0.5, u"y"), "y*2");
    EXPECT_EQ(PptxTimingWriter::positionFormula(std::nullopt, std::nullopt, u"x"), "x");
}

// What the writer writes, the reader reads back as the same timeline.
TEST(PptxTimingWriting, ReadsBackAsTheSameTimeline)
{
    const Presentation presentation = deck();
    const auto recipe = [](EffectClass effectClass, const char* kind) {
        return AnimationCatalog::standard().byKind(effectClass, QString::fromLatin1(kind));
    };
    // The ids run from e1 to e6 in list order because the reader is later given a function that
    // draws ids in that same order. An effect added in the middle means renumbering those after
    // it.
    std::vector<Effect> effects;
    Effect fade = recipe(EffectClass::entrance, "fade")->createEffect(EffectTarget{"o1"}, "e1");
    fade.durationMs = 800;
    fade.accelerate = 0.25;
    fade.decelerate = 0.5;
    effects.push_back(fade);
    // A paragraph range on a catalogue effect shows that recipe and range are recognised together.
    Effect appear = recipe(EffectClass::entrance, "appear")->createEffect(EffectTarget{"o1", 11, 12}, "e2",
                                                                            EffectTrigger::withPrevious);
    effects.push_back(appear);
    Effect wipe = recipe(EffectClass::exit, "wipe")->createEffect(EffectTarget{"o2"}, "e3", EffectTrigger::afterPrevious);
    wipe.params = {{QStringLiteral("direction"), QStringLiteral("left")}};
    wipe.delayMs = 250;
    effects.push_back(wipe);

    Behavior rotate = span(BehaviorKind::rotate, 0, 1000);
    rotate.from = 90;
    rotate.to = 180;
    // No start colour is set, and reading must leave it unset as well.
    Behavior color = span(BehaviorKind::color, 200, 300);
    color.colorTarget = ColorTarget::stroke;
    color.toColor = FixedColor(0x123456);
    // Written as barn(outHorizontal), so the reader has to turn the name and the direction back.
    Behavior reveal = span(BehaviorKind::reveal, 0, 700);
    reveal.reveal = QStringLiteral("split");
    reveal.revealDirection = QStringLiteral("horizontalOut");
    reveal.revealIn = false;
    Behavior move = span(BehaviorKind::move, 100, 900);
    move.fromPosition = AnimPosition{"x-0.5", "y+height"};
    move.toPosition = AnimPosition{"x", "y"};
    Behavior path = span(BehaviorKind::move, 0, 1500);
    path.path = MotionPath::parse(u"M 0 0 C 0.1 -0.15 0.2 0.15 0.3 0");
    // The scale starts at 0.5 by 2 and ends at the own size, so it is written as animations of
    // width and height and has to be put together again from both.
    Behavior grow = span(BehaviorKind::scale, 0, 400);
    grow.from = 0.5;
    grow.fromY = 2;
    grow.to = 1;
    grow.toY = 1;
    Behavior dissolve = span(BehaviorKind::reveal, 50, 400);
    dissolve.reveal = QStringLiteral("pptx:dissolve");
    dissolve.revealIn = true;
    Behavior hidden = span(BehaviorKind::visibility, 600, 1);
    hidden.visible = false;
    // Moves and scales written as attribute animations are gathered per level
    // on reading, and so come after the other behaviours of their level.
    Effect kept = fileEffect("e4", "o2", EffectTrigger::onClick,
                             {rotate, color, reveal, path, dissolve, hidden, fadeIn(300, 200), move, grow});
    kept.repeat = EffectRepeat{2.5, false, false};
    kept.autoReverse = true;
    effects.push_back(kept);
    Effect untilClick = fileEffect("e5", "o1", EffectTrigger::withPrevious);
    untilClick.repeat = EffectRepeat{1, true, false};
    effects.push_back(untilClick);
    Effect untilEnd = fileEffect("e6", "o1", EffectTrigger::afterPrevious);
    // A range of one paragraph names the same key twice, and becomes st 3 and end 3.
    untilEnd.target = EffectTarget{"o1", 13, 13};
    untilEnd.repeat = EffectRepeat{1, false, true};
    effects.push_back(untilEnd);
    const AnimationTimeline timeline{effects, {}};

    PptxNames names;
    PptxTimingWriter writer(names, AnimationCatalog::standard());
    QStringList lost;
    XElementPtr timing =
        writer.timing(timeline, targetsIn(presentation), [&lost](const Effect& effect) { lost.append(effect.id); });
    ASSERT_TRUE(timing);
    EXPECT_TRUE(lost.isEmpty());
    // The element's text carries no namespace declarations, so the slide around it has to supply
    // them before it can be parsed.
    const QString slide = QStringLiteral("<p:sld xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                                         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><p:cSld/>")
                          + timing->toXmlString() + QStringLiteral("</p:sld>");
    const XmlPart part = parseText(slide);

    // The reverse of targetsIn: the shape ids 2 and 3 lead back to o1 and o2, and the paragraph
    // keys match those of the deck. If the two drift apart, the targets no longer compare equal.
    const PptxTargetIndex index(
        [](QStringView spid) -> std::optional<QString> {
            if (spid == u"2")
                return QStringLiteral("o1");
            if (spid == u"3")
                return QStringLiteral("o2");
            return std::nullopt;
        },
        [](QStringView id) { return id == u"o1" ? std::vector<int>{10, 11, 12, 13} : std::vector<int>{}; });
    int drawn = 0;
    // The ids match only if the reader draws one for each effect, in document order. A draw for a
    // node that is then dropped would shift the ids after it.
    const PptxTimingReader reader(index, [&drawn] { return QStringLiteral("e") + QString::number(++drawn); },
                                  AnimationCatalog::standard());
    const PptxTimingRead read = reader.read(*part.root());
    EXPECT_FALSE(read.unsupported);
    ASSERT_EQ(read.timeline.effects.size(), effects.size());
    for (size_t i = 0; i < effects.size(); ++i) {
        const Effect& back = read.timeline.effects[i];
        // Compares the whole effect first. The loop after it repeats the comparison for single
        // behaviours, so that the message names the one that differs.
        EXPECT_EQ(back, effects[i]) << effects[i].toString().toStdString();
        ASSERT_EQ(back.behaviors.size(), effects[i].behaviors.size()) << effects[i].toString().toStdString();
        for (size_t b = 0; b < back.behaviors.size(); ++b)
            EXPECT_EQ(back.behaviors[b], effects[i].behaviors[b]) << back.behaviors[b].toString().toStdString();
    }
}

// The whole p:timing of a slide using every catalogue recipe and every kind of
// behaviour, pinned byte for byte: changes to how the tree is built or
// written must not change what lands in the file.
TEST(PptxTimingWriting, WritesTheSameBytesForEveryRecipeAndBehaviour)
{
    std::vector<Effect> effects;
    const EffectTrigger triggers[] = {EffectTrigger::onClick, EffectTrigger::withPrevious,
                                      EffectTrigger::afterPrevious};
    const EffectRepeat repeats[] = {{}, {2.5, false, false}, {1, true, false}, {1, false, true}};
    // The counter runs on through the rounds and is not reset, so a recipe can meet other
    // triggers, targets and easing in a later round.
    int k = 0;
    for (int round = 0; round < 3; ++round)
        for (EffectClass cls : {EffectClass::entrance, EffectClass::emphasis, EffectClass::motionPath, EffectClass::exit})
            for (const auto& recipe : AnimationCatalog::standard().recipesOf(cls)) {
                // Every fifth effect aims at paragraphs, and the rest alternate between the
                // shapes: k = 6 takes the range on o1, k = 7 all of o1 and k = 8 all of o2.
                const EffectTarget target = k % 5 == 1 ? EffectTarget{"o1", 11, 12} : EffectTarget{k % 2 ? "o1" : "o2"};
                Effect effect = recipe->createEffect(target, QStringLiteral("e") + QString::number(k), triggers[k % 3]);
                // Delay and repeat follow the same remainder, so 125 ms goes with 2.5 runs, 250
                // with the next click and 375 with the end of the slide.
                effect.delayMs = (k % 4) * 125;
                effect.repeat = repeats[k % 4];
                // Acceleration and deceleration use different remainders of 7 and so do not meet
                // in one effect.
                effect.accelerate = k % 7 == 3 ? 0.25 : 0.0;
                effect.decelerate = k % 7 == 4 ? 0.5 : 0.0;
                effect.autoReverse = k % 6 == 5;
                effects.push_back(effect);
                ++k;
            }
    // Makes sure the catalogue delivered enough recipes for the combinations above to occur.
    ASSERT_GT(k, 40);

    Behavior rotate = span(BehaviorKind::rotate, 0, 1000);
    rotate.from = 90;
    rotate.to = 180;
    // Only the end is given, so this turn is written relative to the current angle, unlike the one
    // before.
    Behavior spin = span(BehaviorKind::rotate, 0, 1000);
    spin.to = -45;
    Behavior fill = span(BehaviorKind::color, 200, 300);
    fill.fromColor = FixedColor(0xABCDEF);
    fill.toColor = FixedColor(0x123456);
    // Copies the timing and both colours, so the two behaviours differ in the colour target alone.
    Behavior stroke = fill;
    stroke.colorTarget = ColorTarget::stroke;
    Behavior move = span(BehaviorKind::move, 100, 900);
    move.fromPosition = AnimPosition{"x-0.5", "y+height"};
    move.toPosition = AnimPosition{"x", "y"};
    // Only the start on x and the end on y are set, which covers the values the writer has to fill
    // in for the missing ends.
    Behavior shift = span(BehaviorKind::move, 0, 400);
    shift.from = -0.25;
    shift.toY = 0.125;
    Behavior path = span(BehaviorKind::move, 0, 1500);
    path.path = MotionPath::parse(u"M 0 0 C 0.1 -0.15 0.2 0.15 0.3 0");
    // Here the end is missing, and in the next scale the start is.
    Behavior grow = span(BehaviorKind::scale, 0, 400);
    grow.from = 0.5;
    grow.fromY = 2;
    Behavior zoom = span(BehaviorKind::scale, 0, 400);
    zoom.to = 1.5;
    zoom.toY = 0.75;
    // Ends at 0.4 and not at 0, so it takes the form with number values and not the fade filter.
    Behavior dim = span(BehaviorKind::opacity, 0, 300);
    dim.from = 1.0;
    dim.to = 0.4;
    Behavior still = span(BehaviorKind::opacity, 0, 300);
    still.from = 0.5;
    still.to = 0.5;
    Behavior reveal = span(BehaviorKind::reveal, 0, 700);
    reveal.reveal = QStringLiteral("split");
    reveal.revealDirection = QStringLiteral("horizontalOut");
    reveal.revealIn = false;
    Behavior hidden = span(BehaviorKind::visibility, 600, 1);
    hidden.visible = false;
    effects.push_back(fileEffect("f1", "o2", EffectTrigger::onClick,
                                 {rotate, spin, fill, stroke, move, shift, path, grow, zoom, dim, still, reveal, hidden,
                                  fadeIn(300, 200)}));

    const Written written(effects);
    ASSERT_TRUE(written.timing);
    EXPECT_TRUE(written.lost.isEmpty());
    const QByteArray bytes = written.timing->toXmlString().toUtf8();
    // These checks come before the hash because a hash cannot tell which construct disappeared.
    // They also show that the pinned text really covers these elements.
    for (const char* piece : {"<p:bldLst>", "<p:endCondLst>", "repeatCount=\"2500\"", "accel=", "decel=", "autoRev=",
                              "<p:animClr ", "<p:animMotion ", "<p:animRot ", "<p:animScale>", "<p:animEffect ",
                              "<p:fltVal ", "<a:srgbClr ", "<p:pRg "})
        EXPECT_TRUE(bytes.contains(piece)) << piece;
    // The size gives a first hint of how far the output has moved when the hash differs.
    EXPECT_EQ(bytes.size(), 56573);
    // The hash depends on the catalogue as well as on the writer, so a new recipe or a changed
    // default alters it too. After an intended change, the size and the hash have to be renewed
    // together.
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
              "ae4d53b7db4f8df4a254fbd2e9106f4d6a0848e72fa17bceb630a8228bea8e20");
}

} // namespace pptx_timing_write_test
