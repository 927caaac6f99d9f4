/*
 * Exercises the slide operations by building small decks, asking SlideOps for a Change and
 * applying it to see the resulting deck. An operation leaves the deck it is given as it was: it
 * returns entity operations under a name with a count, and apply produces the next Presentation.
 * The checks look at both sides, the order and content of the operations and the deck after them.
 * New ids come from a seeded source, and tests reach created entities through the returned results
 * instead of literal ids. Limits are probed right at the boundary, with decks made large enough to
 * reach it.
 */
#include "model/edits/slide_ops.h"

#include "model/edits/media_clip.h"
#include "model/entity/model_limits.h"
#include "model/objects/media_object.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace slide_ops_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;

namespace {

// The base name is the id plus " name", which lets a test see whether a created placeholder took
// its name from the layout, as with "lt name".
Ref<ShapeObject> placeholder(const QString& id, const QString& parentId, PlaceholderRole role, int index = 0)
{
    ObjectBase base = baseIn(parentId);
    base.name = id + QStringLiteral(" name");
    base.placeholder = PlaceholderLink{role, index};
    return shapeWith(id, std::move(base));
}

Ref<Slide> withFooter(const Ref<Slide>& slide, SlideFooter footer)
{
    return slide->copyWith({.footer = std::move(footer)});
}

// Differs from a default SlideFooter, so a footer copied from a neighbouring slide can be told
// from one made from scratch.
SlideFooter numbered()
{
    SlideFooter footer;
    footer.showSlideNumber = true;
    footer.footerText = QStringLiteral("rodapé");
    return footer;
}

// Layout l1: title, body, date placeholders. s1 holds a slide-number placeholder
// (sn1) and shows numbers; s2 holds a (no key) and b (key "kb"); s4 holds group
// g with gm inside, animated (e4). Five slides.
std::vector<EntityRef> entities()
{
    // b has its own match key and a is given none, which covers both cases when a slide is
    // duplicated.
    ObjectBase keyed = baseIn("s2");
    keyed.matchKey = QStringLiteral("kb");
    // Parents and children name one another: s4 lists g, and g has s4 as its parent; g lists gm,
    // and gm has g. A change to one side needs the matching change to the other.
    return {root({"s1", "s2", "s3", "s4", "s5"}, {"m1"}),
            theme("t1"),
            master("m1", "t1", {"l1"}),
            layout("l1", "m1", {"lt", "lb", "ld"}),
            placeholder("lt", "l1", PlaceholderRole::title),
            placeholder("lb", "l1", PlaceholderRole::body, 1),
            placeholder("ld", "l1", PlaceholderRole::date),
            withFooter(slide("s1", "l1", {"sn1"}), numbered()),
            placeholder("sn1", "s1", PlaceholderRole::slideNumber),
            slide("s2", "l1", {"a", "b"}, {effect("e2", "a")}),
            shape("a", "s2"),
            shapeWith("b", keyed),
            slide("s3", "l1"),
            slide("s4", "l1", {"g"}, {effect("e4", "gm", 1, 2)}),
            group("g", "s4", {"gm"}),
            shape("gm", "g", textWithKeys({1, 2})),
            slide("s5", "l1")};
}

Presentation deck()
{
    return Presentation::fromEntities(entities());
}

// A sound deck of n slides on one empty layout.
Presentation manySlides(int n)
{
    QStringList ids;
    std::vector<EntityRef> list{theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1")};
    for (int i = 0; i < n; ++i) {
        ids.push_back(QStringLiteral("s") + QString::number(i));
        list.push_back(slide(ids.back(), "l1"));
    }
    // The root needs the finished list of ids and so goes in last. The ids run from s0 to s(n-1).
    list.push_back(root(ids, {"m1"}));
    return unchecked(list);
}

QStringList slideOrder(const Presentation& p)
{
    return p.require<DocumentRoot>("doc")->slideIds();
}

} // namespace

TEST(SlideOpsCreate, NewSlideTakesTitleAndBodyPlaceholdersAndTheFooterOfTheSlideBefore)
{
    const Presentation p = deck();
    auto ids = RandomIdSource::seeded(7);
    // Index 1 puts the new slide after s1, which makes s1 the reference for the footer and the
    // slide number.
    const CreatedSlide created = SlideOps::createSlide(p, "l1", *ids, 1);
    EXPECT_EQ(created.change.name(), ChangeName{EditName::createSlide});
    const Presentation next = p.apply(created.change);

    const auto slide = next.slide(created.slide->id());
    EXPECT_EQ(slideOrder(next).indexOf(slide->id()), 1);
    EXPECT_EQ(slide->layoutId(), "l1");
    EXPECT_EQ(slide->footer(), numbered());
    // Title and body come from the layout, and the third child is a copy of sn1. The layout's date
    // placeholder ld gets no counterpart.
    ASSERT_EQ(slide->children().size(), 3);

    const auto title = next.require<ShapeObject>(slide->children()[0]);
    const auto body = next.require<ShapeObject>(slide->children()[1]);
    const auto number = next.object(slide->children()[2]);
    EXPECT_EQ(title->base().placeholder, (PlaceholderLink{PlaceholderRole::title, 0}));
    EXPECT_EQ(body->base().placeholder, (PlaceholderLink{PlaceholderRole::body, 1}));
    EXPECT_EQ(title->base().name, "lt name");
    // The new placeholder has no frame of its own, so its place comes from the layout's
    // placeholder.
    EXPECT_FALSE(title->base().frame.has_value());
    EXPECT_EQ(title->text(), TextBody::empty());
    EXPECT_EQ(number->base().placeholder->role, PlaceholderRole::slideNumber);
    // The copy gets a new id and the new slide as parent, because sn1 still belongs to s1.
    EXPECT_NE(number->id(), "sn1");
    EXPECT_EQ(number->base().parentId, slide->id());

    // Root first, then the slide, the placeholders and the copies.
    ASSERT_EQ(created.change.ops().size(), 5u);
    // The five operations are the root with its new slide list, the slide, two placeholders and
    // the copied number.
    EXPECT_EQ(created.change.ops()[0].id, "doc");
    EXPECT_EQ(created.change.ops()[1].id, slide->id());
}

TEST(SlideOpsCreate, AtIndexZeroTheFirstSlideIsTheReference)
{
    const Presentation p = deck();
    auto ids = RandomIdSource::seeded(1);
    // A negative index counts as 0. No slide stands before that position, so the slide that was
    // first, s1, supplies footer and number.
    const CreatedSlide created = SlideOps::createSlide(p, "l1", *ids, -4);
    const Presentation next = p.apply(created.change);
    EXPECT_EQ(slideOrder(next).front(), created.slide->id());
    EXPECT_EQ(created.slide->footer(), numbered());
    EXPECT_EQ(created.slide->children().size(), 3);
}

TEST(SlideOpsCreate, InAnEmptyDeckTheSlideGetsTheDefaultFooterAtTheEnd)
{
    std::vector<EntityRef> list{root({}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}),
                                layout("l1", "m1", {"lt", "lb", "ld"}), placeholder("lt", "l1", PlaceholderRole::title),
                                placeholder("lb", "l1", PlaceholderRole::body, 1),
                                placeholder("ld", "l1", PlaceholderRole::date)};
    const Presentation p = Presentation::fromEntities(list);
    auto ids = RandomIdSource::seeded(3);
    // 42 is past the end of an empty list and is brought back to it. With no reference slide there
    // is no slide number to copy, so two children remain: title and body.
    const CreatedSlide created = SlideOps::createSlide(p, "l1", *ids, 42);
    const Presentation next = p.apply(created.change);
    EXPECT_EQ(slideOrder(next), QStringList{created.slide->id()});
    EXPECT_EQ(created.slide->footer(), SlideFooter{});
    EXPECT_EQ(created.slide->children().size(), 2);
}

