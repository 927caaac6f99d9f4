// Property resolution of slide objects: the container and its context, placeholder
// ancestors, frames, the appearance cascade, named-style chains, colour settling
// through the colour maps, and the cache that hands back unchanged results.
#include "model/resolve/resolver.h"

#include "model/objects/group_object.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_body.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace resolver_test {

using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// The id under which the document root is stored; the root is looked up by it like any other
// entity.
const QString kDoc = QStringLiteral("doc");

Ref<ColorFill> rgbFill(int64_t rgb)
{
    return ColorFill::make(FixedColor::make(rgb));
}

// Every other appearance field stays unset, so in the cascade this source gives a fill and lets
// the rest pass through to sources further away.
Ref<AppearanceProps> fillOnly(Ref<Fill> fill)
{
    AppearanceProps a;
    a.fill = std::move(fill);
    return makeRef<AppearanceProps>(std::move(a));
}

// Sets one field inside the nested stroke. It shows that the cascade looks into the stroke instead
// of taking the first stroke as a whole.
Ref<AppearanceProps> lineWidthOnly(int64_t width)
{
    StrokeProps s;
    s.width = width;
    AppearanceProps a;
    a.stroke = makeRef<StrokeProps>(std::move(s));
    return makeRef<AppearanceProps>(std::move(a));
}

// Unlike real::root this sets the two last sources of the appearance cascade, the document
// defaults and the format defaults. The default ids "s1" and "m1" are only names: several decks
// here use them without holding such a master.
Ref<DocumentRoot> rootWith(Ref<AppearanceProps> defaultAppearance, Ref<FormatDefaults> format,
                           const QStringList& slides = {QStringLiteral("s1")},
                           const QStringList& masters = {QStringLiteral("m1")})
{
    DocumentDefaults defaults;
    defaults.appearance = std::move(defaultAppearance);
    return makeRef<DocumentRoot>(SlideSize{12192000, 6858000}, DocumentMetadata{}, slides, masters, defaults,
                                 std::move(format));
}

// Each optional field has a default, so a test names only what it cares about. Designated
// initialisers must follow the order of declaration: .frame before .link, .link before .styleId,
// and .text last.
struct ShapeSpec {
    QString id;
    QString parent;
    std::optional<EmuFrame> frame = std::nullopt;
    std::optional<PlaceholderLink> link = std::nullopt;
    std::optional<QString> styleId = std::nullopt;
    Ref<AppearanceProps> appearance = AppearanceProps::empty();
    Ref<TextBody> text = nullptr;
};

Ref<ShapeObject> shape(const ShapeSpec& spec)
{
    ObjectBase base;
    base.parentId = spec.parent;
    base.frame = spec.frame;
    base.placeholder = spec.link;
    base.styleId = spec.styleId;
    base.appearance = spec.appearance;
    return makeRef<ShapeObject>(spec.id, std::move(base), PresetGeometry::make(QStringLiteral("rect")), spec.text);
}

// Unlike real::style this takes an appearance. It may be null, as in the chain tests, where only
// the ids matter.
Ref<NamedStyle> style(const QString& id, std::optional<QString> basedOn, Ref<AppearanceProps> appearance)
{
    return makeRef<NamedStyle>(id, id, std::nullopt, StyleFamily::graphic, std::move(basedOn), std::move(appearance),
                               nullptr, nullptr, nullptr);
}

// Makes the next revision by replacing or adding one entity without any check. The other entities
// stay the very same objects, which the cache tests depend on, because an entry is kept or dropped
// by comparing those pointers.
Presentation with(const Presentation& p, const EntityRef& e)
{
    return Presentation(p.store().put(e->id(), e));
}

PlaceholderLink link(PlaceholderRole role, int index = 0)
{
    return PlaceholderLink{role, index};
}

// Fits only results with a solid fill. Asking for FixedColor also checks that theme colours were
// settled, as an unsettled ThemeColor is another type.
int32_t fillRgb(const ResolvedObject& r)
{
    return r.appearance.fill->as<ColorFill>().color->as<FixedColor>().rgb;
}

// A slide s1 on layout l1 of master m1 (theme t1), with a title placeholder on each
// of the three and a plain shape "box" on the slide.
struct TitleDeck {
    // The default frames differ from each other, so the resolved frame alone tells which
    // placeholder it came from.
    std::optional<EmuFrame> masterFrame = EmuFrame(10, 10, 100, 100);
    std::optional<EmuFrame> layoutFrame = EmuFrame(20, 20, 200, 200);
    std::optional<EmuFrame> slideFrame = std::nullopt;

    // Reads the frames at the time of the call, so a test has to change them before build().
    Presentation build() const
    {
        // The same role and index on all three levels, which is what links the slide's title to
        // the layout's and the layout's to the master's.
        const auto title = link(PlaceholderRole::title);
        return real::unchecked({
            real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
            real::theme(QStringLiteral("t1")),
            real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}, {QStringLiteral("mt")}),
            real::layout(QStringLiteral("l1"), QStringLiteral("m1"), {QStringLiteral("lt")}),
            real::slide(QStringLiteral("s1"), QStringLiteral("l1"), {QStringLiteral("st"), QStringLiteral("box")}),
            shape({.id = "mt", .parent = "m1", .frame = masterFrame, .link = title}),
            shape({.id = "lt", .parent = "l1", .frame = layoutFrame, .link = title}),
            shape({.id = "st", .parent = "s1", .frame = slideFrame, .link = title}),
            shape({.id = "box", .parent = "s1", .frame = EmuFrame(1, 2, 3, 4)}),
        });
    }
};

} // namespace

// --- frames and placeholder ancestors -----------------------------------------------

