#include "formats/pptx/write/pptx_native.h"

#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/group_object.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/preserved_object.h"
#include "model/tests/real_deck.h"
#include "model/theme/deck_theme.h"
#include "model/transition/deck_transition.h"

#include <gtest/gtest.h>

namespace pptx_native_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

const PptxNative::MediaBytesTest kNoBytes = [](const MediaItem&) { return false; };
const PptxNative::MediaBytesTest kAllBytes = [](const MediaItem&) { return true; };

Presentation deck(std::vector<EntityRef> entities)
{
    // Unchecked: several decks are broken on purpose.
    return real::unchecked(entities);
}

CodecLoss loss(const QString& kind, std::optional<QString> slideId, std::optional<QString> entityId)
{
    return CodecLoss{kind, std::move(slideId), std::move(entityId)};
}

Ref<Master> namedMaster(const QString& id, const QString& name, const QString& themeId, const QStringList& layouts)
{
    return makeRef<Master>(id, name, themeId, ColorMap{}, nullptr, QStringList{}, layouts);
}

} // namespace

TEST(PptxNativeTest, DropsObjectsWithoutBytesAndTheirEffectsOnceEach)
{
    const auto source = deck({
        real::root({"s1"}, {"m1"}),
        real::theme("t1"),
        real::master("m1", "t1", {"l1", "l2"}),
        real::layout("l1", "m1"),
        real::layout("l2", "m1", {"o9"}),
        real::picture("o9", "l2", "i1"),
        real::slide("s1", "l1", {"o1", "o2"}, {real::effect("e1", "o2"), real::effect("e2", "o2"),
                                               real::effect("e3", "o1")}),
        real::shape("o1", "s1"),
        real::picture("o2", "s1", "i1"),
        real::media("i1"),
    });

    const auto native = PptxNative::normalize(source, kNoBytes);
    const auto& out = native.presentation();

    // The unused layout's picture goes without a word; the slide's is named,
    // and the two effects on it make one animation loss, after the object's.
    EXPECT_EQ(native.losses(), (std::vector<CodecLoss>{loss("imageWithoutBytes", "s1", "o2"),
                                                       loss("animation", "s1", std::nullopt)}));
    EXPECT_EQ(out.slide("s1")->children(), QStringList{"o1"});
    EXPECT_FALSE(out.contains("o2"));
    EXPECT_FALSE(out.contains("o9"));
    EXPECT_TRUE(out.layout("l2")->children().isEmpty());
    ASSERT_EQ(out.slide("s1")->timeline()->effects.size(), 1u);
    EXPECT_EQ(out.slide("s1")->timeline()->effects[0].id, "e3");
    // Nothing references the media item any more, so it is not carried.
    EXPECT_FALSE(out.contains("i1"));

    // With bytes the pictures and the item stay, and nothing is lost.
    const auto withBytes = PptxNative::normalize(source, kAllBytes);
    EXPECT_TRUE(withBytes.losses().empty());
    EXPECT_EQ(withBytes.presentation().slide("s1")->children(), (QStringList{"o1", "o2"}));
    EXPECT_TRUE(withBytes.presentation().contains("i1"));
    EXPECT_TRUE(withBytes.presentation().contains("o9"));
}

