/*
 * Checks the helpers that slide animation reading and writing rest on: placing effects in time,
 * resolving animation targets to model objects and paragraphs, searching a p:timing tree, and
 * naming reveal filters. The layout cases run model effects through effectSlots and compare group,
 * step and start time, while the tree cases parse small XML snippets and query the parsed
 * elements. The small builders at the top compose those snippets, nesting one time node inside
 * another where depth matters. Several tests are tables whose rows carry a label for SCOPED_TRACE,
 * so a failure names the row it came from.
 */
#include "formats/timing/pptx_timing.h"

#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/xml/xml_tree.h"

#include "model/animation/animation_catalog.h"

#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <array>

namespace pptx_timing_tools_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using pellavo::model::AnimationCatalog;
using pellavo::model::Effect;
using pellavo::model::EffectClass;
using pellavo::model::EffectRepeat;
using pellavo::model::EffectTarget;
using pellavo::model::EffectTrigger;

namespace {

// The snippets are parsed on their own, so their root has to declare the prefixes. Without these
// declarations p: and a: would be unbound and lookups by namespace could not match.
const QString kNamespaces = QStringLiteral(
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"");

// The timing text is placed after p:cSld as a direct child of p:sld. An empty string gives a slide
// with no p:timing at all, which the tests use as the negative case.
XmlPart slideWith(const QString& timing)
{
    return parseText(QStringLiteral("<p:sld ") + kNamespaces + QStringLiteral("><p:cSld/>") + timing
                     + QStringLiteral("</p:sld>"));
}

// A file effect lasting durationMs, which the layout takes as its length.
Effect timed(EffectTrigger trigger, int durationMs = 500)
{
    // No behaviours are added, so durationMs is the only length the layout can find here.
    Effect effect;
    effect.effectClass = EffectClass::file;
    effect.trigger = trigger;
    effect.durationMs = durationMs;
    return effect;
}

// The attributes land on the p:cTn, not on the p:par, because that is where the preset class and
// node type of an effect are kept. Passing the result of one call as inner to another gives nested
// time nodes.
QString effectPar(const QString& attributes, const QString& inner = {})
{
    return QStringLiteral("<p:par><p:cTn ") + attributes + QStringLiteral("><p:childTnLst>") + inner
           + QStringLiteral("</p:childTnLst></p:cTn></p:par>");
}

// The node type is clickEffect, just as for a real effect, so only the class mediacall and the
// p:cmd inside tell this node apart. That makes it a useful trap for code that looks at the node
// type alone.
const QString kMediaCall = effectPar(
    QStringLiteral("presetClass=\"mediacall\" nodeType=\"clickEffect\""),
    QStringLiteral("<p:cmd type=\"call\" cmd=\"togglePause\"><p:cBhvr><p:cTn dur=\"1\"/><p:tgtEl>"
                   "<p:spTgt spid=\"4\"/></p:tgtEl></p:cBhvr></p:cmd>"));

} // namespace