TEST(Resolver, PlaceholderWithoutFrameTakesLayoutFrameThenMasterFrameThenZero)
{
    // In each row the slide placeholder has no frame. The rows then take away the layout's frame
    // and the master's, which leaves the zero frame.
    struct Case {
        const char* name;
        std::optional<EmuFrame> layoutFrame;
        std::optional<EmuFrame> masterFrame;
        EmuFrame expected;
    };
    const Case cases[] = {
        {"layout", EmuFrame(20, 20, 200, 200), EmuFrame(10, 10, 100, 100), EmuFrame(20, 20, 200, 200)},
        {"master", std::nullopt, EmuFrame(10, 10, 100, 100), EmuFrame(10, 10, 100, 100)},
        {"zero", std::nullopt, std::nullopt, EmuFrame::zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TitleDeck deck;
        deck.layoutFrame = c.layoutFrame;
        deck.masterFrame = c.masterFrame;
        Resolver resolver(deck.build());
        const auto r = resolver.resolveObject(QStringLiteral("st"));
        EXPECT_EQ(r->frame, c.expected);
        // The ancestors are listed nearest first and are the same in every row: a placeholder
        // without a frame is still an ancestor for the other properties. ASSERT guards the
        // indexing below.
        ASSERT_EQ(r->inheritsFrom.size(), 2u);
        EXPECT_EQ(r->inheritsFrom[0]->id(), QStringLiteral("lt"));
        EXPECT_EQ(r->inheritsFrom[1]->id(), QStringLiteral("mt"));
    }
}

TEST(Resolver, OwnFrameWinsOverPlaceholderFrames)
{
    TitleDeck deck;
    // The fifth value is the rotation. The frame is taken whole, so the 90 degrees come along with
    // the position and size.
    deck.slideFrame = EmuFrame(5, 6, 7, 8, 90);
    Resolver resolver(deck.build());
    EXPECT_EQ(resolver.resolveObject(QStringLiteral("st"))->frame, EmuFrame(5, 6, 7, 8, 90));
}

// Resolution starts at the container the object stands on: from a layout one step up to the
// master, from the master nowhere. "box" has no placeholder link, so it has no ancestors in spite
// of its layout.
TEST(Resolver, LayoutPlaceholderInheritsFromMasterAndMasterPlaceholderFromNothing)
{
    Resolver resolver(TitleDeck{}.build());
    const auto onLayout = resolver.resolveObject(QStringLiteral("lt"));
    ASSERT_EQ(onLayout->inheritsFrom.size(), 1u);
    EXPECT_EQ(onLayout->inheritsFrom[0]->id(), QStringLiteral("mt"));
    EXPECT_TRUE(resolver.resolveObject(QStringLiteral("mt"))->inheritsFrom.empty());
    EXPECT_TRUE(resolver.resolveObject(QStringLiteral("box"))->inheritsFrom.empty());
}

// Between slide and layout the index decides, between layout and master the role. "sBody2" has
// index 2, which the layout lacks, so it goes straight to the master's body and does not settle
// for the body at index 1.
TEST(Resolver, BodyPlaceholderWithUnmatchedIndexInheritsOnlyFromMasterBody)
{
    const auto body = [](int index) { return link(PlaceholderRole::body, index); };
    const Presentation p = real::unchecked({
        real::root({"s1"}, {"m1"}),
        real::theme("t1"),
        real::master("m1", "t1", {"l1"}, {"mObj", "mBody"}),
        real::layout("l1", "m1", {"lBody1", "lBody3"}),
        real::slide("s1", "l1", {"sBody2", "sBody3"}),
        shape({.id = "mObj", .parent = "m1", .link = link(PlaceholderRole::object)}),
        shape({.id = "mBody", .parent = "m1", .link = body(0)}),
        shape({.id = "lBody1", .parent = "l1", .link = body(1)}),
        shape({.id = "lBody3", .parent = "l1", .link = link(PlaceholderRole::object, 3)}),
        shape({.id = "sBody2", .parent = "s1", .link = body(2)}),
        shape({.id = "sBody3", .parent = "s1", .link = body(3)}),
    });
    Resolver resolver(p);
    const auto two = resolver.resolveObject("sBody2");
    ASSERT_EQ(two->inheritsFrom.size(), 1u);
    EXPECT_EQ(two->inheritsFrom[0]->id(), QStringLiteral("mBody"));
    // Index 3 finds the layout's object placeholder; the master is matched by that
    // placeholder's role (object), which the master has.
    const auto three = resolver.resolveObject("sBody3");
    ASSERT_EQ(three->inheritsFrom.size(), 2u);
    EXPECT_EQ(three->inheritsFrom[0]->id(), QStringLiteral("lBody3"));
    EXPECT_EQ(three->inheritsFrom[1]->id(), QStringLiteral("mObj"));
}

// "a" and "b" carry the same link on the same master. A lookup that searched the object's own
// container would wrongly make "a" an ancestor of "b".
TEST(Resolver, ObjectOnMasterHasNoAncestorsEvenWithLink)
{
    const Presentation p = real::unchecked({
        real::root({}, {"m1"}),
        real::theme("t1"),
        real::master("m1", "t1", {}, {"a", "b"}),
        shape({.id = "a", .parent = "m1", .link = link(PlaceholderRole::title)}),
        shape({.id = "b", .parent = "m1", .link = link(PlaceholderRole::title)}),
    });
    Resolver resolver(p);
    EXPECT_TRUE(resolver.resolveObject("b")->inheritsFrom.empty());
}

// --- empty placeholders, geometry, errors -------------------------------------------

TEST(Resolver, EmptyPlaceholderOnlyForShapeOnSlideWithoutText)
{
    const auto title = link(PlaceholderRole::title);
    // Each shape drops or changes one condition: no text body, a body with empty text, real text,
    // no placeholder link, and a placeholder that stands on a layout.
    const Presentation p = real::unchecked({
        real::root({"s1"}, {"m1"}),
        real::theme("t1"),
        real::master("m1", "t1", {"l1"}, {}),
        real::layout("l1", "m1", {"onLayout"}),
        real::slide("s1", "l1", {"noBody", "blank", "typed", "unlinked"}),
        shape({.id = "onLayout", .parent = "l1", .link = title}),
        shape({.id = "noBody", .parent = "s1", .link = title}),
        shape({.id = "blank", .parent = "s1", .link = title, .text = TextBody::plain(QString())}),
        shape({.id = "typed", .parent = "s1", .link = title, .text = TextBody::plain("Olá")}),
        shape({.id = "unlinked", .parent = "s1"}),
    });
    Resolver resolver(p);
    EXPECT_TRUE(resolver.resolveObject("noBody")->emptyPlaceholder);
    // A body that holds only empty text counts as no text, so a title the user has cleared shows
    // its prompt again.
    EXPECT_TRUE(resolver.resolveObject("blank")->emptyPlaceholder);
    EXPECT_FALSE(resolver.resolveObject("typed")->emptyPlaceholder);
    EXPECT_FALSE(resolver.resolveObject("unlinked")->emptyPlaceholder);
    EXPECT_FALSE(resolver.resolveObject("onLayout")->emptyPlaceholder);
}

TEST(Resolver, GeometryOfShapesAndPictureMasksOnly)
{
    auto mask = PresetGeometry::make(QStringLiteral("ellipse"));
    ObjectBase base = real::baseIn("s1");
    // The layout "l1" is not in this deck. Resolution goes on without it; of the entities above
    // the object only the root is required, as the test on a document without one shows.
    const Presentation p = real::unchecked({
        real::root({"s1"}, {"m1"}),
        real::slide("s1", "l1", {"sh", "pic", "g"}),
        shape({.id = "sh", .parent = "s1"}),
        makeRef<ImageObject>("pic", base, "media1", ImageCrop::whole(), mask),
        real::group("g", "s1", {}),
    });
    Resolver resolver(p);
    const auto sh = resolver.resolveObject("sh");
    // Compares the references, so the resolved object shares the shape's geometry and makes no
    // copy.
    EXPECT_EQ(sh->geometry, sh->object->as<ShapeObject>().geometry());
    EXPECT_EQ(resolver.resolveObject("pic")->geometry, mask);
    // Null is a normal result here, and ResolvedObject::outline() answers it with a rounded
    // rectangle.
    EXPECT_EQ(resolver.resolveObject("g")->geometry, nullptr);
}

TEST(Resolver, UnknownOrNonObjectIdThrowsAndCachesNothing)
{
    Resolver resolver(TitleDeck{}.build());
    // An id that does not exist, a slide and the root. The last two are entities but not slide
    // objects, and they are refused with the same message.
    for (const QString& id : {QStringLiteral("nada"), QStringLiteral("s1"), QStringLiteral("doc")}) {
        SCOPED_TRACE(id.toStdString());
        // Written out instead of EXPECT_THROW so that the message can be compared; FAIL covers the
        // case where nothing is thrown.
        try {
            (void)resolver.resolveObject(id);
            FAIL() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), "não há objeto com o identificador " + id);
        }
        // A failed call must leave no entry behind, or a later revision that adds the object could
        // meet a stale answer.
        EXPECT_FALSE(resolver.cache()->contains(id));
    }
}

