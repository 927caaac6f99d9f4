/*
 * These tests draw decks built in memory through SlideRenderer and check both what is drawn and
 * how little is drawn again. A deck and the id of a slide, layout or master go in, and a draw list
 * with a background, a box and ordered ops comes out. Most tests then edit or redraw the deck and
 * compare lists, ops and build counts, which shows what came from the caches. A renderer keeps
 * pages and objects from one call to the next, so the order of calls within a test matters, and
 * tests start from a renderer of their own. The font registry is the exception: it is shared
 * between them.
 */
#include "render/slide/slide_renderer.h"

#include "render/fonts/font_registry.h"
#include "render/text/slide_text_layouter.h"

#include "builder_deck.h"
#include "gui_app.h"

#include <gtest/gtest.h>

namespace slide_renderer_test {

using namespace builder_deck;
using render::DrawGroup;
using render::DrawOpRef;
using render::DrawPath;
using render::DrawText;

// A fresh renderer with empty caches, so build counts start at zero. The layouter must stay
// declared before the renderer, because members are initialised in the order of declaration and
// the renderer is built from it.
struct Rig {
    render::SlideTextLayouter layouter{gui_app::loadedRegistry()};
    // The empty first argument stands where another test passes a function that gives field texts.
    // Without one, slide number fields still show the number of their slide.
    render::SlideRenderer renderer{{}, layouter};
};

// Lists the top level only: a group gives its own id and not those of its children, so tests on a
// group's content pass the group's ops. An op that belongs to no object, such as a page
// background, shows as "-".
std::vector<QString> sourcesOf(const std::vector<DrawOpRef>& ops)
{
    std::vector<QString> ids;
    for (const DrawOpRef& op : ops)
        ids.push_back(op->sourceId.value_or(QStringLiteral("-")));
    return ids;
}

// An opaque fill makes a shape give an op even when it has no text.
const Look kRed{solid(0xFF0000)};

// Puts the entity under its own id, so it takes the place of the one with that id. The deck passed
// in is const and can still be drawn afterwards to compare the two revisions.
Presentation replaced(const Presentation& deck, const EntityRef& entity)
{
    return Presentation(deck.store().put(entity->id(), entity));
}

// Reuse is checked at two levels: the whole list when nothing changed, and single ops when one
// object did.
TEST(SlideRenderer, AnUnchangedSlideIsTheIdenticalListAndAnEditRebuildsOneObject)
{
    Rig rig;
    // A gradient is used because it becomes an op of its own, while a plain colour goes into the
    // list's background and would leave no op whose reuse could be checked.
    const Ref<Fill> gradient = GradientFill::make(
        GradientKind::linear, {{0.0, FixedColor::make(0xFF0000)}, {1.0, FixedColor::make(0x0000FF)}}, 0);
    const auto deck = deckWith({shapeOf("a", kRed), shapeOf("b", kRed)}, {"a", "b"}, gradient);
    const auto first = rig.renderer.renderSlide(deck, "s1");
    // One build for each shape; the background op is not counted.
    EXPECT_EQ(rig.renderer.buildCount(), 2);
    EXPECT_EQ(rig.renderer.renderSlide(deck, "s1"), first);
    // An equal list alone could have been built again, so the count must stand still as well.
    EXPECT_EQ(rig.renderer.buildCount(), 2);

    const auto edited = replaced(deck, shapeOf("b", {solid(0x00FF00)}));
    const auto second = rig.renderer.renderSlide(edited, "s1");
    // Fatal, as are the checks on sizes: the lines below index into the ops and would read past
    // the end of a shorter list.
    ASSERT_NE(second, first);
    EXPECT_EQ(rig.renderer.buildCount(), 3) << "only the edited object is built again";
    ASSERT_EQ(second->ops.size(), 3u);
    EXPECT_EQ(second->ops[0], first->ops[0]) << "the background op is kept";
    EXPECT_EQ(second->ops[1], first->ops[1]);
    EXPECT_NE(second->ops[2], first->ops[2]);
}

// The first fill found wins, looking at the slide, then its layout, then the master, and white is
// used when none has one.
TEST(SlideRenderer, BackgroundsOfSlidesLayoutsAndMasters)
{
    using namespace real;
    const Ref<Fill> gradient = GradientFill::make(
        GradientKind::radial, {{0.0, FixedColor::make(0xFF0000)}, {1.0, FixedColor::make(0x0000FF)}});
    struct Case {
        const char* name;
        Ref<Fill> slide;
        Ref<Fill> layout;
        Ref<Fill> master;
        uint32_t background;
        bool op;
    };
    // The expected colours are ARGB. Half opacity on 0x336699 gives an alpha of 0.5 × 255 = 127.5,
    // rounded to 0x80, hence 0x80336699. A gradient can't be held in a single colour, so the
    // background stays white and an op paints the page above it.
    const std::vector<Case> cases{
        {"none anywhere", nullptr, nullptr, nullptr, 0xFFFFFFFF, false},
        {"the slide's colour", solid(0x336699, 0.5), solid(0x111111), nullptr, 0x80336699, false},
        {"the layout's", nullptr, solid(0x112233), solid(0x445566), 0xFF112233, false},
        {"the master's", nullptr, nullptr, solid(0x445566), 0xFF445566, false},
        {"no fill", NoFill::instance(), nullptr, nullptr, 0xFFFFFFFF, false},
        {"a gradient", gradient, nullptr, nullptr, 0xFFFFFFFF, true},
        {"a theme colour", ColorFill::make(ThemeColor::make(ThemeColorRole::light1)), nullptr, nullptr, 0xFFFFFFFF,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // The slide is given no children, so shape "a" is in the deck but gives no op. What is
        // left in the list can only come from the background.
        const auto deck = unchecked(
            {root({"s1"}, {"m1"}), theme("t1"),
             makeRef<Master>("m1", "Mestre", "t1", ColorMap{}, c.master, QStringList{}, QStringList{"l1"}),
             makeRef<Layout>("l1", "m1", QString(), LayoutRole::blank, c.layout),
             makeRef<Slide>("s1", "l1", QString(), false, c.slide), shapeOf("a", kRed)});
        const auto list = rig.renderer.renderSlide(deck, "s1");
        EXPECT_EQ(list->background, c.background);
        EXPECT_EQ(list->box, (Box{0, 0, 960, 540}));
        EXPECT_EQ(list->sourceId, "s1");
        if (c.op) {
            ASSERT_EQ(list->ops.size(), 1u);
            // The page's fill is an ordinary path over the whole box, with no source id because no
            // object of the deck owns it.
            const DrawPath& page = list->ops[0]->as<DrawPath>();
            EXPECT_FALSE(page.sourceId);
            EXPECT_TRUE(page.fill->is<render::RadialGradientFill>());
            EXPECT_EQ(*page.pathBounds(), list->box);
        } else {
            EXPECT_TRUE(list->ops.empty());
        }
    }
}

// A page drawn with exclusions must not leak into the normal one, neither through the page cache
// nor through a group cached with children missing.
TEST(SlideRenderer, ExclusionsMakeTheirOwnPageAndLeaveGroupsUncached)
{
    Rig rig;
    // The children name "g" as their parent and the slide lists only "g" and "c", so the page has
    // two top level ops and the shapes lie inside the group's.
    const auto deck = deckWith({real::group("g", "s1", {"a", "b"}),
                                shapeOf("a", kRed, nullptr, "rect", kFrame, "g"),
                                shapeOf("b", kRed, nullptr, "rect", kFrame, "g"), shapeOf("c", kRed)},
                               {"g", "c"});
    const auto plain = rig.renderer.renderSlide(deck, "s1");
    ASSERT_EQ(plain->ops.size(), 2u);
    EXPECT_EQ(plain->ops[0]->as<DrawGroup>().ops.size(), 2u);

    const auto without = rig.renderer.renderSlide(deck, "s1", {"b", "c"});
    // The key of a page with exclusions is the slide's id, a bar and the excluded ids joined by
    // commas. The full page keeps the bare id, so both stay cached side by side.
    EXPECT_TRUE(rig.renderer.hasPage("s1|b,c"));
    EXPECT_TRUE(rig.renderer.hasPage("s1"));
    ASSERT_EQ(without->ops.size(), 1u);
    EXPECT_EQ(sourcesOf(without->ops[0]->as<DrawGroup>().ops), (std::vector<QString>{"a"}));

    EXPECT_EQ(rig.renderer.renderSlide(deck, "s1"), plain);
    // Editing "c" makes the page be put together again while the group is unchanged. Its op then
    // has to come from the object cache, where a group holding only "a" would show up.
    const auto another = rig.renderer.renderSlide(replaced(deck, shapeOf("c", {solid(0x0000FF)})), "s1");
    EXPECT_EQ(another->ops[0], plain->ops[0]) << "the group cached without exclusions is still the full one";

    // Excluding a group takes its children with it: neither "a" nor "b" comes up to the top level.
    const auto whole = rig.renderer.renderSlide(deck, "s1", {"g"});
    EXPECT_EQ(sourcesOf(whole->ops), (std::vector<QString>{"c"}));
}

// No call tells the renderer about a deletion. It finds out when it draws a deck that no longer
// holds the entities, and drops what belonged to them.
TEST(SlideRenderer, ADeletedSlideLeavesNothingInTheCaches)
{
    using namespace real;
    const auto slideWith = [](const QString& id, const QString& shape) {
        return makeRef<Slide>(id, "l1", QString(), false, nullptr, std::nullopt, true, QStringList{shape});
    };
    // Shared by both decks, so that "s1" and "a" are the same entities before and after. The root
    // is added separately, since it lists the slides and differs.
    const std::vector<EntityRef> kept{theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1"),
                                      slideWith("s1", "a"), shapeOf("a", kRed)};
    std::vector<EntityRef> both = kept;
    both.insert(both.end(), {slideWith("s2", "b"),
                             shapeOf("b", kRed, nullptr, QStringLiteral("rect"), kFrame, QStringLiteral("s2")),
                             root({"s1", "s2"}, {"m1"})});
    std::vector<EntityRef> one = kept;
    one.push_back(root({"s1"}, {"m1"}));
    const auto deck = unchecked(both);
    Rig rig;
    (void)rig.renderer.renderSlide(deck, "s1");
    (void)rig.renderer.renderSlide(deck, "s2");
    (void)rig.renderer.renderSlide(deck, "s2", {"b"}); // as the editor draws it around an open box
    // Objects "a" and "b". The third drawing leaves "b" out, so it adds a page but no object.
    ASSERT_EQ(rig.renderer.objectCacheSize(), 2u);
    ASSERT_TRUE(rig.renderer.hasPage("s2|b"));

    // The slide and its shape deleted: the next drawing forgets both, and keeps
    // what the slide left is made of.
    (void)rig.renderer.renderSlide(unchecked(one), "s1");
    EXPECT_EQ(rig.renderer.objectCacheSize(), 1u);
    EXPECT_FALSE(rig.renderer.hasPage("s2"));
    // Pages with exclusions have keys of their own and must go along with the slide's full page.
    EXPECT_FALSE(rig.renderer.hasPage("s2|b"));
    EXPECT_TRUE(rig.renderer.hasPage("s1"));
}

// The page cache holds 512 pages, and drawing a page already held counts as using it.
TEST(SlideRenderer, TheLeastRecentlyUsedPageGoesFirst)
{
    using namespace real;
    std::vector<EntityRef> entities{theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1")};
    QStringList ids;
    // Runs to 512 inclusive, which makes 513 slides: one more than the cache holds.
    for (int i = 0; i <= 512; ++i) {
        ids.append(QStringLiteral("s") + QString::number(i));
        entities.push_back(slide(ids.back(), "l1"));
    }
    entities.push_back(root(ids, {"m1"}));
    const auto deck = unchecked(entities);
    Rig rig;
    // Stops before "s512", so the cache is exactly full with "s0" as its oldest page.
    for (int i = 0; i < 512; ++i)
        (void)rig.renderer.renderSlide(deck, ids[i]);
    EXPECT_EQ(rig.renderer.slideCacheSize(), 512u);
    (void)rig.renderer.renderSlide(deck, "s0"); // now the newest
    (void)rig.renderer.renderSlide(deck, "s512");
    // Drawing "s0" again left "s1" as the oldest, so "s512" pushed out "s1". Had pages gone in the
    // order they were first drawn, "s0" would be missing instead.
    EXPECT_EQ(rig.renderer.slideCacheSize(), 512u);
    EXPECT_TRUE(rig.renderer.hasPage("s0"));
    EXPECT_FALSE(rig.renderer.hasPage("s1"));
    EXPECT_TRUE(rig.renderer.hasPage("s2"));
    EXPECT_TRUE(rig.renderer.hasPage("s512"));
}

ObjectBase placeholderBase(const QString& parent, PlaceholderRole role, const Look& look = kRed)
{
    ObjectBase base = based(parent, kFrame, look);
    base.placeholder = PlaceholderLink{role, 0};
    return base;
}

// Text may be left null: the fill from the base still gives an op, so the placeholder can be found
// by its source id.
Ref<ShapeObject> placeholderShape(const QString& id, const QString& parent, PlaceholderRole role,
                                  Ref<TextBody> text = nullptr)
{
    return makeRef<ShapeObject>(id, placeholderBase(parent, role), PresetGeometry::make("rect"), std::move(text));
}

// Checks which inherited objects reach a slide and in what order: the master's, the layout's, the
// slide's own, then the footers.
TEST(SlideRenderer, MasterAndLayoutObjectsAndFooterPlaceholders)
{
    using namespace real;
    SlideFooter footer;
    footer.showFooter = true;
    footer.showSlideNumber = true;
    footer.showDate = true; // no date placeholder anywhere: nothing drawn for it
    footer.footerText = QStringLiteral("Rodapé");
    struct Case {
        const char* name;
        bool slideShowsMaster;
        bool layoutShowsMaster;
        bool ownNumber;
        std::vector<QString> expected;
    };
    // "mtitle" and "hidden" are in no expected list: a title placeholder of the master is not
    // drawn on a slide, nor is a hidden object. A layout that hides the master's objects still
    // lets its footer through, as the layout has none itself. The slide's own number displaces
    // "lnum" and keeps its place among the slide's objects. A slide that hides master objects
    // loses the layout's objects and the footers too.
    const std::vector<Case> cases{
        // The footers the slide shows stand above its own objects.
        {"everything", true, true, false, {"mshape", "lshape", "own", "mfoot", "lnum"}},
        {"layout hides the master's", true, false, false, {"lshape", "own", "mfoot", "lnum"}},
        {"the slide's own number", true, true, true, {"mshape", "lshape", "own", "snum", "mfoot"}},
        {"slide hides master objects", false, true, false, {"own"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList slideChildren{"own"};
        if (c.ownNumber)
            slideChildren.append("snum");
        const auto deck = unchecked(
            {root({"s1"}, {"m1"}), theme("t1"),
             makeRef<Master>("m1", "Mestre", "t1", ColorMap{}, nullptr, QStringList{"mshape", "mfoot", "mtitle"},
                             QStringList{"l1"}),
             makeRef<Layout>("l1", "m1", QString(), LayoutRole::blank, nullptr, std::nullopt, c.layoutShowsMaster,
                             QStringList{"lshape", "lnum", "hidden"}),
             makeRef<Slide>("s1", "l1", QString(), false, nullptr, std::nullopt, c.slideShowsMaster, slideChildren,
                            nullptr, AnimationTimeline::empty(), std::nullopt, footer),
             shapeOf("mshape", kRed, nullptr, "rect", kFrame, "m1"),
             placeholderShape("mfoot", "m1", PlaceholderRole::footer, TextBody::plain("modelo")),
             placeholderShape("mtitle", "m1", PlaceholderRole::title),
             shapeOf("lshape", kRed, nullptr, "rect", kFrame, "l1"),
             placeholderShape("lnum", "l1", PlaceholderRole::slideNumber),
             makeRef<ShapeObject>("hidden", [] {
                 ObjectBase base = based("l1", kFrame, kRed);
                 base.hidden = true;
                 return base;
             }(), PresetGeometry::make("rect")),
             shapeOf("own", kRed), placeholderShape("snum", "s1", PlaceholderRole::slideNumber)});
        Rig rig;
        const auto list = rig.renderer.renderSlide(deck, "s1");
        std::vector<QString> sources;
        // An object can give several ops, such as a fill and its text. Only neighbours with the
        // same id are merged, so an object drawn at two separate places would still be seen twice.
        for (const QString& id : sourcesOf(list->ops))
            if (sources.empty() || sources.back() != id)
                sources.push_back(id);
        EXPECT_EQ(sources, c.expected);
        // In the remaining case the footers are not drawn, so there would be no text to find.
        if (c.slideShowsMaster) {
            std::vector<QString> footerTexts;
            for (const DrawText* text : opsOf<DrawText>(list->ops))
                if (text->sourceId == std::optional<QString>("mfoot"))
                    for (const auto& run : text->runs)
                        footerTexts.push_back(run.text);
            EXPECT_EQ(footerTexts, (std::vector<QString>{"Rodapé"})) << "the slide's footer text replaces the placeholder's";
        }
    }
}

// Field texts come from outside the deck, so an unchanged deck is not enough to reuse a page: the
// texts its fields give must be unchanged too.
TEST(SlideRenderer, TheSameRevisionDrawnAgainIsTakenWholeUntilItsFieldTextsMove)
{
    // A date field whose text the renderer's field values give.
    RunProps dateProps;
    dateProps.field = FieldKind::dateTime;
    // A field's run holds the single character U+FFFC, the object replacement character, and the
    // text shown is put in its place when the slide is drawn.
    const auto dated = makeRef<TextBody>(
        TextBody{BodyProps::empty(), TextLevels::empty(),
                 TextContent::make({Paragraph::make(ParagraphAttrs::defaults(),
                                                    {TextRun::make(QString(QChar(0xFFFC)),
                                                                   makeRef<RunProps>(dateProps))})})});
    const auto deck = deckWith({shapeOf("dated", kRed, dated), shapeOf("plain", kRed)}, {"dated", "plain"});
    // Captured by reference below, so the test can change what the date shows without touching the
    // deck.
    QString footerText = QStringLiteral("primeiro");
    render::SlideTextLayouter layouter{gui_app::loadedRegistry()};
    render::SlideRenderer renderer{[&footerText](FieldKind kind, const FieldContext& context) {
                                       return kind == FieldKind::dateTime ? footerText : FieldContext::plain(kind, context);
                                   },
                                   layouter};
    const auto textsOf = [](const render::DrawListRef& list) {
        std::vector<QString> texts;
        for (const DrawText* text : opsOf<DrawText>(list->ops))
            for (const auto& run : text->runs)
                texts.push_back(run.text);
        return texts;
    };
    const auto first = renderer.renderSlide(deck, "s1");
    // Taken as a starting point, so that the checks below count only what is built after the first
    // drawing.
    const int64_t builds = renderer.buildCount();
    EXPECT_EQ(textsOf(first), (std::vector<QString>{"primeiro"}));
    EXPECT_EQ(renderer.renderSlide(deck, "s1"), first);
    // An equal revision held by another value is checked object by object: the same list.
    EXPECT_EQ(renderer.renderSlide(Presentation(deck.store()), "s1"), first);
    EXPECT_EQ(renderer.renderSlide(deck, "s1"), first);
    EXPECT_EQ(renderer.buildCount(), builds);

    // From here the deck is the same and only the answer for the date field differs. The shape
    // "plain" has no field and must not be built again, hence a single build more.
    footerText = QStringLiteral("segundo");
    const auto moved = renderer.renderSlide(deck, "s1");
    EXPECT_NE(moved, first);
    EXPECT_EQ(textsOf(moved), (std::vector<QString>{"segundo"}));
    EXPECT_EQ(renderer.buildCount(), builds + 1) << "only the dated text is laid out again";
    // The new list has taken the old one's place in the cache.
    EXPECT_EQ(renderer.renderSlide(deck, "s1"), moved);
}

// One master shape is drawn on two slides with a different text on each, so its ops can't be
// reused by object id alone: "s2" would show the "1" laid out for "s1".
TEST(SlideRenderer, AFieldInAPlainMasterShapeShowsEachSlidesValue)
{
    using namespace real;
    RunProps numberProps;
    numberProps.field = FieldKind::slideNumber;
    const auto numbered = makeRef<TextBody>(
        TextBody{BodyProps::empty(), TextLevels::empty(),
                 TextContent::make({Paragraph::make(ParagraphAttrs::defaults(),
                                                    {TextRun::make(QString(QChar(0xFFFC)),
                                                                   makeRef<RunProps>(numberProps))})})});
    const auto deck = unchecked(
        {root({"s1", "s2"}, {"m1"}), theme("t1"),
         makeRef<Master>("m1", "Mestre", "t1", ColorMap{}, nullptr, QStringList{"mnum"}, QStringList{"l1"}),
         makeRef<Layout>("l1", "m1", QString(), LayoutRole::blank, nullptr, std::nullopt, true, QStringList{}),
         makeRef<Slide>("s1", "l1", QString(), false, nullptr, std::nullopt, true, QStringList{}),
         makeRef<Slide>("s2", "l1", QString(), false, nullptr, std::nullopt, true, QStringList{}),
         shapeOf("mnum", kRed, numbered, "rect", kFrame, "m1")});
    Rig rig;
    const auto textsOf = [](const render::DrawListRef& list) {
        std::vector<QString> texts;
        for (const DrawText* text : opsOf<DrawText>(list->ops))
            for (const auto& run : text->runs)
                texts.push_back(run.text);
        return texts;
    };
    EXPECT_EQ(textsOf(rig.renderer.renderSlide(deck, "s1")), (std::vector<QString>{"1"}));
    EXPECT_EQ(textsOf(rig.renderer.renderSlide(deck, "s2")), (std::vector<QString>{"2"}));
    // Going back to the first slide shows that drawing "s2" did not overwrite its text.
    EXPECT_EQ(textsOf(rig.renderer.renderSlide(deck, "s1")), (std::vector<QString>{"1"})) << "each slide keeps its own";
}

// An object drawn alone (dragged, copied as a picture) shows its own slide's values.
TEST(SlideRenderer, AnObjectDrawnAloneShowsTheFieldsOfItsSlide)
{
    using namespace real;
    RunProps numberProps;
    numberProps.field = FieldKind::slideNumber;
    const auto numbered = makeRef<TextBody>(
        TextBody{BodyProps::empty(), TextLevels::empty(),
                 TextContent::make({Paragraph::make(ParagraphAttrs::defaults(),
                                                    {TextRun::make(QString(QChar(0xFFFC)),
                                                                   makeRef<RunProps>(numberProps))})})});
    // The shape is on the second slide because a number taken from the wrong slide, or from a
    // default of 1, would otherwise look right.
    const auto deck = unchecked(
        {root({"s1", "s2"}, {"m1"}), theme("t1"),
         makeRef<Master>("m1", "Mestre", "t1", ColorMap{}, nullptr, QStringList{}, QStringList{"l1"}),
         makeRef<Layout>("l1", "m1", QString(), LayoutRole::blank, nullptr, std::nullopt, true, QStringList{}),
         makeRef<Slide>("s1", "l1", QString(), false, nullptr, std::nullopt, true, QStringList{}),
         makeRef<Slide>("s2", "l1", QString(), false, nullptr, std::nullopt, true, QStringList{"num"}),
         shapeOf("num", kRed, numbered, "rect", kFrame, "s2")});
    Rig rig;
    std::vector<QString> texts;
    // No slide is named in the call: the renderer has to find it from the object, whose parent is
    // "s2".
    for (const DrawText* text : opsOf<DrawText>(rig.renderer.drawObject(deck, "num")->ops))
        for (const auto& run : text->runs)
            texts.push_back(run.text);
    EXPECT_EQ(texts, (std::vector<QString>{"2"}));
}

// Layouts and masters are drawn as pages by the same call as slides, while single objects have a
// call of their own.
TEST(SlideRenderer, LayoutAndMasterPagesAndSingleObjects)
{
    using namespace real;
    const auto deck = unchecked(
        {root({"s1"}, {"m1"}), theme("t1"),
         makeRef<Master>("m1", "Mestre", "t1", ColorMap{}, solid(0x010203), QStringList{"mshape", "mtitle"},
                         QStringList{"l1"}),
         makeRef<Layout>("l1", "m1", QString(), LayoutRole::blank, nullptr, std::nullopt, true,
                         QStringList{"lshape", "ltitle"}),
         makeRef<Slide>("s1", "l1", QString(), false, nullptr, std::nullopt, true, QStringList{"own"}),
         shapeOf("mshape", kRed, nullptr, "rect", kFrame, "m1"), placeholderShape("mtitle", "m1", PlaceholderRole::title),
         shapeOf("lshape", kRed, nullptr, "rect", kFrame, "l1"), placeholderShape("ltitle", "l1", PlaceholderRole::title),
         shapeOf("own", kRed)});
    Rig rig;
    const auto layoutPage = rig.renderer.renderSlide(deck, "l1");
    // A page shows its own placeholders but not inherited ones: "ltitle" is there and "mtitle" is
    // not. The master's page below does show "mtitle", which is its own.
    EXPECT_EQ(sourcesOf(layoutPage->ops), (std::vector<QString>{"mshape", "lshape", "ltitle"}));
    // The layout has no fill and takes the master's 0x010203, made opaque.
    EXPECT_EQ(layoutPage->background, 0xFF010203u);
    const auto masterPage = rig.renderer.renderSlide(deck, "m1");
    EXPECT_EQ(sourcesOf(masterPage->ops), (std::vector<QString>{"mshape", "mtitle"}));

    const auto single = rig.renderer.drawObject(deck, "own");
    // Fully transparent, so the object can be laid over something else. The box is still the whole
    // slide, which keeps the object at its place on the page.
    EXPECT_EQ(single->background, 0u);
    EXPECT_EQ(single->sourceId, "own");
    EXPECT_EQ(single->box, (Box{0, 0, 960, 540}));
    EXPECT_EQ(sourcesOf(single->ops), (std::vector<QString>{"own"}));

    try {
        (void)rig.renderer.renderSlide(deck, "nada");
        FAIL() << "an unknown id must fail";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "não há entidade com o identificador nada");
    }
    // An id that exists but is of the wrong kind fails as well: a shape is no page, and a slide is
    // no object.
    EXPECT_THROW((void)rig.renderer.renderSlide(deck, "own"), std::logic_error);
    EXPECT_THROW((void)rig.renderer.drawObject(deck, "s1"), std::logic_error);
}

TEST(SlideRenderer, NotesAreClippedToTheirFrameAndReportOverflow)
{
    using namespace real;
    const auto deckWithNotes = [](const QString& notes) {
        return unchecked({root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1"),
                          slide("s1", "l1", {}, {}, TextBody::plain(notes))});
    };
    Rig rig;
    // Its corners run from (20, 300) to (20 + 400, 300 + 200) = (420, 500), the polygon expected
    // of the clip below.
    const model::Box frame{20, 300, 400, 200};
    // Notes of nothing but white space count as empty and give no op, not even an empty group.
    EXPECT_TRUE(rig.renderer.renderNotes(deckWithNotes(" \n \t"), "s1", frame).ops.empty());

    const auto fits = rig.renderer.renderNotes(deckWithNotes("Uma nota curta."), "s1", frame);
    ASSERT_EQ(fits.ops.size(), 1u);
    EXPECT_FALSE(fits.overflow);
    const DrawGroup& group = fits.ops[0]->as<DrawGroup>();
    EXPECT_FALSE(group.sourceId);
    EXPECT_EQ(group.clip->transform(Affine::identity), PathData::polygon({{20, 300}, {420, 300}, {420, 500}, {20, 500}}));
    ASSERT_EQ(group.ops.size(), 1u);
    // The text is laid out from its own origin and then moved to the frame's top left corner.
    EXPECT_EQ(group.ops[0]->as<DrawText>().transform, Affine::translation(20, 300));

    QString longNotes;
    // Forty lines in a frame 200 high would leave 5 for each, far less than a line of text needs.
    for (int i = 0; i < 40; ++i)
        longNotes += QStringLiteral("Linha %1\n").arg(i);
    EXPECT_TRUE(rig.renderer.renderNotes(deckWithNotes(longNotes), "s1", frame).overflow);
}

// Each pair of points becomes one stroked path, in the order given. The second is checked, so a
// rule that repeated the first would be noticed.
TEST(SlideRenderer, NoteRulesAreThinGreyLines)
{
    const auto ops = render::noteRules({{{0, 10}, {100, 10}}, {{0, 20}, {50, 20}}});
    ASSERT_EQ(ops.size(), 2u);
    const DrawPath& rule = ops[1]->as<DrawPath>();
    EXPECT_FALSE(rule.sourceId);
    EXPECT_FALSE(rule.fill);
    EXPECT_EQ(rule.path, PathData::line(0, 20, 50, 20));
    EXPECT_EQ(rule.stroke, (render::DrawStroke{0.5, 0xFFC8C8C8}));
}

// A change in the registry discards objects even though the deck is the same. These shapes have no
// text, so the rebuild does not depend on whether an object uses a font.
TEST(SlideRenderer, ANewFontRevisionRebuildsEveryObjectOnce)
{
    Rig rig;
    const auto deck = deckWith({shapeOf("a", kRed), shapeOf("b", kRed)}, {"a", "b"});
    const auto before = rig.renderer.renderSlide(deck, "s1");
    render::FontRegistry& registry = gui_app::loadedRegistry();
    const auto substitutes = registry.substitutes();
    registry.setSubstitutes({{QStringLiteral("Família Inventada"), QStringLiteral("Inter")}});
    const auto after = rig.renderer.renderSlide(deck, "s1");
    // The registry is shared with the other tests, so its substitutes are put back. This comes
    // after the second drawing, which has to see the changed ones.
    registry.setSubstitutes(substitutes);
    EXPECT_NE(after, before);
    // Two shapes built before the change and the same two once more after it.
    EXPECT_EQ(rig.renderer.buildCount(), 4);
}

// Previews are asked for by position in the list of slide ids, here 0 for "s1", and drawn through
// the renderer passed in.
TEST(ExportPreviewModel, DrawsEachSlideOnceAndKeepsIt)
{
    Rig rig;
    const auto deck = deckWith({shapeOf("a", kRed)}, {"a"});
    render::ExportPreviewModel previews(rig.renderer, deck, {"s1"});
    const auto first = previews.listAt(0);
    EXPECT_EQ(sourcesOf(first->ops), (std::vector<QString>{"a"}));
    EXPECT_EQ(previews.listAt(0), first);
}

} // namespace slide_renderer_test
