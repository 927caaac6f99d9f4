/*
 * Covers the morph between two slides, from pairing objects to computing in-between states.
 * MorphMatcher sorts the visible objects of an outgoing and an incoming slide into pairs, leaving
 * ids and entering ids. The lerp functions compute the state at t for numbers, frames, fills,
 * shadows, lines, geometries and whole resolved objects, and give an empty result where two values
 * have no in-between. Helpers build small decks in memory, with "s1" outgoing and "s2" incoming.
 */
#include "model/geometry/lerp.h"
#include "model/playback/morph_interpolation.h"
#include "model/playback/morph_matcher.h"

#include "model/resolve/resolved_object.h"
#include "model/shapes/preset_shapes.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace morph_test {

using namespace pellavo::model;
using namespace pellavo::model::testing;

namespace {

// Sets the three properties that matching looks at: name, match key and hidden flag. An omitted
// key stays nullopt, which makes the matcher fall back on the object's id.
Ref<ShapeObject> named(const QString& id, const QString& parentId, const QString& name,
                       std::optional<QString> matchKey = std::nullopt, bool hidden = false)
{
    ObjectBase base = real::baseIn(parentId);
    base.name = name;
    base.matchKey = std::move(matchKey);
    base.hidden = hidden;
    return real::shapeWith(id, std::move(base));
}

// Both slides use one layout, so they differ only in their children. The order of `from` and `to`
// matters, because the lists in the match result follow it; `objects` supplies the entities behind
// those ids, including children of groups.
Presentation twoSlides(const QStringList& from, const QStringList& to, std::vector<EntityRef> objects)
{
    std::vector<EntityRef> entities{real::root({"s1", "s2"}, {"m1"}), real::theme("t1"),
                                    real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
                                    real::slide("s1", "l1", from), real::slide("s2", "l1", to)};
    entities.insert(entities.end(), objects.begin(), objects.end());
    return Presentation::fromEntities(entities);
}

// Flattens each pair to "from>to:rule", so one comparison checks the order, both ids and the rule
// that made the pair.
QStringList pairsOf(const MorphMatch& m)
{
    QStringList out;
    for (const auto& p : m.pairs)
        out << p.fromId + u'>' + p.toId + u':' + morphMatchByName(p.by);
    return out;
}

Ref<Fill> solid(int rgb, double alpha = 1.0)
{
    return ColorFill::make(FixedColor::make(rgb, alpha));
}

// Only for a colour fill that holds a fixed colour. The reference points into the fill, so with a
// temporary fill it must be read within the same expression, as some checks below do.
const FixedColor& colorOf(const Ref<Fill>& fill)
{
    return fill->as<ColorFill>().color->as<FixedColor>();
}

} // namespace

// --- pairing ----------------------------------------------------------------------

TEST(MorphMatcher, PairsBangNamesFirstThenMatchKeys)
{
    // a/x share the name "!!Logo" though their keys differ; b/y pair by key; c has
    // no partner; z enters.
    const Presentation p = twoSlides({"a", "b", "c"}, {"z", "y", "x"},
                                     {named("a", "s1", "!!Logo", u"ka"_qs), named("b", "s1", "Caixa", u"kb"_qs),
                                      named("c", "s1", "Outra"), named("x", "s2", "!!Logo", u"kx"_qs),
                                      named("y", "s2", "Caixa", u"kb"_qs), named("z", "s2", "!!Nova")});
    const MorphMatch m = MorphMatcher::match(p, "s1", "s2");
    // s2 lists z, y, x, so the pair of y comes before the pair of x even though names are matched
    // before keys.
    EXPECT_EQ(pairsOf(m), (QStringList{"b>y:key", "a>x:name"})); // incoming order
    EXPECT_EQ(m.leaving, QStringList{"c"});
    EXPECT_EQ(m.entering, QStringList{"z"});
    EXPECT_TRUE(m.ambiguous.isEmpty());
    EXPECT_EQ(m.toString(), u"MorphMatch(2 pares, 1 saem, 1 entram)"_qs);
    EXPECT_EQ(m.pairs[1].toString(), u"MorphPair(a → x, name)"_qs);
}

