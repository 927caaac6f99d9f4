/*
 * Checks the value semantics of slide objects: equality split into facets, copies that change one
 * field, and the small computations made from stored fields, such as connector geometry, table
 * scaling and child transforms. The helpers build a fresh object per call, so an equality that
 * holds between two of them is an equality of values. Several tests are tables of rows: a row
 * pairs a source with a changed version and names what should differ, and one loop after the table
 * checks the rows. Comparisons through get() ask a stricter question, whether an edit that changes
 * nothing hands back the very same object. No state is shared between tests.
 */
#include "model/geometry/object_frame.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/style/color.h"
#include "model/text/text_body.h"

#include <gtest/gtest.h>

#include <functional>

namespace slide_object_test {

using namespace pellavo::model;

namespace {

// The default frame is spelled out again in later checks, so its numbers are part of the tests: a
// shape at (100, 200) sized 3000 by 4000 ends at (3100, 4200). Passing std::nullopt gives a base
// with no frame, which is a different value from a frame of zeros.
ObjectBase baseOn(const QString& parent, std::optional<EmuFrame> frame = EmuFrame(100, 200, 3000, 4000))
{
    return ObjectBase{.parentId = parent, .frame = frame};
}

// Two calls with one id give separate objects with equal fields. The default base sits on s1 and
// has the default frame; a test that passes its own base controls the common fields itself.
Ref<ShapeObject> rectShape(const QString& id, ObjectBase base = baseOn(u"s1"_qs))
{
    return makeRef<ShapeObject>(id, std::move(base), PresetGeometry::make(u"rect"_qs));
}

// The facets on which two entities differ, in facet order.
std::vector<Facet> differingFacets(const Entity& a, const Entity& b)
{
    std::vector<Facet> out;
    // Facets are tried by ascending enum value, so the result has a fixed order and can be
    // compared with a whole expected vector. Such a comparison fails both when a facet misses a
    // change and when a change leaks into a second facet. Expected lists with two entries must
    // follow the same order, as in {geometry, children}.
    for (int f = 0; f < kValueFacetCount; ++f)
        if (!a.facetEquals(Facet(f), b))
            out.push_back(Facet(f));
    return out;
}

Ref<TableModel> table(std::vector<int64_t> widths, std::vector<int64_t> heights)
{
    std::vector<TableModel::Row> rows;
    // Each row gets one default cell per column, which keeps the grid rectangular: two widths and
    // one height give one row of two cells. The rows have to be built before the return statement,
    // because that moves widths and heights away.
    for (size_t r = 0; r < heights.size(); ++r)
        rows.emplace_back(widths.size(), TableCellData::defaultCell());
    return makeRef<TableModel>(std::move(widths), std::move(heights), std::move(rows));
}

} // namespace

// Two absent frames must count as the same geometry, in the facet check as well as in full
// equality and the hash.
TEST(SlideObject, FramelessObjectsAreEqual)
{
    const auto a = rectShape(u"o1"_qs, baseOn(u"s1"_qs, std::nullopt));
    const auto b = rectShape(u"o1"_qs, baseOn(u"s1"_qs, std::nullopt));
    EXPECT_TRUE(a->facetEquals(Facet::geometry, *b));
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->hash(), b->hash());
    const auto framed = rectShape(u"o1"_qs);
    // Having a frame against having none is a difference in geometry and in nothing else.
    EXPECT_EQ(differingFacets(*a, *framed), std::vector<Facet>{Facet::geometry});
    // frameOrZero turns absence into a zero frame for callers that need numbers, so its result
    // alone cannot tell a frameless object from one framed at zero.
    EXPECT_EQ(a->base().frameOrZero(), EmuFrame::zero);
}

TEST(SlideObject, EachBaseFieldLandsInItsFacet)
{
    using Edit = std::function<void(ObjectBase&)>;
    // edit changes one field in place, and facet is the sole facet that may then differ. The what
    // text is streamed into the failure message, since the loop would otherwise not show which row
    // broke.
    struct Row { const char* what; Edit edit; Facet facet; };
    const Row rows[] = {
        {"frame", [](ObjectBase& b) { b.frame = EmuFrame(1, 2, 3, 4); }, Facet::geometry},
        {"no frame", [](ObjectBase& b) { b.frame.reset(); }, Facet::geometry},
        {"appearance", [](ObjectBase& b) { b.appearance = makeRef<AppearanceProps>(AppearanceProps{.opacity = 0.5}); },
         Facet::appearance},
        {"name", [](ObjectBase& b) { b.name = u"Logo"_qs; }, Facet::naming},
        {"altText", [](ObjectBase& b) { b.altText = u"A logo"_qs; }, Facet::naming},
        {"decorative", [](ObjectBase& b) { b.decorative = true; }, Facet::naming},
        {"parentId", [](ObjectBase& b) { b.parentId = u"g1"_qs; }, Facet::links},
        {"placeholder", [](ObjectBase& b) { b.placeholder = PlaceholderLink{PlaceholderRole::title, 0}; },
         Facet::links},
        {"styleId", [](ObjectBase& b) { b.styleId = u"y1"_qs; }, Facet::links},
        {"locked", [](ObjectBase& b) { b.locked = true; }, Facet::behavior},
        {"hidden", [](ObjectBase& b) { b.hidden = true; }, Facet::behavior},
        {"action", [](ObjectBase& b) { b.action = LinkAction(UrlLink{u"https://example.org"_qs}); },
         Facet::behavior},
        {"matchKey", [](ObjectBase& b) { b.matchKey = u"k"_qs; }, Facet::behavior},
        {"extras", [](ObjectBase& b) { b.extras = Extras(SourceFormat::pptx, {{u"k"_qs, u"n"_qs, u"<x/>"_qs}}); },
         Facet::extras},
    };
    const auto plain = rectShape(u"o1"_qs);
    for (const Row& row : rows) {
        // A fresh copy per row keeps an edit from carrying over into the next one.
        ObjectBase changed = plain->base();
        row.edit(changed);
        const auto other = plain->withBase(changed);
        EXPECT_EQ(differingFacets(*plain, *other), std::vector<Facet>{row.facet}) << row.what;
        EXPECT_NE(*plain, *other) << row.what;
        // The hash stays the same although the objects are unequal, so it does not reflect the
        // base fields edited here. Equal hashes therefore do not prove equality; the rule runs the
        // other way, that equal objects have equal hashes.
        EXPECT_EQ(plain->hash(), other->hash()) << row.what;
    }
    // Equal values held in distinct objects compare equal.
    ObjectBase same = plain->base();
    // This makes a new AppearanceProps with the contents of the empty one, so the pointer differs
    // while the value does not. The appearance facet has to look through the reference for the
    // check below to pass.
    same.appearance = makeRef<AppearanceProps>(*AppearanceProps::empty());
    same.extras = Extras();
    EXPECT_EQ(*plain, *plain->withBase(same));
}

