// Slide edits of a tab and the slide clipboard: which slide is current after each
// edit, one undo step per edit, and pastes that never share ids with their target.
#include "core/slides/slide_use_cases.h"

#include "model/document/document_state.h"
#include "model/entity/ids.h"
#include "model/entity/model_limits.h"
#include "model/objects/placeholder.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

#include <map>

namespace slide_use_cases_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;
using pellavo::core::FooterShape;
using pellavo::core::MediaBytes;
using pellavo::core::SlideEdit;
using pellavo::core::SlideFragment;
using pellavo::core::SlideUseCases;

namespace {

Ref<Layout> roleLayout(const QString& id, const QString& masterId, LayoutRole role, const QStringList& children = {})
{
    return makeRef<Layout>(id, masterId, id, role, nullptr, std::nullopt, true, children);
}

// With nullopt as frame the placeholder has no place of its own. Copying has to find one for it,
// which the capture test checks against the layout's placeholder of the same role.
Ref<ShapeObject> placeholderShape(const QString& id, const QString& parentId, PlaceholderRole role,
                                  std::optional<EmuFrame> frame)
{
    ObjectBase base = baseIn(parentId, frame);
    base.placeholder = PlaceholderLink{role, 0};
    return shapeWith(id, std::move(base));
}

// Master m1 with a title layout (lT), two titleContent layouts (lC, lC2) and a
// blank one; five slides, s1 on the title layout.
std::vector<EntityRef> fiveSlides()
{
    // The master lists lB between lT and the titleContent layouts, so picking simply the layout
    // after lT would give lB and fail the new-slide test, which expects lC.
    return {root({"s1", "s2", "s3", "s4", "s5"}, {"m1"}),
            theme("t1"),
            master("m1", "t1", {"lT", "lB", "lC", "lC2"}),
            roleLayout("lT", "m1", LayoutRole::title),
            roleLayout("lB", "m1", LayoutRole::blank),
            roleLayout("lC", "m1", LayoutRole::titleContent),
            roleLayout("lC2", "m1", LayoutRole::titleContent),
            slide("s1", "lT"),
            slide("s2", "lC", {"a"}),
            shape("a", "s2"),
            slide("s3", "lC"),
            slide("s4", "lC", {"b"}),
            shape("b", "s4"),
            slide("s5", "lB")};
}

// Members are initialised in the order of their declaration, so state and ids must stay above
// useCases, which is built from them. The lambdas given to useCases and the listener capture this,
// so a Tab has to stay at its address: a copied or moved one would leave them pointing at the old
// object.
struct Tab {
    // A fixed seed makes the new ids the same on each run. Tests with two documents give the
    // second Tab another seed, so the two do not draw the same sequence of ids.
    explicit Tab(const std::vector<EntityRef>& entities, uint64_t seed = 7,
                 std::optional<FooterShape> footerShape = std::nullopt)
        : state(Presentation::fromEntities(entities)),
          ids(RandomIdSource::seeded(seed)),
          useCases(
              state, *ids, [this](const MediaItem& item) { return MediaBytes::ready(bytes.value(item.id())); },
              [this](const QString& id, MediaBytes b) { received[id] = b.value().value_or(std::nullopt); }, {},
              [footerShape] { return footerShape; })
    {
        // Undo and redo are events too, so right after one of them anchors.back() is the place the
        // view is sent to.
        state.addListener([this](const DocumentEvent& event) { anchors.push_back(event.anchor); });
    }

    QStringList order() const { return state.current().require<DocumentRoot>(DocumentRoot::rootId())->slideIds(); }

    DocumentState state;
    std::unique_ptr<RandomIdSource> ids;
    // What the media reader answers from. An id that was not inserted yields nullopt, which stands
    // for a picture whose file is gone.
    QHash<QString, std::optional<QByteArray>> bytes;
    // What a paste handed on, by media id. An entry holding nullopt means the item was announced
    // without bytes, which differs from having no entry; at() throws in the latter case.
    std::map<QString, std::optional<QByteArray>> received;
    std::vector<std::optional<ViewAnchor>> anchors;
    SlideUseCases useCases;
};

// An anchor that names a slide and nothing on it, the form the slide edits here are expected to
// record.
ViewAnchor on(const QString& slideId)
{
    return ViewAnchor{slideId, {}};
}

} // namespace