TEST(MorphMatcher, NameKeysNeedMoreThanTheBangsAtTheStart)
{
    // "!!" alone and "a!!b" give no name key, so these pair only by their ids.
    const Presentation p = twoSlides({"a", "b"}, {"c", "d"},
                                     {named("a", "s1", "!!"), named("b", "s1", "a!!b"), named("c", "s2", "!!"),
                                      named("d", "s2", "a!!b")});
    const MorphMatch m = MorphMatcher::match(p, "s1", "s2");
    // If "!!" alone counted as a key, a would pair with c; if bangs counted anywhere in the name,
    // b would pair with d.
    EXPECT_TRUE(m.pairs.empty());
    EXPECT_EQ(m.leaving, (QStringList{"a", "b"}));
    EXPECT_EQ(m.entering, (QStringList{"c", "d"}));
}

TEST(MorphMatcher, AmbiguousNamesPairNothingButTheKeyPassStillDoes)
{
    const Presentation p = twoSlides({"a", "b"}, {"c"},
                                     {named("a", "s1", "!!Par", u"k1"_qs), named("b", "s1", "!!Par", u"k2"_qs),
                                      named("c", "s2", "!!Par", u"k2"_qs)});
    const MorphMatch m = MorphMatcher::match(p, "s1", "s2");
    // Two outgoing objects claim the one incoming "!!Par", so the name pass picks neither. The key
    // pass still joins b and c through "k2", which leaves a without a partner.
    EXPECT_EQ(pairsOf(m), QStringList{"b>c:key"});
    EXPECT_EQ(m.ambiguous, QSet<QString>{"!!Par"});
    EXPECT_EQ(m.leaving, QStringList{"a"});
    // The ambiguous count is appended only when there is one; the summaries without ambiguity stop
    // after "entram".
    EXPECT_EQ(m.toString(), u"MorphMatch(1 pares, 1 saem, 0 entram, 1 ambíguos)"_qs);

    // Two incoming objects with one key: ambiguous too, nothing pairs by it.
    const Presentation q = twoSlides({"a"}, {"c", "d"},
                                     {named("a", "s1", "x", u"k"_qs), named("c", "s2", "x", u"k"_qs),
                                      named("d", "s2", "x", u"k"_qs)});
    const MorphMatch n = MorphMatcher::match(q, "s1", "s2");
    EXPECT_TRUE(n.pairs.empty());
    // The set holds match keys as well as names; here it is the key "k" that two incoming objects
    // share.
    EXPECT_EQ(n.ambiguous, QSet<QString>{"k"});
}

TEST(MorphMatcher, AnObjectWithoutMatchKeyPairsByItsId)
{
    // A duplicated slide gives its copies the original's id as match key.
    const Presentation p = twoSlides({"a"}, {"a2"}, {named("a", "s1", "Caixa"), named("a2", "s2", "Caixa", u"a"_qs)});
    // a has no key, so its id "a" stands in and equals the key of a2. The shared name "Caixa"
    // plays no part, since it does not start with bangs.
    EXPECT_EQ(pairsOf(MorphMatcher::match(p, "s1", "s2")), QStringList{"a>a2:key"});
}

TEST(MorphMatcher, HiddenObjectsTakeNoPart)
{
    const Presentation p = twoSlides({"a", "b", "c"}, {"x", "y"},
                                     {named("a", "s1", "A", u"ka"_qs, true), named("b", "s1", "B", u"kb"_qs),
                                      named("c", "s1", "C", u"kc"_qs), named("x", "s2", "A", u"ka"_qs),
                                      named("y", "s2", "B", u"kb"_qs)});
    // The last two arguments hide further objects by id, first outgoing and then incoming. a is
    // hidden by its own flag, so x loses its partner and enters; y is hidden here, so b loses its
    // partner and leaves. c and y appear in no list.
    const MorphMatch m = MorphMatcher::match(p, "s1", "s2", {"c"}, {"y"});
    EXPECT_TRUE(m.pairs.empty());
    EXPECT_EQ(m.leaving, QStringList{"b"});
    EXPECT_EQ(m.entering, QStringList{"x"});
    // Without a hidden set c is a candidate again, while a stays out because of its own flag.
    EXPECT_EQ(MorphMatcher::candidates(p, "s1"), (QStringList{"b", "c"}));
}