TEST(PptxNativeTest, MastersThemesAndLayouts)
{
    const auto unnamedTheme = makeRef<DeckTheme>("t1", QString(), std::nullopt, ThemeFontSpec{"Inter", QString(), "Arial"},
                                                 std::nullopt, std::nullopt, std::vector<Ref<Fill>>{}, 12);
    const auto source = deck({
        real::root({"s1", "s2", "s3"}, {"m1", "m2", "m3"}),
        unnamedTheme,
        namedMaster("m1", QString(), "t1", {"l1"}),
        namedMaster("m2", "Dois", "t1", {"lx"}), // shares the theme; its layout is missing
        namedMaster("m3", "Sem tema", "t9", {"l3"}),
        real::layout("l1", "m1"),
        real::layout("l3", "m3"),
        real::slide("s1", "l1"),
        real::slide("s2", "l3"), // on a master without theme
        real::slide("s3", "l9"), // on a missing layout
    });

    const auto native = PptxNative::normalize(source, kNoBytes);
    const auto& out = native.presentation();
    EXPECT_TRUE(native.losses().empty());

    const auto& root = *out.require<DocumentRoot>(Presentation::rootId());
    EXPECT_EQ(root.masterIds(), (QStringList{"m1", "m2"}));
    EXPECT_EQ(root.slideIds(), QStringList{"s1"});
    EXPECT_FALSE(out.contains("m3"));
    EXPECT_FALSE(out.contains("l3"));

    const auto theme1 = out.themeOf(*out.master("m1"));
    EXPECT_EQ(theme1->id(), "t1");
    EXPECT_EQ(theme1->name(), "Pellavo");
    EXPECT_EQ(theme1->radius(), 0);
    ASSERT_TRUE(theme1->headingFont());
    EXPECT_EQ(*theme1->headingFont(), (ThemeFontSpec{"Inter", std::nullopt, "Arial"}));
    EXPECT_EQ(out.master("m1")->name(), "Pellavo");

    // The second master owns a copy of the shared theme under a new id.
    const auto theme2 = out.themeOf(*out.master("m2"));
    EXPECT_NE(theme2->id(), "t1");
    EXPECT_EQ(theme2->name(), "Pellavo");
    EXPECT_EQ(out.master("m2")->name(), "Dois");

    // A master left without layouts gets one blank layout.
    const auto layouts = out.layoutsOf(*out.master("m2"));
    ASSERT_EQ(layouts.size(), 1u);
    EXPECT_EQ(layouts[0]->role(), LayoutRole::blank);
    EXPECT_TRUE(layouts[0]->name().isEmpty());
    EXPECT_TRUE(layouts[0]->children().isEmpty());
    EXPECT_TRUE(layouts[0]->showMasterObjects());

    // New ids repeat from one run to the next.
    const auto again = PptxNative::normalize(source, kNoBytes);
    EXPECT_EQ(again.presentation(), out);
    EXPECT_EQ(again.presentation().master("m2")->themeId(), theme2->id());
    EXPECT_EQ(again.presentation().master("m2")->layoutIds(), out.master("m2")->layoutIds());
}

TEST(PptxNativeTest, DocumentRootHeldToPptxRanges)
{
    struct Case {
        int64_t width, height;
        int firstNumber;
        int64_t guide;
        int64_t wantWidth, wantHeight;
        int wantFirstNumber;
        int64_t wantGuide;
    };
    const std::vector<Case> cases{
        {100, 60000000, 12000, 1000, 914400, 51206400, 9999, 1588},
        {12192000, 6858000, -3, 3175, 12192000, 6858000, 0, 3175},
        {9144000, 6858000, 1, 2381, 9144000, 6858000, 1, 1588},
        {9144000, 6858000, 1, 2382, 9144000, 6858000, 1, 3175},
    };
    for (const auto& c : cases) {
        DocumentMetadata metadata;
        metadata.title = "T";
        metadata.created = "2024-05-06T07:08:09.5+02:00";
        metadata.modified = "ontem";
        const auto root = makeRef<DocumentRoot>(SlideSize{c.width, c.height}, metadata, QStringList{"s1"},
                                                QStringList{"m1"}, DocumentDefaults{}, FormatDefaults::odf(),
                                                std::vector<FontDeclaration>{{"F", "F"}}, c.firstNumber,
                                                std::vector<SlideGuide>{{true, c.guide}});
        const auto source =
            deck({root, real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
                  real::slide("s1", "l1")});
        const auto out = PptxNative::normalize(source, kNoBytes).presentation();
        const auto& written = *out.require<DocumentRoot>(Presentation::rootId());
        EXPECT_EQ(written.slideSize(), (SlideSize{c.wantWidth, c.wantHeight})) << c.width;
        EXPECT_EQ(written.firstSlideNumber(), c.wantFirstNumber) << c.firstNumber;
        ASSERT_EQ(written.guides().size(), 1u);
        EXPECT_EQ(written.guides()[0].position, c.wantGuide) << c.guide;
        EXPECT_TRUE(written.guides()[0].vertical);
        EXPECT_EQ(written.metadata().title, "T");
        EXPECT_EQ(written.metadata().created, std::optional<QString>("2024-05-06T05:08:09Z"));
        EXPECT_EQ(written.metadata().modified, std::nullopt);
        EXPECT_TRUE(written.fontDeclarations().empty());
        EXPECT_EQ(written.formatDefaults(), FormatDefaults::ooxml());
    }
}

