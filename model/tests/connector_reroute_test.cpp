// Re-routing elbow connectors, and the transform from an object's frame space to the
// slide through its groups.
#include "model/objects/connector_reroute.h"

#include "model/edits/group_geometry.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace connector_reroute_test {

using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

Ref<ConnectorObject> elbow(EmuFrame frame, std::vector<int64_t> adjusts = {},
                           ConnectorKind kind = ConnectorKind::elbow)
{
    ObjectBase base;
    base.parentId = QStringLiteral("s1");
    base.frame = frame;
    return makeRef<ConnectorObject>(QStringLiteral("c"), std::move(base), kind, std::move(adjusts),
                                    ConnectorEnd{QStringLiteral("a"), 3}, ConnectorEnd{QStringLiteral("b"), 1});
}

// Exits leaving the start rightwards and arriving at the end from the right.
ConnectorExitFn facingExits()
{
    return [](const std::optional<ConnectorEnd>& end) -> std::optional<ConnectorExit> {
        if (!end)
            return std::nullopt;
        if (end->objectId == QStringLiteral("a"))
            return ConnectorExit{{1, 0}, Box{-100, -50, 100, 100}};
        return ConnectorExit{{-1, 0}, Box{1000, 450, 100, 100}};
    };
}

ConnectorExitFn noExits()
{
    return [](const std::optional<ConnectorEnd>&) -> std::optional<ConnectorExit> { return std::nullopt; };
}

} // namespace

TEST(ConnectorReroute, UnchangedRouteGivesTheVerySameConnector)
{
    const auto c = elbow(EmuFrame(0, 0, 1000, 500));
    EXPECT_EQ(rerouteConnector(c, {0, 0}, {1000, 500}, facingExits()).get(), c.get());
}

TEST(ConnectorReroute, MovedEndGivesANewFrameAndKeepsKindIdAndEnds)
{
    const auto c = elbow(EmuFrame(0, 0, 1000, 500));
    const auto moved = rerouteConnector(c, {0, 0}, {1000, 800}, facingExits());
    EXPECT_EQ(moved->base().frame, EmuFrame(0, 0, 1000, 800));
    EXPECT_TRUE(moved->adjusts().empty());
    EXPECT_EQ(moved->connectorKind(), ConnectorKind::elbow);
    EXPECT_EQ(moved->id(), c->id());
    EXPECT_EQ(moved->start(), c->start());
    EXPECT_EQ(moved->end(), c->end());
}

TEST(ConnectorReroute, HalfwayMiddleSegmentDropsTheAdjustValue)
{
    // Same frame, but the stored middle segment was off centre.
    const auto c = elbow(EmuFrame(0, 0, 1000, 500), {30000});
    const auto rerouted = rerouteConnector(c, {0, 0}, {1000, 500}, facingExits());
    EXPECT_NE(rerouted.get(), c.get());
    EXPECT_TRUE(rerouted->adjusts().empty());
    EXPECT_EQ(rerouted->base().frame, c->base().frame);
}

TEST(ConnectorReroute, OffCentreRouteBecomesAnElbowWithItsAdjustValue)
{
    // Vertical first from the top of the start box round to the bottom of the wide
    // end box, through the gap between them.
    const ConnectorExitFn exits = [](const std::optional<ConnectorEnd>& end) -> std::optional<ConnectorExit> {
        if (end->objectId == QStringLiteral("a"))
            return ConnectorExit{{0, -1}, Box{0, 0, 100, 100}};
        return ConnectorExit{{0, 1}, Box{140, 0, 400, 100}};
    };
    const auto c = elbow(EmuFrame(0, 0, 10, 10), {}, ConnectorKind::straight);
    const auto rerouted = rerouteConnector(c, {50, 0}, {500, 100}, exits);
    EXPECT_EQ(rerouted->connectorKind(), ConnectorKind::elbow);
    EXPECT_EQ(rerouted->adjusts(), (std::vector<int64_t>{-24000}));
    EXPECT_EQ(rerouted->base().frame, EmuFrame(225, -175, 100, 450, 90, false, true));
}

TEST(ConnectorReroute, EndsWithoutExitsRouteFreely)
{
    // One bend at the end's x: the adjust value puts the middle at the end.
    const auto c = elbow(EmuFrame(0, 0, 100, 50));
    const auto rerouted = rerouteConnector(c, {0, 0}, {100, 50}, noExits());
    EXPECT_EQ(rerouted->adjusts(), (std::vector<int64_t>{100000}));
    EXPECT_EQ(rerouted->base().frame, c->base().frame);
}

TEST(GroupTransform, ChainsTheChildTransformsOfEnclosingGroupsInnermostFirst)
{
    ObjectBase outerBase = real::baseIn(QStringLiteral("s1"), EmuFrame(1000, 1000, 2000, 2000));
    ObjectBase innerBase = real::baseIn(QStringLiteral("g"), EmuFrame(0, 0, 500, 500));
    const Presentation doc = real::unchecked({
        real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"), {QStringLiteral("g"), QStringLiteral("top")}),
        makeRef<GroupObject>(QStringLiteral("g"), outerBase, QStringList{QStringLiteral("x"), QStringLiteral("gg")},
                             EmuRect{0, 0, 1000, 1000}),
        makeRef<GroupObject>(QStringLiteral("gg"), innerBase, QStringList{QStringLiteral("y")},
                             EmuRect{0, 0, 100, 100}),
        real::shape(QStringLiteral("x"), QStringLiteral("g")),
        real::shape(QStringLiteral("y"), QStringLiteral("gg")),
        real::shape(QStringLiteral("top"), QStringLiteral("s1")),
    });
    EXPECT_EQ(groupTransformOf(doc, QStringLiteral("x")).apply({100, 100}), (Vec2{1200, 1200}));
    // 10 in gg's child space is 50 in g's, 100 on the slide beyond g's corner.
    EXPECT_EQ(groupTransformOf(doc, QStringLiteral("y")).apply({10, 10}), (Vec2{1100, 1100}));
    EXPECT_EQ(groupTransformOf(doc, QStringLiteral("top")), Affine::identity);
    EXPECT_EQ(groupTransformOf(doc, QStringLiteral("missing")), Affine::identity);
}

} // namespace connector_reroute_test