TEST(SlideOpsCreate, SlideLimitIsCheckedFirst)
{
    auto ids = RandomIdSource::seeded(5);
    // The layout asked for below does not exist either, so getting the limit exception and not a
    // lookup error shows that the limit is checked first.
    const Presentation full = manySlides(5000);
    try {
        (void)SlideOps::createSlide(full, "no-such-layout", *ids);
        FAIL() << "expected the slide limit";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), "slides");
        // value is the count the edit would have led to, 5000 + 1, not the present one.
        EXPECT_EQ(e.value(), 5001);
        EXPECT_EQ(e.max(), 5000);
    }
    const Presentation almost = manySlides(4999);
    // 4999 + 1 reaches the maximum of 5000 exactly, which is allowed.
    const CreatedSlide created = SlideOps::createSlide(almost, "l1", *ids);
    EXPECT_EQ(slideOrder(almost.apply(created.change)).size(), 5000);
}

TEST(SlideOpsCreate, MissingLayoutFailsAsALookup)
{
    auto ids = RandomIdSource::seeded(5);
    // s1 exists but is a slide, so the lookup fails on the kind and not on a missing id.
    EXPECT_THROW((void)SlideOps::createSlide(deck(), "s1", *ids), std::logic_error);
}

TEST(SlideOpsDuplicate, CopiesGoAfterTheLastDuplicatedSlideInDeckOrder)
{
    const Presentation p = deck();
    auto ids = RandomIdSource::seeded(11);
    // The request is out of order, repeats s4 and names an unknown id. Repeats and unknown ids
    // fall away, which leaves 2, and the copies follow deck order: slideIds[0] comes from s2 and
    // slideIds[1] from s4, both placed after s4.
    const DuplicatedSlides dup = SlideOps::duplicateSlides(p, {"s4", "s2", "nope", "s4"}, *ids);
    EXPECT_EQ(dup.change.name(), (ChangeName{EditName::duplicateSlides, 2}));
    ASSERT_EQ(dup.slideIds.size(), 2);
    EXPECT_EQ(dup.change.ops().front().id, "doc");

    const Presentation next = p.apply(dup.change);
    EXPECT_EQ(slideOrder(next), (QStringList{"s1", "s2", "s3", "s4", dup.slideIds[0], dup.slideIds[1], "s5"}));
    // The copies keep every other setting and point at copied objects.
    const auto copy2 = next.slide(dup.slideIds[0]);
    EXPECT_EQ(copy2->layoutId(), "l1");
    // Two children identify this as the copy of s2, as s4 has one. The copied objects have new
    // ids, so a is not among them.
    ASSERT_EQ(copy2->children().size(), 2);
    EXPECT_FALSE(copy2->children().contains("a"));
}