TEST(Resolver, DocumentWithoutRootThrows)
{
    const Presentation p = real::unchecked({
        real::slide("s1", "l1", {"box"}),
        shape({.id = "box", .parent = "s1"}),
    });
    Resolver resolver(p);
    // The root holds the last defaults of the cascade, so without it there is nothing to end on,
    // and the call throws instead of making values up.
    EXPECT_THROW((void)resolver.resolveObject("box"), std::logic_error);
}

// --- the appearance cascade -----------------------------------------------------------

namespace {

// Every source of the cascade can set the fill; sources before `firstSet` leave it
// unset. The slide object "o" is a body placeholder with a style chain of two,
// its layout and master placeholders each have a style.
Presentation cascadeDeck(int firstSet, Ref<FormatDefaults> format = FormatDefaults::odf())
{
    // Level n gives its colour when n >= firstSet. With firstSet 3 the levels 0 to 2 are empty and
    // 3 to 7 are set, so the nearest one is level 3 with 0x000004.
    const auto level = [firstSet](int n, int64_t rgb) {
        return n >= firstSet ? fillOnly(rgbFill(rgb)) : AppearanceProps::empty();
    };
    // One link for the slide, layout and master placeholders, so that all three are found as
    // ancestors of each other.
    const auto body = link(PlaceholderRole::body, 1);
    return real::unchecked({
        rootWith(level(7, 0x000008), std::move(format)),
        real::theme("t1"),
        real::master("m1", "t1", {"l1"}, {"mp"}),
        real::layout("l1", "m1", {"lp"}),
        real::slide("s1", "l1", {"o"}),
        shape({.id = "o", .parent = "s1", .link = body, .styleId = "own1", .appearance = level(0, 0x000001)}),
        style("own1", "own2", level(1, 0x000002)),
        style("own2", std::nullopt, level(2, 0x000003)),
        shape({.id = "lp", .parent = "l1", .link = body, .styleId = "lps", .appearance = level(3, 0x000004)}),
        style("lps", std::nullopt, level(4, 0x000005)),
        shape({.id = "mp", .parent = "m1", .link = body, .styleId = "mps", .appearance = level(5, 0x000006)}),
        style("mps", std::nullopt, level(6, 0x000007)),
    });
}

} // namespace

