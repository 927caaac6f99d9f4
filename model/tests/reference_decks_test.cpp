/*
 * Builds the generated sample and benchmark decks and checks their ids, counts, frames, texts and
 * effects. A ReferenceDeck carries an id prefix and a slide size, and builders such as photoDeck,
 * textDeck and animationDeck turn it into a Presentation. Entity ids follow from the prefix, as in
 * "tp_s27_photo", and the tests use them to look entities up, so a change of naming breaks them.
 * Some decks are also run through the timeline compiler and the morph matcher, which ties their
 * contents to what playback makes of them.
 */
#include "model/decks/morph_decks.h"
#include "model/decks/reference_decks.h"

#include "model/animation/animation_catalog.h"
#include "model/base/text_form.h"
#include "model/document/change.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/shape_object.h"
#include "model/playback/animation_compiler.h"
#include "model/playback/morph_matcher.h"
#include "model/shapes/shape_geometry.h"
#include "model/theme/deck_theme.h"
#include "model/theme/theme_font_spec.h"

#include <gtest/gtest.h>

#include <set>

namespace reference_decks_test {

using namespace pellavo::model;

namespace {

// Follows the slide's child list, so the result is in that order. Objects nested inside groups are
// not visited.
std::vector<Ref<SlideObject>> objectsOf(const Presentation& p, const Slide& slide)
{
    std::vector<Ref<SlideObject>> out;
    for (const QString& id : slide.children())
        out.push_back(p.require<SlideObject>(id));
    return out;
}

// Looks at direct children only and stops at the first image; a picture inside a group would not
// be found.
bool hasPhoto(const Presentation& p, const Slide& slide)
{
    for (const auto& o : objectsOf(p, slide))
        if (o->type() == ObjectType::image)
            return true;
    return false;
}

// Depends on the naming rule "<slide id>_title" and dereferences the text body, so it fits only
// slides that have a title with text.
QString titleText(const Presentation& p, const Slide& slide)
{
    return p.require<ShapeObject>(slide.id() + "_title")->text()->plainText();
}

} // namespace

// The list is compared as a sequence: theme, master, the three layouts, the placeholders of the
// master and of two layouts, and the root last. That is 14 entities plus "doc", hence the 15
// below.
TEST(ReferenceDecks, SkeletonHoldsThemeMasterLayoutsAndPlaceholdersInOrder)
{
    const ReferenceDeck deck(QStringLiteral("sk"));
    const auto entities = deck.skeletonEntities();
    QStringList ids;
    for (const auto& e : entities)
        ids << e->id();
    EXPECT_EQ(ids, (QStringList{"sk_theme", "sk_master", "sk_layout_title", "sk_layout_titleContent",
                                "sk_layout_blank", "sk_m_title", "sk_m_body", "sk_m_date", "sk_m_footer", "sk_m_number",
                                "sk_lt_title", "sk_lt_sub", "sk_lc_title", "sk_lc_body", "doc"}));
    const Presentation p = skeletonPresentation();
    EXPECT_EQ(p.size(), 15u);
    EXPECT_EQ(p.master("sk_master")->name(), "Papel");
    EXPECT_EQ(p.layout("sk_layout_titleContent")->name(), u"Título e conteúdo"_qs);
    EXPECT_EQ(p.theme("sk_theme")->bodyFont()->latin, "Inter");
    const auto title = p.require<ShapeObject>("sk_m_title");
    // As fractions of a 12192000 by 6858000 slide this is left 0.06, top 0.06, width 0.88 and
    // height 0.16.
    EXPECT_EQ(title->base().frame, EmuFrame(731520, 411480, 10728960, 1097280));
    EXPECT_EQ(title->base().name, "title");
    EXPECT_EQ(title->base().placeholder, (PlaceholderLink{PlaceholderRole::title, 0}));
}

// The new slide is made from the title layout. Two calls give different slide ids, so code that
// needs repeatable ids cannot start from this function.
TEST(ReferenceDecks, BlankPresentationAddsOneTitleSlide)
{
    const Presentation p = blankPresentation();
    const auto root = p.require<DocumentRoot>(Presentation::rootId());
    ASSERT_EQ(root->slideIds().size(), 1);
    const auto slide = p.slide(root->slideIds().front());
    EXPECT_EQ(slide->layoutId(), "sk_layout_title");
    // The two placeholders of the title layout, copied without frames.
    ASSERT_EQ(slide->children().size(), 2);
    // The 15 skeleton entities, one slide and its two placeholders.
    EXPECT_EQ(p.size(), 15u + 1u + 2u);
    std::vector<PlaceholderRole> roles;
    for (const auto& o : objectsOf(p, *slide)) {
        // Without a frame of its own the placeholder takes the layout's frame when it is resolved;
        // a copied frame would cut that link.
        EXPECT_FALSE(o->base().frame);
        roles.push_back(o->base().placeholder->role);
    }
    EXPECT_EQ(roles, (std::vector<PlaceholderRole>{PlaceholderRole::centeredTitle, PlaceholderRole::subtitle}));
    // Fresh random ids each time.
    EXPECT_NE(blankPresentation().require<DocumentRoot>(Presentation::rootId())->slideIds().front(), slide->id());
    // The size is the requested one.
    EXPECT_EQ(blankPresentation(SlideSize{9144000, 6858000}).require<DocumentRoot>("doc")->slideSize().width,
              9144000);
}

// Calls with the same second argument share their beginning: the four words of (4, 0) open the
// eight of (8, 0). The second argument is no plain offset into that sequence, since (1, 1) gives
// "linha" and not "texto". A count of 0 gives an empty string.
TEST(ReferenceDecks, SampleWordsWalkTheListBySevens)
{
    EXPECT_EQ(sampleWords(4, 0), u"slide texto caixa tema"_qs);
    EXPECT_EQ(sampleWords(1, 1), u"linha"_qs);
    EXPECT_EQ(sampleWords(8, 0), u"slide texto caixa tema nota ponto título leiaute"_qs);
    EXPECT_EQ(sampleWords(0, 3), QString());
}

// Photos sit on slides 0, 3, ... 27, which makes ten, and notes on slides 0, 4, ... 28, which
// makes eight. The two rhythms are independent, so slide 12 has both.
TEST(ReferenceDecks, TypicalPhotoDeck)
{
    const auto [p, first] = benchDeck("tipico");
    EXPECT_EQ(first, "tp_s0");
    const auto slides = p.slides();
    ASSERT_EQ(slides.size(), 30u);
    for (int s = 0; s < 30; ++s) {
        SCOPED_TRACE(s);
        const auto& slide = *slides[size_t(s)];
        EXPECT_EQ(slide.children().size(), 12);
        EXPECT_EQ(hasPhoto(p, slide), s % 3 == 0);
        EXPECT_EQ(bool(slide.notes()), s % 4 == 0);
        EXPECT_TRUE(slide.timeline()->effects.empty());
    }
    // Slide 27 is the tenth one with a photo, 27 / 3 = 9 counting from zero, so it shows
    // "tp_photo9".
    EXPECT_EQ(p.require<ImageObject>("tp_s27_photo")->mediaId(), "tp_photo9");
    const auto media = p.mediaItem("tp_photo9");
    EXPECT_EQ(media->byteSize(), 4000 * 3000 / 4);
    // The digest is the photo's number padded with zeros to 64 characters, which makes it differ
    // from photo to photo without hashing any bytes.
    EXPECT_EQ(media->digest(), QString(63, u'0') + u'9');
    EXPECT_EQ(p.require<DocumentRoot>("doc")->metadata().title, "Baralho tp");
}

// Photos and effects fall on the same slides here: 0, 10, ... 190. One click starts such a slide,
// and its other nine effects follow one after another.
TEST(ReferenceDecks, LargeDeckAnimatesEveryTenthSlide)
{
    const auto [p, first] = benchDeck("trinta");
    const auto slides = p.slides();
    ASSERT_EQ(slides.size(), 200u);
    EXPECT_EQ(titleText(p, *slides[0]), u"Slide 1: "_qs + sampleWords(4, 0));
    for (int s = 0; s < 200; ++s) {
        const auto& slide = *slides[size_t(s)];
        const auto& effects = slide.timeline()->effects;
        // ASSERT stops at the first bad slide, because the inner loop indexes the children by the
        // number of effects. The slide number is streamed out since there is no SCOPED_TRACE here.
        ASSERT_EQ(hasPhoto(p, slide), s % 10 == 0) << s;
        ASSERT_EQ(effects.size(), s % 10 == 0 ? 10u : 0u) << s;
        if (effects.empty())
            continue;
        for (size_t k = 0; k < effects.size(); ++k) {
            // The first two children have no effect: k = 0 targets children[2] and k = 9 targets
            // children[11]. The cast is there because QList has a signed index.
            EXPECT_EQ(effects[k].target.objectId, slide.children()[qsizetype(k) + 2]);
            EXPECT_EQ(effects[k].trigger, k == 0 ? EffectTrigger::onClick : EffectTrigger::afterPrevious);
        }
    }
}

TEST(ReferenceDecks, PhotoDeckWithoutPhotosOrAnimatedSlides)
{
    // Neither count is used as a divisor when it is 0.
    ReferenceDeck deck(QStringLiteral("zz"));
    // In this call 6 is the number of objects on a slide, the first 0 the number of photos, 5 the
    // number of slides, the next 0 the number of animated slides and 4 the effects wanted on each
    // of those.
    const Presentation p = photoDeck(deck, 6, 10, 10, 0, 5, 0, 4);
    ASSERT_EQ(p.slides().size(), 5u);
    // An empty range is the check that asking for no photos leaves no media entities in the deck
    // either.
    EXPECT_EQ(p.whereType(EntityFilter(EntityKind::mediaItem)).begin(),
              p.whereType(EntityFilter(EntityKind::mediaItem)).end());
    for (const auto& slide : p.slides()) {
        EXPECT_FALSE(hasPhoto(p, *slide));
        EXPECT_TRUE(slide->timeline()->effects.empty());
        EXPECT_EQ(slide->children().size(), 6);
    }
    // More animated slides than slides: a step of one animates every slide.
    ReferenceDeck dense(QStringLiteral("dd"));
    // Nine animated slides are asked of two, where a plain integer division 2 / 9 would give a
    // step of 0. Each slide asks for three effects but gets two: it has four objects, and the
    // first two are not animated.
    const Presentation q = photoDeck(dense, 4, 10, 10, 1, 2, 9, 3);
    for (const auto& slide : q.slides())
        EXPECT_EQ(slide->timeline()->effects.size(), 2u);
    // No slides at all.
    ReferenceDeck empty(QStringLiteral("ee"));
    // Photos and animated slides are still requested here, so both counts have to cope with a deck
    // that has no slides.
    EXPECT_TRUE(photoDeck(empty, 4, 10, 10, 3, 0, 2, 2).slides().empty());
}

// Both decks use the prefix "tx", so the same id finds the matching box in each. At 0.14 of the
// width, x is 1706880 on the wide slide and 853440 on the half one, while the text does not depend
// on the size.
TEST(ReferenceDecks, FramesScaleWithTheSlideSize)
{
    ReferenceDeck wide(QStringLiteral("tx"));
    ReferenceDeck half(QStringLiteral("tx"), SlideSize{6096000, 3429000});
    const Presentation a = textDeck(wide);
    const Presentation b = textDeck(half);
    const auto boxA = a.require<ShapeObject>("tx_s0_box9");
    const auto boxB = b.require<ShapeObject>("tx_s0_box9");
    EXPECT_EQ(boxA->base().frame->x(), std::llround(12192000 * 0.14));
    EXPECT_EQ(boxB->base().frame->x(), std::llround(6096000 * 0.14));
    EXPECT_EQ(boxA->text()->plainText(), boxB->text()->plainText());
    EXPECT_EQ(boxA->text()->paragraphs().size(), 5u);
}

// Effects are stored shape by shape, three in a row, so effect k of shape i is at index 3 * i + k.
// Index 4 is thus the second effect of shape 1, "an_s0_mv1", and index 5 its third, the one that
// ends at 360.
TEST(ReferenceDecks, AnimationDeckHasThreeEffectsPerShape)
{
    ReferenceDeck deck(QStringLiteral("an"));
    const Presentation p = animationDeck(deck);
    const auto slide = p.slide("an_s0");
    ASSERT_EQ(slide->children().size(), 30);
    const auto& effects = slide->timeline()->effects;
    ASSERT_EQ(effects.size(), 90u);
    EXPECT_EQ(effects[0].id, "an_s0_in0");
    EXPECT_EQ(effects[0].trigger, EffectTrigger::onClick);
    EXPECT_EQ(effects[3].trigger, EffectTrigger::withPrevious);
    EXPECT_EQ(effects[4].id, "an_s0_mv1");
    EXPECT_EQ(effects[5].behaviors.at(0).to, 360.0);
    const auto compiled = CompiledTimeline::compile(p, "an_s0", AnimationCatalog::standard());
    // The first effect alone waits for a click, so all 90 effects compile into a single click
    // step.
    EXPECT_EQ(compiled.clicks(), 1);
    EXPECT_EQ(compiled.effects().size(), 90u);
    EXPECT_EQ(compiled.stepEnds().back(), 2000);
}

TEST(CompiledTimeline, BoxesComeFromSettledFramesByDefault)
{
    // A title placeholder stores no frame: the layout's placeholder gives it.
    ReferenceDeck deck(QStringLiteral("tp"));
    // A deck of one slide without photos or animated slides, so the effect added below is the only
    // one on its timeline.
    const Presentation p = photoDeck(deck, 3, 10, 10, 0, 1);
    const auto slide = p.slide("tp_s0");
    Effect e = AnimationCatalog::standard().byKind(EffectClass::entrance, "fade")->createEffect(
        EffectTarget{"tp_s0_title"}, "e1", EffectTrigger::onClick);
    // An EntityOp names the id, the entity before and the entity after. apply returns a new
    // presentation, and p keeps the slide without the effect.
    const Presentation q = p.apply(Change(
        {EntityOp{"tp_s0", slide,
                  slide->copyWith({.timeline = makeRef<AnimationTimeline>(AnimationTimeline{{e}, {}})})}},
        ChangeName(EditName::editAnimation)));
    // The box gives its centre as fractions of the slide. With left 0.06 and width 0.88 the centre
    // is 0.06 + 0.44 = 0.5; with top 0.06 and height 0.16 it is 0.14.
    const AnimBox box = CompiledTimeline::compile(q, "tp_s0", AnimationCatalog::standard()).boxOf("tp_s0_title");
    EXPECT_NEAR(box.x, 0.5, 1e-6);
    EXPECT_NEAR(box.y, 0.14, 1e-6);
    EXPECT_NEAR(box.width, 0.88, 1e-6);
    EXPECT_NEAR(box.height, 0.16, 1e-6);
    // The objects' own fields alone know no frame.
    const auto own = CompiledTimeline::compile(q, "tp_s0", AnimationCatalog::standard(), &AnimObjectLookup::ownProps());
    // This lookup does not walk to the layout, so a placeholder without a frame ends up with the
    // default box.
    EXPECT_EQ(own.boxOf("tp_s0_title"), AnimBox{});
}

// Ten of the objects are direct children of the slide; nested ones such as "mf_s2_8a" belong to
// group 8 and are not counted in children() or in the match pairs.
TEST(MorphDecks, SlidesShareTwelveObjectsThatMoveEverySlide)
{
    const Presentation one = MorphDecks::sampleDeck(1);
    ASSERT_EQ(one.slides().size(), 1u);
    EXPECT_FALSE(one.slides()[0]->transition());

    const Presentation p = MorphDecks::sampleDeck(5);
    const auto slides = p.slides();
    ASSERT_EQ(slides.size(), 5u);
    // Starts at 1 because the transition belongs to the slide being entered, and the first slide
    // follows nothing.
    for (size_t b = 1; b < slides.size(); ++b) {
        const auto& t = slides[b]->transition();
        ASSERT_TRUE(t);
        EXPECT_EQ(*t, (DeckTransition{"morph", std::nullopt, 1000, true, std::nullopt, Extras()}));
    }
    EXPECT_EQ(slides[0]->children().size(), 10);
    EXPECT_EQ(slides[0]->layoutId(), "mf_layout_blank");

    // Every top-level object pairs by its match key and sits in another cell.
    const MorphMatch m = MorphMatcher::match(p, "mf_s0", "mf_s1");
    EXPECT_EQ(m.pairs.size(), 10u);
    EXPECT_TRUE(m.leaving.isEmpty());
    EXPECT_TRUE(m.entering.isEmpty());
    for (const auto& pair : m.pairs) {
        EXPECT_EQ(pair.by, MorphMatchBy::key);
        const auto a = p.require<SlideObject>(pair.fromId)->base().frame;
        const auto b = p.require<SlideObject>(pair.toId)->base().frame;
        // Only both coordinates together must differ; an object may stay in its row or its column.
        EXPECT_FALSE(a->x() == b->x() && a->y() == b->y()) << pair.fromId.toStdString();
    }

    // The explicit return type hands back a reference instead of copying the geometry. It stays
    // valid because p owns the shape for the whole test.
    const auto preset = [&p](const QString& id) -> const PresetGeometry& {
        return p.require<ShapeObject>(id)->geometry()->as<PresetGeometry>();
    };
    // Object 9 changes from triangle to ellipse and was still paired above, so the key decides the
    // pairing and not the kind of shape.
    EXPECT_EQ(preset("mf_s0_9").name, "triangle");
    EXPECT_EQ(preset("mf_s1_9").name, "ellipse");
    std::vector<int64_t> corners;
    for (int b = 0; b < 5; ++b)
        corners.push_back(preset("mf_s" + intText(b) + "_0").adjusts.at("adj"));
    // The corner value is 8000 + 6000 * (b mod 4): slide 3 has 26000 and slide 4 is back at 8000.
    EXPECT_EQ(corners, (std::vector<int64_t>{8000, 14000, 20000, 26000, 8000}));
    EXPECT_DOUBLE_EQ(p.require<SlideObject>("mf_s1_4")->base().frame->rotation(), 36);
    EXPECT_EQ(p.require<SlideObject>("mf_s2_8a")->base().parentId, "mf_s2_8");
}

// A name that matches no deck falls back to a single blank slide. Its id comes from seeded
// randomness, so two unknown names give the same id, unlike two calls of blankPresentation.
TEST(ReferenceDecks, BenchDefaultIsOneBlankSlideWithRepeatableIds)
{
    const auto [p, slideId] = benchDeck("qualquer");
    const auto slide = p.slide(slideId);
    ASSERT_TRUE(slide);
    EXPECT_EQ(slide->layoutId(), "sk_layout_blank");
    EXPECT_TRUE(slide->children().isEmpty());
    EXPECT_TRUE(slideId.startsWith("s_"));
    EXPECT_EQ(benchDeck("outro").second, slideId); // seeded ids
    EXPECT_EQ(benchDeck("texto").second, "tx_s0");
}

} // namespace reference_decks_test