TEST(SlideOpsDuplicate, SourceAndCopyShareMatchKeys)
{
    const Presentation p = deck();
    auto ids = RandomIdSource::seeded(12);
    const DuplicatedSlides dup = SlideOps::duplicateSlides(p, {"s2"}, *ids);
    const Presentation next = p.apply(dup.change);
    const auto copy = next.slide(dup.slideIds[0]);
    // a had no key, so duplicating also edits the source: a and its copy both get k-a, which
    // contains the source's id. b already has kb, and its copy takes that over.
    EXPECT_EQ(next.object("a")->base().matchKey, QStringLiteral("k-a"));
    EXPECT_EQ(next.object(copy->children()[0])->base().matchKey, QStringLiteral("k-a"));
    EXPECT_EQ(next.object("b")->base().matchKey, QStringLiteral("kb"));
    EXPECT_EQ(next.object(copy->children()[1])->base().matchKey, QStringLiteral("kb"));
    // The key of a comes first among the slide's operations, after the root.
    EXPECT_EQ(dup.change.ops()[1].id, "a");
}

TEST(SlideOpsDuplicate, EffectsFollowCopiesIntoGroupsAndOthersAreDropped)
{
    std::vector<EntityRef> list = entities();
    // s4 also animates a, which is not on s4.
    for (EntityRef& e : list)
        if (e->id() == "s4")
            e = slide("s4", "l1", {"g"}, {effect("e4", "gm", 1, 2), effect("e5", "a")});
    // The second effect animates a, an object of s2, and this deck is put together with unchecked
    // instead of Presentation::fromEntities.
    const Presentation p = unchecked(list);
    auto ids = RandomIdSource::seeded(13);
    const DuplicatedSlides dup = SlideOps::duplicateSlides(p, {"s4"}, *ids);
    // The copy is read from the after state of the operations; the change is not applied in this
    // test.
    Ref<Slide> copy;
    for (const EntityOp& op : dup.change.ops())
        if (op.id == dup.slideIds[0])
            copy = entityCast<Slide>(op.after);
    ASSERT_TRUE(copy);
    // e5 targets an object that was not copied with the slide, so there is no copy to point it at
    // and it is dropped. e4 stays, under a new id.
    ASSERT_EQ(copy->timeline()->effects.size(), 1u);
    const Effect& effect = copy->timeline()->effects[0];
    EXPECT_NE(effect.id, "e4");
    EXPECT_EQ(effect.preset, "fade");
    // The paragraph range goes over unchanged, while the target id moves to the copied object.
    EXPECT_EQ(effect.target.firstParagraphKey, 1);
    EXPECT_EQ(effect.target.lastParagraphKey, 2);
    // The target is the copy of gm, inside the copy of g.
    Ref<SlideObject> target;
    for (const EntityOp& op : dup.change.ops())
        if (op.id == effect.target.objectId)
            target = entityCast<SlideObject>(op.after);
    ASSERT_TRUE(target);
    EXPECT_NE(target->id(), "gm");
    // gm sits one level down, so this target shows that ids are remapped inside groups too and not
    // just for direct children of the slide.
    EXPECT_EQ(target->base().parentId, copy->children()[0]);
}