// The order alternates: an object's own values, then its style chain, then the same again for the
// layout placeholder and the master placeholder, and last the document and format defaults. The
// more distant sources are set as well in these rows, so a swapped pair would show up as the wrong
// colour.
TEST(Resolver, AppearanceCascadeTakesTheNearestSourceThatSetsAField)
{
    struct Case {
        int firstSet;
        int32_t expected;
        const char* source;
    };
    const Case cases[] = {
        {0, 0x000001, "own value"},
        {1, 0x000002, "nearest named style"},
        {2, 0x000003, "style it is based on"},
        {3, 0x000004, "layout placeholder"},
        {4, 0x000005, "layout placeholder's style"},
        {5, 0x000006, "master placeholder"},
        {6, 0x000007, "master placeholder's style"},
        {7, 0x000008, "document defaults"},
        {8, 0x729FCF, "format defaults"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Resolver resolver(cascadeDeck(c.firstSet));
        EXPECT_EQ(fillRgb(*resolver.resolveObject("o")), c.expected);
    }
}

// With 99 no level sets anything, and the OOXML format defaults used here leave these fields open
// too, so what remains are the built-in values.
TEST(Resolver, AppearanceCascadeEndsWithFixedStandardValues)
{
    Resolver resolver(cascadeDeck(99, FormatDefaults::ooxml()));
    // The reference outlives the temporary returned by resolveObject because the resolver's cache
    // keeps the resolved object alive.
    const ResolvedAppearance& a = resolver.resolveObject("o")->appearance;
    EXPECT_TRUE(a.fill->is<NoFill>());
    EXPECT_TRUE(a.lineFill->is<NoFill>());
    EXPECT_EQ(a.lineWidth, 9525);
    EXPECT_EQ(a.dash, Dash(DashPreset::solid));
    EXPECT_EQ(a.cap, LineCap::flat);
    EXPECT_EQ(a.join, LineJoin::round);
    EXPECT_EQ(a.headEnd, (ArrowHead{ArrowType::none, ArrowSize::medium, ArrowSize::medium}));
    EXPECT_EQ(a.tailEnd, a.headEnd);
    // Dereferenced on both sides to compare the shadows by value and not as pointers.
    EXPECT_EQ(*a.shadow, *OuterShadow::none());
    EXPECT_EQ(a.opacity, 1.0);
    EXPECT_EQ(a.cornerRadius, 0);
    EXPECT_EQ(a.strokeAlign, StrokeAlign::center);
    // Ties the end of the cascade to the member defaults of ResolvedAppearance; a default changed
    // in one of the two places fails here.
    EXPECT_EQ(a, ResolvedAppearance{});
}

TEST(Resolver, CascadeFillsOnlyUnsetFieldsFieldByField)
{
    // The object sets the fill, its layout placeholder the line width, the master
    // placeholder a fill and a width that both lose.
    const auto body = link(PlaceholderRole::body, 1);
    // The width 1 must lose to the layout's 25400, while the line fill is the one value of the
    // master that gets through.
    StrokeProps masterStroke;
    masterStroke.width = 1;
    masterStroke.fill = rgbFill(0x00FF00);
    AppearanceProps masterLook;
    masterLook.fill = rgbFill(0x0000FF);
    masterLook.stroke = makeRef<StrokeProps>(masterStroke);
    const Presentation p = real::unchecked({
        rootWith(AppearanceProps::empty(), FormatDefaults::ooxml()),
        real::theme("t1"),
        real::master("m1", "t1", {"l1"}, {"mp"}),
        real::layout("l1", "m1", {"lp"}),
        real::slide("s1", "l1", {"o"}),
        shape({.id = "o", .parent = "s1", .link = body, .appearance = fillOnly(rgbFill(0xFF0000))}),
        shape({.id = "lp", .parent = "l1", .link = body, .appearance = lineWidthOnly(25400)}),
        shape({.id = "mp", .parent = "m1", .link = body, .appearance = makeRef<AppearanceProps>(masterLook)}),
    });
    Resolver resolver(p);
    // The fill comes from the object, the width from the layout placeholder and the line fill from
    // the master placeholder: three sources in one result.
    const ResolvedAppearance& a = resolver.resolveObject("o")->appearance;
    EXPECT_EQ(a.fill->as<ColorFill>().color->as<FixedColor>().rgb, 0xFF0000);
    EXPECT_EQ(a.lineWidth, 25400);
    // The stroke inherits field by field: the master's line fill fills the gap.
    EXPECT_EQ(a.lineFill->as<ColorFill>().color->as<FixedColor>().rgb, 0x00FF00);
}

// --- named-style chains ---------------------------------------------------------------

TEST(ResolverStyles, ChainIsNearestFirstAndEndsAtCycleMissingOrForeignId)
{
    // "a" and "b" are based on each other, "c" is based on an id that does not exist, and "d" on a
    // slide, which is no style.
    const Presentation p = real::unchecked({
        real::root({"s1"}, {}),
        real::slide("s1", "l1", {}),
        style("a", "b", nullptr),
        style("b", "a", nullptr),
        style("c", "gone", nullptr),
        style("d", "s1", nullptr),
    });
    Resolver resolver(p);
    const ObjectResolution context = resolver.resolutionForSlide("s1");
    const auto ids = [](const NamedStyleChain& chain) {
        QStringList out;
        for (const auto& s : chain)
            out << s->id();
        return out;
    };
    // The walk goes from "a" to "b", finds "a" again and stops, so each style of a cycle appears
    // once. Without that check the cycle would only end at the length limit.
    EXPECT_EQ(ids(context.styleChain(QStringLiteral("a"))), (QStringList{"a", "b"}));
    EXPECT_EQ(ids(context.styleChain(QStringLiteral("c"))), (QStringList{"c"}));
    EXPECT_EQ(ids(context.styleChain(QStringLiteral("d"))), (QStringList{"d"}));
    // No style id and an id that is not a style both give an empty chain and no error, so an
    // object pointing to a deleted style still resolves.
    EXPECT_TRUE(context.styleChain(std::nullopt).empty());
    EXPECT_TRUE(context.styleChain(QStringLiteral("s1")).empty());
}

TEST(ResolverStyles, ChainHoldsAtMost65StylesAndTheNextOneIsNotApplied)
{
    // st0 based on st1 ... based on st69; only the last style of a chain sets the fill.
    for (int fillAt : {64, 65}) {
        SCOPED_TRACE(fillAt);
        // The vector starts with the root, the slide and the shape; the loop below adds the
        // styles. There is no theme or master, as only the style chain matters.
        std::vector<EntityRef> entities{
            rootWith(AppearanceProps::empty(), FormatDefaults::ooxml()),
            real::slide("s1", "l1", {"o"}),
            shape({.id = "o", .parent = "s1", .styleId = "st0"}),
        };
        for (int i = 0; i < 70; ++i) {
            // Exactly one style sets a fill, so the fill shows up only if the chain reaches that
            // far.
            auto look = i == fillAt ? fillOnly(rgbFill(0x123456)) : AppearanceProps::empty();
            entities.push_back(style(QStringLiteral("st%1").arg(i), QStringLiteral("st%1").arg(i + 1), look));
        }
        Resolver resolver(real::unchecked(entities));
        const ObjectResolution context = resolver.resolutionForSlide("s1");
        // The chain holds st0 to st64, which is 65 styles. A fill on st64 is the last one that
        // counts; a fill on st65 is one step too far and the shape stays at NoFill.
        EXPECT_EQ(context.styleChain(QStringLiteral("st0")).size(), 65u);
        const auto r = resolver.resolveObject("o");
        if (fillAt < 65)
            EXPECT_EQ(fillRgb(*r), 0x123456);
        else
            EXPECT_TRUE(r->appearance.fill->is<NoFill>());
    }
}

// --- colours ----------------------------------------------------------------------------

namespace {

// Every slot has its own value, so a resolved colour names the slot it came from. The values are
// greys, which keeps the lightness adjustment in a later test easy to work out.
ThemeColors distinctColors()
{
    return ThemeColors::fromValues({.dark1 = 0x010101,
                                    .light1 = 0x020202,
                                    .dark2 = 0x030303,
                                    .light2 = 0x040404,
                                    .accent1 = 0x050505,
                                    .accent2 = 0x060606,
                                    .accent3 = 0x070707,
                                    .accent4 = 0x080808,
                                    .accent5 = 0x090909,
                                    .accent6 = 0x0A0A0A,
                                    .hyperlink = 0x0B0B0B,
                                    .followedHyperlink = 0x0C0C0C});
}

// Gives one role a slot; roles that are not listed keep their standard slot, so text1 still leads
// to dark1.
ColorMap mapping(ThemeSlot slot)
{
    return ColorMap({{ThemeColorRole::background1, slot}});
}

// Master map sends background1 to dark2; the layout and slide overrides, when
// present, to accent1 and accent2. Objects "so", "lo", "mo" on the slide, layout
// and master fill with background1.
Presentation colourDeck(bool layoutOverride, bool slideOverride)
{
    auto theme = makeRef<DeckTheme>("t1", "Tema", distinctColors(), std::nullopt, std::nullopt, std::nullopt,
                                    std::vector<Ref<Fill>>{}, 0);
    // The constructor takes the children first and the layouts second.
    auto master = makeRef<Master>("m1", "Mestre", "t1", mapping(ThemeSlot::dark2), nullptr, QStringList{"mo"},
                                  QStringList{"l1"});
    // std::nullopt means no override, and the next map up applies. An override that was present
    // but equal to the master's map would hide later changes of the master.
    auto layout = makeRef<Layout>("l1", "m1", "Leiaute", LayoutRole::blank, nullptr,
                                  layoutOverride ? std::optional(mapping(ThemeSlot::accent1)) : std::nullopt, true,
                                  QStringList{"lo"});
    auto slide = makeRef<Slide>("s1", "l1", QString(), false, nullptr,
                                slideOverride ? std::optional(mapping(ThemeSlot::accent2)) : std::nullopt, true,
                                QStringList{"so"});
    // The colour is stored as a role and not as a value. The same appearance object on the slide,
    // layout and master can therefore resolve to three different colours.
    const auto bg = fillOnly(ColorFill::make(ThemeColor::make(ThemeColorRole::background1)));
    return real::unchecked({
        rootWith(AppearanceProps::empty(), FormatDefaults::ooxml()),
        theme,
        master,
        layout,
        slide,
        shape({.id = "so", .parent = "s1", .appearance = bg}),
        shape({.id = "lo", .parent = "l1", .appearance = bg}),
        shape({.id = "mo", .parent = "m1", .appearance = bg}),
    });
}

} // namespace

TEST(ResolverColors, ThemeColoursSettleThroughSlideThenLayoutThenMasterColourMap)
{
    struct Case {
        bool layoutOverride;
        bool slideOverride;
        int32_t onSlide;
        int32_t onLayout;
    };
    // The third row shows that the slide's override stays on the slide: the object on the layout
    // still goes through the master's map to dark2. In the last row the slide's map wins over the
    // layout's for the slide's object.
    const Case cases[] = {
        {false, false, 0x030303, 0x030303},
        {true, false, 0x050505, 0x050505},
        {false, true, 0x060606, 0x030303},
        {true, true, 0x060606, 0x050505},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.layoutOverride << c.slideOverride);
        Resolver resolver(colourDeck(c.layoutOverride, c.slideOverride));
        EXPECT_EQ(fillRgb(*resolver.resolveObject("so")), c.onSlide);
        EXPECT_EQ(fillRgb(*resolver.resolveObject("lo")), c.onLayout);
        // Expected in every row, since overrides further down never reach an object on the master.
        EXPECT_EQ(fillRgb(*resolver.resolveObject("mo")), 0x030303);
    }
}

