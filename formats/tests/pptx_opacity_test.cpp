/*
 * Builds small in-memory decks and checks what PptxOpacity::bake makes of an object's opacity. The
 * helpers put together an appearance, a shape and a deck; a test then bakes one object through a
 * Resolver over that deck and reads the result. An opacity below 1 is multiplied into the colours
 * of fill, line, shadow and text, and the object that comes back no longer carries it. Where there
 * is nothing to bake, the ref passed in comes back itself, so tests compare refs for "untouched"
 * and dereferenced values for "changed".
 */
#include "formats/pptx/patch/pptx_opacity.h"

#include "model/resolve/resolved_body.h"
#include "model/resolve/resolver.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace pptx_opacity_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

Ref<AppearanceProps> lookOf(Ref<Fill> fill, std::optional<double> opacity, Ref<OuterShadow> shadow = nullptr,
                            Ref<Fill> lineFill = nullptr)
{
    AppearanceProps look;
    look.fill = std::move(fill);
    look.opacity = opacity;
    look.shadow = std::move(shadow);
    // Without a line fill the look gets no stroke at all, so a test that passes none has no line
    // settings of its own on the object.
    if (lineFill) {
        StrokeProps stroke;
        stroke.fill = std::move(lineFill);
        stroke.width = 12700;
        look.stroke = makeRef<StrokeProps>(std::move(stroke));
    }
    return makeRef<AppearanceProps>(std::move(look));
}

// Offsets and blur all differ, so a bake that mixed them up while copying the shadow would show.
Ref<OuterShadow> shadowOf(bool visible, Ref<ColorValue> color)
{
    OuterShadow shadow;
    shadow.visible = visible;
    shadow.color = std::move(color);
    shadow.dx = 38100;
    shadow.dy = 12700;
    shadow.blur = 50800;
    return makeRef<OuterShadow>(std::move(shadow));
}

// One slide holding the given objects, plus whatever else is passed.
Presentation deckWith(const std::vector<Ref<SlideObject>>& objects, std::vector<EntityRef> extra = {})
{
    // The slide refers to its objects by id, while the objects themselves go into the entity list;
    // both are filled from the same vector, so they agree.
    QStringList ids;
    for (const auto& object : objects)
        ids << object->id();
    // The chain a resolver needs: slide s1 uses layout l1, which uses master m1, which uses theme
    // t1. Objects have to be based in "s1" to match.
    std::vector<EntityRef> entities{real::root({"s1"}, {"m1"}), real::theme("t1"),
                                    real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
                                    real::slide("s1", "l1", ids)};
    for (const auto& object : objects)
        entities.push_back(object);
    for (auto& entity : extra)
        entities.push_back(std::move(entity));
    return real::unchecked(entities);
}

// Each call makes a fresh Resolver, so two bakes share no resolved state. The id has to be in the
// deck.
Ref<SlideObject> baked(const Presentation& deck, const QString& id)
{
    Resolver resolver(deck);
    return PptxOpacity::bake(deck, deck.object(id), resolver);
}

Ref<ShapeObject> shapeLooking(const QString& id, Ref<AppearanceProps> look, Ref<TextBody> text = nullptr,
                              std::optional<QString> styleId = std::nullopt)
{
    auto base = real::baseIn("s1");
    base.appearance = std::move(look);
    base.styleId = std::move(styleId);
    return real::shapeWith(id, std::move(base), std::move(text));
}

// Expects an appearance with a plain fixed-colour fill. The reference points into the object, so
// the caller has to keep the baked result in a variable while using it.
const FixedColor& fixedFill(const SlideObject& object)
{
    return object.base().appearance->fill->as<ColorFill>().color->as<FixedColor>();
}

} // namespace

TEST(PptxOpacity, LeavesOpaqueObjectsAndPicturesAsTheyAre)
{
    auto opaque = shapeLooking("a", lookOf(ColorFill::make(FixedColor::make(0xFF0000)), 1.0));
    auto unset = shapeLooking("b", lookOf(ColorFill::make(FixedColor::make(0xFF0000)), std::nullopt));
    auto base = real::baseIn("s1");
    base.appearance = lookOf(nullptr, 0.5);
    auto picture = makeRef<ImageObject>("c", base, "m");
    const auto deck = deckWith({opaque, unset, picture});
    for (const QString id : {"a", "b", "c"})
        EXPECT_EQ(baked(deck, id), deck.object(id)) << id.toStdString();

    // An object the document does not hold is not resolved at all.
    auto stray = shapeLooking("z", lookOf(nullptr, 0.5));
    // baked() fetches its object from the deck by id, so an object outside the deck has to be
    // handed to bake directly.
    Resolver resolver(deck);
    EXPECT_EQ(PptxOpacity::bake(deck, stray, resolver), stray);
}