TEST(SlideOpsDuplicate, NothingToDuplicateAndTheLimit)
{
    auto ids = RandomIdSource::seeded(14);
    // Unknown ids are no error: the change is empty and its name carries the count 0.
    const DuplicatedSlides none = SlideOps::duplicateSlides(deck(), {"zzz"}, *ids);
    EXPECT_TRUE(none.change.isEmpty());
    EXPECT_EQ(none.change.name(), (ChangeName{EditName::duplicateSlides, 0}));
    EXPECT_TRUE(none.slideIds.isEmpty());

    // One copy would fit, two do not: 4999 + 2 = 5001. The whole request is refused instead of
    // being cut short.
    const Presentation full = manySlides(4999);
    try {
        (void)SlideOps::duplicateSlides(full, {"s1", "s2"}, *ids);
        FAIL() << "expected the slide limit";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), "slides");
        EXPECT_EQ(e.value(), 5001);
    }
}

TEST(SlideOpsHidden, OnlySlidesThatDifferAreEdited)
{
    const Presentation p = deck();
    // The repeated s3 counts once and a is not a slide, so two slides change.
    const Change hide = SlideOps::setHidden(p, {"s1", "s3", "s3", "a"}, true);
    EXPECT_EQ(hide.name(), (ChangeName{EditName::hideSlides, 2}));
    const Presentation hidden = p.apply(hide);
    EXPECT_TRUE(hidden.slide("s1")->hidden());

    // Both are hidden already, so no operation is produced and the count is 0.
    const Change again = SlideOps::setHidden(hidden, {"s1", "s3"}, true);
    EXPECT_TRUE(again.isEmpty());
    EXPECT_EQ(again.name(), (ChangeName{EditName::hideSlides, 0}));

    // The count covers slides that change: s1 becomes visible, s2 already is. The flag also picks
    // the name, showSlides or hideSlides.
    const Change show = SlideOps::setHidden(hidden, {"s1", "s2"}, false);
    EXPECT_EQ(show.name(), (ChangeName{EditName::showSlides, 1}));
}

