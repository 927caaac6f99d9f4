/*
 * Exercises the value types that describe how an object is painted: fills, dashes, arrow heads,
 * shadows, strokes and the AppearanceProps that bundles them. A field may be unset, and inherit
 * then takes it from a fallback, while a set field always wins. Other functions replace media ids
 * or settle theme colours into fixed ones. They take a shared value and return the same pointer
 * when there is nothing to replace; gradients are the exception when colours are settled. Equality
 * goes by content, so tests compare pointers only where reuse itself is the point.
 */
#include "model/style/appearance_props.h"
#include "model/style/color_map.h"
#include "model/style/theme_colors.h"

#include <gtest/gtest.h>

#include <cmath>

namespace appearance_test {

using namespace pellavo::model;

namespace {

using R = ThemeColorRole;
using K = ColorAdjustmentKind;

Ref<Fill> red()
{
    return ColorFill::make(FixedColor::make(0xFF0000));
}

// The fill names a role and holds no colour of its own until a theme and a colour map settle it.
Ref<Fill> accent(R role = R::accent1, std::vector<ColorAdjustment> adjustments = {})
{
    return ColorFill::make(ThemeColor::make(role, std::move(adjustments)));
}

// Designated initialisers let each test name just the fields it sets; those left out count as
// unset, which is what inherit looks at.
Ref<StrokeProps> stroke(StrokeProps s)
{
    return makeRef<StrokeProps>(std::move(s));
}

Ref<AppearanceProps> appearance(AppearanceProps a)
{
    return makeRef<AppearanceProps>(std::move(a));
}

// A mapping that changes nothing, used to check that an unchanged id does not cause a copy.
QString sameId(const QString& id)
{
    return id;
}

} // namespace

// ---- fills ----

TEST(Fill, EqualityFollowsKindAndFields)
{
    // A separately created NoFill equals the shared instance, so code may compare fills by value
    // without caring where they came from.
    EXPECT_EQ(*NoFill::instance(), *makeRef<NoFill>());
    EXPECT_EQ(NoFill::instance()->hash(), makeRef<NoFill>()->hash());
    EXPECT_FALSE(*NoFill::instance() == *red());
    EXPECT_EQ(*red(), *red());
    // The same red at half alpha is a different fill.
    EXPECT_FALSE(*red() == *ColorFill::make(FixedColor::make(0xFF0000, 0.5)));
    // A theme colour never equals the fixed colour it would settle to.
    EXPECT_FALSE(*ColorFill::make(FixedColor::make(0x4472C4)) == *accent());

    // The two crops differ only in their last number, 0.5 against 0.6, so each part of the crop
    // has to take part in the comparison.
    const auto a = PictureFill::make("m1", PictureFillMode::stretch, {0.1, 0.2, 0.5, 0.5}, 1.0);
    const auto b = PictureFill::make("m1", PictureFillMode::stretch, {0.1, 0.2, 0.5, 0.6}, 1.0);
    EXPECT_FALSE(*a == *b);
    EXPECT_EQ(*a, *PictureFill::make("m1", PictureFillMode::stretch, {0.1, 0.2, 0.5, 0.5}, 1.0));
    EXPECT_FALSE(*a == *PictureFill::make("m1", PictureFillMode::tile, {0.1, 0.2, 0.5, 0.5}, 1.0));

    const auto g1 = GradientFill::make(GradientKind::linear, {{0, FixedColor::make(0)}, {1, ThemeColor::make(R::accent2)}}, 90);
    const auto g2 = GradientFill::make(GradientKind::linear, {{0, FixedColor::make(0)}, {1, ThemeColor::make(R::accent2)}}, 90);
    // Differs from g1 only in the position of its last stop, 0.9 instead of 1.
    const auto g3 = GradientFill::make(GradientKind::linear, {{0, FixedColor::make(0)}, {0.9, ThemeColor::make(R::accent2)}}, 90);
    EXPECT_EQ(*g1, *g2);
    EXPECT_EQ(g1->hash(), g2->hash());
    EXPECT_FALSE(*g1 == *g3);
    EXPECT_FALSE(*g1 == *GradientFill::make(GradientKind::radial, g1->stops, 90));
    // NaN is unequal to itself, so two gradients built alike still differ. The number is compared
    // as a plain double, without special treatment.
    EXPECT_FALSE(*GradientFill::make(GradientKind::linear, {}, std::nan("")) == *GradientFill::make(GradientKind::linear, {}, std::nan("")));
}

TEST(Fill, ColorFillHashesLikeItsColour)
{
    const Ref<ColorValue> c = ThemeColor::make(R::accent3, {{K::lumMod, 50000}});
    // The fill mixes nothing of its own into the hash, so a fill and its colour hash to the same
    // number.
    EXPECT_EQ(ColorFill(c).hash(), c->hash());
}

TEST(Fill, MediaIdsAndRemapping)
{
    const Ref<Fill> picture = PictureFill::make("m1", PictureFillMode::tile, {0.1, 0, 0.9, 1}, 0.5);
    EXPECT_EQ(picture->mediaIds(), QStringList{"m1"});
    EXPECT_TRUE(red()->mediaIds().isEmpty());
    EXPECT_TRUE(NoFill::instance()->mediaIds().isEmpty());

    // The id comes back unchanged, so the original fill is reused instead of an equal copy.
    EXPECT_EQ(Fill::withMediaId(picture, sameId).get(), picture.get());
    const auto moved = Fill::withMediaId(picture, [](const QString& id) { return id + "-new"; });
    ASSERT_NE(moved.get(), picture.get());
    // The new fill has to carry over everything but the id. Mode, crop and alpha are set to
    // distinctive values above so that a forgotten one shows.
    const auto& p = moved->as<PictureFill>();
    EXPECT_EQ(p.mediaId, "m1-new");
    EXPECT_EQ(p.mode, PictureFillMode::tile);
    EXPECT_EQ(p.crop, (ImageCrop{0.1, 0, 0.9, 1}));
    EXPECT_EQ(p.alpha, 0.5);

    int calls = 0;
    // Counts the calls to show that the mapping is not run at all for a fill without media or for
    // null.
    const auto counting = [&calls](const QString& id) { ++calls; return id + "x"; };
    const Ref<Fill> color = red();
    EXPECT_EQ(Fill::withMediaId(color, counting).get(), color.get());
    EXPECT_EQ(Fill::withMediaId(nullptr, counting), nullptr);
    EXPECT_EQ(calls, 0);
}

TEST(Fill, WithFixedColors)
{
    const auto& office = ThemeColors::office();
    const auto& standard = ColorMap::standard();

    const Ref<Fill> fixed = red();
    // A fixed colour, NoFill and a picture hold no theme colour, so each comes back as the same
    // object; null stays null.
    EXPECT_EQ(Fill::withFixedColors(fixed, office, standard).get(), fixed.get());
    const Ref<Fill> none = NoFill::instance();
    EXPECT_EQ(Fill::withFixedColors(none, office, standard).get(), none.get());
    const Ref<Fill> picture = PictureFill::make("m");
    EXPECT_EQ(Fill::withFixedColors(picture, office, standard).get(), picture.get());
    EXPECT_EQ(Fill::withFixedColors(nullptr, office, standard), nullptr);

    // Adjustments count in 100000ths. lumMod 75000 takes accent1, 4472C4, to 75 percent of its
    // luminance, which gives 2F5597, and alpha 40000 becomes an alpha of 0.4.
    const auto settled = Fill::withFixedColors(accent(R::accent1, {{K::lumMod, 75000}, {K::alpha, 40000}}), office, standard);
    EXPECT_EQ(*settled, *ColorFill::make(FixedColor::make(0x2F5597, 0.4)));

    const auto gradient = GradientFill::make(GradientKind::radial,
                                             {{0.0, FixedColor::make(0x010203, 0.5)}, {0.7, ThemeColor::make(R::text1)}},
                                             0.0, 0.25, 0.75);
    const Ref<Fill> g = gradient;
    // The role text1 is looked up through the colour map before the theme. This map sends it to
    // light1, so it settles to white rather than to the dark text colour.
    const auto dark = ColorMap::standard().withSlot(R::text1, ThemeSlot::light1);
    const auto out = Fill::withFixedColors(g, office, dark);
    ASSERT_NE(out.get(), g.get());
    const auto& og = out->as<GradientFill>();
    EXPECT_EQ(og.gradientKind, GradientKind::radial);
    EXPECT_EQ(og.centerX, 0.25);
    EXPECT_EQ(og.centerY, 0.75);
    ASSERT_EQ(og.stops.size(), 2u);
    // The fixed stop reuses its colour object; only the themed stop gets a new one.
    EXPECT_EQ(og.stops[0].color.get(), gradient->stops[0].color.get());
    EXPECT_EQ(og.stops[1].position, 0.7);
    EXPECT_EQ(*og.stops[1].color, FixedColor(0xFFFFFF));

    // An all-fixed gradient still comes back new but equal.
    const Ref<Fill> fixedGradient = GradientFill::make(GradientKind::linear, {{0, FixedColor::make(1)}}, 45);
    const auto again = Fill::withFixedColors(fixedGradient, office, standard);
    // For gradients a new pointer is therefore no sign that a colour changed; compare the values
    // to find out.
    EXPECT_NE(again.get(), fixedGradient.get());
    EXPECT_EQ(*again, *fixedGradient);
}

TEST(Fill, TextForms)
{
    EXPECT_EQ(NoFill::instance()->toString(), "NoFill");
    // Alpha is left out of the text when the colour is opaque, and the hex digits are lower case.
    EXPECT_EQ(red()->toString(), "ColorFill(FixedColor(#ff0000))");
    EXPECT_EQ(GradientFill::make(GradientKind::linear, {{0, FixedColor::make(0)}, {1, FixedColor::make(1)}})->toString(),
              "GradientFill(linear, 2 pontos)");
    EXPECT_EQ(PictureFill::make("media-7")->toString(), "PictureFill(media-7)");
    EXPECT_EQ((ColorStop{0.5, ThemeColor::make(R::accent2)}).toString(), "ColorStop(0.5, ThemeColor(accent2))");
    EXPECT_EQ(toString(GradientKind::radial), "GradientKind.radial");
    EXPECT_EQ(toString(PictureFillMode::tile), "PictureFillMode.tile");
}

// ---- line values ----

TEST(LineValues, EnumerationOrdersAndNames)
{
    // Pins the numeric values: an enumerator inserted or moved before these would shift them and
    // fail here.
    EXPECT_EQ(int(ArrowType::open), 5);
    EXPECT_EQ(int(ArrowSize::large), 2);
    // The count must be one more than the last preset, because the loop below casts each number
    // from 0 to count - 1 into a DashPreset.
    EXPECT_EQ(int(DashPreset::sysDashDotDot), kDashPresetCount - 1);
    EXPECT_EQ(int(LineCap::square), 2);
    EXPECT_EQ(int(LineJoin::bevel), 2);
    EXPECT_EQ(int(StrokeAlign::inside), 1);
    EXPECT_EQ(toString(LineCap::round), "LineCap.round");
    EXPECT_EQ(toString(LineJoin::miter), "LineJoin.miter");
    EXPECT_EQ(toString(StrokeAlign::center), "StrokeAlign.center");
    EXPECT_EQ(toString(ArrowType::stealth), "ArrowType.stealth");
    EXPECT_EQ(toString(ArrowSize::small), "ArrowSize.small");
    EXPECT_EQ(toString(DashPreset::longDashDotDot), "DashPreset.longDashDotDot");
    // Each preset's name must parse back to the same preset, so a name missing from either
    // direction is caught.
    for (int i = 0; i < kDashPresetCount; ++i)
        EXPECT_EQ(dashPresetFromName(dashPresetName(DashPreset(i))), DashPreset(i));
    EXPECT_EQ(arrowTypeFromName(u"oval"), ArrowType::oval);
    // A name that is not known gives an empty optional, not a default arrow type.
    EXPECT_FALSE(arrowTypeFromName(u"arrow"));
    EXPECT_EQ(lineCapFromName(u"flat"), LineCap::flat);
}

TEST(LineValues, DashesAndArrowHeads)
{
    EXPECT_EQ(Dash::custom({100000, 200000}), Dash::custom({100000, 200000}));
    EXPECT_EQ(Dash::custom({100000, 200000}).hash(), Dash::custom({100000, 200000}).hash());
    // The lengths of the lists count: a trailing 0 is an entry like any other and is not trimmed.
    EXPECT_FALSE(Dash::custom({100000}) == Dash::custom({100000, 0}));
    // A custom dash without entries is not the same value as the solid preset.
    EXPECT_FALSE(Dash(DashPreset::solid) == Dash::custom({}));
    EXPECT_EQ(Dash(DashPreset::sysDot).toString(), "Dash(sysDot)");
    EXPECT_EQ(Dash::custom({100000, 200000}).toString(), "Dash.custom([100000, 200000])");

    const ArrowHead plain;
    EXPECT_EQ(plain.type, ArrowType::none);
    EXPECT_EQ(plain.width, ArrowSize::medium);
    EXPECT_EQ(plain.length, ArrowSize::medium);
    // The sizes take part in equality even when the type is none.
    EXPECT_FALSE(plain == (ArrowHead{ArrowType::none, ArrowSize::medium, ArrowSize::large}));
    EXPECT_EQ((ArrowHead{ArrowType::triangle}).toString(), "ArrowHead(triangle)");
}

TEST(OuterShadow, NoneConstantAndText)
{
    const auto& none = OuterShadow::none();
    EXPECT_EQ(none.get(), OuterShadow::none().get());
    // The no-shadow value still has a colour, black at 0.35, so code may read the colour without
    // first asking whether the shadow is visible.
    EXPECT_FALSE(none->visible);
    EXPECT_EQ(*none->color, FixedColor(0, 0.35));
    EXPECT_EQ(none->toString(), "OuterShadow.none");
    const OuterShadow s{true, FixedColor::make(0, 0.5), 38100, -12700, 50800};
    EXPECT_EQ(s.toString(), "OuterShadow(FixedColor(#000000, 0.5), 38100, -12700, blur 50800)");
    EXPECT_EQ(s, (OuterShadow{true, FixedColor::make(0, 0.5), 38100, -12700, 50800}));
    // Only the blur differs, by one unit, and that is enough to make the shadows unequal.
    EXPECT_FALSE(s == (OuterShadow{true, FixedColor::make(0, 0.5), 38100, -12700, 50801}));
}

TEST(OuterShadow, ResolvedColourKeepsEverythingElse)
{
    const auto fixed = makeRef<OuterShadow>(OuterShadow{true, FixedColor::make(0x102030), 1, 2, 3});
    // With a fixed colour there is nothing to resolve, and the same object comes back.
    EXPECT_EQ(OuterShadow::withResolvedColor(fixed, ThemeColors::office(), ColorMap::standard()).get(), fixed.get());

    // An invisible shadow is resolved as well. accent2 with alpha 50000 becomes ED7D31 at 0.5,
    // while the flag and the numbers 4, 5 and 6 must come through unchanged.
    const auto themed = makeRef<OuterShadow>(OuterShadow{false, ThemeColor::make(R::accent2, {{K::alpha, 50000}}), 4, 5, 6});
    const auto out = OuterShadow::withResolvedColor(themed, ThemeColors::office(), ColorMap::standard());
    EXPECT_EQ(*out, (OuterShadow{false, FixedColor::make(0xED7D31, 0.5), 4, 5, 6}));
}

// ---- strokes ----

TEST(StrokeProps, InheritsFieldByField)
{
    const auto own = stroke({.width = 12700});
    const auto fallback = stroke({.fill = red(), .width = 25400, .dash = Dash(DashPreset::dash)});
    const auto out = StrokeProps::inherit(own, fallback);
    // The width 12700 is the receiver's own and beats 25400; fill and dash were unset and come
    // from the fallback.
    EXPECT_EQ(*out, (StrokeProps{.fill = red(), .width = 12700, .dash = Dash(DashPreset::dash)}));

    EXPECT_EQ(StrokeProps::inherit(own, StrokeProps::empty()).get(), own.get());
    // A fresh object with no field set has the same effect as the shared empty one, so the
    // shortcut depends on the fields and not on the address.
    EXPECT_EQ(StrokeProps::inherit(own, makeRef<StrokeProps>()).get(), own.get());

    // Sets all the fields that a stroke can inherit, so the two checks below cover each of them in
    // both directions.
    const auto every = stroke({.fill = NoFill::instance(),
                               .width = 1,
                               .dash = Dash::custom({1, 2}),
                               .cap = LineCap::round,
                               .join = LineJoin::bevel,
                               .headEnd = ArrowHead{ArrowType::oval},
                               .tailEnd = ArrowHead{ArrowType::diamond},
                               .alignment = StrokeAlign::inside});
    // The receiver always wins, NoFill included.
    EXPECT_EQ(*StrokeProps::inherit(every, fallback), *every);
    // The opposite direction: an empty receiver must take over each field, so one that inherit
    // forgets would show up here.
    EXPECT_EQ(*StrokeProps::inherit(StrokeProps::empty(), every), *every);
}

TEST(StrokeProps, MediaIdsAndText)
{
    const auto s = stroke({.fill = PictureFill::make("m2"), .width = 9525});
    EXPECT_EQ(s->mediaIds(), QStringList{"m2"});
    EXPECT_EQ(StrokeProps::withMediaIds(s, sameId).get(), s.get());
    // The id changes, so a new stroke is made, and its width has to come along.
    const auto moved = StrokeProps::withMediaIds(s, [](const QString&) { return QStringLiteral("m9"); });
    EXPECT_EQ(moved->mediaIds(), QStringList{"m9"});
    EXPECT_EQ(moved->width, 9525);

    EXPECT_EQ(StrokeProps::empty()->toString(), "StrokeProps()");
    // The round cap does not appear in the text, so two strokes that print alike are not
    // necessarily equal.
    EXPECT_EQ(StrokeProps({.width = 12700, .cap = LineCap::round}).toString(), "StrokeProps(w=12700)");
    EXPECT_EQ(StrokeProps({.fill = NoFill::instance(), .width = 1, .dash = DashPreset::dot}).toString(),
              "StrokeProps(NoFill, w=1, Dash(dot))");
}

// ---- appearance ----

TEST(AppearanceProps, EmptinessLooksIntoTheStroke)
{
    EXPECT_TRUE(AppearanceProps::empty()->isEmpty());
    // The stroke of an empty appearance is the shared empty stroke and not null, so its fields can
    // be read without a check.
    EXPECT_EQ(AppearanceProps::empty()->stroke.get(), StrokeProps::empty().get());
    EXPECT_TRUE(AppearanceProps{}.isEmpty());
    // One field set inside the stroke is enough to make the whole appearance non-empty.
    EXPECT_FALSE(AppearanceProps{.stroke = stroke({.cap = LineCap::flat})}.isEmpty());
    // A corner radius of 0 is a set value. Taking it for unset would let a fallback's radius
    // through.
    EXPECT_FALSE(AppearanceProps{.cornerRadius = 0}.isEmpty());
    EXPECT_FALSE(AppearanceProps{.shadow = OuterShadow::none()}.isEmpty());
}

TEST(AppearanceProps, InheritReturnsTheReceiverWhenTheFallbackSetsNothing)
{
    const auto own = appearance({.fill = red(), .opacity = 0.5});
    EXPECT_EQ(AppearanceProps::inherit(own, AppearanceProps::empty()).get(), own.get());
    EXPECT_EQ(AppearanceProps::inherit(own, appearance({})).get(), own.get());
    // The fallback has a stroke object of its own, but no field in it is set, so it still counts
    // as setting nothing.
    EXPECT_EQ(AppearanceProps::inherit(own, appearance({.stroke = makeRef<StrokeProps>()})).get(), own.get());
}

TEST(AppearanceProps, InheritFillsUnsetFieldsOnly)
{
    // NoFill is a set value and blocks the fallback's colour.
    const auto noFill = appearance({.fill = NoFill::instance()});
    const auto colored = appearance({.fill = red(), .shadow = OuterShadow::none(), .opacity = 0.25, .cornerRadius = 100});
    const auto out = AppearanceProps::inherit(noFill, colored);
    EXPECT_TRUE(out->fill->is<NoFill>());
    // The explicit no-shadow is inherited like any other value, as the same shared object.
    EXPECT_EQ(out->shadow.get(), OuterShadow::none().get());
    EXPECT_EQ(out->opacity, 0.25);
    EXPECT_EQ(out->cornerRadius, 100);

    // Stroke fields merge one by one.
    const auto widthOnly = appearance({.stroke = stroke({.width = 12700})});
    const auto fillAndDash = appearance({.stroke = stroke({.fill = red(), .dash = Dash(DashPreset::sysDash)})});
    // Strokes are not taken as a block: the receiver's width joins the fallback's fill and dash,
    // though both sides have a stroke.
    const auto merged = AppearanceProps::inherit(widthOnly, fillAndDash);
    EXPECT_EQ(*merged->stroke, (StrokeProps{.fill = red(), .width = 12700, .dash = Dash(DashPreset::sysDash)}));

    // A fallback that only sets a line width gives a new value with the receiver's own fields.
    const auto rich = appearance({.fill = red(), .opacity = 0.9});
    // The receiver has no stroke field set, so the width 3 comes in while fill and opacity stay.
    const auto widened = AppearanceProps::inherit(rich, appearance({.stroke = stroke({.width = 3})}));
    EXPECT_NE(widened.get(), rich.get());
    EXPECT_EQ(*widened, (AppearanceProps{.fill = red(), .stroke = stroke({.width = 3}), .opacity = 0.9}));

    // Nearest first: a is consulted fully before b.
    const auto a = appearance({.opacity = 0.1});
    const auto b = appearance({.opacity = 0.2, .cornerRadius = 7});
    // The inner call settles opacity at 0.1, so b can no longer supply its 0.2 and adds only the
    // radius 7. Consulting b before a would give 0.2.
    const auto chained = AppearanceProps::inherit(AppearanceProps::inherit(appearance({}), a), b);
    EXPECT_EQ(chained->opacity, 0.1);
    EXPECT_EQ(chained->cornerRadius, 7);
}

TEST(AppearanceProps, MediaIdsListFillThenLine)
{
    const auto a = appearance({.fill = PictureFill::make("pic"), .stroke = stroke({.fill = PictureFill::make("pic")})});
    // An id used by both the fill and the line is listed twice; a caller that wants each id once
    // has to remove duplicates itself.
    EXPECT_EQ(a->mediaIds(), (QStringList{"pic", "pic"}));
    const auto b = appearance({.fill = red(), .stroke = stroke({.fill = PictureFill::make("line")})});
    EXPECT_EQ(b->mediaIds(), QStringList{"line"});
    EXPECT_TRUE(AppearanceProps::empty()->mediaIds().isEmpty());

    EXPECT_EQ(AppearanceProps::withMediaIds(a, sameId).get(), a.get());
    const auto renamed = AppearanceProps::withMediaIds(b, [](const QString& id) { return "new-" + id; });
    EXPECT_EQ(renamed->mediaIds(), QStringList{"new-line"});
    // Only the line had media, so the new appearance goes on sharing the old fill object.
    EXPECT_EQ(renamed->fill.get(), b->fill.get());
}

TEST(AppearanceProps, WithFixedColors)
{
    const auto& office = ThemeColors::office();
    const auto& standard = ColorMap::standard();

    const auto allFixed = appearance({.fill = red(),
                                      .stroke = stroke({.fill = ColorFill::make(FixedColor::make(1)), .width = 5}),
                                      .shadow = OuterShadow::none(),
                                      .opacity = 0.5});
    // Fill, line and shadow all have fixed colours already, the no-shadow value included, so the
    // appearance is reused as it is.
    EXPECT_EQ(AppearanceProps::withFixedColors(allFixed, office, standard).get(), allFixed.get());

    const auto withGradient = appearance({.fill = GradientFill::make(GradientKind::linear, {{0, FixedColor::make(2)}})});
    const auto regradient = AppearanceProps::withFixedColors(withGradient, office, standard);
    // A gradient is rebuilt even when its stops are fixed, and the appearance around it is then
    // new too, though equal.
    EXPECT_NE(regradient.get(), withGradient.get());
    EXPECT_EQ(*regradient, *withGradient);

    // A stroke without a fill keeps every line property; only theme colours change.
    const auto line = stroke({.width = 12700,
                              .dash = Dash(DashPreset::dashDot),
                              .cap = LineCap::square,
                              .join = LineJoin::miter,
                              .headEnd = ArrowHead{ArrowType::triangle},
                              .tailEnd = ArrowHead{ArrowType::open, ArrowSize::large, ArrowSize::small},
                              .alignment = StrokeAlign::inside});
    const auto themedFill = appearance({.fill = accent(R::accent1, {{K::alpha, 25000}}), .stroke = line, .cornerRadius = 9});
    const auto fixed = AppearanceProps::withFixedColors(themedFill, office, standard);
    // The line has no fill to settle, so the stroke object itself is reused inside the new
    // appearance.
    EXPECT_EQ(fixed->stroke.get(), line.get());
    // alpha 25000 settles to 0.25, and accent1 without other adjustments keeps its 4472C4.
    EXPECT_EQ(*fixed->fill, *ColorFill::make(FixedColor::make(0x4472C4, 0.25)));
    EXPECT_EQ(fixed->cornerRadius, 9);

    // A themed line fill is replaced and the rest of the line kept.
    StrokeProps themedLine = *line;
    // Works on a copy of the line, so the fill is the only difference and any other line property
    // that gets lost makes the comparison below fail.
    themedLine.fill = accent(R::text2);
    const auto a = appearance({.stroke = makeRef<StrokeProps>(themedLine),
                               .shadow = makeRef<OuterShadow>(OuterShadow{true, ThemeColor::make(R::dark1), 1, 1, 1})});
    const auto b = AppearanceProps::withFixedColors(a, office, standard);
    StrokeProps expectedLine = *line;
    // 44546A is what text2 settles to with the office colours and the standard map.
    expectedLine.fill = ColorFill::make(FixedColor::make(0x44546A));
    EXPECT_EQ(*b->stroke, expectedLine);
    EXPECT_EQ(*b->shadow->color, FixedColor(0));
}

TEST(AppearanceProps, EqualityHashAndText)
{
    // The two values hold separately built fills and strokes, so they can only be equal if the
    // comparison looks behind the references.
    const AppearanceProps a{.fill = red(), .stroke = stroke({.width = 1}), .opacity = 0.5};
    const AppearanceProps b{.fill = red(), .stroke = stroke({.width = 1}), .opacity = 0.5};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // The difference lies one level down, in the width of the stroke.
    EXPECT_FALSE(a == (AppearanceProps{.fill = red(), .stroke = stroke({.width = 2}), .opacity = 0.5}));
    // Null shadow and the explicit no-shadow are different values.
    EXPECT_FALSE(AppearanceProps{} == AppearanceProps{.shadow = OuterShadow::none()});

    EXPECT_EQ(AppearanceProps::empty()->toString(), "AppearanceProps()");
    // Fields that are not set leave no trace in the text.
    EXPECT_EQ(AppearanceProps{.stroke = stroke({.width = 12700})}.toString(), "AppearanceProps(StrokeProps(w=12700))");
    // The parts appear in a fixed order with the stroke left out, since none of its fields is set.
    EXPECT_EQ((AppearanceProps{.fill = NoFill::instance(), .shadow = OuterShadow::none(), .opacity = 0.5, .cornerRadius = 3}).toString(),
              "AppearanceProps(NoFill, OuterShadow.none, opacity=0.5, r=3)");
}

} // namespace appearance_test