// The editors change an object's base through its copies (a name, alt text or
// "decorative" from the panel, a lock, a frame...): each given field lands, the
// others stay.
TEST(SlideObject, ACopyOfTheBaseTakesEachChangeGivenAndKeepsTheRest)
{
    using Edit = std::function<void(ObjectBase&)>;
    using Copy = std::function<ObjectBase(const ObjectBase&)>;
    // edit assigns the field directly and so defines the right answer; copy makes the same change
    // through the method under test.
    struct Row { const char* what; Edit edit; Copy copy; };
    // These three values are shared by both lambdas of their rows, which capture them by
    // reference, so they must be declared before the table and outlive it.
    const auto look = makeRef<AppearanceProps>(AppearanceProps{.opacity = 0.5});
    const Extras extras(SourceFormat::pptx, {{u"k"_qs, u"n"_qs, u"<x/>"_qs}});
    const LinkAction action(UrlLink{u"https://example.org"_qs});
    // A field left out of the argument keeps its value, so clearing must look different from
    // leaving out: the "no frame" row passes a typed empty std::optional<EmuFrame>, which counts
    // as given and removes the frame.
    const Row rows[] = {
        {"parentId", [](ObjectBase& b) { b.parentId = u"g1"_qs; },
         [](const ObjectBase& b) { return b.copyWith({.parentId = u"g1"_qs}); }},
        {"name", [](ObjectBase& b) { b.name = u"Logo"_qs; },
         [](const ObjectBase& b) { return b.copyWith({.name = u"Logo"_qs}); }},
        {"altText", [](ObjectBase& b) { b.altText = u"A logo"_qs; },
         [](const ObjectBase& b) { return b.copyWith({.altText = u"A logo"_qs}); }},
        {"decorative", [](ObjectBase& b) { b.decorative = true; },
         [](const ObjectBase& b) { return b.copyWith({.decorative = true}); }},
        {"locked", [](ObjectBase& b) { b.locked = true; },
         [](const ObjectBase& b) { return b.copyWith({.locked = true}); }},
        {"hidden", [](ObjectBase& b) { b.hidden = true; },
         [](const ObjectBase& b) { return b.copyWith({.hidden = true}); }},
        {"appearance", [&](ObjectBase& b) { b.appearance = look; },
         [&](const ObjectBase& b) { return b.copyWith({.appearance = look}); }},
        {"extras", [&](ObjectBase& b) { b.extras = extras; },
         [&](const ObjectBase& b) { return b.copyWith({.extras = extras}); }},
        {"frame", [](ObjectBase& b) { b.frame = EmuFrame(1, 2, 3, 4); },
         [](const ObjectBase& b) { return b.withFrame(EmuFrame(1, 2, 3, 4)); }},
        {"no frame", [](ObjectBase& b) { b.frame.reset(); },
         [](const ObjectBase& b) { return b.copyWithPlacement({.frame = std::optional<EmuFrame>()}); }},
        {"placeholder", [](ObjectBase& b) { b.placeholder = PlaceholderLink{PlaceholderRole::title, 0}; },
         [](const ObjectBase& b) {
             return b.copyWithPlacement({.placeholder = PlaceholderLink{PlaceholderRole::title, 0}});
         }},
        {"styleId", [](ObjectBase& b) { b.styleId = u"y1"_qs; },
         [](const ObjectBase& b) { return b.copyWithPlacement({.styleId = u"y1"_qs}); }},
        {"matchKey", [](ObjectBase& b) { b.matchKey = u"k"_qs; },
         [](const ObjectBase& b) { return b.withMatchKey(u"k"_qs); }},
        {"action", [&](ObjectBase& b) { b.action = action; },
         [&](const ObjectBase& b) { return b.copyWithPlacement({.action = action}); }},
    };
    const auto plain = rectShape(u"o1"_qs);
    for (const Row& row : rows) {
        ObjectBase expected = plain->base();
        row.edit(expected);
        const auto copied = plain->withBase(row.copy(plain->base()));
        // The first check compares with the direct assignment and catches a copy that changes too
        // much or too little. The second guards the rows themselves: if a row set a field to the
        // value it already has, the first would pass even for a copy that ignored its argument.
        EXPECT_EQ(*copied, *plain->withBase(expected)) << row.what << ": the copy did not take the change alone";
        EXPECT_NE(*copied, *plain) << row.what << ": the change was not taken";
    }
    // Nothing given: nothing changes; an action taken away is gone.
    EXPECT_EQ(*plain->withBase(plain->base().copyWith({})), *plain);
    EXPECT_EQ(*plain->withBase(plain->base().copyWithPlacement({})), *plain);
    // The action is assigned first because plain has none. Otherwise withoutAction would have
    // nothing to remove, and the check would pass for a method that does nothing.
    ObjectBase clicked = plain->base();
    clicked.action = action;
    EXPECT_EQ(*plain->withBase(clicked.withoutAction()), *plain) << "the action stayed";
}