// Each case starts from a new Tab, so the undo history holds just the one deletion.
TEST(SlideUseCasesDelete, TheSlideAfterTheLastTargetElseTheOneBeforeTheFirstBecomesCurrent)
{
    struct Case {
        QStringList targets;
        QString next;
        QStringList left;
    };
    // Targets are named out of deck order. Deleting s4 and s2 makes s5 current, the slide after
    // s4. With s5 and s4 nothing follows the last target, so the slide before s4, s3, is taken.
    // Deleting s1 moves on to s2.
    for (const Case& c : {Case{{"s4", "s2"}, "s5", {"s1", "s3", "s5"}}, Case{{"s5", "s4"}, "s3", {"s1", "s2", "s3"}},
                          Case{{"s1"}, "s2", {"s2", "s3", "s4", "s5"}}}) {
        Tab tab(fiveSlides());
        // No current slide is given, so undo has only the targets to return to; the anchor below
        // is the first of them in deck order, s2 for the first case.
        const std::optional<SlideEdit> edit = tab.useCases.deleteSlides(c.targets, std::nullopt);
        ASSERT_TRUE(edit) << c.next.toStdString();
        EXPECT_EQ(*edit, (SlideEdit{c.next, {c.next}}));
        EXPECT_EQ(tab.order(), c.left);

        // One step, and undo returns to the first target with everything back.
        ASSERT_TRUE(tab.state.undo());
        EXPECT_EQ(tab.state.current(), Presentation::fromEntities(fiveSlides()));
        EXPECT_EQ(tab.anchors.back(), on(tab.useCases.inDeckOrder(c.targets).front()));
        // A second undo finds nothing, which proves that the deletion was recorded as one step.
        EXPECT_FALSE(tab.state.undo());
    }

    Tab tab(fiveSlides());
    EXPECT_FALSE(tab.useCases.canDelete({"s1", "s2", "s3", "s4", "s5"}));
    // The unknown x is ignored, and the five real ids still cover the whole deck, so the call is
    // refused: a deck may not lose its last slide this way.
    EXPECT_FALSE(tab.useCases.deleteSlides({"s1", "s2", "s3", "s4", "s5", "x"}, "s1"));
    EXPECT_FALSE(tab.useCases.deleteSlides({"x"}, "s1"));
    // Refused calls must not leave an empty step behind in the history.
    EXPECT_FALSE(tab.state.undo());
    ASSERT_TRUE(tab.useCases.deleteSlides({"s3"}, "s2"));
    ASSERT_TRUE(tab.state.undo());
    // With a current slide given, undo goes back to it and not to the deleted s3. Redo goes to s4,
    // the slide that became current after the deletion.
    EXPECT_EQ(tab.anchors.back(), on("s2"));
    ASSERT_TRUE(tab.state.redo());
    EXPECT_EQ(tab.anchors.back(), on("s4"));
}

TEST(SlideUseCasesHidden, AMixedSelectionHidesThenShows)
{
    // Hides s3 in the entity list before the state is built, so the starting mix of hidden and
    // shown slides is not itself an undo step.
    std::vector<EntityRef> entities = fiveSlides();
    for (EntityRef& entity : entities)
        if (entity->id() == "s3")
            entity = slide("s3", "lC")->copyWith({.hidden = true});
    Tab tab(entities);
    EXPECT_FALSE(tab.useCases.allHidden({"s2", "s3"}));
    // No known slide among the ids means false, not the true that a check over an empty set would
    // give.
    EXPECT_FALSE(tab.useCases.allHidden({"x"}));

    // One shown slide is enough to make the toggle hide. The ids come back in deck order, s2
    // before s3, whatever order they were given in.
    EXPECT_EQ(tab.useCases.toggleHidden({"s3", "s2"}, "s3"), (SlideEdit{"s3", {"s2", "s3"}}));
    EXPECT_TRUE(tab.state.current().slide("s2")->hidden());
    // Counts the slides that changed: s3 was hidden already, so hiding the pair records 1, while
    // showing both further down records 2.
    EXPECT_EQ(tab.state.lastUndoRecord(), (ChangeName{EditName::hideSlides, 1}));
    EXPECT_TRUE(tab.useCases.allHidden({"s2", "s3"}));

    ASSERT_TRUE(tab.useCases.toggleHidden({"s2", "s3"}, "s3"));
    EXPECT_FALSE(tab.state.current().slide("s2")->hidden());
    EXPECT_FALSE(tab.state.current().slide("s3")->hidden());
    EXPECT_EQ(tab.state.lastUndoRecord(), (ChangeName{EditName::showSlides, 2}));
    EXPECT_FALSE(tab.useCases.toggleHidden({"x"}, "s3"));
}

// Covers the choice of layout from the most specific request to the last fallback, and then the
// slide made with it.
TEST(SlideUseCasesNew, LayoutOfANewSlide)
{
    Tab tab(fiveSlides());
    // After a title slide: the master's first titleContent layout, right after it.
    EXPECT_EQ(tab.useCases.layoutIdFor("s1"), "lC");
    // After a slide that is not on a title layout, the new one takes the same layout, here the
    // blank lB.
    EXPECT_EQ(tab.useCases.layoutIdFor("s5"), "lB");
    EXPECT_EQ(tab.useCases.layoutIdFor("s5", "lC2"), "lC2");
    // A requested layout that does not exist is dropped and the rule for the slide before applies
    // again, giving lB.
    EXPECT_EQ(tab.useCases.layoutIdFor("s5", "gone"), "lB");
    const std::optional<SlideEdit> edit = tab.useCases.newSlide("s1");
    ASSERT_TRUE(edit && edit->currentSlideId);
    EXPECT_EQ(edit->selectedSlideIds, QStringList{*edit->currentSlideId});
    // Index 1 is directly behind s1, the slide named as reference.
    EXPECT_EQ(tab.order()[1], *edit->currentSlideId);
    EXPECT_EQ(tab.state.current().slide(*edit->currentSlideId)->layoutId(), "lC");
    ASSERT_TRUE(tab.state.undo());
    EXPECT_EQ(tab.anchors.back(), on("s1"));

    // An empty deck: the first master with layouts, its first titleContent, else its first.
    const auto emptyDeck = [](const QStringList& m2Layouts, LayoutRole role) {
        // m0 comes first but has no layouts, so the search has to go on to m2. Only x2 gets the
        // role passed in; x1 stays blank, which tells a choice by role from a choice by position.
        std::vector<EntityRef> list{root({}, {"m0", "m2"}), theme("t1"), master("m0", "t1", {}),
                                    master("m2", "t1", m2Layouts)};
        for (const QString& id : m2Layouts)
            list.push_back(roleLayout(id, "m2", id == "x2" ? role : LayoutRole::blank));
        return list;
    };
    Tab withContent(emptyDeck({"x1", "x2"}, LayoutRole::titleContent));
    EXPECT_EQ(withContent.useCases.layoutIdFor(std::nullopt), "x2");
    ASSERT_TRUE(withContent.useCases.newSlide(std::nullopt));
    EXPECT_EQ(withContent.state.current().slides().front()->layoutId(), "x2");
    Tab without(emptyDeck({"x1", "x2"}, LayoutRole::section));
    EXPECT_EQ(without.useCases.layoutIdFor(std::nullopt), "x1");
    // No master has a layout here, so no slide can be made and the call answers no edit.
    Tab none(emptyDeck({}, LayoutRole::section));
    EXPECT_FALSE(none.useCases.newSlide(std::nullopt));
}

