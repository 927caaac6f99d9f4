/*
 * Checks how a morph draws its two sides between start and end. Rig resolves objects of a small
 * deck and splits their ops into text and the rest; the tests hand these sides to MorphTransition
 * and look at the groups it wraps around them. Two kinds of group matter: one carries an opacity,
 * the other a transform that moves finished ops onto the frame of the moment.
 */
#include "render/slide/morph_transition.h"

#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "render/text/slide_text_layouter.h"

#include "builder_deck.h"
#include "gui_app.h"

#include <gtest/gtest.h>

namespace morph_drawing_test {

using namespace builder_deck;
using render::DrawGroup;
using render::DrawOpRef;
using render::DrawPath;
using render::MorphTransition;

// Members are initialised in the order they are declared, and both resolver and plan are built
// from deck, so deck and layouter must stay above them.
struct Rig {
    render::SlideTextLayouter layouter{gui_app::loadedRegistry()};
    Presentation deck = deckWith(
        {shapeOf("from", {solid(0xFF0000)}, TextBody::plain("antes")),
         shapeOf("to", {solid(0x0000FF)}, TextBody::plain("depois"), "rect", EmuFrame(1270000, 1270000, 2540000, 1270000)),
         makeRef<TableObject>("table", based("s1", kFrame),
                              makeRef<TableModel>(std::vector<int64_t>{1270000}, std::vector<int64_t>{635000},
                                                  std::vector<TableModel::Row>{{makeRef<TableCellData>(
                                                      TableCellData{.body = TextBody::plain("x"), .fill = solid(0x00FF00)})}}))},
        {"from", "to", "table"});
    Resolver resolver{deck};
    render::MorphPlan plan{deck, layouter, render::TextLayoutContext::forContainer(deck, deck["s1"].get())};

    // Keeps text apart from the other ops, since drawSide and drawTexts treat them separately; the
    // order within each list stays that of the build.
    render::MorphSide side(const QString& id)
    {
        const auto resolved = resolver.resolveObject(id);
        auto ops = MorphTransition::buildResolved(plan, resolved);
        render::MorphSide s{resolved, {}, {}};
        for (const DrawOpRef& op : ops)
            (op->is<render::DrawText>() ? s.textOps : s.ops).push_back(op);
        return s;
    }
};

TEST(MorphTransition, AddFadedSkipsPassesOrGroups)
{
    const std::vector<DrawOpRef> ops{DrawPath::make("a", PathData::rect(0, 0, 1, 1))};
    std::vector<DrawOpRef> out;
    // No ops, an opacity of 0 and a negative one must each leave the list untouched. At 1 the op
    // goes in as it is, without a group around it.
    MorphTransition::addFaded(out, {}, 0.5);
    MorphTransition::addFaded(out, ops, 0);
    MorphTransition::addFaded(out, ops, -1);
    EXPECT_TRUE(out.empty());
    MorphTransition::addFaded(out, ops, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], ops[0]);
    MorphTransition::addFaded(out, ops, 0.4);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1]->as<DrawGroup>().opacity, 0.4);
    EXPECT_EQ(out[1]->as<DrawGroup>().ops, ops);
}

TEST(MorphTransition, SidesAreRebuiltOrMovedOntoTheFrame)
{
    Rig rig;
    // 2540000 EMU at 12700 per point are 200 points, so the rebuilt rectangle must span 200 by
    // 200.
    const EmuFrame target(0, 0, 2540000, 2540000);
    std::vector<DrawOpRef> out;
    MorphTransition::drawSide(rig.plan, out, rig.side("from"), target, 1);
    ASSERT_EQ(out.size(), 1u) << "a shape is rebuilt without its text";
    const DrawPath& rebuilt = out[0]->as<DrawPath>();
    EXPECT_EQ(*rebuilt.pathBounds(), (Box{0, 0, 200, 200}));

    out.clear();
    const render::MorphSide table = rig.side("table");
    ASSERT_FALSE(table.ops.empty());
    MorphTransition::drawSide(rig.plan, out, table, target, 0.5);
    ASSERT_EQ(out.size(), 1u);
    const DrawGroup& faded = out[0]->as<DrawGroup>();
    EXPECT_EQ(faded.opacity, 0.5);
    // Fading and moving nest: the outer group holds the opacity, the inner one the transform, and
    // the table's own ops lie unchanged inside.
    const DrawGroup& moved = faded.ops.at(0)->as<DrawGroup>();
    EXPECT_EQ(moved.ops, table.ops) << "other kinds keep their own ops";
    EXPECT_EQ(*moved.transform, MorphTransition::frameAffine(kFrame, target));

    // A lerped pair is drawn by the builders like any object.
    const auto halfway = ResolvedObject::lerp(*rig.resolver.resolveObject("from"), *rig.resolver.resolveObject("to"), 0.5);
    ASSERT_TRUE(halfway);
    const auto ops = MorphTransition::buildResolved(rig.plan, halfway);
    ASSERT_EQ(ops.size(), 1u);
    // Halfway from red to blue each of the two channels is 127.5, rounded to 128, which is 0x80.
    EXPECT_EQ(ops[0]->as<DrawPath>().fill->as<render::SolidFill>().argb, 0xFF800080u);
}

TEST(MorphTransition, TextsCrossFadeUnlessCarried)
{
    Rig rig;
    const render::MorphSide from = rig.side("from");
    const render::MorphSide to = rig.side("to");
    ASSERT_FALSE(from.textOps.empty());
    ASSERT_FALSE(to.textOps.empty());
    const EmuFrame frame(0, 0, 2540000, 1270000);

    std::vector<DrawOpRef> out;
    // With the carried flag set, only the incoming text is drawn, moved but not faded, although t
    // is 0.3.
    MorphTransition::drawTexts(rig.plan, out, from, to, frame, true, 0.3);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->as<DrawGroup>().ops, to.textOps);
    EXPECT_EQ(*out[0]->as<DrawGroup>().transform, MorphTransition::frameAffine(to.resolved->frame, frame));

    out.clear();
    MorphTransition::drawTexts(rig.plan, out, from, to, frame, false, 0);
    ASSERT_EQ(out.size(), 1u) << "at t = 0 only the outgoing text, at full opacity";
    EXPECT_EQ(out[0]->as<DrawGroup>().ops, from.textOps);
    EXPECT_EQ(out[0]->as<DrawGroup>().opacity, 1);

    out.clear();
    MorphTransition::drawTexts(rig.plan, out, from, to, frame, false, 0.25);
    ASSERT_EQ(out.size(), 2u);
    // The outgoing text gets 1 − t and the incoming one t: at 0.25 that is 0.75 and 0.25, outgoing
    // first.
    EXPECT_EQ(out[0]->as<DrawGroup>().opacity, 0.75);
    EXPECT_EQ(out[0]->as<DrawGroup>().ops[0]->as<DrawGroup>().ops, from.textOps);
    EXPECT_EQ(out[1]->as<DrawGroup>().opacity, 0.25);
    EXPECT_EQ(out[1]->as<DrawGroup>().ops[0]->as<DrawGroup>().ops, to.textOps);
}

} // namespace morph_drawing_test
