// Connectors following the objects a gesture moved: the slide point of a glued end,
// the exit a rerouted elbow leaves by, and the connector edits of one gesture.
#include "engine/editor/object_edits.h"

#include "model/geometry/emu_frame.h"
#include "model/geometry/object_frame.h"
#include "model/resolve/resolver.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace object_edits_test {

using namespace pellavo::model;
using pellavo::engine::FollowedConnectors;
using pellavo::engine::ObjectEdits;
namespace real = pellavo::model::testing::real;

namespace {

// Connection sites of a rectangle, by index.
constexpr int kTop = 0;
constexpr int kLeft = 1;
constexpr int kBottom = 2;
constexpr int kRight = 3;

Ref<ShapeObject> rect(const QString& id, EmuFrame frame, const QString& parent = QStringLiteral("s1"))
{
    return real::shapeWith(id, real::baseIn(parent, frame));
}

Ref<ConnectorObject> connector(const QString& id, ConnectorKind kind, EmuFrame frame,
                               std::optional<ConnectorEnd> start, std::optional<ConnectorEnd> end,
                               const QString& parent = QStringLiteral("s1"), std::vector<int64_t> adjusts = {})
{
    return makeRef<ConnectorObject>(id, real::baseIn(parent, frame), kind, std::move(adjusts), std::move(start),
                                    std::move(end));
}

Ref<GroupObject> group(const QString& id, EmuFrame frame, const QStringList& children)
{
    return makeRef<GroupObject>(id, real::baseIn(QStringLiteral("s1"), frame), children, EmuRect{0, 0, 1000, 1000});
}

ConnectorEnd at(const QString& objectId, int site)
{
    return ConnectorEnd{objectId, site};
}

// Slide s1 holding the given objects (slideChildren are its direct children).
Presentation deck(const QStringList& slideChildren, const std::vector<EntityRef>& objects)
{
    std::vector<EntityRef> entities{
        real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
        real::theme(QStringLiteral("t1")),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"), slideChildren),
    };
    entities.insert(entities.end(), objects.begin(), objects.end());
    return real::unchecked(entities);
}

// The frame a straight connector from start to end is stored with.
EmuFrame straightFrame(Vec2 start, Vec2 end)
{
    return ObjectFrame::between(start, end).toEmu();
}

// The one connector of the result; throws (failing the test) when there is none.
Ref<ConnectorObject> only(const FollowedConnectors& result, const QString& id)
{
    EXPECT_EQ(result.size(), 1u);
    EXPECT_EQ(result.at(0).first, id);
    return result.at(0).second;
}

const EmuFrame kA(0, 0, 100, 100);
const EmuFrame kAMoved(0, 200, 100, 100);
const EmuFrame kB(300, 0, 100, 100);
const EmuFrame kStraightAB = straightFrame({100, 50}, {300, 50});

} // namespace

TEST(ObjectEdits, AttachPointIsTheSiteOnTheSlideOrTheCentreForAnUnknownSite)
{
    const Presentation doc = deck({"a", "g"}, {rect("a", kAMoved), group("g", EmuFrame(1000, 0, 2000, 2000), {"m"}),
                                               rect("m", EmuFrame(0, 0, 100, 100), "g")});
    Resolver resolver(doc);
    EXPECT_EQ(ObjectEdits::attachPoint(doc, resolver, at("a", kRight)), (Vec2{100, 250}));
    EXPECT_EQ(ObjectEdits::attachPoint(doc, resolver, at("a", kTop)), (Vec2{50, 200}));
    EXPECT_EQ(ObjectEdits::attachPoint(doc, resolver, at("a", 99)), (Vec2{50, 250}));
    EXPECT_EQ(ObjectEdits::attachPoint(doc, resolver, at("a", -1)), (Vec2{50, 250}));
    // Through the group, which doubles its children's space.
    EXPECT_EQ(ObjectEdits::attachPoint(doc, resolver, at("m", kBottom)), (Vec2{1100, 200}));
    EXPECT_EQ(ObjectEdits::attachPoint(doc, resolver, at("gone", 0)), std::nullopt);
    EXPECT_EQ(ObjectEdits::attachPoint(doc, resolver, at("s1", 0)), std::nullopt);
}

TEST(ObjectEdits, ExitIsTheSiteDirectionOnTheSlideWithTheObjectBounds)
{
    const Presentation doc =
        deck({"a", "r", "f"}, {rect("a", kA), rect("r", EmuFrame(0, 0, 100, 200, 90)),
                          rect("f", EmuFrame(0, 0, 100, 100, 0, true, false))});
    Resolver resolver(doc);
    const auto a = ObjectEdits::exit(doc, resolver, at("a", kTop));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->direction, (Vec2{0, -1}));
    EXPECT_EQ(a->bounds, (Box{0, 0, 100, 100}));
    // Turned a quarter: the right site leaves downwards, and the bounds are turned too.
    const auto r = ObjectEdits::exit(doc, resolver, at("r", kRight));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->direction, (Vec2{0, 1}));
    EXPECT_NEAR(r->bounds.x, -50, 1e-9);
    EXPECT_NEAR(r->bounds.width, 200, 1e-9);
    EXPECT_EQ(ObjectEdits::exit(doc, resolver, at("f", kRight))->direction, (Vec2{-1, 0}));
    // An unknown site leaves as angle 0 does.
    EXPECT_EQ(ObjectEdits::exit(doc, resolver, at("a", 42))->direction, (Vec2{1, 0}));
    EXPECT_EQ(ObjectEdits::exit(doc, resolver, std::nullopt), std::nullopt);
    EXPECT_EQ(ObjectEdits::exit(doc, resolver, at("gone", 0)), std::nullopt);
}