// The targets s4 and s2 are given out of order. Both copies land behind s4, the later one in the
// deck, at indexes 4 and 5, which moves s5 to index 6.
TEST(SlideUseCasesDuplicate, CopiesFollowTheLastTargetAndTheFirstIsCurrent)
{
    Tab tab(fiveSlides());
    const std::optional<SlideEdit> edit = tab.useCases.duplicate({"s4", "s2"}, "s4");
    ASSERT_TRUE(edit);
    ASSERT_EQ(edit->selectedSlideIds.size(), 2);
    EXPECT_EQ(edit->currentSlideId, edit->selectedSlideIds.front());
    EXPECT_EQ(tab.order().mid(4, 2), edit->selectedSlideIds);
    EXPECT_FALSE(tab.useCases.duplicate({"x"}, "s4"));
}

// --- clipboard -----------------------------------------------------------------

namespace {

// The digest is what tells whether two items are the same picture. It is set apart from the id so
// that a target deck can hold the picture under another id.
Ref<MediaItem> mediaWithDigest(const QString& id, const QString& digest)
{
    return makeRef<MediaItem>(id, MediaKind::image, QStringLiteral("image/png"), 10, digest,
                              MediaSource{MediaSourceKind::package, QStringLiteral("ppt/media/") + id + ".png"});
}

// The source deck: s1 (title layout) holds a styled picture, a frameless title
// placeholder, a connector from the picture to a shape on s2, and an effect on
// the picture; style yC is based on yB. s2 holds the shape.
std::vector<EntityRef> sourceDeck()
{
    // The style is attached to the picture alone, and yC leads on to yB, so a copy has to follow
    // the chain of parents to be complete.
    ObjectBase styled = baseIn("s1");
    styled.styleId = QStringLiteral("yC");
    return {root({"s1", "s2"}, {"m1"}),
            theme("t1"),
            master("m1", "t1", {"lT", "lC"}),
            roleLayout("lT", "m1", LayoutRole::title, {"lTt"}),
            placeholderShape("lTt", "lT", PlaceholderRole::title, EmuFrame(100, 200, 3000, 400)),
            roleLayout("lC", "m1", LayoutRole::titleContent),
            style("yB"),
            style("yC", QStringLiteral("yB")),
            mediaWithDigest("i1", "d1"),
            slide("s1", "lT", {"pic", "title", "wire"}, {effect("e1", "pic")}),
            makeRef<ImageObject>("pic", styled, "i1"),
            placeholderShape("title", "s1", PlaceholderRole::title, std::nullopt),
            connector("wire", "s1", QStringLiteral("pic"), QStringLiteral("far")),
            slide("s2", "lC", {"far"}),
            shape("far", "s2")};
}

// Taken before and after an edit, the difference of two such sets is what the edit created.
// Effects are not entities of their own but part of a slide's timeline, so their ids are missing
// here.
QSet<QString> idsOf(const Presentation& p)
{
    QSet<QString> out;
    for (const EntityRef& e : p.entities())
        out.insert(e->id());
    return out;
}

} // namespace

TEST(SlideClipboardCapture, TheFragmentCarriesWhatTheSlidesReferTo)
{
    Tab tab(sourceDeck());
    tab.bytes.insert("i1", QByteArray("png"));
    // An empty list and a list of unknown ids both give a null fragment, so callers have to test
    // it before use.
    EXPECT_EQ(tab.useCases.copy({}), nullptr);
    EXPECT_EQ(tab.useCases.copy({"nope"}), nullptr);
    // Asked for s2 first, but the fragment keeps deck order, so s1 is at index 0.
    const auto fragment = tab.useCases.copy({"s2", "s1"});
    ASSERT_TRUE(fragment);
    ASSERT_EQ(fragment->slides.size(), 2u);
    EXPECT_EQ(fragment->slides[0]->id(), "s1");
    EXPECT_EQ(fragment->objects.value("s1").size(), 3u);
    ASSERT_EQ(fragment->styles.size(), 2u); // yC and, through it, yB
    ASSERT_EQ(fragment->media.size(), 1u);
    EXPECT_EQ(fragment->mediaBytes.value("i1").value(), std::optional<QByteArray>("png"));
    EXPECT_EQ(fragment->layoutRoles.value("s1"), LayoutRole::title);
    // The title on s1 has no frame, so the fragment notes the one of lTt, the title placeholder on
    // its layout. It is the sole entry, and it lets a paste onto another layout keep the place.
    EXPECT_EQ(fragment->frames.value("title"), EmuFrame(100, 200, 3000, 400));
    EXPECT_EQ(fragment->frames.size(), 1);
}