TEST(PptxOpacity, FadesFixedAndThemeColoursOfTheFill)
{
    struct Case {
        const char* name;
        Ref<ColorValue> color;
        double opacity;
        Ref<ColorValue> expected;
    };
    // A fixed colour has its alpha multiplied: 0.4 at opacity 0.5 gives 0.2. A theme colour keeps
    // its role and gets an alphaMod after the adjustments it already has, in units where 100000 is
    // the whole, so 0.5 becomes 50000. At opacity 0 the fill stays a colour fill with alpha 0 and
    // does not turn into no fill.
    const std::vector<Case> cases{
        {"opaque red at half", FixedColor::make(0xFF0000), 0.5, FixedColor::make(0xFF0000, 0.5)},
        {"alpha 0.4 at half", FixedColor::make(0x00FF00, 0.4), 0.5, FixedColor::make(0x00FF00, 0.2)},
        {"nothing left at zero", FixedColor::make(0x0000FF), 0.0, FixedColor::make(0x0000FF, 0.0)},
        {"theme colour", ThemeColor::make(ThemeColorRole::accent1, {{ColorAdjustmentKind::lumMod, 75000}}), 0.5,
         ThemeColor::make(ThemeColorRole::accent1,
                          {{ColorAdjustmentKind::lumMod, 75000}, {ColorAdjustmentKind::alphaMod, 50000}})},
    };
    for (const Case& c : cases) {
        const auto deck = deckWith({shapeLooking("a", lookOf(ColorFill::make(c.color), c.opacity))});
        const auto result = baked(deck, "a");
        ASSERT_NE(result, deck.object("a")) << c.name;
        const auto& look = *result->base().appearance;
        EXPECT_EQ(*look.fill, *ColorFill::make(c.expected)) << c.name;
        // The opacity now sits in the colours. If it also stayed on the object, applying it again
        // would take 0.5 down to 0.25.
        EXPECT_FALSE(look.opacity.has_value()) << c.name;
    }
}

// Each stop fades by its own colour's rule: at 0.25 the fixed one gets alpha 0.25 and the theme
// one alphaMod 25000, while the angle stays. A picture fill has an opacity of its own that is
// multiplied, 0.8 * 0.5 = 0.4.
TEST(PptxOpacity, FadesGradientStopsAndPictureFills)
{
    auto gradient = GradientFill::make(GradientKind::linear,
                                       {ColorStop{0.0, FixedColor::make(0x112233)},
                                        ColorStop{1.0, ThemeColor::make(ThemeColorRole::accent2)}},
                                       45.0);
    auto picture = PictureFill::make("m", PictureFillMode::tile, ImageCrop::whole(), 0.8);
    const auto deck = deckWith({shapeLooking("g", lookOf(gradient, 0.25)), shapeLooking("p", lookOf(picture, 0.5))});

    const auto gradientShape = baked(deck, "g");
    const auto& fadedGradient = gradientShape->base().appearance->fill->as<GradientFill>();
    EXPECT_EQ(fadedGradient.angle, 45.0);
    ASSERT_EQ(fadedGradient.stops.size(), 2u);
    EXPECT_EQ(*fadedGradient.stops[0].color, *FixedColor::make(0x112233, 0.25));
    EXPECT_EQ(*fadedGradient.stops[1].color,
              *ThemeColor::make(ThemeColorRole::accent2, {{ColorAdjustmentKind::alphaMod, 25000}}));

    EXPECT_EQ(*baked(deck, "p")->base().appearance->fill,
              *PictureFill::make("m", PictureFillMode::tile, ImageCrop::whole(), 0.4));
}

// The shape sets the opacity but the colour comes from its named style. A style's fill cannot be
// faded in place for one shape, so bake writes the resolved fill, already faded, into the shape's
// own appearance.
TEST(PptxOpacity, TakesTheResolvedFillWhenTheShapeHasNone)
{
    auto look = lookOf(ColorFill::make(FixedColor::make(0x336699)), std::nullopt);
    auto style = makeRef<NamedStyle>("st", "st", std::nullopt, StyleFamily::graphic, std::nullopt, look, nullptr,
                                     nullptr, nullptr);
    const auto deck = deckWith({shapeLooking("a", lookOf(nullptr, 0.5), nullptr, QStringLiteral("st"))}, {style});
    const auto result = baked(deck, "a");
    const auto& fill = fixedFill(*result);
    EXPECT_EQ(fill.rgb, 0x336699);
    EXPECT_DOUBLE_EQ(fill.alpha, 0.5);
}