TEST(MorphMatcher, MissingSlidesGiveTheEmptyMatch)
{
    // a and b would pair by key, so the empty results below come from the slide ids and not from a
    // lack of partners.
    const Presentation p = twoSlides({"a"}, {"b"}, {named("a", "s1", "A"), named("b", "s2", "B", u"a"_qs)});
    EXPECT_TRUE(MorphMatcher::match(p, "s1", "nada").isEmpty());
    // "a" exists but is a shape, and is treated like an unknown id.
    EXPECT_TRUE(MorphMatcher::match(p, "a", "s2").isEmpty());
    EXPECT_EQ(MorphMatcher::match(p, "nada", "s2").toString(), u"MorphMatch(0 pares, 0 saem, 0 entram)"_qs);
}

TEST(MorphMatcher, CarryTestComparesLookShapeTextAndGroupChildren)
{
    auto g1 = real::group("g1", "s1", {"c1"});
    auto g2 = real::group("g2", "s2", {"c2"});
    const Presentation p = twoSlides({"g1", "a"}, {"g2", "b"},
                                     {g1, g2, real::shape("c1", "g1"), real::shape("c2", "g2"), real::shape("a", "s1"),
                                      real::shape("b", "s2", real::textWithKeys({1}))});
    // The groups and their children have different ids and still count as the same, so ids are not
    // part of the comparison. The presentation is passed in because a group stores only child ids,
    // which have to be looked up.
    EXPECT_TRUE(MorphMatcher::sameContent(p, *g1, *g2));
    EXPECT_FALSE(MorphMatcher::sameContent(p, *p.object("a"), *p.object("b"))); // text differs
    EXPECT_FALSE(MorphMatcher::sameContent(p, *g1, *p.object("a")));            // kinds differ

    // A child moved inside the group breaks the carry.
    auto moved = real::shape("c2", "g2")->withFrame(EmuFrame(5, 0, 914400, 914400));
    const Presentation q = twoSlides({"g1"}, {"g2"}, {g1, g2, real::shape("c1", "g1"), moved});
    EXPECT_FALSE(MorphMatcher::sameContent(q, *g1, *g2));
    // A missing child as well.
    const Presentation r = real::unchecked({g1, g2, real::shape("c1", "g1")});
    // g2 still lists c2, but no such object exists; the answer is false, not an error.
    EXPECT_FALSE(MorphMatcher::sameContent(r, *g1, *g2));
}

// --- numbers and frames -------------------------------------------------------------

TEST(MorphLerp, NumbersStayPutWhenEqualAndRoundHalfAway)
{
    EXPECT_EQ(lerpInt(7, 7, 0.37), 7);
    EXPECT_EQ(lerpInt(0, 5, 0.5), 3);  // 2.5 → 3
    EXPECT_EQ(lerpInt(0, -5, 0.5), -3); // −2.5 → −3
    EXPECT_EQ(lerpInt(10, 20, 0), 10);
    EXPECT_EQ(lerpInt(10, 20, 1), 20);
    // Compared exactly: equal ends must give back the very same number, even with t far outside 0
    // to 1, so that an unchanged property does not drift.
    EXPECT_EQ(lerpDouble(0.1, 0.1, 123.0), 0.1);
    EXPECT_DOUBLE_EQ(lerpDouble(1, 3, 0.25), 1.5);
}

TEST(MorphLerp, AnglesTurnTheShorterWay)
{
    // The short way from 350 to 10 is +20, so halfway is 360. Plain interpolation would give 180
    // and spin the object almost all the way round.
    EXPECT_DOUBLE_EQ(lerpAngle(350, 10, 0.5), 360);
    EXPECT_DOUBLE_EQ(lerpAngle(350, 10, 1), 370); // the same angle as 10, not wrapped
    // The step is -20, so the end is -10, the same direction as 350.
    EXPECT_DOUBLE_EQ(lerpAngle(10, 350, 1), -10);
    // Both ways are equally long here, so the direction is a fixed rule and not a result of
    // rounding.
    EXPECT_DOUBLE_EQ(lerpAngle(0, 180, 1), -180); // a half turn goes backwards
    EXPECT_DOUBLE_EQ(lerpAngle(30, 30, 0.7), 30);
}