// Uses one fragment twice, so pasting must neither alter it nor take ids from it.
TEST(SlideClipboardPaste, TwoPastesGiveIndependentSlidesWithFreshIds)
{
    Tab tab(sourceDeck());
    const auto fragment = tab.useCases.copy({"s1"});
    ASSERT_TRUE(fragment);
    const QSet<QString> before = idsOf(tab.state.current());

    const std::optional<SlideEdit> first = tab.useCases.paste(*fragment, "s2");
    ASSERT_TRUE(first);
    const QSet<QString> afterFirst = idsOf(tab.state.current());
    const std::optional<SlideEdit> second = tab.useCases.paste(*fragment, "s1");
    ASSERT_TRUE(second);
    // The first paste goes behind s2 and gives s1, s2, first. The second goes behind s1 and gives
    // s1, second, s2, first.
    EXPECT_EQ(tab.order(), (QStringList{"s1", *second->currentSlideId, "s2", *first->currentSlideId}));
    EXPECT_EQ(tab.state.lastUndoRecord(), (ChangeName{EditName::pasteSlides, 1}));

    const Presentation& now = tab.state.current();
    // Measured against the state after the first paste, so these are the entities of the second
    // paste alone.
    QSet<QString> created = idsOf(now) - afterFirst;
    QSet<QString> firstCreated = afterFirst - before;
    EXPECT_EQ(created.size(), 4); // slide, picture, title, connector: no style or media at home
    EXPECT_EQ(firstCreated.size(), 4);
    EXPECT_FALSE(created.intersects(firstCreated));
    QSet<QString> effectIds;
    for (const QString& slideId : {*first->currentSlideId, *second->currentSlideId}) {
        const Ref<Slide> pasted = now.slide(slideId);
        ASSERT_EQ(pasted->timeline()->effects.size(), 1u);
        const Effect& effect = pasted->timeline()->effects[0];
        EXPECT_NE(effect.id, "e1");
        effectIds.insert(effect.id);
        // The effect must point at the picture on its own pasted slide. An id left unmapped would
        // animate the original on s1.
        EXPECT_EQ(now.object(effect.target.objectId)->base().parentId, slideId);
        EXPECT_EQ(pasted->layoutId(), "lT");
        // The children keep the order of the source slide, picture, title, connector, so index 2
        // is the connector.
        const auto wire = entityCast<ConnectorObject>(now.object(pasted->children()[2]));
        ASSERT_TRUE(wire);
        // The picture came along; the shape on s2 did not.
        EXPECT_EQ(wire->start()->objectId, pasted->children()[0]);
        EXPECT_FALSE(wire->end().has_value());
        // At home the style is the same one.
        EXPECT_EQ(now.object(pasted->children()[0])->base().styleId, "yC");
    }
    EXPECT_EQ(effectIds.size(), 2);

    // One undo step each.
    ASSERT_TRUE(tab.state.undo());
    // This undoes the second paste, which returns to s1, the slide it was placed behind.
    EXPECT_EQ(tab.anchors.back(), on("s1"));
    ASSERT_TRUE(tab.state.undo());
    EXPECT_EQ(tab.state.current(), Presentation::fromEntities(sourceDeck()));
}

TEST(SlideClipboardPaste, CopyDeletePasteAtHomeBringsBackStylesAndMedia)
{
    Tab tab(sourceDeck());
    tab.bytes.insert("i1", QByteArray("png"));
    const auto fragment = tab.useCases.copy({"s1"});
    ASSERT_TRUE(fragment);
    ASSERT_TRUE(tab.useCases.deleteSlides({"s1"}, "s1"));
    // Drop the picture's item and both styles as a later edit would.
    const Presentation& p = tab.state.current();
    // An op holds the id, the value before and the value after; a null value after removes the
    // entity. The ops are built from p before apply() changes the state, so the values before are
    // the current ones.
    tab.state.apply(Change({EntityOp{"i1", p["i1"], nullptr}, EntityOp{"yC", p["yC"], nullptr},
                            EntityOp{"yB", p["yB"], nullptr}},
                           ChangeName{EditName::deleteSlides}));

    // Without a reference slide the paste goes to the end of the deck.
    const std::optional<SlideEdit> edit = tab.useCases.paste(*fragment, std::nullopt);
    ASSERT_TRUE(edit);
    const Presentation& now = tab.state.current();
    EXPECT_EQ(tab.order().back(), *edit->currentSlideId);
    EXPECT_NE(*edit->currentSlideId, "s1");
    const Ref<Slide> pasted = now.slide(*edit->currentSlideId);
    const auto picture = entityCast<ImageObject>(now.object(pasted->children()[0]));
    ASSERT_TRUE(picture);
    // The picture's id is free again and is taken back as it was, whereas the two styles return
    // under new ids and are recognised by their names.
    EXPECT_EQ(picture->mediaId(), "i1");
    EXPECT_EQ(now.mediaItem("i1"), fragment->media[0]);
    // Its bytes go to the session, or a save between the delete and the paste loses them.
    EXPECT_EQ(tab.received.at("i1"), std::optional<QByteArray>("png"));
    ASSERT_TRUE(picture->base().styleId);
    const auto restyled = now.find<NamedStyle>(*picture->base().styleId);
    ASSERT_TRUE(restyled);
    EXPECT_NE(restyled->id(), "yC");
    EXPECT_EQ(restyled->name(), "yC");
    ASSERT_TRUE(restyled->parentId());
    // The parent link has to lead to the new copy of yB, since the old id no longer exists in this
    // deck.
    const auto parent = now.find<NamedStyle>(*restyled->parentId());
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->name(), "yB");
    EXPECT_NE(parent->id(), "yB");
}