TEST(SlideOpsInsert, AGroupWithMembersCountsOnceButTheLimitCountsAll)
{
    const Presentation p = deck();
    // The members are passed along with their group in one flat list, and the parent ids say where
    // they belong: ng goes on s3, n1 and n2 go inside ng.
    const std::vector<Ref<SlideObject>> objects{group("ng", "s3", {"n1", "n2"}), shape("n1", "ng"),
                                                shape("n2", "ng")};
    const Change change = SlideOps::insertObjects(p, "s3", objects);
    // Objects placed directly on the target are counted, so this is one. A single object also adds
    // its type to the name; the two shapes below get a count without a type.
    EXPECT_EQ(change.name(), (ChangeName{EditName::create, 1, QStringLiteral("group")}));
    const Presentation next = p.apply(change);
    EXPECT_EQ(next.slide("s3")->children(), QStringList{"ng"});
    EXPECT_TRUE(next.contains("n2"));

    const Change two = SlideOps::insertObjects(p, "s3", {shape("n3", "s3"), shape("n4", "s3")});
    EXPECT_EQ(two.name(), (ChangeName{EditName::create, 2}));
}

TEST(SlideOpsInsert, InsertingIntoAGroupChecksTheLimitOfItsSlide)
{
    std::vector<EntityRef> list{root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1")};
    QStringList children;
    // 4998 members and the group itself make 4999 objects on s1.
    for (int i = 0; i < 4998; ++i) {
        children.push_back(QStringLiteral("o") + QString::number(i));
        list.push_back(shape(children.back(), "g"));
    }
    list.push_back(group("g", "s1", children));
    list.push_back(slide("s1", "l1", {"g"}));
    const Presentation p = unchecked(list);
    // 4999 objects now; one more fits, two do not.
    EXPECT_NO_THROW((void)SlideOps::insertObjects(p, "g", {shape("n1", "g")}));
    // 4999 + 2 = 5001 goes over. The parent named is g, but the count is that of the slide holding
    // it.
    try {
        (void)SlideOps::insertObjects(p, "g", {shape("n1", "g"), shape("n2", "g")});
        FAIL() << "expected the object limit";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), "objectsPerSlide");
        EXPECT_EQ(e.value(), 5001);
    }
    // o1 is a shape and holds no children, so it is refused as a parent.
    EXPECT_THROW((void)SlideOps::insertObjects(p, "o1", {shape("n1", "o1")}), std::logic_error);
}

TEST(SlideOpsInsert, MediaItemsComeFirstAndOnlyOnce)
{
    // The lambda runs at once and adds the media item im1 to the usual entities, so the test has
    // an item that is already present.
    const Presentation p = Presentation::fromEntities([] {
        auto list = entities();
        list.push_back(media("im1"));
        return list;
    }());
    const auto clip = MediaCommands::newMediaObject("mo", "s3", EmuFrame(0, 0, 914400, 914400), "clip", "song.mp3",
                                                    QStringLiteral("poster"));
    const auto clipItem = makeRef<MediaItem>("clip", MediaKind::audio, "audio/mpeg", 100, "d",
                                             MediaSource{MediaSourceKind::cache, "inserida:d"});
    // Of the four items, the second clipItem is a repeat and im1 is in the deck, so clip and
    // poster remain to be added.
    const Change change = SlideOps::insertMediaObject(p, clip, {clipItem, media("poster"), clipItem, media("im1")});
    EXPECT_EQ(change.name(), (ChangeName{EditName::create, 1, QStringLiteral("media")}));
    QStringList ids;
    for (const EntityOp& op : change.ops())
        ids.push_back(op.id);
    // The items come before the object that refers to them; the slide with its new child follows,
    // and the object is last.
    EXPECT_EQ(ids, (QStringList{"clip", "poster", "s3", "mo"}));
    EXPECT_NO_THROW((void)p.apply(change));
}