// An object without a matchKey behaves as if its id were the key. Here a has id o1 and no key, b
// has id o2 and key o1, so both resolve to o1 and their behavior facets agree.
TEST(SlideObject, BehaviorUsesTheIdWhenThereIsNoMatchKey)
{
    const auto a = rectShape(u"o1"_qs);
    ObjectBase keyed = a->base();
    keyed.matchKey = u"o1"_qs;
    const auto b = rectShape(u"o2"_qs, keyed);
    EXPECT_TRUE(a->facetEquals(Facet::behavior, *b));
    // Asked from both sides, because the fallback to the id happens on the left in one call and on
    // the right in the other.
    EXPECT_TRUE(b->facetEquals(Facet::behavior, *a));
    // Same flags, no key on either side: the different ids tell them apart.
    EXPECT_FALSE(a->facetEquals(Facet::behavior, *rectShape(u"o2"_qs)));
    // A key equal to the id is the same behaviour as no key on one object.
    EXPECT_EQ(*a, *a->withBase(a->base().withMatchKey(u"o1"_qs)));
    // A key other than the id changes what the object resolves to, from o1 to o9, and so makes it
    // unequal.
    EXPECT_NE(*a, *a->withBase(a->base().withMatchKey(u"o9"_qs)));
}

TEST(SlideObject, KindsAndIdsMustMatchForEquality)
{
    const auto shape = rectShape(u"o1"_qs);
    // The group takes over the shape's id and base, so what separates the two is the kind and the
    // fields that come with it.
    const auto group = makeRef<GroupObject>(u"o1"_qs, shape->base(), QStringList{}, EmuRect{});
    // The casts bring both sides to Entity, so the comparison works on the common base type of two
    // different kinds.
    EXPECT_NE(static_cast<const Entity&>(*shape), static_cast<const Entity&>(*group));
    // Both have the same name, alt text and decorative flag, yet the naming facet is not equal:
    // the kind counts as well as the values.
    EXPECT_FALSE(shape->facetEquals(Facet::naming, *group));
    EXPECT_NE(*shape, *shape->withId(u"o2"_qs));
}