TEST(PptxOpacity, ConnectorsFadeOnlyLineAndShadow)
{
    auto base = real::baseIn("s1");
    base.appearance = lookOf(nullptr, 0.3, shadowOf(true, FixedColor::make(0x000000)),
                             ColorFill::make(FixedColor::make(0xFF0000)));
    auto connector = makeRef<ConnectorObject>("c", base, ConnectorKind::straight);
    const auto deck = deckWith({connector});
    const auto result = baked(deck, "c");
    // bake returns a general SlideObject, so this checks that the copy kept its concrete kind
    // before its parts are read.
    ASSERT_TRUE(result->is<ConnectorObject>());
    const auto& look = *result->base().appearance;
    EXPECT_EQ(*look.stroke->fill, *ColorFill::make(FixedColor::make(0xFF0000, 0.3)));
    EXPECT_EQ(look.stroke->width, 12700);
    ASSERT_TRUE(look.shadow);
    EXPECT_TRUE(look.shadow->visible);
    EXPECT_EQ(*look.shadow->color, *FixedColor::make(0x000000, 0.3));
    EXPECT_EQ(look.shadow->blur, 50800);
    EXPECT_EQ(look.shadow->dx, 38100);
}

// A shadow that is not visible keeps its very ref: its alpha stays 0.35 and is not halved to
// 0.175.
TEST(PptxOpacity, LeavesASwitchedOffShadowAlone)
{
    auto off = shadowOf(false, FixedColor::make(0x000000, 0.35));
    const auto deck = deckWith({shapeLooking("a", lookOf(NoFill::instance(), 0.5, off))});
    const auto result = baked(deck, "a");
    EXPECT_EQ(result->base().appearance->shadow, off);
}

TEST(PptxOpacity, FadesRunColoursOwnOrResolved)
{
    RunProps red;
    red.color = FixedColor::make(0xFF0000);
    // Covers the three places a text colour can come from: the run itself, the resolved defaults
    // for a run without one, and the end properties of a paragraph that has no runs.
    TextContent::ParagraphList paragraphs{
        Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = 1}),
                        {TextRun::make("own", makeRef<RunProps>(red)), TextRun::make("inherited", RunProps::empty())}),
        Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = 2})),
    };
    auto text = TextBody::empty()->copyWith({.content = TextContent::make(std::move(paragraphs))});
    const auto deck = deckWith({shapeLooking("a", lookOf(NoFill::instance(), 0.5), text)});

    Resolver resolver(deck);
    // The expected colours are read from the resolver, not written out, so the test does not
    // depend on which default text colour the deck yields. The references below point into this
    // resolved body, which has to stay in scope.
    const auto settled = resolver.resolveObject("a")->body;
    const auto& inheritedColor = *settled->paragraphs[0]->runs[1]->props->color;
    const auto& endColor = *settled->paragraphs[1]->endProps->color;

    const auto result = PptxOpacity::bake(deck, deck.object("a"), resolver);
    const auto& content = *result->text()->content;
    ASSERT_EQ(content.paragraphs.size(), 2u);
    const auto& runs = content.paragraphs[0]->runs;
    EXPECT_EQ(runs[0]->text, "own");
    EXPECT_EQ(*runs[0]->props->color, *FixedColor::make(0xFF0000, 0.5));
    EXPECT_EQ(*runs[1]->props->color, *FixedColor::make(inheritedColor.rgb, inheritedColor.alpha * 0.5));
    // In a paragraph with runs the fade goes to the runs, and the paragraph's attributes stay the
    // same ref.
    EXPECT_EQ(content.paragraphs[0]->props, deck.object("a")->text()->content->paragraphs[0]->props);

    // An empty paragraph has no run to carry the faded colour, so it goes into the paragraph's run
    // defaults. The key has to survive that copy.
    const auto& empty = *content.paragraphs[1]->props;
    EXPECT_EQ(empty.key, 2);
    EXPECT_EQ(*empty.runDefaults->color, *FixedColor::make(endColor.rgb, endColor.alpha * 0.5));
}

} // namespace pptx_opacity_test