TEST(SlideOpsLayout, CommonLayoutOfTheSelection)
{
    std::vector<EntityRef> list = entities();
    list.push_back(layout("l2", "m1"));
    // The master lists its layouts, so m1 is rebuilt to include l2, together with s5, which moves
    // to that layout.
    for (EntityRef& e : list) {
        if (e->id() == "m1")
            e = master("m1", "t1", {"l1", "l2"});
        if (e->id() == "s5")
            e = slide("s5", "l2");
    }
    const Presentation p = Presentation::fromEntities(list);
    EXPECT_EQ(SlideOps::commonLayoutId(p, {"s1", "s3"}), QStringLiteral("l1"));
    // Slides with different layouts have no common one, and neither does an empty selection.
    EXPECT_EQ(SlideOps::commonLayoutId(p, {"s1", "s5"}), std::nullopt);
    EXPECT_EQ(SlideOps::commonLayoutId(p, {}), std::nullopt);
    // a is not a slide and is ignored, which leaves s5 alone to decide.
    EXPECT_EQ(SlideOps::commonLayoutId(p, {"a", "s5"}), QStringLiteral("l2"));
}

TEST(SlideOpsUnlink, DeadSlideLinksAreDroppedAndEqualRunsJoin)
{
    // Each call makes a new RunProps, so runs with equal settings hold different objects and can
    // join only when the settings are compared by value.
    const auto props = [](std::optional<LinkAction> link) {
        RunProps r;
        r.bold = true;
        r.link = std::move(link);
        return makeRef<RunProps>(std::move(r));
    };
    const auto paragraph = [](int key, Paragraph::RunList runs) {
        return Paragraph::make(ParagraphAttrs::defaults()->copyWith({.key = key}), std::move(runs));
    };
    const auto body = TextBody::empty()->copyWith({.content = TextContent::make({
        paragraph(1, {TextRun::make("um ", props(std::nullopt)), TextRun::make("dois", props(SlideLink{"s9"})),
                      TextRun::make(" três", props(std::nullopt))}),
        paragraph(2, {TextRun::make("a", props(std::nullopt)), TextRun::make("b", props(std::nullopt)),
                      TextRun::make("c", props(SlideLink{"s1"}))}),
    })});

    const auto rewritten = SlideOps::unlinkText({"s9"}, body);
    ASSERT_EQ(rewritten->paragraphs().size(), 2u);
    // Without its link, "dois" has the same settings as its neighbours, and three runs become one.
    ASSERT_EQ(rewritten->paragraphs()[0]->runs.size(), 1u);
    EXPECT_EQ(rewritten->paragraphs()[0]->runs[0]->text, "um dois três");
    EXPECT_FALSE(rewritten->paragraphs()[0]->runs[0]->props->link.has_value());
    EXPECT_EQ(rewritten->paragraphs()[0]->props, body->paragraphs()[0]->props);
    // The live link stays; equal neighbours join there too.
    ASSERT_EQ(rewritten->paragraphs()[1]->runs.size(), 2u);
    // This paragraph had no link to s9, yet a and b joined as well: once the text is rewritten,
    // the joining covers it too. c keeps its link and so stays apart.
    EXPECT_EQ(rewritten->paragraphs()[1]->runs[0]->text, "ab");
    EXPECT_EQ(rewritten->paragraphs()[1]->runs[1]->props->link, LinkAction(SlideLink{"s1"}));

    // No link leads to s7, so the body comes back as it was, with a and b still separate runs. A
    // null body stays null.
    EXPECT_EQ(SlideOps::unlinkText({"s7"}, body), body);
    EXPECT_EQ(SlideOps::unlinkText({"s9"}, nullptr), nullptr);
}