TEST(PptxEffectSlots, LaysEffectsOutInClickGroupsAndSteps)
{
    using T = EffectTrigger;
    // A click opens a new group and sets step and start back to 0, a with-previous effect joins
    // the current step, and an after-previous effect opens the next step once the longest effect
    // so far in the step has ended. In the first row step 1 starts at 500, and the second click
    // gives group 2, step 0, start 0. Group 0 is used when no click has come first.
    const struct {
        const char* what;
        std::vector<Effect> effects;
        std::vector<std::array<int, 3>> expected; // group, step, start
    } rows[] = {
        {"click, with, after, click",
         {timed(T::onClick), timed(T::withPrevious), timed(T::afterPrevious), timed(T::onClick)},
         {{1, 0, 0}, {1, 0, 0}, {1, 1, 500}, {2, 0, 0}}},
        {"with previous first", {timed(T::withPrevious)}, {{0, 0, 0}}},
        {"after previous first", {timed(T::afterPrevious), timed(T::afterPrevious, 300)}, {{0, 0, 0}, {0, 1, 500}}},
        {"the longest effect of a step decides", {timed(T::onClick, 200), timed(T::withPrevious, 900),
                                                  timed(T::afterPrevious)},
         {{1, 0, 0}, {1, 0, 0}, {1, 1, 900}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto laid = effectSlots(row.effects, AnimationCatalog::standard());
        // The loop below indexes the expected rows by the size of the result, so a mismatch has to
        // stop the test here.
        ASSERT_EQ(laid.size(), row.expected.size());
        for (size_t i = 0; i < laid.size(); ++i) {
            EXPECT_EQ(laid[i].group, row.expected[i][0]) << i;
            EXPECT_EQ(laid[i].step, row.expected[i][1]) << i;
            EXPECT_EQ(laid[i].startMs, row.expected[i][2]) << i;
        }
    }
}

TEST(PptxEffectSlots, DelaysRepeatsAndReversesLengthenAStep)
{
    using T = EffectTrigger;
    // The delay is part of the length of the step: 250 + 500 = 750.
    Effect delayed = timed(T::onClick);
    delayed.delayMs = 250;
    // Each run plays forwards and then backwards, so one run takes 1000 ms and two take 2000.
    Effect twice = timed(T::onClick);
    twice.repeat = EffectRepeat{2.0, false, false};
    twice.autoReverse = true;
    // The real end depends on the viewer's click and cannot be known in advance, so the layout
    // counts a single run of 500 ms.
    Effect untilClick = timed(T::onClick);
    untilClick.repeat = EffectRepeat{1.0, true, false};
    const struct {
        const char* what;
        Effect first;
        int secondStart;
    } rows[] = {
        {"delay counts", delayed, 750},
        {"two runs, each reversed", twice, 2000},
        {"until the next click counts one run", untilClick, 500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // An after-previous effect is appended because its start time equals the length of the
        // step before it, which is what the rows state.
        const auto laid = effectSlots({row.first, timed(T::afterPrevious)}, AnimationCatalog::standard());
        EXPECT_EQ(laid[1].startMs, row.secondStart);
    }
}

TEST(PptxEffectSlots, TakesCatalogueEffectsAtTheirRecipeLength)
{
    const auto recipe = AnimationCatalog::standard().byKind(EffectClass::entrance, QStringLiteral("fade"));
    ASSERT_TRUE(recipe);
    Effect fade = recipe->createEffect(EffectTarget{QStringLiteral("o1")}, QStringLiteral("e1"));
    // The length is changed after creation, so the layout has to work with behaviours resolved for
    // this effect and not with the recipe's own default.
    fade.durationMs = 800;
    const auto laid = effectSlots({fade, timed(EffectTrigger::afterPrevious)}, AnimationCatalog::standard());
    // The expected start is computed from the resolved behaviours, so this test still holds when
    // the recipe changes its timing.
    EXPECT_EQ(laid[1].startMs, pellavo::model::EffectTiming::spanMs(AnimationCatalog::standard().resolvedBehaviors(fade)));
    // Guards the comparison above against passing merely because both sides came out as 0 or 1.
    EXPECT_GT(laid[1].startMs, 1);
}

TEST(PptxTargetIndex, ResolvesShapesAndParagraphRanges)
{
    // The index gets its knowledge of the slide from two functions, one from shape id to object id
    // and one giving the paragraph keys in order. The keys 7, 8 and 9 differ from the positions 0,
    // 1 and 2, so mixing up the two would show.
    const PptxTargetIndex index(
        [](QStringView spid) -> std::optional<QString> {
            if (spid == u"2")
                return QStringLiteral("o2");
            return std::nullopt;
        },
        [](QStringView) { return std::vector<int>{7, 8, 9}; });
    // The numbers st and end are zero-based positions and both are included: st 1 and end 2 select
    // the keys 8 and 9.
    const auto range = [](const QString& st, const QString& end) {
        return QStringLiteral("<p:txEl><p:pRg st=\"%1\" end=\"%2\"/></p:txEl>").arg(st, end);
    };
    // A paragraph range that is reversed or runs past position 2 yields no target and is not
    // clamped. A character range has no counterpart in the model and widens to the whole shape.
    const struct {
        const char* what;
        QString target;
        std::optional<EffectTarget> expected;
    } rows[] = {
        {"whole shape", QStringLiteral("<p:spTgt spid=\"2\"/>"), EffectTarget{QStringLiteral("o2")}},
        {"paragraphs 1 to 2", QStringLiteral("<p:spTgt spid=\"2\">") + range("1", "2") + QStringLiteral("</p:spTgt>"),
         EffectTarget{QStringLiteral("o2"), 8, 9}},
        {"start after end", QStringLiteral("<p:spTgt spid=\"2\">") + range("2", "1") + QStringLiteral("</p:spTgt>"),
         std::nullopt},
        {"end past the last paragraph",
         QStringLiteral("<p:spTgt spid=\"2\">") + range("0", "3") + QStringLiteral("</p:spTgt>"), std::nullopt},
        {"character range",
         QStringLiteral("<p:spTgt spid=\"2\"><p:txEl><p:charRg st=\"0\" end=\"4\"/></p:txEl></p:spTgt>"),
         EffectTarget{QStringLiteral("o2")}},
        {"unknown shape", QStringLiteral("<p:spTgt spid=\"9\"/>"), std::nullopt},
        {"no shape target", QStringLiteral("<p:sldTgt/>"), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The target sits inside a behaviour below the effect's p:par, so targetOf has to descend
        // to find it from the root it is given.
        const XmlPart part = parseText(QStringLiteral("<p:par ") + kNamespaces
                                       + QStringLiteral("><p:cTn presetClass=\"entr\"><p:childTnLst><p:set><p:cBhvr>"
                                                        "<p:tgtEl>")
                                       + row.target
                                       + QStringLiteral("</p:tgtEl></p:cBhvr></p:set></p:childTnLst></p:cTn></p:par>"));
        const auto target = index.targetOf(*part.root());
        EXPECT_EQ(target, row.expected);
        // The last key is also compared by itself, and only when both optionals hold a value,
        // since reading through an empty one is undefined.
        if (target && row.expected) {
            EXPECT_EQ(target->lastParagraphKey, row.expected->lastParagraphKey);
        }
    }
}

TEST(PptxTargetIndex, OrdersParagraphKeysBySourcePosition)
{
    // The blanks and the line break between the paragraphs are deliberate: positions must count
    // a:p elements and not text nodes.
    const XmlPart part = parseText(QStringLiteral("<p:txBody ") + kNamespaces
                                   + QStringLiteral("> <a:p/><a:p/>\n<a:p/></p:txBody>"));
    const auto paragraphs = part.root()->elements(PptxNamespaces::a, u"p").toVector();
    // The pairs arrive as 3, 1, 2, each key tied to the paragraph of that rank, so source order
    // gives 1, 2, 3.
    const std::vector<std::pair<int, const XElement*>> map{{3, paragraphs[2]}, {1, paragraphs[0]}, {2, paragraphs[1]}};
    EXPECT_EQ(PptxTargetIndex::paragraphKeys(&map), (std::vector<int>{1, 2, 3}));
    // A null map is accepted and means that there are no paragraphs.
    EXPECT_TRUE(PptxTargetIndex::paragraphKeys(nullptr).empty());
}

TEST(PptxTiming, FindsTheMainSequenceAtAnyDepth)
{
    // The sequence lies below a second p:par level, so a search that tries only the usual direct
    // path would miss it.
    const XmlPart deep = slideWith(QStringLiteral(
        "<p:timing><p:tnLst><p:par><p:cTn><p:childTnLst><p:par><p:cTn><p:childTnLst><p:seq>"
        "<p:cTn id=\"9\" nodeType=\"mainSeq\"/></p:seq></p:childTnLst></p:cTn></p:par></p:childTnLst></p:cTn>"
        "</p:par></p:tnLst></p:timing>"));
    ASSERT_TRUE(PptxTiming::mainSequence(*deep.root()));
    // The result is the p:cTn with the node type mainSeq, not the p:seq around it, as the id
    // shows.
    EXPECT_EQ(PptxTiming::mainSequence(*deep.root())->attr(u"id"), std::optional<QString>(QStringLiteral("9")));
    // The parsed part is a temporary that lives until the end of this expression, so a returned
    // element could be tested here but not kept.
    EXPECT_FALSE(PptxTiming::mainSequence(*slideWith(QString()).root()));
}

TEST(PptxTiming, TellsMediaOnlySequencesFromForeignOnes)
{
    const QString effect = effectPar(QStringLiteral("presetClass=\"entr\" nodeType=\"clickEffect\""));
    // A sequence counts as media only when it holds a media call and nothing else. An empty one
    // does not qualify.
    const struct {
        const char* what;
        QString children;
        bool mediaOnly;
    } rows[] = {
        {"media call only", kMediaCall, true},
        {"media call and an effect", kMediaCall + effect, false},
        {"effect only", effect, false},
        {"nothing", QString(), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const XmlPart part = slideWith(QStringLiteral("<p:timing><p:tnLst><p:par><p:cTn nodeType=\"tmRoot\">"
                                                      "<p:childTnLst><p:seq><p:cTn nodeType=\"interactiveSeq\">"
                                                      "<p:childTnLst>")
                                       + row.children
                                       + QStringLiteral("</p:childTnLst></p:cTn></p:seq></p:childTnLst></p:cTn>"
                                                        "</p:par></p:tnLst></p:timing>"));
        // The tree holds one p:seq, so taking the last match in the loop is the same as taking the
        // first.
        const XElement* seq = nullptr;
        for (const XElement* e : part.root()->descendants())
            if (isP(e, u"seq"))
                seq = e;
        ASSERT_TRUE(seq);
        EXPECT_EQ(PptxTiming::isMediaSequence(*seq), row.mediaOnly);
        // The slide-wide question is the exact opposite for these rows, so even an empty
        // interactive sequence is reported as foreign.
        EXPECT_EQ(PptxTiming::hasForeignInteractive(*part.root()), !row.mediaOnly);
        const XElement* cmd = nullptr;
        for (const XElement* e : part.root()->descendants())
            if (isP(e, u"cmd"))
                cmd = e;
        // The rows without a media call contain no p:cmd and skip this check.
        if (cmd) {
            EXPECT_TRUE(PptxTiming::isMediaRelated(*cmd));
        }
    }
}

TEST(PptxTiming, CollectsEffectNodesButNotMediaCallsOrNestedEffects)
{
    const QString inner = effectPar(QStringLiteral("presetClass=\"emph\" nodeType=\"withEffect\""));
    // The outer p:par has neither a preset class nor an effect node type, so it is walked through
    // and not collected. Node 10 qualifies by its class alone and node 11 by its node type alone.
    // The emphasis effect inside node 10 is passed over because collecting does not continue below
    // a collected effect, and x:par is ignored because it belongs to another namespace.
    const XmlPart part = parseText(
        QStringLiteral("<p:cTn ") + kNamespaces + QStringLiteral(" nodeType=\"mainSeq\"><p:childTnLst>")
        + effectPar(QStringLiteral("fill=\"hold\""),
                    effectPar(QStringLiteral("id=\"10\" presetClass=\"entr\""), inner) + kMediaCall
                        + effectPar(QStringLiteral("id=\"11\" nodeType=\"afterEffect\"")))
        + QStringLiteral("<x:par xmlns:x=\"urn:other\"><p:cTn presetClass=\"entr\"/></x:par></p:childTnLst></p:cTn>"));
    const auto nodes = PptxTiming::effectNodes(*part.root());
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(pChild(nodes[0], u"cTn")->attr(u"id"), std::optional<QString>(QStringLiteral("10")));
    EXPECT_EQ(pChild(nodes[1], u"cTn")->attr(u"id"), std::optional<QString>(QStringLiteral("11")));
}

TEST(PptxTiming, GivesRevealsTheirPptxFilter)
{
    // Three forms occur: kind with direction in brackets, split renamed to barn with the two
    // halves of the direction swapped (verticalIn becomes inVertical), and a pptx: name passed on
    // without its prefix. A null filter means that no PPTX filter fits, as for wipe without a
    // direction or an unknown split direction.
    const struct {
        const char* reveal;
        const char* direction;
        const char* filter;
    } rows[] = {
        {"wipe", "left", "wipe(left)"},
        {"box", "in", "box(in)"},
        {"circle", "out", "circle(out)"},
        {"split", "verticalIn", "barn(inVertical)"},
        {"split", "verticalOut", "barn(outVertical)"},
        {"split", "horizontalIn", "barn(inHorizontal)"},
        {"split", "horizontalOut", "barn(outHorizontal)"},
        {"pptx:dissolve", nullptr, "dissolve"},
        {"wipe", nullptr, nullptr},
        {"split", "diagonal", nullptr},
        {"odp:clockWipe/twoBlade", nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reveal);
        // Null pointers in the table stand for absent values and become empty optionals.
        const auto text = [](const char* s) { return s ? std::optional(QString::fromLatin1(s)) : std::nullopt; };
        EXPECT_EQ(PptxTiming::revealFilter(text(row.reveal), text(row.direction)), text(row.filter));
    }
    EXPECT_EQ(PptxTiming::revealFilter(std::nullopt, std::nullopt), std::nullopt);
}

} // namespace pptx_timing_tools_test