TEST(ResolverColors, AdjustmentsShadowAndGradientStopsAreSettled)
{
    const Presentation base = colourDeck(false, false);
    // 50000 is 50 percent in thousandths of a percent, so the adjustment halves the lightness.
    const std::vector<ColorAdjustment> darker{{ColorAdjustmentKind::lumMod, 50000}};
    // The shadow carries a theme colour of its own, so settling has to rebuild it and keep its
    // numbers; the visible flag and the blur are checked for that.
    OuterShadow shadow{true, ThemeColor::make(ThemeColorRole::accent3), 100, 100, 50};
    AppearanceProps look;
    look.fill = GradientFill::make(GradientKind::linear, {{0.0, ThemeColor::make(ThemeColorRole::accent4, darker)},
                                                          {1.0, FixedColor::make(0xABCDEF)}});
    look.shadow = makeRef<OuterShadow>(shadow);
    StrokeProps line;
    line.fill = ColorFill::make(ThemeColor::make(ThemeColorRole::text1));
    look.stroke = makeRef<StrokeProps>(line);
    // Replaces "so" in the deck by a shape with the new look; theme and maps stay as colourDeck
    // made them.
    const Presentation p = with(base, shape({.id = "so", .parent = "s1", .appearance = makeRef<AppearanceProps>(look)}));

    Resolver resolver(p);
    const ResolvedAppearance& a = resolver.resolveObject("so")->appearance;
    const auto& gradient = a.fill->as<GradientFill>();
    // accent4 #080808 is grey: half its lightness is #040404.
    EXPECT_EQ(gradient.stops[0].color->as<FixedColor>(), FixedColor(0x040404));
    EXPECT_EQ(gradient.stops[1].color->as<FixedColor>().rgb, 0xABCDEF);
    EXPECT_EQ(a.shadow->color->as<FixedColor>().rgb, 0x070707);
    EXPECT_TRUE(a.shadow->visible);
    EXPECT_EQ(a.shadow->blur, 50);
    EXPECT_EQ(a.lineFill->as<ColorFill>().color->as<FixedColor>().rgb, 0x010101); // text1 on dark1
}