TEST(SlideOpsLayout, ChangingLayoutRelinksPlaceholders)
{
    // The date on s1 has no frame, so its place is that of ld in the layout. That matters once the
    // new layout has no date.
    ObjectBase dateBase = baseIn("s1", std::nullopt);
    dateBase.placeholder = PlaceholderLink{PlaceholderRole::date, 0};
    const auto withText = [](const Ref<ShapeObject>& shape, const QString& text) {
        return shape->withText(TextBody::plain(text));
    };
    ObjectBase l2tBase = baseIn("l2", EmuFrame(5, 5, 500, 500));
    l2tBase.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    // l2 offers a title, a body with another index and an object placeholder, but no footer and no
    // date. The children of s1 cover the cases: matched (st, sb), empty without a match (sf),
    // filled without a match (sk) and not a placeholder (plain).
    const Presentation p = Presentation::fromEntities(
        {root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1", "l2"}),
         layout("l1", "m1", {"lt", "lb", "ld"}), placeholder("lt", "l1", PlaceholderRole::title),
         placeholder("lb", "l1", PlaceholderRole::body, 1), placeholder("ld", "l1", PlaceholderRole::date),
         layout("l2", "m1", {"l2t", "l2b", "l2o"}), shapeWith("l2t", l2tBase),
         placeholder("l2b", "l2", PlaceholderRole::body, 5), placeholder("l2o", "l2", PlaceholderRole::object, 9),
         slide("s1", "l1", {"st", "sb", "sf", "sk", "plain"}, {effect("e1", "sf"), effect("e2", "st")}),
         withText(placeholder("st", "s1", PlaceholderRole::title), "Olá"),
         placeholder("sb", "s1", PlaceholderRole::body, 1), placeholder("sf", "s1", PlaceholderRole::footer),
         withText(shapeWith("sk", dateBase), "1/1"), shape("plain", "s1")});
    auto ids = RandomIdSource::seeded(21);

    // Choosing the layout the slide already has is an empty change.
    EXPECT_TRUE(SlideOps::changeLayout(p, "s1", "l1", *ids).isEmpty());

    const Change change = SlideOps::changeLayout(p, "s1", "l2", *ids);
    EXPECT_EQ(change.name(), ChangeName{EditName::changeLayout});
    ASSERT_FALSE(change.isEmpty());
    EXPECT_EQ(change.ops()[0].id, "s1");
    const Presentation next = p.apply(change);

    const auto slide = next.slide("s1");
    EXPECT_EQ(slide->layoutId(), "l2");
    // Five again: sf went, and one placeholder was added at the end, after the four that stay in
    // their order.
    ASSERT_EQ(slide->children().size(), 5);
    EXPECT_EQ(slide->children().mid(0, 4), (QStringList{"st", "sb", "sk", "plain"}));
    ASSERT_EQ(slide->timeline()->effects.size(), 1u);
    // e1 animated sf and goes with it; e2 on the title stays.
    EXPECT_EQ(slide->timeline()->effects[0].id, "e2");

    // The title kept its text; its frame equalled the old placeholder's and goes.
    const auto title = next.object("st");
    EXPECT_EQ(title->base().placeholder, (PlaceholderLink{PlaceholderRole::title, 0}));
    EXPECT_FALSE(title->base().frame.has_value());
    // The body found the new body by role and took its index.
    EXPECT_EQ(next.object("sb")->base().placeholder, (PlaceholderLink{PlaceholderRole::body, 5}));
    // The footer was empty and has no place: deleted. The date holds text: kept
    // where it was drawn.
    EXPECT_FALSE(next.contains("sf"));
    // The frame is read from the old layout's ld and written into the object, because l2 has no
    // date placeholder for it to follow.
    EXPECT_EQ(next.object("sk")->base().frame, p.object("ld")->base().frame);
    // The new layout's object placeholder is created.
    const auto created = next.object(slide->children()[4]);
    EXPECT_EQ(created->base().placeholder, (PlaceholderLink{PlaceholderRole::object, 9}));
    EXPECT_EQ(next.object("plain"), p.object("plain"));
}