TEST(PptxNativeTest, ObjectsPptxCannotHoldAreConvertedOrDroppedWithALoss)
{
    auto styled = real::baseIn("s1");
    styled.styleId = "y1";
    auto withEffect = real::baseIn("s1");
    withEffect.extras = Extras(SourceFormat::odp, {ExtraItem{"effect", "glow", "<x/>"},
                                                   ExtraItem{"effect", "softEdge", "<y/>"}});
    const auto source = deck({
        real::root({"s1"}, {"m1"}),
        real::theme("t1"),
        real::master("m1", "t1", {"l1"}),
        real::layout("l1", "m1"),
        real::slide("s1", "l1", {"o1", "o2", "o3", "o4", "g1", "o9"}),
        real::style("y1"),
        real::shapeWith("o1", styled),
        makeRef<PreservedObject>("o2", real::baseIn("s1"), "embedded"),
        makeRef<PreservedObject>("o3", real::baseIn("s1"), "ole", "i1"),
        real::shapeWith("o4", withEffect),
        real::group("g1", "s1", {"o5", "o6"}),
        real::shape("o5", "g1"),
        real::picture("o6", "g1", "i2"),
        real::media("i1"),
        real::media("i2"),
    });
    const auto bytesOfI1 = [](const MediaItem& item) { return item.id() == "i1"; };

    const auto native = PptxNative::normalize(source, bytesOfI1);
    const auto& out = native.presentation();
    EXPECT_EQ(native.losses(),
              (std::vector<CodecLoss>{loss("namedStyle", "s1", "o1"), loss("embedded", "s1", "o2"),
                                      loss("ole", "s1", "o3"), loss("glow", "s1", "o4"),
                                      loss("softEdge", "s1", "o4"), loss("imageWithoutBytes", "s1", "o6")}));
    // Dangling child o9 and the kept object without fallback are left out.
    EXPECT_EQ(out.slide("s1")->children(), (QStringList{"o1", "o3", "o4", "g1"}));
    EXPECT_FALSE(out.object("o1")->base().styleId);
    EXPECT_FALSE(out.contains("y1"));
    EXPECT_EQ(out.object("o3")->kind(), EntityKind::imageObject);
    EXPECT_TRUE(out.contains("i1"));
    EXPECT_FALSE(out.contains("i2"));
    EXPECT_TRUE(out.object("o4")->base().extras.isEmpty());
    EXPECT_EQ(out.require<GroupObject>("g1")->children(), QStringList{"o5"});
}

TEST(PptxNativeTest, TransitionsPptxCannotHoldAreRewritten)
{
    DeckTransition file;
    file.type = "file";
    file.direction = "left";
    file.durationMs = 1200;
    file.advanceAfterMs = 3000;
    DeckTransition plain;
    plain.type = "push";
    plain.direction = "up";
    const auto onSlide = [](const QString& id, const DeckTransition& transition) {
        return real::slide(id, "l1")->copyWith({.transition = std::optional<DeckTransition>(transition)});
    };
    const auto source = deck({real::root({"s1", "s2"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                              real::layout("l1", "m1"), onSlide("s1", file), onSlide("s2", plain)});

    const auto native = PptxNative::normalize(source, kNoBytes);
    EXPECT_EQ(native.losses(), (std::vector<CodecLoss>{loss("transition", "s1", std::nullopt)}));
    const auto& fade = *native.presentation().slide("s1")->transition();
    EXPECT_EQ(fade.type, "fade");
    EXPECT_EQ(fade.direction, std::nullopt);
    EXPECT_EQ(fade.durationMs, 1200);
    EXPECT_EQ(fade.advanceAfterMs, std::optional(3000));
    EXPECT_EQ(native.presentation().slide("s2")->transition(), std::optional(plain));
}

} // namespace pptx_native_test