TEST(EmuFrame, LerpMovesSizesAndTurnsWithTheIncomingFlips)
{
    const EmuFrame a(0, 100, 1000, 2000, 350, false, false);
    const EmuFrame b(1001, 100, 0, 4000, 10, true, false);
    const EmuFrame mid = EmuFrame::lerp(a, b, 0.5);
    EXPECT_EQ(mid.x(), 501); // 500.5 rounds up
    EXPECT_EQ(mid.y(), 100);
    EXPECT_EQ(mid.width(), 500);
    EXPECT_EQ(mid.height(), 3000);
    EXPECT_DOUBLE_EQ(mid.rotation(), 0); // 360, normalised by the frame
    // A flip has no halfway state, so the incoming frame's flag applies as a whole.
    EXPECT_TRUE(mid.flipH());
    EXPECT_DOUBLE_EQ(EmuFrame::lerp(a, b, 0.25).rotation(), 355);
    // The angle reaches 370 at t = 1; the frame normalises it to 10, which is what makes the
    // result equal to b.
    EXPECT_EQ(EmuFrame::lerp(a, b, 1), b);
    EXPECT_EQ(EmuFrame::lerp(a, a, 0.3), a);
    // Sizes never go below zero, even when t overshoots.
    EXPECT_EQ(EmuFrame::lerp(a, b, 2).width(), 0);
}

// --- looks --------------------------------------------------------------------------

TEST(MorphLerp, ColoursMixChannelsAndAlpha)
{
    const auto red = FixedColor::make(0xFF0000);
    const auto blue = FixedColor::make(0x0000FF, 0.5);
    EXPECT_EQ(lerpColor(red, FixedColor::make(0xFF0000), 0.5), red);
    const auto mid = lerpColor(red, blue, 0.5);
    ASSERT_TRUE(mid);
    // Each channel is mixed on its own: red falls from 255 to 127.5 and blue rises to 127.5, and
    // both round to 128, which is 0x80.
    EXPECT_EQ(mid->rgb, 0x800080);
    EXPECT_DOUBLE_EQ(mid->alpha, 0.75);
    EXPECT_EQ(lerpColor(red, blue, 1.5)->alpha, 0.25);  // 1 - 0.75
    // Unclamped, alpha would be 1 - 3 * 0.5 = -0.5.
    EXPECT_EQ(lerpColor(red, blue, 3)->alpha, 0.0);     // clamped
    // A theme colour has no channel values of its own to mix, so the result is null.
    EXPECT_EQ(lerpColor(red, ThemeColor::make(ThemeColorRole::accent1), 0.5), nullptr);
    EXPECT_EQ(transparentColor(*red)->rgb, 0xFF0000);
    EXPECT_EQ(transparentColor(*red)->alpha, 0.0);
}

TEST(MorphLerp, FillsFadeThroughTheirOwnTransparentColour)
{
    const Ref<Fill> red = solid(0xFF0000);
    // Red to no fill ends at red with alpha 0, not at black.
    const auto end = lerpFill(red, NoFill::instance(), 1);
    ASSERT_TRUE(end);
    EXPECT_EQ(colorOf(end).rgb, 0xFF0000);
    EXPECT_EQ(colorOf(end).alpha, 0.0);
    // The missing fill is treated as red with alpha 0, so a quarter of the way in the colour is
    // already full red and only alpha has moved.
    const auto start = lerpFill(NoFill::instance(), red, 0.25);
    EXPECT_EQ(colorOf(start).rgb, 0xFF0000);
    EXPECT_DOUBLE_EQ(colorOf(start).alpha, 0.25);
    EXPECT_EQ(lerpFill(red, solid(0xFF0000), 0.5), red);
    EXPECT_EQ(colorOf(lerpFill(red, solid(0x0000FF), 0.5)).rgb, 0x800080);
    // Unsettled theme colours and mixed kinds do not interpolate.
    EXPECT_EQ(lerpFill(ColorFill::make(ThemeColor::make(ThemeColorRole::accent1)), red, 0.5), nullptr);
    EXPECT_EQ(lerpFill(red, PictureFill::make("i1"), 0.5), nullptr);
}