TEST(SlideOpsDelete, SlidesGoWithTheirObjectsAndLinksToThemAreCleaned)
{
    RunProps plainProps;
    plainProps.bold = true;
    // Equal to plainProps apart from the link, so that once the link is gone the two runs can
    // merge.
    RunProps linkedProps = plainProps;
    linkedProps.link = SlideLink{"s4"};
    const auto plain = makeRef<RunProps>(plainProps);
    const auto linked = makeRef<RunProps>(linkedProps);
    const auto text = [&] {
        return TextBody::empty()->copyWith({.content = TextContent::make({Paragraph::make(
                                                ParagraphAttrs::defaults()->copyWith({.key = 1}),
                                                {TextRun::make("ver ", plain), TextRun::make("quatro", linked)})})});
    };
    // click leads to a slide that is deleted and live to one that stays, so the test sees both the
    // cleaning and its limits.
    ObjectBase clickBase = baseIn("s3");
    clickBase.action = SlideLink{"s4"};
    ObjectBase liveBase = baseIn("s3");
    liveBase.action = SlideLink{"s5"};
    std::vector<EntityRef> list = entities();
    // The usual s3 is taken out first, because another slide with that id is added below.
    list.erase(std::remove_if(list.begin(), list.end(), [](const EntityRef& e) { return e->id() == "s3"; }),
               list.end());
    // The same text goes into the slide's notes here and into a shape below, since links have to
    // be cleaned in both places.
    list.push_back(slide("s3", "l1", {"linkText", "click", "live"}, {}, text()));
    list.push_back(shape("linkText", "s3", text()));
    list.push_back(shapeWith("click", clickBase));
    list.push_back(shapeWith("live", liveBase));
    const Presentation p = Presentation::fromEntities(list);

    // The repeated s4 and the unknown id do not count, so two slides go.
    const Change change = SlideOps::deleteSlides(p, {"s4", "nope", "s2", "s4"});
    EXPECT_EQ(change.name(), (ChangeName{EditName::deleteSlides, 2}));
    ASSERT_FALSE(change.isEmpty());
    EXPECT_EQ(change.ops()[0].id, DocumentRoot::rootId());
    const Presentation next = p.apply(change);
    EXPECT_EQ(next.require<DocumentRoot>(DocumentRoot::rootId())->slideIds(), (QStringList{"s1", "s3", "s5"}));
    // Deleting reaches into groups: gm is inside g on s4 and disappears as well.
    for (const char* gone : {"s2", "a", "b", "s4", "g", "gm"})
        EXPECT_FALSE(next.contains(gone)) << gone;

    // Shape text and notes keep their words, lose the link and join into one run.
    for (const Ref<TextBody>& body : {next.find<ShapeObject>("linkText")->text(), next.slide("s3")->notes()}) {
        ASSERT_EQ(body->paragraphs()[0]->runs.size(), 1u);
        EXPECT_EQ(body->paragraphs()[0]->runs[0]->text, "ver quatro");
        EXPECT_FALSE(body->paragraphs()[0]->runs[0]->props->link.has_value());
    }
    EXPECT_FALSE(next.object("click")->base().action.has_value());
    // The link to s5 still has a target, so this object stays as it was.
    EXPECT_EQ(next.object("live"), p.object("live"));

    // With no slide among the ids nothing is deleted, not even a, which exists as an object.
    EXPECT_TRUE(SlideOps::deleteSlides(p, {"nope", "a"}).isEmpty());
}

} // namespace slide_ops_test