TEST(ObjectEdits, StraightConnectorFollowsAMovedObjectWithBothEndsRecomputed)
{
    const auto c = connector("c", ConnectorKind::straight, kStraightAB, at("a", kRight), at("b", kLeft));
    const Presentation doc = deck({"a", "b", "c"}, {rect("a", kAMoved), rect("b", kB), c});
    auto cache = std::make_shared<ResolveCache>();
    const FollowedConnectors result = ObjectEdits::followConnectors(doc, {"a"}, cache);
    const auto followed = only(result, "c");
    EXPECT_EQ(followed->base().frame, straightFrame({100, 250}, {300, 50}));
    EXPECT_EQ(followed->start(), c->start());
    EXPECT_EQ(followed->end(), c->end());
    EXPECT_EQ(followed->connectorKind(), ConnectorKind::straight);
    // The resolver was made with the editor's cache.
    EXPECT_TRUE(cache->contains("a"));
    EXPECT_TRUE(cache->contains("b"));

    // The end on the object that stayed is recomputed too: a stale stored end is
    // brought back onto b's site.
    const auto stale = connector("c", ConnectorKind::straight, straightFrame({100, 50}, {250, 80}), at("a", kRight),
                                 at("b", kLeft));
    const Presentation staleDoc = deck({"a", "b", "c"}, {rect("a", kAMoved), rect("b", kB), stale});
    EXPECT_EQ(only(ObjectEdits::followConnectors(staleDoc, {"a"}, cache), "c")->base().frame,
              straightFrame({100, 250}, {300, 50}));
}

TEST(ObjectEdits, FreeEndStaysWhereItWas)
{
    const auto c = connector("c", ConnectorKind::straight, kStraightAB, at("a", kRight), std::nullopt);
    const Presentation doc = deck({"a", "c"}, {rect("a", kAMoved), c});
    const auto followed = only(ObjectEdits::followConnectors(doc, {"a"}, nullptr), "c");
    EXPECT_EQ(followed->base().frame, straightFrame({100, 250}, {300, 50}));
}

TEST(ObjectEdits, ConnectorMovingWithTheGestureLetsGoOfObjectsLeftBehind)
{
    const auto c = connector("c", ConnectorKind::straight, kStraightAB, at("a", kRight), at("b", kLeft));
    const Presentation doc = deck({"a", "b", "c"}, {rect("a", kAMoved), rect("b", kB), c});
    const auto followed = only(ObjectEdits::followConnectors(doc, {"a", "c"}, nullptr, {"a", "c"}), "c");
    EXPECT_EQ(followed->start(), c->start());
    EXPECT_EQ(followed->end(), std::nullopt);
    // It moves with the gesture; its frame is not touched here.
    EXPECT_EQ(followed->base().frame, c->base().frame);

    // Dragged together with both of its objects it keeps both ends and needs no edit.
    EXPECT_TRUE(ObjectEdits::followConnectors(doc, {"a", "b", "c"}, nullptr, {"a", "b", "c"}).empty());
    // A connector inside a moving group counts as moving.
    const auto inGroup = connector("gc", ConnectorKind::straight, kStraightAB, at("a", kRight), at("b", kLeft), "g");
    const Presentation grouped =
        deck({"a", "b", "g"}, {rect("a", kAMoved), rect("b", kB), group("g", EmuFrame(0, 0, 1000, 1000), {"gc"}),
                               inGroup});
    const auto held = only(ObjectEdits::followConnectors(grouped, {"a", "g"}, nullptr, {"a", "g"}), "gc");
    EXPECT_EQ(held->end(), std::nullopt);
}