TEST(MorphLerp, GradientsAndPicturesNeedMatchingShapes)
{
    const auto g1 = GradientFill::make(GradientKind::linear, {{0, FixedColor::make(0)}, {1, FixedColor::make(0xFF)}},
                                       350, 0.5, 0.5);
    const auto g2 = GradientFill::make(GradientKind::linear,
                                       {{0.5, FixedColor::make(0xFF)}, {1, FixedColor::make(0xFF)}}, 10, 0, 1);
    // Stops are paired by index: position 0 to 0.5 gives 0.25, and blue 0 to 0xFF gives 127.5,
    // rounded to 0x80. The angle takes the short way from 350 to 10 and stays 360, because a
    // gradient does not normalise it as a frame does.
    const auto mid = lerpFill(g1, g2, 0.5);
    ASSERT_TRUE(mid);
    const auto& g = mid->as<GradientFill>();
    EXPECT_DOUBLE_EQ(g.stops[0].position, 0.25);
    EXPECT_EQ(g.stops[0].color->as<FixedColor>().rgb, 0x80);
    EXPECT_DOUBLE_EQ(g.angle, 360);
    EXPECT_DOUBLE_EQ(g.centerX, 0.25);
    EXPECT_DOUBLE_EQ(g.centerY, 0.75);
    // The stops are those of g2, so the gradient kind is what prevents the morph.
    EXPECT_EQ(lerpFill(g1, GradientFill::make(GradientKind::radial, g2->stops), 0.5), nullptr);
    // One stop against two leaves the second without a partner.
    EXPECT_EQ(lerpFill(g1, GradientFill::make(GradientKind::linear, {{0, FixedColor::make(0)}}), 0.5), nullptr);

    const auto p1 = PictureFill::make("i1", PictureFillMode::stretch, ImageCrop{0, 0, 1, 1}, 1.0);
    const auto p2 = PictureFill::make("i1", PictureFillMode::stretch, ImageCrop{0.5, 0, 0.5, 1}, 0.5);
    // Image id and fill mode agree, so crop and alpha can move: left 0 to 0.5 gives 0.25, and
    // alpha 1 to 0.5 gives 0.75. The two checks at the end change the id and then the mode, and
    // either one rules out the morph.
    const auto pm = lerpFill(p1, p2, 0.5);
    ASSERT_TRUE(pm);
    EXPECT_DOUBLE_EQ(pm->as<PictureFill>().crop.left, 0.25);
    EXPECT_DOUBLE_EQ(pm->as<PictureFill>().alpha, 0.75);
    EXPECT_EQ(lerpFill(p1, PictureFill::make("i2"), 0.5), nullptr);
    EXPECT_EQ(lerpFill(p1, PictureFill::make("i1", PictureFillMode::tile), 0.5), nullptr);
}

TEST(MorphLerp, ShadowsAppearByFadingInPlace)
{
    // dy equals dx and blur is twice dx, so an offset of 100 goes with the blur of 200 expected
    // below.
    auto shadow = [](bool visible, int rgb, double alpha, int64_t dx) {
        auto s = std::make_shared<OuterShadow>();
        s->visible = visible;
        s->color = FixedColor::make(rgb, alpha);
        s->dx = dx;
        s->dy = dx;
        s->blur = 2 * dx;
        return Ref<OuterShadow>(s);
    };
    const auto on = shadow(true, 0x000000, 0.4, 100);
    // The colour, alpha and offsets of the hidden shadow must not leak into the result; if they
    // were mixed in, dx would be 50 instead of 100.
    const auto off = shadow(false, 0x123456, 1, 0);
    const auto mid = lerpShadow(off, on, 0.5);
    ASSERT_TRUE(mid);
    EXPECT_TRUE(mid->visible);
    EXPECT_EQ(mid->dx, 100); // the visible side's offsets throughout
    EXPECT_EQ(mid->blur, 200);
    // The fade runs from 0 to the visible side's 0.4, so halfway is 0.2; the hidden side's own
    // alpha of 1 is ignored.
    EXPECT_DOUBLE_EQ(mid->color->as<FixedColor>().alpha, 0.2);
    EXPECT_EQ(lerpShadow(on, on, 0.5), on);
    const auto off2 = shadow(false, 0, 1, 5);
    // With neither shadow visible there is nothing to fade, so the incoming one is returned
    // although the offsets differ.
    EXPECT_EQ(lerpShadow(off, off2, 0.5), off2);
    // Copied from `on`, so the theme colour is the only difference and therefore the cause of the
    // null result.
    auto themed = std::make_shared<OuterShadow>(*on);
    themed->color = ThemeColor::make(ThemeColorRole::dark1);
    EXPECT_EQ(lerpShadow(on, themed, 0.5), nullptr);
    EXPECT_EQ(transparentShadow(*on)->color->as<FixedColor>().alpha, 0.0);
}