// An id that is not in the deck gives a usable context instead of an error. It has no master or
// theme, so colours come from the built-in set and the standard map.
TEST(ResolverColors, ContextWithoutSlideUsesBuiltInColoursAndStandardMap)
{
    Resolver resolver(colourDeck(true, true));
    const ObjectResolution context = resolver.resolutionForSlide("missing");
    EXPECT_EQ(context.master(), nullptr);
    EXPECT_EQ(context.theme(), nullptr);
    EXPECT_EQ(context.colors(), ThemeColors::office());
    EXPECT_TRUE(context.colorMap().isStandard());
    const auto fixed = FixedColor::make(0x112233);
    // A fixed colour without adjustments is already settled and is returned as the same object.
    EXPECT_EQ(context.color(fixed), fixed);

    const ObjectResolution onSlide = resolver.resolutionForSlide("s1");
    EXPECT_EQ(onSlide.color(ThemeColor::make(ThemeColorRole::background1))->rgb, 0x060606);
    // The function object must give what color() gives, here accent2 through the slide's override.
    EXPECT_EQ(onSlide.colorFunction()(ThemeColor::make(ThemeColorRole::background1))->rgb, 0x060606);
}

// --- the cache --------------------------------------------------------------------------

TEST(ResolveCache, UnchangedObjectResolvesToTheSameObjectAcrossRevisions)
{
    const Presentation p1 = TitleDeck{}.build();
    // The cache is shared while each Resolver lives for one call and sees one revision, so a
    // result can be carried over only through the cache.
    auto cache = std::make_shared<ResolveCache>();
    const auto first = Resolver(p1, cache).resolveObject("st");
    // Comparing two references compares pointers: equality means that the entry was reused, not
    // merely that an equal object was computed.
    EXPECT_EQ(Resolver(p1, cache).resolveObject("st"), first);

    // A sibling moved: the slide's list is unchanged, so the entry holds.
    const auto box = p1.find<ShapeObject>("box");
    // The box is replaced, but the slide still lists the same ids and remains the same object.
    // Since "st" never read the box, its entry holds.
    const Presentation p2 = with(p1, box->withFrame(EmuFrame(9, 9, 9, 9)));
    EXPECT_EQ(Resolver(p2, cache).resolveObject("st"), first);

    // The object itself changed.
    const auto st = p2.find<ShapeObject>("st");
    const Presentation p3 = with(p2, st->withFrame(EmuFrame(1, 1, 1, 1)));
    const auto moved = Resolver(p3, cache).resolveObject("st");
    EXPECT_NE(moved, first);
    EXPECT_EQ(moved->frame, EmuFrame(1, 1, 1, 1));
    // The new result has taken the old one's place in the cache and is now the one reused.
    EXPECT_EQ(Resolver(p3, cache).resolveObject("st"), moved);
}