TEST(SlideObject, KindFieldsLandInTheirFacets)
{
    const ObjectBase base = baseOn(u"s1"_qs);
    const auto body = TextBody::plain(u"Olá"_qs);
    // Both sides are held as SlideObject, so the checks run through the base class and must still
    // reach the fields of the real kind. More than one facet may be listed, in facet order.
    struct Row { const char* what; Ref<SlideObject> a; Ref<SlideObject> b; std::vector<Facet> facets; };
    const auto model = makeRef<ChartModel>();
    // Changed as a plain value first, then copied into a Ref in its row.
    ChartModel otherChart;
    otherChart.type = ChartType::line;
    // Optional constructor arguments are positional, so a row that tests a late one must spell out
    // those before it: the mask of an image follows the crop, which is given as
    // ImageCrop::whole(), equal to the default. For children the order is part of the value: a, b
    // and b, a hold the same ids and still differ. A connector's kind and adjusts belong to its
    // shape, whereas the object it is attached to is content.
    const Row rows[] = {
        {"shape geometry", rectShape(u"o"_qs, base),
         makeRef<ShapeObject>(u"o"_qs, base, PresetGeometry::make(u"ellipse"_qs)), {Facet::shape}},
        {"shape text", rectShape(u"o"_qs, base), rectShape(u"o"_qs, base)->withText(body), {Facet::text}},
        {"image mask", makeRef<ImageObject>(u"o"_qs, base, u"i1"_qs),
         makeRef<ImageObject>(u"o"_qs, base, u"i1"_qs, ImageCrop::whole(), PresetGeometry::make(u"ellipse"_qs)),
         {Facet::shape}},
        {"image crop", makeRef<ImageObject>(u"o"_qs, base, u"i1"_qs),
         makeRef<ImageObject>(u"o"_qs, base, u"i1"_qs, ImageCrop{0.1, 0, 0.9, 1}), {Facet::content}},
        {"image grayscale", makeRef<ImageObject>(u"o"_qs, base, u"i1"_qs),
         makeRef<ImageObject>(u"o"_qs, base, u"i1"_qs, ImageCrop::whole(), nullptr, 0, 0, true), {Facet::content}},
        {"group extent", makeRef<GroupObject>(u"o"_qs, base, QStringList{u"a"_qs}, EmuRect{0, 0, 10, 10}),
         makeRef<GroupObject>(u"o"_qs, base, QStringList{u"a"_qs}, EmuRect{0, 0, 10, 20}), {Facet::geometry}},
        {"group children", makeRef<GroupObject>(u"o"_qs, base, QStringList{u"a"_qs, u"b"_qs}, EmuRect{}),
         makeRef<GroupObject>(u"o"_qs, base, QStringList{u"b"_qs, u"a"_qs}, EmuRect{}), {Facet::children}},
        {"connector kind", makeRef<ConnectorObject>(u"o"_qs, base, ConnectorKind::elbow),
         makeRef<ConnectorObject>(u"o"_qs, base, ConnectorKind::curved), {Facet::shape}},
        {"connector adjusts", makeRef<ConnectorObject>(u"o"_qs, base, ConnectorKind::elbow),
         makeRef<ConnectorObject>(u"o"_qs, base, ConnectorKind::elbow, std::vector<int64_t>{30000}),
         {Facet::shape}},
        {"connector end", makeRef<ConnectorObject>(u"o"_qs, base, ConnectorKind::elbow),
         makeRef<ConnectorObject>(u"o"_qs, base, ConnectorKind::elbow, std::vector<int64_t>{}, std::nullopt,
                                  ConnectorEnd{u"o2"_qs, 1}),
         {Facet::content}},
        {"table model", makeRef<TableObject>(u"o"_qs, base, table({100, 100}, {50})),
         makeRef<TableObject>(u"o"_qs, base, table({100, 101}, {50})), {Facet::content}},
        {"chart model", makeRef<ChartObject>(u"o"_qs, base, model),
         makeRef<ChartObject>(u"o"_qs, base, makeRef<ChartModel>(otherChart)), {Facet::content}},
        {"media loop", makeRef<MediaObject>(u"o"_qs, base, u"i1"_qs),
         makeRef<MediaObject>(u"o"_qs, base, u"i1"_qs, std::nullopt, MediaStart::onClick, true), {Facet::content}},
        {"media start", makeRef<MediaObject>(u"o"_qs, base, u"i1"_qs),
         makeRef<MediaObject>(u"o"_qs, base, u"i1"_qs, std::nullopt, MediaStart::onEnter), {Facet::content}},
        {"diagram items",
         makeRef<DiagramObject>(u"o"_qs, base, u"list"_qs, DiagramItems{{u"a"_qs, {}}}, DiagramOptions{},
                                QStringList{}, EmuRect{}),
         makeRef<DiagramObject>(u"o"_qs, base, u"list"_qs, DiagramItems{{u"b"_qs, {}}}, DiagramOptions{},
                                QStringList{}, EmuRect{}),
         {Facet::content}},
        {"diagram options",
         makeRef<DiagramObject>(u"o"_qs, base, u"list"_qs, DiagramItems{}, DiagramOptions{}, QStringList{}, EmuRect{}),
         makeRef<DiagramObject>(u"o"_qs, base, u"list"_qs, DiagramItems{},
                                DiagramOptions{{u"colors"_qs, u"accent2"_qs}}, QStringList{}, EmuRect{}),
         {Facet::content}},
        {"diagram children and extent",
         makeRef<DiagramObject>(u"o"_qs, base, u"list"_qs, DiagramItems{}, DiagramOptions{}, QStringList{}, EmuRect{}),
         makeRef<DiagramObject>(u"o"_qs, base, u"list"_qs, DiagramItems{}, DiagramOptions{}, QStringList{u"c"_qs},
                                EmuRect{0, 0, 1, 1}),
         {Facet::geometry, Facet::children}},
        {"preserved fallback", makeRef<PreservedObject>(u"o"_qs, base, u"formula"_qs),
         makeRef<PreservedObject>(u"o"_qs, base, u"formula"_qs, u"i1"_qs), {Facet::content}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(differingFacets(*row.a, *row.b), row.facets) << row.what;
        EXPECT_EQ(*row.a, *row.a->withBase(row.a->base())) << row.what; // a copy equals its source
    }
    // Models compare by value, not by identity.
    EXPECT_EQ(*makeRef<ChartObject>(u"o"_qs, base, model), *makeRef<ChartObject>(u"o"_qs, base, makeRef<ChartModel>()));
    // table runs twice here, so the two objects hold separate models with equal contents.
    EXPECT_EQ(*makeRef<TableObject>(u"o"_qs, base, table({5}, {5})),
              *makeRef<TableObject>(u"o"_qs, base, table({5}, {5})));
}

TEST(ImageObject, SvgVersionBelongsToTheRasterPicture)
{
    // The svg id comes after the grayscale flag in the constructor, so the arguments before it
    // have to be written out. b leaves them out, and the two still differ in content alone.
    const auto a = makeRef<ImageObject>(u"o1"_qs, baseOn(u"s1"_qs), u"i1"_qs, ImageCrop::whole(), nullptr, 0.0, 0.0,
                                        false, u"i2"_qs);
    const auto b = makeRef<ImageObject>(u"o1"_qs, baseOn(u"s1"_qs), u"i1"_qs);
    EXPECT_EQ(differingFacets(*a, *b), std::vector<Facet>{Facet::content});
    // The raster picture comes first in mediaIds and the svg version follows when there is one, so
    // both count as media of the object.
    EXPECT_EQ(a->mediaIds(), (QStringList{u"i1"_qs, u"i2"_qs}));
    EXPECT_EQ(b->mediaIds(), QStringList{u"i1"_qs});

    // mediaId is given but equals the current one, so the svg version stays: what decides is
    // whether the picture changes, not whether the field was passed.
    const auto sameMedia = a->copyWith({.brightness = 0.25, .mediaId = u"i1"_qs});
    EXPECT_EQ(sameMedia->svgMediaId(), u"i2"_qs);
    EXPECT_EQ(sameMedia->brightness(), 0.25);
    EXPECT_EQ(a->copyWith({.grayscale = true})->svgMediaId(), u"i2"_qs);

    // The svg version i2 belongs to the picture i1. With i3 in its place the two would no longer
    // match, so the copy drops it while crop and id carry over.
    const auto otherMedia = a->copyWith({.mediaId = u"i3"_qs});
    EXPECT_EQ(otherMedia->mediaId(), u"i3"_qs);
    EXPECT_EQ(otherMedia->svgMediaId(), std::nullopt);
    EXPECT_EQ(otherMedia->crop(), ImageCrop::whole());
    EXPECT_EQ(otherMedia->id(), u"o1"_qs);
}

TEST(SlideObject, TypedCopiesKeepKindFieldsAndReturnTheSameObjectWhenUnchanged)
{
    const auto body = TextBody::plain(u"x"_qs);
    // The results are declared as Ref<ShapeObject> and not auto, so the test stops compiling if a
    // typed copy starts to return the base class.
    const Ref<ShapeObject> shape = rectShape(u"o1"_qs)->withText(body);

    const Ref<ShapeObject> sameFrame = shape->withFrame(shape->base().frame);
    // get() compares addresses: an edit that changes nothing returns the object itself and not an
    // equal copy, which lets a caller detect a no-op by identity.
    EXPECT_EQ(sameFrame.get(), shape.get());
    EXPECT_EQ(shape->withId(u"o1"_qs).get(), shape.get());
    EXPECT_EQ(shape->withAppearance(shape->base().appearance).get(), shape.get());
    EXPECT_EQ(shape->withText(body).get(), shape.get());
    EXPECT_EQ(shape->withGeometry(shape->geometry()).get(), shape.get());

    const Ref<ShapeObject> moved = shape->withFrame(EmuFrame(5, 6, 7, 8));
    EXPECT_NE(moved.get(), shape.get());
    EXPECT_EQ(moved->base().frame, EmuFrame(5, 6, 7, 8));
    // Text and geometry live outside the base, so a copy made for a new frame must hand them on to
    // the new object.
    EXPECT_EQ(moved->text(), body);
    EXPECT_EQ(moved->geometry(), shape->geometry());
    EXPECT_EQ(shape->base().frame, EmuFrame(100, 200, 3000, 4000)); // the source is untouched

    // Passing std::nullopt removes the frame; it does not mean that the current one is kept.
    EXPECT_EQ(shape->withFrame(std::nullopt)->base().frame, std::nullopt);

    const Ref<ShapeObject> renamed = shape->withId(u"o2"_qs);
    EXPECT_EQ(renamed->id(), u"o2"_qs);
    EXPECT_EQ(renamed->text(), body);

    const auto look = makeRef<AppearanceProps>(AppearanceProps{.opacity = 0.3});
    const Ref<ShapeObject> looked = shape->withAppearance(look);
    EXPECT_EQ(looked->base().appearance, look);
    EXPECT_EQ(looked->base().frame, shape->base().frame);

    // Through the base class the kind is kept too.
    const Ref<SlideObject> asBase = shape;
    // The designated initializers leave the other members of this new ObjectBase at their
    // defaults, unlike a copyWith call, which starts from the current base.
    const Ref<SlideObject> rebased = asBase->withBase(ObjectBase{.parentId = u"g1"_qs, .frame = std::nullopt});
    // This assertion ends the test on failure, because as<> throws std::logic_error when the kind
    // is wrong.
    ASSERT_TRUE(rebased->is<ShapeObject>());
    EXPECT_EQ(rebased->as<ShapeObject>().text(), body);
    EXPECT_EQ(rebased->base().parentId, u"g1"_qs);

    // An object not held by a Ref still answers with a new one.
    const ShapeObject onStack(u"o9"_qs, baseOn(u"s1"_qs), PresetGeometry::make(u"rect"_qs));
    // The frame is unchanged, which on a held object would return the object itself. Here no Ref
    // owns onStack, so the test compares the frame and not the address.
    const auto fromStack = onStack.withFrame(onStack.base().frame);
    EXPECT_EQ(fromStack->base().frame, onStack.base().frame);
}

TEST(SlideObject, ObjectFramesAreRoundedIntoTheStoredFrame)
{
    const auto shape = rectShape(u"o1"_qs);
    // Halves round away from zero (10.5 to 11, -2.5 to -3) and 99.4 goes to 99. The negative
    // height -3 is stored as 0, the rotation -90 becomes 270, and the flips pass through.
    const auto placed = shape->withObjectFrame(ObjectFrame{10.5, -2.5, 99.4, -3, -90, true, false});
    EXPECT_EQ(placed->base().frame, EmuFrame(11, -3, 99, 0, 270, true, false));
}

TEST(SlideObject, TextIsTheShapeBodyAndNothingElse)
{
    const auto body = TextBody::plain(u"x"_qs);
    EXPECT_EQ(rectShape(u"o1"_qs)->withText(body)->text(), body);
    // A shape without a body answers null, not an empty body, so a caller going through
    // SlideObject must check before use. The picture below gives the same answer for a kind that
    // has no text.
    EXPECT_EQ(rectShape(u"o1"_qs)->text(), nullptr);
    const Ref<SlideObject> picture = makeRef<ImageObject>(u"o2"_qs, baseOn(u"s1"_qs), u"i1"_qs);
    EXPECT_EQ(picture->text(), nullptr);
}

TEST(SlideObject, TypesAndTextForms)
{
    const ObjectBase base = baseOn(u"s1"_qs);
    const Ref<SlideObject> picture = makeRef<ImageObject>(u"o_1"_qs, base, u"i1"_qs);
    EXPECT_EQ(picture->type(), ObjectType::image);
    // Without a name the text form is the kind and the id; a name, when set, follows the id in
    // quotes, as in the next case.
    EXPECT_EQ(picture->toString(), u"image(o_1)"_qs);
    ObjectBase named = base;
    named.name = u"Title 1"_qs;
    EXPECT_EQ(rectShape(u"o_2"_qs, named)->toString(), u"shape(o_2 \"Title 1\")"_qs);
    EXPECT_EQ(makeRef<PreservedObject>(u"p"_qs, base, u"smartArt"_qs)->type(), ObjectType::preserved);
    EXPECT_EQ(toString(ObjectType::connector), u"ObjectType.connector"_qs);
    EXPECT_EQ(toString(MediaStart::onEnter), u"MediaStart.onEnter"_qs);
    EXPECT_EQ((ConnectorEnd{u"o_3"_qs, 2}).toString(), u"ConnectorEnd(o_3, 2)"_qs);
    // Walks the enum by number, which needs its values to run from 0 without gaps and preserved to
    // stay last: a type added after it would not be visited. Each type visited has to go to an
    // entity kind and come back unchanged.
    for (int t = 0; t <= int(ObjectType::preserved); ++t) {
        EXPECT_TRUE(isSlideObjectKind(entityKindOf(ObjectType(t))));
        EXPECT_EQ(objectTypeOf(entityKindOf(ObjectType(t))), ObjectType(t));
    }
    EXPECT_EQ(entityKindOf(ObjectType::diagram), EntityKind::diagramObject);
}

TEST(SlideObject, MatchesTheNineKindsOnly)
{
    EXPECT_TRUE(SlideObject::matches(EntityKind::shapeObject));
    EXPECT_TRUE(SlideObject::matches(EntityKind::preservedObject));
    EXPECT_FALSE(SlideObject::matches(EntityKind::slide));
    EXPECT_FALSE(SlideObject::matches(EntityKind::deckTheme));
    const EntityRef entity = rectShape(u"o1"_qs);
    // entityCast answers a mismatch with null, while as<> on the wrong kind throws
    // std::logic_error. The cast to SlideObject succeeds for a shape, so it tests for membership
    // of the family and not for one exact kind.
    EXPECT_NE(entityCast<SlideObject>(entity), nullptr);
    EXPECT_NE(entityCast<ShapeObject>(entity), nullptr);
    EXPECT_EQ(entityCast<GroupObject>(entity), nullptr);
    EXPECT_THROW((void)entity->as<ImageObject>(), std::logic_error);
}

TEST(ObjectBase, CopiesChangeOnlyTheNamedFields)
{
    // The placeholder, action, match key and style id are set so that a copy which lost one of
    // them could be noticed.
    const ObjectBase b{.parentId = u"s1"_qs,
                       .frame = EmuFrame(1, 2, 3, 4),
                       .name = u"n"_qs,
                       .placeholder = PlaceholderLink{PlaceholderRole::body, 1},
                       .action = LinkAction(SlideLink{u"s2"_qs}),
                       .matchKey = u"k"_qs,
                       .styleId = u"y1"_qs};
    const ObjectBase c = b.copyWith({.name = u"m"_qs, .locked = true});
    EXPECT_EQ(c.name, u"m"_qs);
    EXPECT_TRUE(c.locked);
    EXPECT_EQ(c.parentId, b.parentId);
    EXPECT_EQ(c.frame, b.frame);
    EXPECT_EQ(c.matchKey, b.matchKey);
    EXPECT_EQ(c.appearance, b.appearance);

    // One call clears the placeholder and sets the style id. The typed empty optional is what
    // tells clear from keep; frame and action are not mentioned and stay.
    const ObjectBase cleared = b.copyWithPlacement(
        {.placeholder = std::optional<PlaceholderLink>(), .styleId = std::optional<QString>(u"y2"_qs)});
    EXPECT_EQ(cleared.placeholder, std::nullopt);
    EXPECT_EQ(cleared.styleId, u"y2"_qs);
    EXPECT_EQ(cleared.frame, b.frame);
    EXPECT_EQ(cleared.action, b.action);
    EXPECT_EQ(cleared.name, b.name);

    // withMatchKey has no keep case: std::nullopt removes the key.
    EXPECT_EQ(b.withMatchKey(std::nullopt).matchKey, std::nullopt);
    EXPECT_EQ(b.withMatchKey(u"z"_qs).matchKey, u"z"_qs);
    EXPECT_EQ(b.withMatchKey(u"z"_qs).action, b.action);
    EXPECT_EQ(b.withoutAction().action, std::nullopt);
    // A given action is stored, not dropped.
    const LinkAction jump(RelativeSlideLink{RelativeSlide::next});
    // The base already links to s2, so this also shows that a given action replaces the old one.
    EXPECT_EQ(b.copyWithPlacement({.action = std::optional<LinkAction>(jump)}).action, jump);
    EXPECT_EQ(b.withoutAction().matchKey, b.matchKey);
    EXPECT_EQ(b.withFrame(std::nullopt).frame, std::nullopt);
    EXPECT_EQ(b.withFrame(std::nullopt).placeholder, b.placeholder);
}

TEST(ConnectorBuilder, GeometryNamesFollowTheAdjustCount)
{
    using V = std::vector<int64_t>;
    // guides holds the named adjusts expected in the geometry, numbered from adj1 in list order.
    struct Row { ConnectorKind kind; V adjusts; const char* name; PresetAdjusts guides; };
    // For elbow and curved connectors the digit in the name is the adjust count plus 2, held
    // between 3 and 5: none or one gives 3, two gives 4, three or four give 5. The cap applies to
    // the name and not to the guides, so four adjusts still produce adj1 to adj4. A straight
    // connector has one name and drops its adjusts.
    const Row rows[] = {
        {ConnectorKind::straight, {}, "straightConnector1", {}},
        {ConnectorKind::straight, {30000}, "straightConnector1", {}},
        {ConnectorKind::elbow, {}, "bentConnector3", {}},
        {ConnectorKind::elbow, {30000}, "bentConnector3", {{u"adj1"_qs, 30000}}},
        {ConnectorKind::elbow, {1, 2}, "bentConnector4", {{u"adj1"_qs, 1}, {u"adj2"_qs, 2}}},
        {ConnectorKind::elbow, {1, 2, 3}, "bentConnector5", {{u"adj1"_qs, 1}, {u"adj2"_qs, 2}, {u"adj3"_qs, 3}}},
        {ConnectorKind::elbow, {1, 2, 3, -4}, "bentConnector5",
         {{u"adj1"_qs, 1}, {u"adj2"_qs, 2}, {u"adj3"_qs, 3}, {u"adj4"_qs, -4}}},
        {ConnectorKind::curved, {}, "curvedConnector3", {}},
        {ConnectorKind::curved, {7, 8}, "curvedConnector4", {{u"adj1"_qs, 7}, {u"adj2"_qs, 8}}},
        {ConnectorKind::curved, {1, 2, 3, 4}, "curvedConnector5",
         {{u"adj1"_qs, 1}, {u"adj2"_qs, 2}, {u"adj3"_qs, 3}, {u"adj4"_qs, 4}}},
    };
    for (const Row& row : rows) {
        const auto geometry = ConnectorBuilder::geometryOf(row.kind, row.adjusts);
        EXPECT_EQ(geometry->name, QString::fromLatin1(row.name)) << row.name;
        EXPECT_EQ(geometry->adjusts, row.guides) << row.name;
    }
    // The overload for a whole connector must agree with the one that takes kind and adjusts:
    // curved with one adjust gives curvedConnector3 and adj1 = 5.
    const ConnectorObject connector(u"c"_qs, baseOn(u"s1"_qs), ConnectorKind::curved, {5});
    EXPECT_EQ(*ConnectorBuilder::geometryOf(connector),
              *PresetGeometry::make(u"curvedConnector3"_qs, {{u"adj1"_qs, 5}}));
}

TEST(ConnectorObject, EndsAndKindChangeIndependently)
{
    const auto c = makeRef<ConnectorObject>(u"c"_qs, baseOn(u"s1"_qs), ConnectorKind::elbow, std::vector<int64_t>{1},
                                            ConnectorEnd{u"a"_qs, 0}, ConnectorEnd{u"b"_qs, 3});
    // Ends equal to the current ones return the connector itself.
    EXPECT_EQ(c->withEnds(c->start(), c->end()).get(), c.get());
    // Both ends are passed in full, so keeping one means handing it back. Here std::nullopt frees
    // the start while the end at b stays attached.
    const auto detached = c->withEnds(std::nullopt, c->end());
    EXPECT_EQ(detached->start(), std::nullopt);
    EXPECT_EQ(detached->end(), (ConnectorEnd{u"b"_qs, 3}));
    EXPECT_EQ(detached->adjusts(), std::vector<int64_t>{1});
    EXPECT_EQ(detached->base().frame, c->base().frame);
    // The adjust belonged to the elbow, so changing to straight empties the list; the attached
    // ends stay.
    const auto straight = c->withKind(ConnectorKind::straight);
    EXPECT_EQ(straight->connectorKind(), ConnectorKind::straight);
    EXPECT_TRUE(straight->adjusts().empty());
    EXPECT_EQ(straight->start(), c->start());
}

TEST(TableObject, ModelSizedFollowsTheModelTotals)
{
    // 300 by 100 is the sum of the columns (100 + 200) and rows (40 + 60), so table and frame
    // agree at the start. Rotation and flip are set so that losing them would show.
    const ObjectBase base{.parentId = u"s1"_qs, .frame = EmuFrame(10, 20, 300, 100, 90, true, false)};
    const auto object = makeRef<TableObject>(u"t"_qs, base, table({100, 200}, {40, 60}));

    // The split differs but the totals are again 300 and 100, so the frame does not change.
    const auto fitting = table({150, 150}, {50, 50});
    const auto same = object->withModelSized(fitting);
    EXPECT_EQ(same->model(), fitting);
    EXPECT_EQ(same->base().frame, base.frame);

    // The new totals are 200 + 200 = 400 and 30 + 30 = 60. Width and height follow them, while
    // position, rotation and flips stay.
    const auto wider = object->withModelSized(table({200, 200}, {30, 30}));
    EXPECT_EQ(wider->base().frame, EmuFrame(10, 20, 400, 60, 90, true, false));

    // Without a frame there is nothing to resize: the model is replaced and the object stays
    // frameless.
    const auto frameless = makeRef<TableObject>(u"t"_qs, ObjectBase{.parentId = u"s1"_qs, .frame = std::nullopt}, table({1}, {1}));
    const auto stillFrameless = frameless->withModelSized(table({500}, {500}));
    EXPECT_EQ(stillFrameless->base().frame, std::nullopt);
    EXPECT_EQ(stillFrameless->model()->totalWidth(), 500);
}

TEST(TableObject, FittedModelScalesToTheFrame)
{
    const auto model = table({100, 300}, {50});
    const auto object = makeRef<TableObject>(u"t"_qs, ObjectBase{.parentId = u"s1"_qs, .frame = EmuFrame(0, 0, 800, 100)},
                                             model);
    // The model is 400 wide and 50 high in a frame of 800 by 100, a factor of 2 both ways: 100 and
    // 300 become 200 and 600, and 50 becomes 100.
    const auto fitted = object->fittedModel();
    EXPECT_EQ(fitted->columnWidths, (std::vector<int64_t>{200, 600}));
    EXPECT_EQ(fitted->rowHeights, std::vector<int64_t>{100});
    const auto frameless = makeRef<TableObject>(u"t"_qs, ObjectBase{.parentId = u"s1"_qs, .frame = std::nullopt}, model);
    // With no frame to fit, the model comes back as it is.
    EXPECT_EQ(frameless->fittedModel(), model);
    EXPECT_EQ(object->withModel(model).get(), object.get());
}

TEST(ObjectContainer, GroupsAndDiagramsListAndReplaceTheirChildren)
{
    const auto group = makeRef<GroupObject>(u"g"_qs, baseOn(u"s1"_qs), QStringList{u"a"_qs, u"b"_qs},
                                            EmuRect{0, 0, 10, 10});
    // of gives null for an object that is no container, as the shape at the end shows, so the
    // result must be checked. It is a plain pointer and does not keep group alive.
    const ObjectContainer* container = ObjectContainer::of(*group);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->children(), (QStringList{u"a"_qs, u"b"_qs}));
    // Through the interface the copy arrives as an EntityRef, and the kind has to be recovered
    // with as<>. The child extent stays as it was, even though a child left.
    const EntityRef replaced = container->withChildren({u"b"_qs});
    ASSERT_TRUE(replaced->is<GroupObject>());
    EXPECT_EQ(replaced->as<GroupObject>().children(), QStringList{u"b"_qs});
    EXPECT_EQ(replaced->as<GroupObject>().childExtent(), (EmuRect{0, 0, 10, 10}));
    EXPECT_EQ(group->withChildren({u"a"_qs, u"b"_qs}).get(), group.get());

    const auto diagram = makeRef<DiagramObject>(u"d"_qs, baseOn(u"s1"_qs), u"cycle"_qs, DiagramItems{{u"x"_qs, {}}},
                                                DiagramOptions{}, QStringList{}, EmuRect{});
    // Called on the diagram itself, withChildren returns the typed Ref, and the items carry over.
    const Ref<DiagramObject> filled = diagram->withChildren({u"c1"_qs});
    EXPECT_EQ(filled->children(), QStringList{u"c1"_qs});
    EXPECT_EQ(filled->items(), diagram->items());
    EXPECT_EQ(ObjectContainer::of(*rectShape(u"o"_qs)), nullptr);
}