TEST(MorphLerp, AppearingLinesKeepTheirWidthAndOnlyFade)
{
    ResolvedAppearance a;
    a.fill = solid(0xFF0000);
    a.lineFill = NoFill::instance();
    a.lineWidth = 9525;
    ResolvedAppearance b = a;
    b.lineFill = solid(0x00FF00);
    b.lineWidth = 38100;
    b.opacity = 0.5;
    b.cornerRadius = 100;
    const auto mid = lerpAppearance(a, b, 0.5);
    ASSERT_TRUE(mid);
    // Only b draws a line, so its width holds for the whole morph. Mixing in the 9525 stored next
    // to a's empty line would make the line grow while it fades in.
    EXPECT_EQ(mid->lineWidth, 38100);
    EXPECT_DOUBLE_EQ(colorOf(mid->lineFill).alpha, 0.5);
    EXPECT_EQ(colorOf(mid->lineFill).rgb, 0x00FF00);
    // a still has its defaults, opacity 1 and radius 0, so halfway to 0.5 and 100 gives 0.75 here
    // and 50 for the radius.
    EXPECT_DOUBLE_EQ(mid->opacity, 0.75);
    EXPECT_EQ(mid->cornerRadius, 50);
    // The disappearing side keeps the width as well.
    EXPECT_EQ(lerpAppearance(b, a, 0.5)->lineWidth, 38100);
    // Two drawn lines interpolate their widths.
    ResolvedAppearance c = b;
    c.lineWidth = 19050;
    // (38100 + 19050) / 2 = 28575.
    EXPECT_EQ(lerpAppearance(b, c, 0.5)->lineWidth, 28575);

    // Dash patterns and arrowheads have no in-between. One mismatch rejects the whole appearance,
    // even if everything else is equal.
    ResolvedAppearance dashed = b;
    dashed.dash = Dash(DashPreset::dot);
    EXPECT_FALSE(lerpAppearance(b, dashed, 0.5));
    ResolvedAppearance arrow = b;
    arrow.tailEnd.type = ArrowType::triangle;
    EXPECT_FALSE(lerpAppearance(b, arrow, 0.5));
    EXPECT_EQ(*lerpAppearance(a, a, 0.5), a);
}

TEST(MorphLerp, GeometriesMorphOnlyWithinOnePreset)
{
    const auto ellipse = PresetGeometry::make("ellipse");
    const auto rect = PresetGeometry::make("rect");
    EXPECT_EQ(lerpGeometry(ellipse, rect, 0.5), nullptr);
    // Two separately made geometries are compared by their text, so the check does not depend on
    // which object comes back.
    EXPECT_EQ(lerpGeometry(rect, PresetGeometry::make("rect"), 0.5)->toString(), rect->toString());

    const auto r1 = PresetGeometry::make("roundRect", {{"adj", 10000}});
    const auto r2 = PresetGeometry::make("roundRect", {{"adj", 30000}});
    const auto mid = lerpGeometry(r1, r2, 0.5);
    ASSERT_TRUE(mid);
    EXPECT_EQ(mid->as<PresetGeometry>().adjusts.at("adj"), 20000);

    // A side without a stored value uses the preset's default.
    const int64_t fallback = PresetShapes::definition(u"roundRect")->adjustDefaults().at("adj");
    const auto half = lerpGeometry(PresetGeometry::make("roundRect"), r2, 0.5);
    ASSERT_TRUE(half);
    // The default is read from the preset and passed through lerpInt, so the expectation follows
    // both the preset table and the rounding rule.
    EXPECT_EQ(half->as<PresetGeometry>().adjusts.at("adj"), lerpInt(fallback, 30000, 0.5));
    // A name neither the other side nor the preset knows: no morph.
    EXPECT_EQ(lerpGeometry(PresetGeometry::make("rect", {{"zz", 1}}), PresetGeometry::make("rect", {{"zz", 2}}), 0.5)
                  ->as<PresetGeometry>()
                  .adjusts.at("zz"),
              2); // 1.5 rounds to 2: both sides have it
    // Only one side stores "zz" and the preset has no default for it, so there is no second value
    // to interpolate towards.
    EXPECT_EQ(lerpGeometry(PresetGeometry::make("rect", {{"zz", 1}}), rect, 0.5), nullptr);
}