// The target shares no master, layout or slide with the source, so layout, styles and media each
// have to be matched by something other than their ids: role, name and digest.
TEST(SlideClipboardPaste, IntoAnotherDocument)
{
    Tab source(sourceDeck());
    source.bytes.insert("i1", QByteArray("png"));
    const auto fragment = source.useCases.copy({"s1"});
    ASSERT_TRUE(fragment);

    // One target deck per row: the layouts of its master, and the one a slide copied from a title
    // layout should end on.
    struct Case {
        const char* name;
        std::vector<EntityRef> layouts;
        QString expected;
    };
    // The target's master m9 never has lT: a layout of the same role, else
    // titleContent, else its first.
    const std::vector<Case> cases{
        {"same role", {roleLayout("x1", "m9", LayoutRole::blank), roleLayout("x2", "m9", LayoutRole::titleContent),
                       roleLayout("x3", "m9", LayoutRole::title)}, "x3"},
        {"titleContent", {roleLayout("x1", "m9", LayoutRole::blank), roleLayout("x2", "m9", LayoutRole::titleContent)},
         "x2"},
        {"first", {roleLayout("x1", "m9", LayoutRole::blank), roleLayout("x2", "m9", LayoutRole::section)}, "x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList layoutIds;
        // The slide holds shapes whose ids are pic and yC, the same as the source's picture and
        // style. A paste that kept old ids would overwrite them.
        std::vector<EntityRef> list{root({"t1s"}, {"m9"}), theme("t9"),
                                    slide("t1s", "x1", {"pic", "yC"}),
                                    shape("pic", "t1s"), shape("yC", "t1s"),
                                    // The target already has the style and the picture under other ids.
                                    makeRef<NamedStyle>("y7", "yB", std::nullopt, StyleFamily::graphic, std::nullopt,
                                                        nullptr, nullptr, nullptr, nullptr),
                                    mediaWithDigest("i9", "d1")};
        for (const EntityRef& layout : c.layouts) {
            layoutIds.push_back(layout->id());
            list.push_back(layout);
        }
        // The master goes in after the loop because it lists the layout ids gathered there.
        list.push_back(master("m9", "t9", layoutIds));
        // The seed differs from the source's default of 7.
        Tab target(list, 99);
        const QSet<QString> before = idsOf(target.state.current());

        const std::optional<SlideEdit> edit = target.useCases.paste(*fragment, "t1s");
        ASSERT_TRUE(edit);
        const Presentation& now = target.state.current();
        const Ref<Slide> pasted = now.slide(*edit->currentSlideId);
        // The copied s1 was on a title layout. Row one has a title layout, x3, placed last, so
        // position cannot explain the choice. Row two falls back to titleContent, x2, and row
        // three, with neither, to the first, x1.
        EXPECT_EQ(pasted->layoutId(), c.expected);
        // No master, layout or theme is carried; the old ids taken here are not reused.
        for (const QString& id : idsOf(now) - before) {
            const EntityKind kind = now[id]->kind();
            EXPECT_TRUE(kind != EntityKind::master && kind != EntityKind::layout && kind != EntityKind::deckTheme);
            EXPECT_FALSE(QStringList({"pic", "yC", "title", "wire", "s1"}).contains(id)) << id.toStdString();
        }
        // The same picture adds no media; yB is re-used by name, yC is new.
        EXPECT_FALSE(now.contains("i1"));
        const auto picture = entityCast<ImageObject>(now.object(pasted->children()[0]));
        // i1 and i9 share the digest d1, so the pasted picture is pointed at the item the target
        // already has. No bytes need to be handed on, which is why received stays empty.
        EXPECT_EQ(picture->mediaId(), "i9");
        EXPECT_TRUE(target.received.empty());
        const auto style = now.find<NamedStyle>(picture->base().styleId.value_or(QString()));
        ASSERT_TRUE(style);
        EXPECT_EQ(style->name(), "yC");
        // yC is created in the target, but its parent link goes to y7, the style already named yB
        // there.
        EXPECT_EQ(style->parentId(), "y7");
        // The frameless title keeps its copy-time place on another layout.
        EXPECT_EQ(now.object(pasted->children()[1])->base().frame, EmuFrame(100, 200, 3000, 400));
        ASSERT_TRUE(target.state.undo());
        EXPECT_EQ(target.state.current(), Presentation::fromEntities(list));
    }

    // A deck without the picture gets it under its old id, with the bytes.
    Tab bare({root({}, {"m9"}), theme("t9"), master("m9", "t9", {"x1"}), roleLayout("x1", "m9", LayoutRole::blank)});
    // This deck has no slides at all, so the paste also has to work without a reference slide.
    ASSERT_TRUE(bare.useCases.paste(*fragment, std::nullopt));
    const Ref<MediaItem> item = bare.state.current().mediaItem("i1");
    // The old source named a part of the source's package, which this deck does not have. The new
    // one is a cache entry formed from the digest.
    EXPECT_EQ(item->source(), (MediaSource{MediaSourceKind::cache, QStringLiteral("colada:d1")}));
    EXPECT_EQ(item->digest(), "d1");
    EXPECT_EQ(bare.received.at("i1"), std::optional<QByteArray>("png"));
    EXPECT_EQ(bare.state.current().slides().front()->layoutId(), "x1");

    // A picture whose file is gone still copies: the item comes, no bytes with it.
    Tab lost(sourceDeck());
    const auto withoutBytes = lost.useCases.copy({"s1"});
    ASSERT_TRUE(withoutBytes);
    ASSERT_EQ(withoutBytes->media.size(), 1u);
    // Two optionals are nested here. The outer one says whether the reader has answered, the inner
    // one whether it had bytes.
    const auto answered = withoutBytes->mediaBytes.value("i1").value();
    ASSERT_TRUE(answered) << "the reader answered";
    EXPECT_EQ(*answered, std::nullopt);
    Tab elsewhere({root({}, {"m9"}), theme("t9"), master("m9", "t9", {"x1"}), roleLayout("x1", "m9", LayoutRole::blank)});
    ASSERT_TRUE(elsewhere.useCases.paste(*withoutBytes, std::nullopt));
    EXPECT_TRUE(elsewhere.state.current().mediaItem("i1"));
    // The item is still passed on, with nullopt. Had it not been, at() would throw.
    EXPECT_EQ(elsewhere.received.at("i1"), std::nullopt);
}

TEST(SlideClipboardPaste, CutOfEverySlideAndTheSlideLimit)
{
    Tab tab(sourceDeck());
    // Cutting the whole deck is refused like deleting it, and no step is recorded.
    EXPECT_FALSE(tab.useCases.cut({"s1", "s2"}, "s1"));
    EXPECT_FALSE(tab.state.undo());
    const auto cut = tab.useCases.cut({"s1"}, "s1");
    ASSERT_TRUE(cut);
    // The result pairs the fragment with the edit. After s1 is cut, s2 is current and selected.
    EXPECT_EQ(cut->second, (SlideEdit{"s2", {"s2"}}));
    ASSERT_EQ(cut->first->slides.size(), 1u);
    EXPECT_EQ(tab.order(), QStringList{"s2"});

    // A deck of 4999 slides takes one more and refuses two, before any change.
    const auto fragment = Tab(sourceDeck()).useCases.copy({"s1", "s2"});
    QStringList ids;
    std::vector<EntityRef> many{theme("t1"), master("m1", "t1", {"l1"}), roleLayout("l1", "m1", LayoutRole::blank)};
    for (int i = 0; i < 4999; ++i) {
        ids.push_back(QStringLiteral("n") + QString::number(i));
        many.push_back(slide(ids.back(), "l1"));
    }
    // Comes last because the root lists the ids gathered in the loop.
    many.push_back(root(ids, {"m1"}));
    Tab full(many);
    // 4999 + 2 = 5001 slides. The throw has to come before the state is touched: the next two
    // checks find no undo step and still 4999 slides.
    EXPECT_THROW(full.useCases.paste(*fragment, std::nullopt), ModelLimitException);
    EXPECT_FALSE(full.state.undo());
    EXPECT_EQ(full.state.current().slideIdCount(), 4999u);
}

// Footers exist in two forms: flags in the slide's record, or placeholder objects on the slide.
// The second Tab argument after the deck and seed tells which form a document uses, and a paste
// from one to the other has to translate.
TEST(SlideClipboardPaste, FootersPastedFromTheOtherFormAreConvertedInTheSameUndoStep)
{
    // The flags deck shows the slide number through its record; the objects deck's
    // master has a slide-number placeholder.
    const auto flagsDeck = [](SlideFooter record, const QStringList& children = {}) {
        // The footer record is set on f1 itself, and this deck has no footer placeholder on its
        // master or layout.
        std::vector<EntityRef> list{root({"f1"}, {"m1"}), theme("t1"), master("m1", "t1", {"lC"}),
                                    roleLayout("lC", "m1", LayoutRole::titleContent),
                                    slide("f1", "lC", children)->copyWith({.footer = record})};
        return list;
    };
    const auto objectsDeck = [](const QStringList& children) {
        // The placeholder num sits on the master and has a frame, which is where a converted slide
        // number gets its role and place from.
        std::vector<EntityRef> list{root({"p1"}, {"m9"}), theme("t9"), master("m9", "t9", {"x1"}, {"num"}),
                                    placeholderShape("num", "m9", PlaceholderRole::slideNumber, EmuFrame(1, 2, 3, 4)),
                                    roleLayout("x1", "m9", LayoutRole::titleContent), slide("p1", "x1", children)};
        return list;
    };
    // The third flag is the slide number; the other two stay off, so one object is expected after
    // the conversion.
    const SlideFooter number{false, false, true, QString(), std::nullopt};

    Tab odp(flagsDeck(number), 7, FooterShape::flags);
    Tab pptx(objectsDeck({}), 99, FooterShape::objects);
    const auto edit = pptx.useCases.paste(*odp.useCases.copy({"f1"}), "p1");
    ASSERT_TRUE(edit);
    const Ref<Slide> pasted = pptx.state.current().slide(*edit->currentSlideId);
    // The record must be cleared when the object is made, or the slide would hold its number in
    // both forms.
    EXPECT_EQ(pasted->footer(), SlideFooter{});
    ASSERT_EQ(pasted->children().size(), 1);
    const auto object = pptx.state.current().object(pasted->children()[0]);
    EXPECT_EQ(object->base().placeholder->role, PlaceholderRole::slideNumber);
    // The frame is that of num on the target's master, since the flag in the source had no place
    // to bring along.
    EXPECT_EQ(object->base().frame, EmuFrame(1, 2, 3, 4));
    ASSERT_TRUE(pptx.state.undo());
    EXPECT_EQ(pptx.state.current(), Presentation::fromEntities(objectsDeck({})));
    // If the conversion had been a change of its own, there would be a second step left to undo
    // here.
    EXPECT_FALSE(pptx.state.undo());
    ASSERT_TRUE(pptx.state.redo());
    // Redo brings back the slide under the same id together with the converted object.
    EXPECT_EQ(pptx.state.current().slide(*edit->currentSlideId)->children().size(), 1);

    // The other way the footer objects become flags.
    std::vector<EntityRef> withNumber = objectsDeck({"n1"});
    // The placeholder has no frame. That does not matter in this direction, as a flag holds no
    // place.
    withNumber.push_back(placeholderShape("n1", "p1", PlaceholderRole::slideNumber, std::nullopt));
    Tab source(withNumber, 5, FooterShape::objects);
    Tab target(flagsDeck({}), 11, FooterShape::flags);
    const auto back = target.useCases.paste(*source.useCases.copy({"p1"}), "f1");
    ASSERT_TRUE(back);
    const Ref<Slide> flagged = target.state.current().slide(*back->currentSlideId);
    // The pasted slide loses its footer object and gains the flag in its place, so the record
    // equals the one the flags deck started from above.
    EXPECT_TRUE(flagged->children().isEmpty());
    EXPECT_EQ(flagged->footer(), number);
    ASSERT_TRUE(target.state.undo());
    EXPECT_EQ(target.state.current(), Presentation::fromEntities(flagsDeck({})));
}


namespace {

// Ids equal the starting positions, which lets an order such as 1, 3, 2, 4, 5, 6 be read as a move
// without a lookup.
std::vector<EntityRef> sixSlides()
{
    std::vector<EntityRef> list{root({"1", "2", "3", "4", "5", "6"}, {"m1"}), theme("t1"),
                                master("m1", "t1", {"lC"}), roleLayout("lC", "m1", LayoutRole::titleContent)};
    for (const char* id : {"1", "2", "3", "4", "5", "6"})
        list.push_back(slide(id, "lC"));
    return list;
}

} // namespace

// The moved slides are taken out, joined in deck order and put back at an index among the
// remaining slides. Deltas, drops and the limits at both ends are all counted in that shorter
// list.
TEST(SlideUseCasesMove, BlocksAreGatheredAndPlacedAmongTheOtherSlides)
{
    Tab five(fiveSlides());
    struct Can {
        QStringList ids;
        int direction;
        bool can;
    };
    // s1 and s3 can go up although s1 is first, because gathering them moves s3. s1 and s2 are
    // already a block at the top, and s4 and s5 one at the end. Direction 0 is answered true for
    // the known s2.
    for (const Can& c : {Can{{"s1", "s3"}, -1, true}, Can{{"s1", "s2"}, -1, false}, Can{{"s4", "s5"}, 1, false},
                         Can{{"s4", "s5"}, -1, true}, Can{{"s2"}, 0, true}, Can{{"x"}, 1, false}})
        EXPECT_EQ(five.useCases.canMove(c.ids, c.direction), c.can) << c.ids.join(',').toStdString() << c.direction;

    struct Move {
        QStringList ids;
        int delta;
        QStringList order;
    };
    // For 2 and 4 the rest is 1, 3, 5, 6, and one of these stands before the block. Plus 1 gives
    // index 2: 1, 3, then 2, 4, then 5, 6. Minus 1 gives index 0. For 5 and 6 the index is 4
    // already, and 4 + 9 is held at 4, so nothing moves.
    for (const Move& m : {Move{{"4", "2"}, 1, {"1", "3", "2", "4", "5", "6"}},
                          Move{{"2", "4"}, -1, {"2", "4", "1", "3", "5", "6"}},
                          Move{{"5", "6"}, 9, {"1", "2", "3", "4", "5", "6"}}}) {
        Tab tab(sixSlides());
        const std::optional<SlideEdit> edit = tab.useCases.moveBy(m.ids, m.delta, "3");
        EXPECT_EQ(tab.order(), m.order);
        // An unchanged order answers no edit and records nothing.
        const bool moved = m.order != QStringList{"1", "2", "3", "4", "5", "6"};
        EXPECT_EQ(edit.has_value(), moved);
        EXPECT_EQ(tab.state.lastUndoRecord().has_value(), moved);
        if (edit) {
            // The current slide stays; the moved slides are selected, one named step.
            EXPECT_EQ(*edit, (SlideEdit{"3", tab.useCases.inDeckOrder(m.ids)}));
            EXPECT_EQ(tab.state.lastUndoRecord(), (ChangeName{EditName::moveSlides, 2}));
            ASSERT_TRUE(tab.state.undo());
            EXPECT_EQ(tab.anchors.back(), on(tab.useCases.inDeckOrder(m.ids).front()));
        }
    }

    // Drag and drop: gaps count between thumbnails, the moving slides included.
    Tab tab(sixSlides());
    // Gap 5 has the slides 1 to 5 before it. Without the moving 2 and 3 that leaves 1, 4 and 5, so
    // the index is 3. A gap past the end is held at 4, the number of slides that stay.
    EXPECT_EQ(tab.useCases.restIndex({"2", "3"}, 5), 3);
    EXPECT_EQ(tab.useCases.restIndex({"2", "3"}, 99), 4);
    // Gap 2 lies between the two moving slides and gap 3 right behind them. Both have just slide 1
    // of the rest before them, so the index is 1, where the block already is, and the drop changes
    // nothing.
    for (int gap : {2, 3}) {
        EXPECT_FALSE(tab.useCases.moveTo({"2", "3"}, tab.useCases.restIndex({"2", "3"}, gap), std::nullopt));
        EXPECT_FALSE(tab.state.undo());
    }
    // The rest is 1, 4, 5, 6, and index 3 puts the block between 5 and 6. The ids are given as 3,
    // 2 but land in deck order.
    const std::optional<SlideEdit> dropped = tab.useCases.moveTo({"3", "2"}, tab.useCases.restIndex({"2", "3"}, 5), std::nullopt);
    EXPECT_EQ(tab.order(), (QStringList{"1", "4", "5", "2", "3", "6"}));
    // Without a current slide the first moved slide becomes it.
    EXPECT_EQ(dropped, (SlideEdit{"2", {"2", "3"}}));
    ASSERT_TRUE(tab.state.undo());
    EXPECT_EQ(tab.order(), (QStringList{"1", "2", "3", "4", "5", "6"}));
}

TEST(SlideUseCasesLayout, OneStepCountedByTargetsAndTheLayoutsOfASlidesMaster)
{
    Tab tab(fiveSlides());
    // An unknown layout is refused, and so is a change to the layout the slide already has;
    // neither leaves a step in the history.
    EXPECT_FALSE(tab.useCases.changeLayout({"s3"}, "gone", "s3"));
    EXPECT_FALSE(tab.useCases.changeLayout({"s5"}, "lB", "s5"));
    EXPECT_FALSE(tab.state.undo());

    // s5 is on lB already, yet it is selected and counted with the others: the recorded 3 is the
    // number of targets, not of slides that changed. s1 stays current although it is no target.
    const std::optional<SlideEdit> edit = tab.useCases.changeLayout({"s5", "s3", "s4"}, "lB", "s1");
    EXPECT_EQ(edit, (SlideEdit{"s1", {"s3", "s4", "s5"}}));
    for (const char* id : {"s3", "s4", "s5"})
        EXPECT_EQ(tab.state.current().slide(id)->layoutId(), "lB");
    EXPECT_EQ(tab.state.lastUndoRecord(), (ChangeName{EditName::changeLayout, 3}));
    ASSERT_TRUE(tab.state.undo());
    EXPECT_EQ(tab.state.current(), Presentation::fromEntities(fiveSlides()));
    EXPECT_FALSE(tab.state.undo());

    std::vector<QString> layouts;
    for (const auto& layout : tab.useCases.layoutsForSlide("s2"))
        layouts.push_back(layout->id());
    // The layouts come in the order the master lists them, not grouped by role.
    EXPECT_EQ(layouts, (std::vector<QString>{"lT", "lB", "lC", "lC2"}));
    // An unknown slide does not give an empty list: the four layouts of the deck's one master are
    // offered. Only the deck without a master, next, has none to give.
    EXPECT_EQ(tab.useCases.layoutsForSlide("x").size(), 4U);
    Tab bare({root({}, {})});
    EXPECT_TRUE(bare.useCases.layoutsForSlide(std::nullopt).empty());
}

// Also shows that the current slide passed in is what undo returns to.
TEST(SlideUseCasesSize, TheSameSizeRecordsNothingAndASideOutOfRangeThrows)
{
    Tab tab(sixSlides());
    const SlideSize size = tab.state.current().require<DocumentRoot>(DocumentRoot::rootId())->slideSize();
    EXPECT_FALSE(tab.useCases.setSlideSize(size, "1", true));
    EXPECT_FALSE(tab.state.undo());
    // Its height is the same as in the accepted size on the next line, so it is the width of
    // 914399 that is refused.
    EXPECT_THROW(tab.useCases.setSlideSize({914399, 6858000}, "1", true), ModelLimitException);
    EXPECT_TRUE(tab.useCases.setSlideSize({9144000, 6858000}, "2", false));
    // The name is recorded without a count, unlike the edits that act on chosen slides.
    EXPECT_EQ(tab.state.lastUndoRecord(), (ChangeName{EditName::changeSlideSize}));
    ASSERT_TRUE(tab.state.undo());
    EXPECT_EQ(tab.anchors.back(), on("2"));
}

// Without a reference the layout is not taken from the last slide, s5, which would give the blank
// lB. The first titleContent layout of the master is used, as in an empty deck.
TEST(SlideUseCasesNew, WithoutAReferenceTheSlideGoesLast)
{
    Tab tab(fiveSlides());
    const std::optional<SlideEdit> edit = tab.useCases.newSlide(std::nullopt);
    ASSERT_TRUE(edit && edit->currentSlideId);
    EXPECT_EQ(tab.order().back(), *edit->currentSlideId);
    EXPECT_EQ(tab.state.current().slide(*edit->currentSlideId)->layoutId(), "lC");
}

} // namespace slide_use_cases_test