// Resolving "st" reads the slide, the layout, both placeholder ancestors, the theme and the root.
// Replacing any one of them must drop the entry, even when the frame or colour of "st" would come
// out the same.
TEST(ResolveCache, ChangesToAnythingReadDiscardTheEntry)
{
    const Presentation p = TitleDeck{}.build();
    auto cache = std::make_shared<ResolveCache>();
    const auto first = Resolver(p, cache).resolveObject("st");

    const auto layoutPh = p.find<ShapeObject>("lt");
    const auto masterPh = p.find<ShapeObject>("mt");
    const auto slide = p.find<Slide>("s1");
    const auto layout = p.find<Layout>("l1");
    const auto root = p.find<DocumentRoot>(kDoc);
    struct Case {
        const char* what;
        EntityRef changed;
    };
    // These entities are compared as objects and not by content: a reordered child list, a new
    // layout name or a root copied with the same slide ids is enough to discard the entry.
    const Case cases[] = {
        {"layout placeholder", layoutPh->withFrame(EmuFrame(3, 3, 3, 3))},
        {"master placeholder", masterPh->withAppearance(fillOnly(rgbFill(1)))},
        {"slide children", slide->withChildren({"box", "st"})},
        {"layout", layout->copyWith({.name = QStringLiteral("Outro")})},
        {"theme", makeRef<DeckTheme>("t1", "Outro", distinctColors(), std::nullopt, std::nullopt, std::nullopt,
                                     std::vector<Ref<Fill>>{}, 0)},
        {"root", root->copyWith({.slideIds = QStringList{"s1"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A cache for each row, so an entry dropped in one row cannot hide a stale hit in the
        // next.
        auto ownCache = std::make_shared<ResolveCache>();
        const auto before = Resolver(p, ownCache).resolveObject("st");
        const auto after = Resolver(with(p, c.changed), ownCache).resolveObject("st");
        EXPECT_NE(after, before);
        // The fresh entry is valid again for the changed revision.
        EXPECT_EQ(Resolver(with(p, c.changed), ownCache).resolveObject("st"), after);
    }
    // The shared cache never saw a changed revision, so the entry for p still holds.
    EXPECT_EQ(Resolver(p, cache).resolveObject("st"), first);
}

TEST(ResolveCache, NamedStyleChangeDiscardsOnlyItsUsers)
{
    const Presentation p = real::unchecked({
        rootWith(AppearanceProps::empty(), FormatDefaults::ooxml()),
        real::slide("s1", "l1", {"styled", "plain"}),
        shape({.id = "styled", .parent = "s1", .styleId = "st"}),
        shape({.id = "plain", .parent = "s1"}),
        style("st", std::nullopt, fillOnly(rgbFill(0x111111))),
    });
    auto cache = std::make_shared<ResolveCache>();
    Resolver r1(p, cache);
    const auto styled = r1.resolveObject("styled");
    const auto plain = r1.resolveObject("plain");
    EXPECT_EQ(fillRgb(*styled), 0x111111);

    // Replaces the style under the same id; neither shape changes. "styled" notices because the
    // style it read is recorded with its entry.
    const Presentation p2 = with(p, style("st", std::nullopt, fillOnly(rgbFill(0x222222))));
    Resolver r2(p2, cache);
    const auto restyled = r2.resolveObject("styled");
    EXPECT_NE(restyled, styled);
    EXPECT_EQ(fillRgb(*restyled), 0x222222);
    // "plain" has no style id and never read "st", so its result is the same object as before.
    EXPECT_EQ(r2.resolveObject("plain"), plain);
}

// A child needs its group to find the way up to the slide and to know where the group is placed.
// The group's name and child list play no part, so changing them must not cost the children their
// entries.
TEST(ResolveCache, EnclosingGroupIsReadShallowly)
{
    const Presentation p = real::unchecked({
        real::root({"s1"}, {}),
        real::slide("s1", "l1", {"g"}),
        real::group("g", "s1", {"a", "b"}),
        shape({.id = "a", .parent = "g", .frame = EmuFrame(0, 0, 10, 10)}),
        shape({.id = "b", .parent = "g", .frame = EmuFrame(0, 0, 10, 10)}),
    });
    auto cache = std::make_shared<ResolveCache>();
    const auto a = Resolver(p, cache).resolveObject("a");
    EXPECT_EQ(a->frame, EmuFrame(0, 0, 10, 10));
    const auto group = p.find<GroupObject>("g");

    // Renaming the group and adding a child keep the children's entries.
    auto renamedBase = group->base().copyWith({.name = QStringLiteral("Grupo")});
    // "c" is in the list but not in the deck; the children of a group are not looked up when one
    // of them is resolved.
    const Presentation renamed = with(p, group->withBase(renamedBase)->withChildren({"a", "b", "c"}));
    EXPECT_EQ(Resolver(renamed, cache).resolveObject("a"), a);
    // The group's slot was updated: a second revision check is one of identity again.
    EXPECT_EQ(Resolver(renamed, cache).resolveObject("a"), a);

    // Moving the group discards them.
    const Presentation moved = with(renamed, renamed.find<GroupObject>("g")->withFrame(EmuFrame(5, 5, 914400, 914400)));
    EXPECT_NE(Resolver(moved, cache).resolveObject("a"), a);
}

// The parent of "inner" is a group and not the slide. The walk has to go on up to "s1" for the
// slide's override to apply, which sends background1 to accent2, 0x060606; stopping at the group
// would give the built-in light colour.
TEST(ResolveCache, ObjectsInGroupsUseTheSlideContext)
{
    Presentation p = colourDeck(false, true);
    // with() returns a new presentation, so p is reassigned step by step. The slide now lists only
    // the group.
    p = with(p, p.find<Slide>("s1")->withChildren({"g"}));
    p = with(p, real::group("g", "s1", {"inner"}));
    p = with(p, shape({.id = "inner",
                       .parent = "g",
                       .appearance = fillOnly(ColorFill::make(ThemeColor::make(ThemeColorRole::background1)))}));
    Resolver resolver(p);
    EXPECT_EQ(fillRgb(*resolver.resolveObject("inner")), 0x060606);
}

TEST(ResolveCache, OwnersMayPruneEntriesOfRemovedObjects)
{
    const Presentation p = TitleDeck{}.build();
    auto cache = std::make_shared<ResolveCache>();
    Resolver resolver(p, cache);
    (void)resolver.resolveObject("st");
    (void)resolver.resolveObject("box");
    EXPECT_EQ(cache->size(), 2u);
    // Removal makes a new revision and does not touch the cache, which still holds two entries at
    // this point.
    const Presentation without(p.store().remove(QStringLiteral("box")));
    // An entry goes when its own object is no longer in the given revision; "st" is still there
    // and keeps its entry.
    cache->removeMissing(without);
    EXPECT_TRUE(cache->contains("st"));
    EXPECT_FALSE(cache->contains("box"));
    cache->clear();
    EXPECT_EQ(cache->size(), 0u);
}

// --- the parent walk and the read record --------------------------------------------------

namespace {

// Objects nested `depth` groups deep under slide s1 (whose colour map sends
// background1 to accent2): g1 on the slide holds g2 ... holds g<depth>, which
// holds "leaf", filled with background1.
Presentation nestedDeck(int depth)
{
    Presentation p = colourDeck(false, true);
    p = with(p, p.find<Slide>("s1")->withChildren({"g1"}));
    // With depth 2 this gives g1 with parent s1 and child g2, and g2 with parent g1 and child
    // "leaf". The depth has to be at least 1, or the slide would list a g1 that does not exist and
    // the leaf would name a parent g0.
    for (int i = 1; i <= depth; ++i) {
        const QString child = i == depth ? QStringLiteral("leaf") : QStringLiteral("g%1").arg(i + 1);
        const QString parent = i == 1 ? QStringLiteral("s1") : QStringLiteral("g%1").arg(i - 1);
        p = with(p, real::group(QStringLiteral("g%1").arg(i), parent, {child}));
    }
    return with(p, shape({.id = "leaf",
                          .parent = QStringLiteral("g%1").arg(depth),
                          .appearance = fillOnly(ColorFill::make(ThemeColor::make(ThemeColorRole::background1)))}));
}

} // namespace

TEST(Resolver, ParentWalkStopsAfter41Reads)
{
    // 40 groups: the 41st read reaches the slide and its colour map applies.
    Resolver shallowEnough(nestedDeck(40));
    // From the leaf the walk reads g40 up to g1, which is 40 reads, and the slide as number 41.
    EXPECT_EQ(fillRgb(*shallowEnough.resolveObject("leaf")), 0x060606);
    // 41 groups: the walk ends on the outermost group, a container without layout,
    // master or theme, so the built-in colours and the standard map apply.
    Resolver tooDeep(nestedDeck(41));
    // With g41 to g1 all 41 reads are used up by groups. The standard map then sends background1
    // to light1 of the built-in colours.
    EXPECT_EQ(fillRgb(*tooDeep.resolveObject("leaf")), ThemeColors::office().rgbOf(ThemeSlot::light1));

    // The slide was never read for the deep object: changing it keeps its entry.
    auto cache = std::make_shared<ResolveCache>();
    const Presentation p = nestedDeck(41);
    const auto leaf = Resolver(p, cache).resolveObject("leaf");
    // A slide that had been read would discard the entry even for a mere rename, so the hit below
    // proves that the walk stopped before it.
    const Presentation renamed = with(p, p.find<Slide>("s1")->copyWith({.name = QStringLiteral("Outro")}));
    EXPECT_EQ(Resolver(renamed, cache).resolveObject("leaf"), leaf);
}

// The second argument of read() asks for a shallow read. A full read makes the slot full for good,
// as it is the stricter demand: a later shallow read of "s1" must not weaken it.
TEST(ResolveTracker, RecordsEachIdOnceAndAFullReadOverridesAShallowOne)
{
    const Presentation p = TitleDeck{}.build();
    detail::ResolveTracker tracker(p);
    EXPECT_EQ(tracker.read("box", true), p["box"]);
    (void)tracker.read("s1");
    (void)tracker.read("box");       // full now
    (void)tracker.read("s1", true);  // stays full
    // An id that is not found is recorded as well, with a null entity, so that the result can be
    // dropped if such an entity appears later.
    EXPECT_EQ(tracker.read("nada"), nullptr);
    const detail::ResolveRecord& record = tracker.record();
    // Ids stand in the order of their first read, and the second reads of "box" and "s1" add
    // nothing. The three vectors of a record run in parallel.
    EXPECT_EQ(record.ids, (std::vector<QString>{"box", "s1", "nada"}));
    EXPECT_EQ(record.shallow, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(record.entities[2], nullptr);

    // A parent that is a slide object is read shallowly, a slide in full.
    detail::ResolveTracker parents(p);
    (void)parents.readParent("box");
    (void)parents.readParent("s1");
    // "box" could be an enclosing object, of which only the placement counts. A slide brings its
    // layout and its colour map, so it is read in full.
    EXPECT_EQ(parents.record().shallow, (std::vector<bool>{true, false}));
}

TEST(ResolveTracker, ManyReadsStayRecordedOnceInFirstReadOrder)
{
    const Presentation p = TitleDeck{}.build();
    detail::ResolveTracker tracker(p);
    std::vector<QString> ids;
    // Forty ids, enough to show that the rules of the short test also hold for a long record.
    // Except for the two replaced below they do not exist in the deck, so their slots hold null.
    for (int i = 0; i < 40; ++i)
        ids.push_back(QStringLiteral("x") + QString::number(i));
    ids[3] = QStringLiteral("s1");
    ids[30] = QStringLiteral("box");
    for (const QString& id : ids)
        (void)tracker.read(id, true);
    // The same reads again: the record must not grow or change its order.
    for (const QString& id : ids)
        (void)tracker.read(id, true);
    (void)tracker.read(QStringLiteral("box"));   // read late, after many others: full now
    (void)tracker.readParent(QStringLiteral("s1")); // a slide parent: full
    (void)tracker.read(QStringLiteral("x1"));
    const detail::ResolveRecord& record = tracker.record();
    EXPECT_EQ(record.ids, ids);
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i].toStdString());
        // The slots made full are 1 by the late read of "x1", 3 by readParent on the slide and 30
        // by the late read of "box". The other slots have only seen shallow reads.
        EXPECT_EQ(record.shallow[i], !(i == 1 || i == 3 || i == 30));
        // For an id that is not in the deck both sides are null, so found and missing entities are
        // checked alike.
        EXPECT_EQ(record.entities[i], p[ids[i]]);
    }
}

TEST(ResolveTracker, ShallowSlotsAcceptPlacementPreservingChangesAndAreUpdated)
{
    const Presentation p = TitleDeck{}.build();
    detail::ResolveTracker tracker(p);
    (void)tracker.readParent("box");
    // Taken as a mutable value, because holdsFor updates the slots it accepts.
    detail::ResolveRecord record = tracker.takeRecord();

    const auto box = p.find<ShapeObject>("box");
    const Presentation renamed = with(p, box->withBase(box->base().copyWith({.name = QStringLiteral("Caixa")})));
    // The renamed box is another object with the same placement, so the shallow slot accepts it
    // and stores the new pointer. The next check against this revision is then a plain pointer
    // comparison.
    EXPECT_TRUE(record.holdsFor(renamed));
    EXPECT_EQ(record.entities[0], renamed["box"]);
    // A changed frame is a changed placement, and a shallow slot refuses it too.
    EXPECT_FALSE(record.holdsFor(with(p, box->withFrame(EmuFrame(0, 0, 1, 1)))));
    // A missing entity recorded as missing holds while it stays missing.
    detail::ResolveRecord gone{{"nada"}, {nullptr}, {false}};
    EXPECT_TRUE(gone.holdsFor(p));
    // Once an entity exists under the recorded id, the result that was computed without it no
    // longer holds.
    EXPECT_FALSE(gone.holdsFor(with(p, shape({.id = "nada", .parent = "s1"}))));
    // Skipping an id ignores its change.
    detail::ResolveRecord own{{"box"}, {p["box"]}, {false}};
    // holdsFor takes the id to skip by pointer, where null means none, so the string needs a
    // variable that lives through the call.
    const QString skip = QStringLiteral("box");
    EXPECT_TRUE(own.holdsFor(renamed, &skip));
    // The same record without the skip fails: its slot is a full one, and the renamed box is a
    // different object.
    EXPECT_FALSE(own.holdsFor(renamed));
}

TEST(ObjectResolution, ContextOfASlideLayoutOrMaster)
{
    const Presentation p = colourDeck(true, true);
    Resolver resolver(p);
    struct Case {
        const char* container;
        bool hasSlide;
        bool hasLayout;
        ThemeSlot background;
    };
    // The context holds what lies above and including the container: a layout has no slide, and a
    // master has neither slide nor layout. The background column shows which map is in force for
    // each, although both overrides are present.
    const Case cases[] = {
        {"s1", true, true, ThemeSlot::accent2},
        {"l1", false, true, ThemeSlot::accent1},
        {"m1", false, false, ThemeSlot::dark2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        // Despite its name the call also accepts the id of a layout or a master.
        const ObjectResolution context = resolver.resolutionForSlide(c.container);
        EXPECT_EQ(context.container(), p[c.container]);
        EXPECT_EQ(context.slide() != nullptr, c.hasSlide);
        EXPECT_EQ(context.layout() != nullptr, c.hasLayout);
        EXPECT_EQ(context.master(), p["m1"]);
        EXPECT_EQ(context.theme(), p["t1"]);
        EXPECT_EQ(context.root(), p["doc"]);
        // The map in force is the nearest one: the slide's own, the layout's own, or the master's.
        EXPECT_EQ(context.colorMap().slotOf(ThemeColorRole::background1), c.background);
        EXPECT_EQ(context.colors(), distinctColors());
    }
}

} // namespace resolver_test