TEST(SlideObject, ChildTransformMapsTheExtentOntoTheFrame)
{
    const auto group = makeRef<GroupObject>(u"g"_qs, ObjectBase{.parentId = u"s1"_qs, .frame = EmuFrame(100, 100, 100, 50)},
                                            QStringList{}, EmuRect{0, 0, 200, 100});
    // The extent is 200 by 100 and the frame 100 by 50, so the scale is 0.5: (200, 100) becomes
    // (100 + 100, 100 + 50) = (200, 150).
    const Affine m = group->childTransform();
    EXPECT_EQ(m.apply({0, 0}), (Vec2{100, 100}));
    EXPECT_EQ(m.apply({200, 100}), (Vec2{200, 150}));
    // A shape's own rectangle maps onto itself.
    const Affine own = rectShape(u"o"_qs)->childTransform();
    EXPECT_EQ(own.apply({100, 200}), (Vec2{100, 200}));
    EXPECT_EQ(own.apply({3100, 4200}), (Vec2{3100, 4200}));
    // An extent without size scales by 1.
    const auto flat = makeRef<GroupObject>(u"g"_qs, ObjectBase{.parentId = u"s1"_qs, .frame = EmuFrame(0, 0, 10, 10)},
                                           QStringList{}, EmuRect{5, 5, 0, 0});
    // A scale of 1 avoids dividing by the zero size. The offset still applies, so (6, 7) becomes
    // (6 - 5, 7 - 5) = (1, 2).
    EXPECT_EQ(flat->childTransform().apply({6, 7}), (Vec2{1, 2}));
}

TEST(SlideObject, ChildTransformAtAnotherFrame)
{
    const auto group = makeRef<GroupObject>(u"g"_qs, ObjectBase{.parentId = u"s1"_qs, .frame = std::nullopt},
                                            QStringList{}, EmuRect{0, 0, 100, 100});
    // Frameless: the zero frame, so everything collapses onto its origin.
    EXPECT_EQ(group->childTransform().apply({50, 50}), (Vec2{0, 0}));
    // The frame passed in is used instead of the object's own. The scale is 2 across and 1 down;
    // mirrored, x goes to 210 - 2x and y to 10 + y, so (100, 100) lands on (10, 110).
    const Affine at = group->childTransform(EmuFrame(10, 10, 200, 100, 0, true, false));
    EXPECT_EQ(at.apply({0, 0}), (Vec2{210, 10})); // mirrored: the extent's left edge lands on the right
    EXPECT_EQ(at.apply({100, 100}), (Vec2{10, 110}));
}

} // namespace slide_object_test