TEST(ObjectEdits, ElbowOnTheSlideIsReroutedButInsideAGroupOnlyGetsAFrame)
{
    // From the top of a up round to the bottom of the wide b, through the gap between.
    const EmuFrame wideB(140, 0, 400, 100);
    const auto onSlide = connector("e", ConnectorKind::elbow, kStraightAB, at("a", kTop), at("b", kBottom));
    const Presentation doc = deck({"a", "b", "e"}, {rect("a", kA), rect("b", wideB), onSlide});
    const auto rerouted = only(ObjectEdits::followConnectors(doc, {"b"}, nullptr), "e");
    EXPECT_EQ(rerouted->base().frame, EmuFrame(145, -95, 100, 290, 90, false, true));
    EXPECT_EQ(rerouted->adjusts(), (std::vector<int64_t>{-24000}));

    // The group's child space is the slide's, so only the rerouting differs.
    const auto inGroup = connector("e", ConnectorKind::elbow, kStraightAB, at("a", kTop), at("b", kBottom), "g");
    const Presentation grouped =
        deck({"a", "b", "g"}, {rect("a", kA), rect("b", wideB), group("g", EmuFrame(0, 0, 1000, 1000), {"e"}), inGroup});
    const auto framed = only(ObjectEdits::followConnectors(grouped, {"b"}, nullptr), "e");
    EXPECT_EQ(framed->base().frame, straightFrame({50, 0}, {340, 100}));
    EXPECT_TRUE(framed->adjusts().empty());

    // An elbow with two adjust values is not rerouted either.
    const auto twoAdjusts =
        connector("e", ConnectorKind::elbow, kStraightAB, at("a", kTop), at("b", kBottom), "s1", {20000, 70000});
    const Presentation doc2 = deck({"a", "b", "e"}, {rect("a", kA), rect("b", wideB), twoAdjusts});
    const auto kept = only(ObjectEdits::followConnectors(doc2, {"b"}, nullptr), "e");
    EXPECT_EQ(kept->base().frame, straightFrame({50, 0}, {340, 100}));
    EXPECT_EQ(kept->adjusts(), twoAdjusts->adjusts());
}

TEST(ObjectEdits, RotatedStraightConnectorBecomesUnrotatedWithFlips)
{
    // Turned half round, it runs from b's left site to a's right site.
    const auto c = connector("c", ConnectorKind::straight, EmuFrame(100, 50, 200, 0, 180), at("b", kLeft),
                             at("a", kRight));
    const Presentation doc = deck({"a", "b", "c"}, {rect("a", kAMoved), rect("b", kB), c});
    const auto followed = only(ObjectEdits::followConnectors(doc, {"a"}, nullptr), "c");
    EXPECT_EQ(followed->base().frame, EmuFrame(100, 50, 200, 200, 0, true, false));
}

TEST(ObjectEdits, UnknownSiteAttachesToTheCentre)
{
    const auto c = connector("c", ConnectorKind::straight, kStraightAB, at("a", 99), at("b", kLeft));
    const Presentation doc = deck({"a", "b", "c"}, {rect("a", kAMoved), rect("b", kB), c});
    const auto followed = only(ObjectEdits::followConnectors(doc, {"a"}, nullptr), "c");
    EXPECT_EQ(followed->base().frame, straightFrame({50, 250}, {300, 50}));
}

TEST(ObjectEdits, ConnectorGluedToAGroupMemberFollowsTheGroup)
{
    const auto c = connector("c", ConnectorKind::straight, kStraightAB, at("m", kRight), at("b", kLeft));
    // The group's identity space moved down by 200: its member with it.
    const Presentation doc = deck({"g", "b", "c"}, {group("g", EmuFrame(0, 200, 1000, 1000), {"m"}),
                                                    rect("m", kA, "g"), rect("b", kB), c});
    const auto followed = only(ObjectEdits::followConnectors(doc, {"g"}, nullptr), "c");
    EXPECT_EQ(followed->base().frame, straightFrame({100, 250}, {300, 50}));
}

TEST(ObjectEdits, ConnectorAlreadyInPlaceIsReturnedAsItIs)
{
    const auto c = connector("c", ConnectorKind::straight, kStraightAB, at("a", kRight), at("b", kLeft));
    const auto e = connector("e", ConnectorKind::elbow, kStraightAB, at("a", kRight), at("b", kLeft));
    const Presentation doc = deck({"a", "b", "c", "e"}, {rect("a", kA), rect("b", kB), c, e});
    const FollowedConnectors result = ObjectEdits::followConnectors(doc, {"b"}, nullptr);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].first, QStringLiteral("c"));
    EXPECT_EQ(result[0].second.get(), c.get());
    EXPECT_EQ(result[1].second.get(), e.get());
}

TEST(ObjectEdits, NothingFollowsWithoutChangedSlideObjects)
{
    const auto c = connector("c", ConnectorKind::straight, kStraightAB, at("a", kRight), at("b", kLeft));
    const auto loose = connector("loose", ConnectorKind::straight, kStraightAB, std::nullopt, std::nullopt);
    const Presentation doc = deck({"a", "b", "c", "loose", "x"}, {rect("a", kAMoved), rect("b", kB), c, loose,
                                                                  rect("x", kA)});
    auto cache = std::make_shared<ResolveCache>();
    EXPECT_TRUE(ObjectEdits::followConnectors(doc, {}, cache).empty());
    // Slides, layouts and masters contribute no owners.
    EXPECT_TRUE(ObjectEdits::followConnectors(doc, {"s1", "l1", "m1", "gone"}, cache).empty());
    // An object nothing is glued to moves alone; no resolver was needed.
    EXPECT_TRUE(ObjectEdits::followConnectors(doc, {"x"}, cache).empty());
    EXPECT_EQ(cache->size(), 0u);
}

} // namespace object_edits_test