TEST(ResolvedObject, LerpInterpolatesShapesPicturesAndConnectors)
{
    // Fills in only object, frame and geometry; the rest keeps its defaults, so appearance and
    // text do not influence the results below.
    auto resolved = [](Ref<SlideObject> object, EmuFrame frame, Ref<ShapeGeometry> geometry) {
        ResolvedObject r;
        r.object = std::move(object);
        r.frame = frame;
        r.geometry = std::move(geometry);
        return r;
    };
    const auto shapeA = real::shape("a", "s1");
    const auto shapeB = real::shape("b", "s2");
    const ResolvedObject a = resolved(shapeA, EmuFrame(0, 0, 100, 100, 350), PresetGeometry::make("rect"));
    ResolvedObject b = resolved(shapeB, EmuFrame(100, 0, 100, 100, 10), PresetGeometry::make("rect"));
    // Set on the incoming side only, so the later check can tell that the chain is taken from b.
    b.inheritsFrom = {shapeA};
    const auto mid = ResolvedObject::lerp(a, b, 0.5);
    ASSERT_TRUE(mid);
    // The result stands for the incoming object while its frame is still on the way from a to b.
    EXPECT_EQ(mid->object, shapeB);
    EXPECT_EQ(mid->frame.x(), 50);
    EXPECT_DOUBLE_EQ(mid->frame.rotation(), 0);
    EXPECT_EQ(mid->inheritsFrom, b.inheritsFrom);
    EXPECT_FALSE(mid->body);

    // An ellipse and a rectangle fuse instead.
    EXPECT_EQ(ResolvedObject::lerp(a, resolved(shapeB, b.frame, PresetGeometry::make("ellipse")), 0.5), nullptr);
    // Different kinds never interpolate.
    EXPECT_EQ(ResolvedObject::lerp(a, resolved(real::picture("p", "s2", "i1"), b.frame, nullptr), 0.5), nullptr);

    // The same picture with a new crop morphs its crop; another picture does not.
    const auto p1 = makeRef<ImageObject>("p1", real::baseIn("s1"), "i1", ImageCrop{0, 0, 1, 1});
    const auto p2 = makeRef<ImageObject>("p2", real::baseIn("s2"), "i1", ImageCrop{0.2, 0, 0.8, 1}, nullptr, 0.4);
    const auto pic = ResolvedObject::lerp(resolved(p1, a.frame, nullptr), resolved(p2, b.frame, nullptr), 0.5);
    ASSERT_TRUE(pic);
    // Crop and brightness belong to the image object and not to ResolvedObject, so the result
    // holds an image with new values under the incoming id. The cast is unchecked and relies on
    // both inputs being images.
    const auto& image = static_cast<const ImageObject&>(*pic->object);
    EXPECT_DOUBLE_EQ(image.crop().left, 0.1);
    // p1 leaves brightness at its default of 0, so halfway to 0.4 is 0.2.
    EXPECT_DOUBLE_EQ(image.brightness(), 0.2);
    EXPECT_EQ(image.id(), "p2");
    EXPECT_EQ(ResolvedObject::lerp(resolved(p1, a.frame, nullptr),
                                   resolved(real::picture("p3", "s2", "i2"), b.frame, nullptr), 0.5),
              nullptr);

    // Connectors of one kind interpolate their adjust values.
    const auto c1 = makeRef<ConnectorObject>("c1", real::baseIn("s1"), ConnectorKind::elbow, std::vector<int64_t>{0});
    const auto c2 = makeRef<ConnectorObject>("c2", real::baseIn("s2"), ConnectorKind::elbow,
                                             std::vector<int64_t>{100000});
    const auto line = ResolvedObject::lerp(resolved(c1, a.frame, nullptr), resolved(c2, b.frame, nullptr), 0.25);
    ASSERT_TRUE(line);
    // A quarter of the way from 0 to 100000 is 25000.
    EXPECT_EQ(static_cast<const ConnectorObject&>(*line->object).adjusts(), std::vector<int64_t>{25000});
    // Has the same adjust values as c2, so the connector kind alone makes the next result null.
    const auto c3 = makeRef<ConnectorObject>("c3", real::baseIn("s2"), ConnectorKind::curved,
                                             std::vector<int64_t>{100000});
    EXPECT_EQ(ResolvedObject::lerp(resolved(c1, a.frame, nullptr), resolved(c3, b.frame, nullptr), 0.5), nullptr);
}

TEST(MorphMode, TextForms)
{
    EXPECT_EQ(toString(MorphMode::fuse), u"MorphMode.fuse"_qs);
    EXPECT_EQ(toString(MorphMatchBy::key), u"MorphMatchBy.key"_qs);
}

} // namespace morph_test
