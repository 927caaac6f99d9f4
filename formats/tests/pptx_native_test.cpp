/*
 * Checks PptxNative::normalize, which turns a presentation into one holding what PPTX can carry,
 * together with a list of what was lost. The tests build small decks from entities, normalise them
 * and look the results up by id; losses are compared in order. Where the look matters, source and
 * result both go through a Resolver and the resolved values are compared. A media test passed to
 * normalize says which items have bytes, and so which pictures and media can stay. Some tests
 * normalise the result a second time, which must change nothing.
 */
#include "formats/package/package.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/codec/built_in_faces.h"
#include "formats/codec/drawn_face_lines.h"
#include "formats/pptx/write/pptx_native.h"
#include "formats/pptx/write/pptx_quantize.h"

#include "model/document/document_root.h"
#include "model/document/integrity.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/connector_object.h"
#include "model/objects/group_object.h"
#include "model/objects/shape_object.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/preserved_object.h"
#include "model/media/media_item.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/table_object.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/shapes/shape_definition.h"
#include "model/shapes/shape_geometry.h"
#include "model/tests/real_deck.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/theme/deck_theme.h"
#include "model/theme/named_style.h"
#include "model/transition/deck_transition.h"

#include "corpus_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace pptx_native_test {

using namespace pellavo::formats;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

// Answers for a deck's media: with kNoBytes pictures count as lacking their data and are dropped,
// with kAllBytes they stay.
const PptxNative::MediaBytesTest kNoBytes = [](const MediaItem&) { return false; };
const PptxNative::MediaBytesTest kAllBytes = [](const MediaItem&) { return true; };

Presentation deck(std::vector<EntityRef> entities)
{
    // Unchecked: several decks are broken on purpose.
    return real::unchecked(entities);
}

// A loss that belongs to the slide as a whole, such as one for its animation or notes, has no
// entity id.
CodecLoss loss(const QString& kind, std::optional<QString> slideId, std::optional<QString> entityId)
{
    return CodecLoss{kind, std::move(slideId), std::move(entityId)};
}

// Takes the name and theme id freely, so a test can leave the name empty or point at a theme the
// deck lacks.
Ref<Master> namedMaster(const QString& id, const QString& name, const QString& themeId, const QStringList& layouts)
{
    return makeRef<Master>(id, name, themeId, ColorMap{}, nullptr, QStringList{}, layouts);
}

// Sizes are in hundredths of a point, so 1200 is 12 pt.
Ref<RunProps> runWith(std::optional<int> size, std::optional<LinkAction> link = std::nullopt)
{
    RunProps props;
    props.size = size;
    props.link = std::move(link);
    return makeRef<RunProps>(std::move(props));
}

// Gives every paragraph the same style and the same key 7. The duplicate keys are what lets a test
// see that normalising numbers paragraphs afresh from 1.
Ref<TextBody> bodyOf(std::vector<Paragraph::RunList> paragraphs, std::optional<QString> styleId = std::nullopt)
{
    TextContent::ParagraphList list;
    for (auto& runs : paragraphs) {
        ParagraphAttrs attrs;
        attrs.styleId = styleId;
        attrs.key = 7;
        list.push_back(Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)), std::move(runs)));
    }
    return TextBody::empty()->copyWith({.content = TextContent::make(std::move(list))});
}

// Without a frame the shape takes its place from the placeholder it points at. The name is built
// from the id, so a shape made from this one can be traced back to it by name.
Ref<SlideObject> placeholder(const QString& id, const QString& parentId, PlaceholderRole role, int index,
                             std::optional<EmuFrame> frame, Ref<TextBody> text = nullptr)
{
    auto base = real::baseIn(parentId, frame);
    base.name = id + "-nome";
    base.placeholder = PlaceholderLink{role, index};
    return real::shapeWith(id, base, std::move(text));
}

// Sets the footer and nothing else, so copyWith leaves the rest of the slide alone.
Slide::Changes footerChanges(SlideFooter footer)
{
    return {.footer = std::move(footer)};
}

// Writes the resolved values out as explicit ones, the form PptxQuantize::paragraphProps takes.
// Two resolved paragraphs can then be rounded alike before they are compared.
ParagraphProps explicitParagraphOfImpl(const ResolvedParagraphProps& r)
{
    ParagraphProps p;
    p.alignment = r.align;
    p.spaceBefore = r.spaceBefore;
    p.spaceAfter = r.spaceAfter;
    p.lineSpacing = r.lineSpacing;
    p.marginLeft = r.marginLeft;
    p.marginRight = r.marginRight;
    p.indent = r.indent;
    p.bullet = r.bullet;
    p.bulletSize = r.bulletSize;
    p.rtl = r.rtl;
    return p;
}

Ref<ParagraphProps> explicitParagraphOf(const ResolvedParagraphProps& r)
{
    return makeRef<ParagraphProps>(explicitParagraphOfImpl(r));
}

} // namespace

// A deck of ODP's own draws each line as tall as its face says, a PPTX reader at 1.2
// times the font size: its proportional spacing is scaled by the ratio for the face of
// the paragraph's largest text, so the copy keeps its line heights.
TEST(PptxNativeTest, ScalesLineSpacingOfAnOdfDeckByItsFacesHeight)
{
    // The face and own spacing go into the paragraph, the format into the root.
    struct Case {
        const char* face;
        std::optional<TextSpacing> own;
        Ref<FormatDefaults> format;
        std::optional<TextSpacing> written; // none: the paragraph's own spacing stays
    };
    const auto odf = FormatDefaults::odf();
    const auto ooxml = FormatDefaults::ooxml();
    // Percentages are in thousandths, so 113500 is 113.5%. That is a line height of 1.362 em
    // divided by 1.2, and a paragraph's own 150% becomes 150 × 1.135 = 170.25%.
    const std::vector<Case> cases{
        {"Noto Sans", std::nullopt, odf, TextSpacing::ofPercent(113500)},
        {"Noto Sans", TextSpacing::ofPercent(150000), odf, TextSpacing::ofPercent(170250)},
        {"Liberation Sans", std::nullopt, odf, TextSpacing::ofPercent(93100)},
        {"arial", std::nullopt, odf, TextSpacing::ofPercent(93100)},
        // Exact heights are the same in both formats.
        {"Noto Sans", TextSpacing::ofPoints(2400), odf, std::nullopt},
        // A face not built in is drawn, and so scaled, as the face that stands in for
        // it: the built-in sans face (the theme names no font), the monospaced one for
        // a well-known monospaced name.
        {"Some Unknown Face", std::nullopt, odf, TextSpacing::ofPercent(113500)},
        {"Consolas", std::nullopt, odf, TextSpacing::ofPercent(94400)},
        // A deck from PPTX already spaces its lines by the font size.
        {"Noto Sans", std::nullopt, ooxml, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + (c.format == odf ? " odf" : " ooxml"));
        // The smaller run comes first and has another face, so taking the face from the first run
        // would give the wrong ratio in the Liberation Sans and Consolas rows.
        RunProps small;
        small.latinFont = FontRef(NamedFont{QStringLiteral("Some Unknown Face")});
        small.size = 1000;
        RunProps large;
        large.latinFont = FontRef(NamedFont{QString::fromLatin1(c.face)});
        large.size = 2000;
        ParagraphAttrs attrs;
        ParagraphProps props;
        props.lineSpacing = c.own;
        attrs.props = makeRef<ParagraphProps>(props);
        const auto paragraph = Paragraph::make(makeRef<ParagraphAttrs>(std::move(attrs)),
            {TextRun::make(QStringLiteral("a"), makeRef<RunProps>(small)),
             TextRun::make(QStringLiteral("Big"), makeRef<RunProps>(large))});
        const auto text = TextBody::empty()->copyWith({.content = TextContent::make({paragraph})});
        const auto base = real::root({"s1"}, {"m1"});
        // The stock root's parts are copied into a new root because the format defaults are what
        // this test has to vary.
        const auto root = makeRef<DocumentRoot>(base->slideSize(), base->metadata(), base->slideIds(), base->masterIds(),
                                                base->defaults(), c.format);
        const auto source = deck({root, real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
                                  real::slide("s1", "l1", {"o1"}), real::shape("o1", "s1", text)});
        const auto native = PptxNative::normalize(source, kNoBytes);
        const auto shape = native.presentation().find<ShapeObject>(QStringLiteral("o1"));
        ASSERT_TRUE(shape && shape->text());
        const auto& written = shape->text()->content->paragraphs.at(0)->props->props->lineSpacing;
        // With no expected spacing the paragraph must keep its own, which may itself be unset.
        EXPECT_EQ(written, c.written ? c.written : c.own);
        EXPECT_EQ(shape->text()->content->paragraphs.at(0)->runs.size(), 2U) << "the runs stay as they were";
        // A PPTX reader puts a line's extra height above its text: the text goes up by the
        // face's descent past 0.2 em of the largest size, the box's text area keeps its height.
        const auto was = Resolver(source).resolveObject(QStringLiteral("o1"))->body->props;
        const auto now = Resolver(native.presentation()).resolveObject(QStringLiteral("o1"))->body->props;
        const auto face = drawnFaceLines(QString::fromLatin1(c.face), std::nullopt);
        // The descent is in em, the size in hundredths of a point, and each of those is 127 EMU. A
        // descent of 0.3 em would give 0.1 × 2000 × 127 = 25400 EMU; one below 0.2 em gives a
        // negative raise and moves the text down.
        const int64_t raise = c.written ? std::lround((face->descent - 0.2) * 2000 * 127.0) : 0;
        EXPECT_EQ(now.insetTop, was.insetTop - raise);
        EXPECT_EQ(now.insetBottom, was.insetBottom + raise);
    }
}

// PPTX readers look for a slide's placeholder on its layout. A layout that has none
// for a placeholder its slides point at gets one: the master's, placed as the master
// places it; failing that, placed where the slide's stands, unless a slide's
// placeholder of that kind stands nowhere of its own (it would then stand there). Its
// text inherits the master's text styles of its type.
TEST(PptxNativeTest, LayoutsGetThePlaceholdersTheirSlidesPointAt)
{
    // The one place in this deck where a title has a frame; neither layout has placeholders to
    // start with.
    ObjectBase masterTitle = real::baseIn(QStringLiteral("m1"), EmuFrame(100000, 200000, 3000000, 600000));
    masterTitle.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    // Has no frame of its own, so it stands where the master's title does. The copy put on the
    // layout must keep it there.
    ObjectBase slideTitle = real::baseIn(QStringLiteral("s1"), std::nullopt);
    slideTitle.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    // The master has no body placeholder to copy, so this frame is the one the layout's new
    // placeholder takes.
    ObjectBase slideBody = real::baseIn(QStringLiteral("s1"), EmuFrame(400000, 900000, 2000000, 1500000));
    slideBody.placeholder = PlaceholderLink{PlaceholderRole::body, 3};
    ObjectBase otherBody = real::baseIn(QStringLiteral("s2"), EmuFrame(400000, 900000, 2000000, 1500000));
    otherBody.placeholder = PlaceholderLink{PlaceholderRole::body, 3};
    // Shares layout l2 and index 3 with the body above but has no frame. A placeholder on l2 would
    // suddenly give it one, so l2 must get none.
    ObjectBase unplacedBody = real::baseIn(QStringLiteral("s3"), std::nullopt);
    unplacedBody.placeholder = PlaceholderLink{PlaceholderRole::body, 3};
    const auto source = deck({real::root({"s1", "s2", "s3"}, {"m1"}), real::theme("t1"),
                              real::master("m1", "t1", {"l1", "l2"}, {"mt"}), real::shapeWith("mt", masterTitle),
                              real::layout("l1", "m1"), real::layout("l2", "m1"),
                              real::slide("s1", "l1", {"st", "sb"}), real::slide("s2", "l2", {"sb2"}),
                              real::slide("s3", "l2", {"sb3"}), real::shapeWith("st", slideTitle),
                              real::shapeWith("sb", slideBody), real::shapeWith("sb2", otherBody),
                              real::shapeWith("sb3", unplacedBody)});
    // Taken by value, since the PptxNative it comes from is gone after this statement.
    const Presentation out = PptxNative::normalize(source, kNoBytes).presentation();
    // Lists a layout's placeholders with their frames in child order, leaving out objects that are
    // no placeholder.
    const auto placedOn = [&](const char* layoutId) {
        std::vector<std::pair<PlaceholderLink, std::optional<EmuFrame>>> placed;
        if (const auto layout = out.find<Layout>(QString::fromLatin1(layoutId)))
            for (const auto& object : out.objectsOf(*layout))
                if (object->base().placeholder)
                    placed.emplace_back(*object->base().placeholder, object->base().frame);
        return placed;
    };
    using Placed = std::vector<std::pair<PlaceholderLink, std::optional<EmuFrame>>>;
    EXPECT_EQ(placedOn("l1"), (Placed{{PlaceholderLink{PlaceholderRole::title, 0}, EmuFrame(100000, 200000, 3000000, 600000)},
                                      {PlaceholderLink{PlaceholderRole::body, 3}, EmuFrame(400000, 900000, 2000000, 1500000)}}));
    EXPECT_EQ(placedOn("l2"), Placed{}) << "the third slide's body would stand where the second's does";
    // The slides still look as they did.
    Resolver was(source);
    // Comparing resolved frames covers both ways a frame can arise, written on the object or
    // inherited from the new layout placeholder.
    Resolver now(out);
    for (const QString id : {"st", "sb", "sb2", "sb3"})
        EXPECT_EQ(now.resolveObject(id)->frame, was.resolveObject(id)->frame) << id.toStdString();
}

TEST(PptxNativeTest, DropsObjectsWithoutBytesAndTheirEffectsOnceEach)
{
    // Both pictures use i1, one on the slide and one on a layout no slide uses. Effects e1 and e2
    // target the slide's picture, while e3 targets a shape that stays.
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
    // The layout itself survives, emptied of its picture.
    EXPECT_TRUE(out.layout("l2")->children().isEmpty());
    // The count is asserted first because the next check indexes the list.
    ASSERT_EQ(out.slide("s1")->timeline()->effects.size(), 1u);
    EXPECT_EQ(out.slide("s1")->timeline()->effects[0].id, "e3");
    // Nothing references the media item any more, so it is not carried.
    EXPECT_FALSE(out.contains("i1"));

    // With bytes the pictures and the item stay, and nothing is lost.
    const auto withBytes = PptxNative::normalize(source, kAllBytes);
    // The same source with bytes shows that the losses above came from the missing data alone.
    EXPECT_TRUE(withBytes.losses().empty());
    EXPECT_EQ(withBytes.presentation().slide("s1")->children(), (QStringList{"o1", "o2"}));
    EXPECT_TRUE(withBytes.presentation().contains("i1"));
    EXPECT_TRUE(withBytes.presentation().contains("o9"));
}

TEST(PptxNativeTest, DroppedObjectsLeaveNoReferenceBehind)
{
    // Everything that points at the pictures without bytes: a connector end, a
    // group that holds nothing else, effects on the picture inside the group,
    // and a placeholder inside a group that has no frame of its own.
    auto framelessPlaceholder = real::baseIn("g2", std::nullopt);
    // Role and index match lp on the layout, which is where the frame expected at the end comes
    // from.
    framelessPlaceholder.placeholder = PlaceholderLink{PlaceholderRole::body, 1};
    // The connector starts at a picture that goes and ends at a shape that stays. Group g1 holds
    // nothing but a picture that goes, so a result that kept its child list would point at a
    // missing object.
    const auto source = deck({
        real::root({"s1"}, {"m1"}),
        real::theme("t1"),
        real::master("m1", "t1", {"l1"}),
        real::layout("l1", "m1", {"lp"}),
        placeholder("lp", "l1", PlaceholderRole::body, 1, EmuFrame(0, 0, 500000, 400000)),
        real::slide("s1", "l1", {"o1", "o2", "c1", "g1", "g2"},
                    {real::effect("e1", "o3"), real::effect("e2", "o1"), real::effect("e3", "c1")}),
        real::shape("o1", "s1"),
        real::picture("o2", "s1", "i1"),
        real::connector("c1", "s1", QString("o2"), QString("o1")),
        real::group("g1", "s1", {"o3"}),
        real::picture("o3", "g1", "i1"),
        real::group("g2", "s1", {"o4"}),
        real::shapeWith("o4", framelessPlaceholder),
        real::media("i1"),
    });
    // The source must be whole to begin with; a broken reference found in the result then comes
    // from normalising.
    ASSERT_TRUE(checkIntegrity(source).empty());

    const auto native = PptxNative::normalize(source, kNoBytes);
    const auto& out = native.presentation();
    EXPECT_TRUE(checkIntegrity(out).empty());
    EXPECT_FALSE(out.contains("o2"));
    EXPECT_FALSE(out.contains("o3"));
    const auto c1 = out.require<ConnectorObject>("c1");
    // Only the end on the dropped picture is cleared; the connector stays and still holds on to
    // o1.
    EXPECT_FALSE(c1->start());
    ASSERT_TRUE(c1->end());
    EXPECT_EQ(c1->end()->objectId, "o1");
    QStringList targets;
    for (const auto& effect : out.slide("s1")->timeline()->effects)
        targets.append(effect.target.objectId);
    // Effect e1 went with o3 inside the group. The remaining two keep their order.
    EXPECT_EQ(targets, (QStringList{"o1", "c1"}));
    // The placeholder left its group's link behind and took the layout's frame.
    const auto o4 = out.object("o4");
    ASSERT_TRUE(o4);
    EXPECT_FALSE(o4->base().placeholder);
    EXPECT_EQ(o4->base().frame, std::optional<EmuFrame>(EmuFrame(0, 0, 500000, 400000)));
}

TEST(PptxNativeTest, RevealsWithoutAPptxFilterAreNamedAndKept)
{
    // Builds an entrance effect on o1 from two behaviours, a fade and a reveal. The preset is
    // cleared, which leaves the behaviours to say what the effect does.
    const auto revealing = [](const char* id, std::optional<QString> reveal, std::optional<QString> direction) {
        Effect effect = real::effect(QString::fromLatin1(id), "o1");
        effect.effectClass = EffectClass::file;
        effect.preset.clear();
        Behavior fade;
        fade.kind = BehaviorKind::opacity;
        fade.from = 0.0;
        fade.to = 1.0;
        Behavior uncover;
        uncover.kind = BehaviorKind::reveal;
        uncover.reveal = std::move(reveal);
        uncover.revealDirection = std::move(direction);
        uncover.revealIn = true;
        effect.behaviors = {fade, uncover};
        return effect;
    };
    // The lost flag says whether the effect on its own costs an animation loss. A wipe needs a
    // direction, a name starting with pptx: can be written back, and a name starting with odp:
    // cannot.
    const struct {
        const char* what;
        Effect effect;
        bool lost;
    } rows[] = {
        {"wipe with a direction", revealing("e1", "wipe", "left"), false},
        {"split", revealing("e1", "split", "horizontalIn"), false},
        {"a kept PPTX filter", revealing("e1", "pptx:dissolve", std::nullopt), false},
        {"wipe without direction", revealing("e1", "wipe", std::nullopt), true},
        {"an ODP filter", revealing("e1", "odp:clockWipe/twoBladeVertical", std::nullopt), true},
        {"an ODP filter after a wipe", [&revealing] {
             // The reveal that cannot be written comes after a wipe that can, so a check that
             // stopped at the first reveal would miss it.
             Effect effect = revealing("e1", "wipe", "left");
             effect.behaviors.push_back(revealing("e1", "odp:x", std::nullopt).behaviors.back());
             return effect;
         }(), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Effect e2 is lost in every row, which checks that a lost row still gives one loss for
        // the slide rather than two.
        const auto source = deck({
            real::root({"s1"}, {"m1"}),
            real::theme("t1"),
            real::master("m1", "t1", {"l1"}),
            real::layout("l1", "m1"),
            real::slide("s1", "l1", {"o1"}, {row.effect, revealing("e2", "odp:x", std::nullopt)}),
            real::shape("o1", "s1"),
        });
        const auto native = PptxNative::normalize(source, kAllBytes);
        // The second effect's ODP filter is always named; one loss per slide.
        EXPECT_EQ(native.losses(), (std::vector<CodecLoss>{loss("animation", "s1", std::nullopt)}));
        // A loss here is a notice: both effects are still in the timeline.
        EXPECT_EQ(native.presentation().slide("s1")->timeline()->effects.size(), 2u);
        // Without e2 the row's own effect decides the result, which the first deck cannot show.
        const auto alone = deck({
            real::root({"s1"}, {"m1"}),
            real::theme("t1"),
            real::master("m1", "t1", {"l1"}),
            real::layout("l1", "m1"),
            real::slide("s1", "l1", {"o1"}, {row.effect}),
            real::shape("o1", "s1"),
        });
        EXPECT_EQ(PptxNative::normalize(alone, kAllBytes).losses().size(), row.lost ? 1u : 0u);
    }
}

TEST(PptxNativeTest, MastersThemesAndLayouts)
{
    // Has an empty name, an empty font string and a corner radius of 12, each of which must be
    // brought to what a PPTX theme holds.
    const auto unnamedTheme = makeRef<DeckTheme>("t1", QString(), std::nullopt, ThemeFontSpec{"Inter", QString(), "Arial"},
                                                 std::nullopt, std::nullopt, std::vector<Ref<Fill>>{}, 12);
    // Master m3 names a theme that is not in the deck, so it goes with its layout l3 and with
    // slide s2. Slide s3 goes because its layout does not exist.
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
    // Masters, layouts and slides that cannot be reached properly are left out without a loss.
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
    // The empty string in the middle becomes no value at all, while the other two fonts stay.
    EXPECT_EQ(*theme1->headingFont(), (ThemeFontSpec{"Inter", std::nullopt, "Arial"}));
    EXPECT_EQ(out.master("m1")->name(), "Pellavo");

    // The second master owns a copy of the shared theme under a new id.
    const auto theme2 = out.themeOf(*out.master("m2"));
    // Each remaining master has a theme to itself, so the second cannot keep pointing at t1.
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
    // Equality covers the ids as well, so the copied theme and the added layout must get the same
    // ids each time.
    EXPECT_EQ(again.presentation(), out);
    EXPECT_EQ(again.presentation().master("m2")->themeId(), theme2->id());
    EXPECT_EQ(again.presentation().master("m2")->layoutIds(), out.master("m2")->layoutIds());
}

TEST(PptxNativeTest, DocumentRootHeldToPptxRanges)
{
    // The want fields hold the expected values after normalising, in the order of the inputs.
    struct Case {
        int64_t width, height;
        int firstNumber;
        int64_t guide;
        int64_t wantWidth, wantHeight;
        int wantFirstNumber;
        int64_t wantGuide;
    };
    // The slide sides are held to 914400 to 51206400 EMU and the first number to 0 to 9999. Guides
    // move to the nearest eighth of a point, 1587.5 EMU: 2381 is 1.4998 steps and becomes one
    // step, 1588, while 2382 is 1.5005 steps and becomes two, 3175.
    const std::vector<Case> cases{
        {100, 60000000, 12000, 1000, 914400, 51206400, 9999, 1588},
        {12192000, 6858000, -3, 3175, 12192000, 6858000, 0, 3175},
        {9144000, 6858000, 1, 2381, 9144000, 6858000, 1, 1588},
        {9144000, 6858000, 1, 2382, 9144000, 6858000, 1, 3175},
    };
    for (const auto& c : cases) {
        DocumentMetadata metadata;
        metadata.title = "T";
        // Two hours ahead of UTC with half a second: the result is 05:08:09Z, moved to UTC and
        // without the fraction.
        metadata.created = "2024-05-06T07:08:09.5+02:00";
        // Not a date, so the field must end up unset rather than be carried as text.
        metadata.modified = "ontem";
        // The ODP defaults and the font declaration are there to be replaced and removed.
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
    // The style exists as an entity of its own, so both the reference and the entity have to go.
    auto styled = real::baseIn("s1");
    styled.styleId = "y1";
    auto withEffect = real::baseIn("s1");
    // Two kept effects on one object must give two losses, each named after its item.
    withEffect.extras = Extras(SourceFormat::odp, {ExtraItem{"effect", "glow", "<x/>"},
                                                   ExtraItem{"effect", "softEdge", "<y/>"}});
    // Object o2 is preserved without a fallback picture and o3 with one, i1. The child o9 is
    // listed on the slide but exists nowhere.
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
    // Bytes for i1 alone: the fallback picture of o3 can be written, the picture o6 in the group
    // cannot.
    const auto bytesOfI1 = [](const MediaItem& item) { return item.id() == "i1"; };

    const auto native = PptxNative::normalize(source, bytesOfI1);
    const auto& out = native.presentation();
    // The kind of a preserved object serves as the kind of its loss. The order follows the slide's
    // children, with o6 named when its group is reached.
    EXPECT_EQ(native.losses(),
              (std::vector<CodecLoss>{loss("embedded", "s1", "o2"),
                                      loss("ole", "s1", "o3"), loss("glow", "s1", "o4"),
                                      loss("softEdge", "s1", "o4"), loss("imageWithoutBytes", "s1", "o6")}));
    // Dangling child o9 and the kept object without fallback are left out.
    EXPECT_EQ(out.slide("s1")->children(), (QStringList{"o1", "o3", "o4", "g1"}));
    EXPECT_FALSE(out.object("o1")->base().styleId);
    EXPECT_FALSE(out.contains("y1"));
    // The fallback picture takes over under the same id, so references to o3 would still find it.
    EXPECT_EQ(out.object("o3")->kind(), EntityKind::imageObject);
    EXPECT_TRUE(out.contains("i1"));
    EXPECT_FALSE(out.contains("i2"));
    EXPECT_TRUE(out.object("o4")->base().extras.isEmpty());
    // A group that loses one child keeps the others.
    EXPECT_EQ(out.require<GroupObject>("g1")->children(), QStringList{"o5"});
}

TEST(PptxNativeTest, TransitionsPptxCannotHoldAreRewritten)
{
    // A transition carried over from a file, with a direction, duration and advance time to see
    // which of them survive the rewrite.
    DeckTransition file;
    file.type = "file";
    file.direction = "left";
    file.durationMs = 1200;
    file.advanceAfterMs = 3000;
    DeckTransition plain;
    plain.type = "push";
    plain.direction = "up";
    // Puts a transition on a stock slide; both slides share layout l1.
    const auto onSlide = [](const QString& id, const DeckTransition& transition) {
        return real::slide(id, "l1")->copyWith({.transition = std::optional<DeckTransition>(transition)});
    };
    const auto source = deck({real::root({"s1", "s2"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                              real::layout("l1", "m1"), onSlide("s1", file), onSlide("s2", plain)});

    const auto native = PptxNative::normalize(source, kNoBytes);
    EXPECT_EQ(native.losses(), (std::vector<CodecLoss>{loss("transition", "s1", std::nullopt)}));
    const auto& fade = *native.presentation().slide("s1")->transition();
    // The type turns into a plain fade. The direction goes with the old type, while the timing is
    // kept so the show runs at the same pace.
    EXPECT_EQ(fade.type, "fade");
    EXPECT_EQ(fade.direction, std::nullopt);
    EXPECT_EQ(fade.durationMs, 1200);
    EXPECT_EQ(fade.advanceAfterMs, std::optional(3000));
    // A push upwards is something PPTX has, so it must come through untouched and without a loss.
    EXPECT_EQ(native.presentation().slide("s2")->transition(), std::optional(plain));
}

TEST(PptxNativeTest, TextBodiesKeepOnlyWhatPptxCanSay)
{
    // An action kept from a file that PPTX has no way to write, in contrast to the web link below.
    const LinkAction preserved{PreservedAction{"macro"}};
    const LinkAction url{UrlLink{"https://example.org"}};
    // The first two runs differ in size, 0.5 pt and 1 pt, and in the link. The second paragraph
    // holds just the object character, with no field to stand for.
    const auto notes = bodyOf({{TextRun::make("a", runWith(50, preserved)), TextRun::make("b", runWith(100))},
                               {TextRun::make(QString(QChar(0xFFFC)), runWith(std::nullopt))}});
    // The object character sits in the middle of a run here, and the second run links to a slide
    // the deck does not have.
    const auto text = bodyOf({{TextRun::make(QString("x") + QChar(0xFFFC) + "y", runWith(std::nullopt, url)),
                               TextRun::make("z", runWith(std::nullopt, LinkAction{SlideLink{"s9"}}))}},
                             "y1");
    RunProps styleRun;
    styleRun.bold = true;
    const auto style = makeRef<NamedStyle>("y1", "y1", std::nullopt, StyleFamily::paragraph, std::nullopt, nullptr,
                                           nullptr, nullptr, makeRef<RunProps>(styleRun));
    const auto source =
        deck({real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
              real::slide("s1", "l1", {"o1"}, {}, notes), real::shape("o1", "s1", text), style});

    const auto native = PptxNative::normalize(source, kNoBytes);
    // The macro in the notes is the one loss, named for the slide since notes are not an object.
    // Dropping the link to the missing slide and the stray characters is not reported.
    EXPECT_EQ(native.losses(), (std::vector<CodecLoss>{loss("action", "s1", std::nullopt)}));

    // The two notes runs become one once the size reaches its floor and the
    // link goes; a paragraph left without runs keeps no field.
    const auto& paragraphs = native.presentation().slide("s1")->notes()->content->paragraphs;
    ASSERT_EQ(paragraphs.size(), 2u);
    ASSERT_EQ(paragraphs[0]->runs.size(), 1u);
    EXPECT_EQ(paragraphs[0]->runs[0]->text, "ab");
    // 50 is raised to the floor of 100, or 1 pt. With the link gone too, the runs have equal
    // properties and can merge.
    EXPECT_EQ(paragraphs[0]->runs[0]->props->size, std::optional(100));
    EXPECT_FALSE(paragraphs[0]->runs[0]->props->link);
    // Both paragraphs came in with key 7; they leave with 1 and 2.
    EXPECT_EQ(paragraphs[0]->props->key, 1);
    EXPECT_TRUE(paragraphs[1]->runs.empty());
    EXPECT_EQ(paragraphs[1]->props->key, 2);

    // The paragraph style's bold is folded into the runs; the stray object
    // character goes, the link to a missing slide too, the web link stays.
    const auto shapeText = native.presentation().object("o1")->text();
    const auto& runs = shapeText->content->paragraphs.at(0)->runs;
    // Removing the character joins x and y within their run. The web link still tells that run
    // from z, so the two do not merge.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0]->text, "xy");
    EXPECT_EQ(runs[0]->props->link, std::optional(url));
    EXPECT_EQ(runs[0]->props->bold, std::optional(true));
    EXPECT_EQ(runs[1]->text, "z");
    EXPECT_FALSE(runs[1]->props->link);
    // With the style's values written into the runs, the reference to it has to go as well.
    EXPECT_FALSE(shapeText->content->paragraphs[0]->props->styleId);
}

TEST(PptxNativeTest, SlideFootersBecomePlaceholderShapes)
{
    // Shared by the master's three placeholders, so this frame on a slide's new shape means it
    // came from the master.
    const EmuFrame masterFrame(100, 200, 300, 400);
    RunProps templateRun;
    templateRun.size = 1200;
    // Marks the template's text as a field. The new shape should take the run's size but not this.
    templateRun.field = FieldKind::footer;
    const auto templateText = bodyOf({{TextRun::make("rodapé", makeRef<RunProps>(templateRun))}});
    // Shows date, footer and slide number together. No fixed date means an automatic one, while an
    // empty string is a fixed date that happens to be blank.
    const auto shown = [](std::optional<QString> fixedDate) {
        return SlideFooter{true, true, true, "Texto", std::move(fixedDate)};
    };
    // The layout has a footer placeholder only, so the date and the number have to be looked up on
    // the master. Slide s2 already has a footer placeholder, and s3 shows nothing.
    const auto source = deck({
        real::root({"s1", "s2", "s3"}, {"m1"}),
        real::theme("t1"),
        real::master("m1", "t1", {"l1"}, {"md", "mf", "mn"}),
        placeholder("md", "m1", PlaceholderRole::date, 2, masterFrame),
        placeholder("mf", "m1", PlaceholderRole::footer, 3, masterFrame),
        placeholder("mn", "m1", PlaceholderRole::slideNumber, 4, masterFrame),
        real::layout("l1", "m1", {"lf"}),
        placeholder("lf", "l1", PlaceholderRole::footer, 5, std::nullopt, templateText),
        real::slide("s1", "l1")->copyWith(footerChanges(shown(std::nullopt))),
        real::slide("s2", "l1", {"sf"})->copyWith(footerChanges(shown(QString()))),
        placeholder("sf", "s2", PlaceholderRole::footer, 5, std::nullopt),
        real::slide("s3", "l1"),
    });

    const auto native = PptxNative::normalize(source, kNoBytes);
    const auto& out = native.presentation();
    EXPECT_TRUE(native.losses().empty());

    // The new shapes come in the order date, footer, slide number.
    const auto s1 = out.objectsOf(*out.slide("s1"));
    ASSERT_EQ(s1.size(), 3u);
    const auto runsOf = [](const Ref<SlideObject>& object) { return object->text()->content->paragraphs.at(0)->runs; };
    // Date from the master: its resolved frame, an automatic field.
    EXPECT_EQ(s1[0]->base().placeholder, (PlaceholderLink{PlaceholderRole::date, 2}));
    // The layout has no date placeholder to inherit through, so the master's frame must be written
    // on the shape itself.
    EXPECT_EQ(s1[0]->base().frame, std::optional(masterFrame));
    EXPECT_EQ(s1[0]->base().name, "md-nome");
    ASSERT_EQ(runsOf(s1[0]).size(), 1u);
    // The field stands in the text as a single object character.
    EXPECT_EQ(runsOf(s1[0])[0]->text, QString(QChar(0xFFFC)));
    EXPECT_EQ(runsOf(s1[0])[0]->props->field, std::optional(FieldKind::dateTime));
    // Footer from the layout: no frame, the template's run look, without its field.
    EXPECT_EQ(s1[1]->base().placeholder, (PlaceholderLink{PlaceholderRole::footer, 5}));
    // The layout does have this placeholder, so the slide's shape can inherit its place and needs
    // no frame.
    EXPECT_EQ(s1[1]->base().frame, std::nullopt);
    ASSERT_EQ(runsOf(s1[1]).size(), 1u);
    EXPECT_EQ(runsOf(s1[1])[0]->text, "Texto");
    EXPECT_EQ(runsOf(s1[1])[0]->props->size, std::optional(1200));
    EXPECT_FALSE(runsOf(s1[1])[0]->props->field);
    EXPECT_EQ(runsOf(s1[2])[0]->props->field, std::optional(FieldKind::slideNumber));
    // The shapes now say what the footer settings said, so the settings are cleared.
    EXPECT_TRUE(out.slide("s1")->footer() == SlideFooter{});

    // A slide with its own footer placeholder gets none more; an empty fixed
    // date gives an empty paragraph.
    const auto s2 = out.objectsOf(*out.slide("s2"));
    // The slide's own footer stays first and two shapes are added after it, for the date and the
    // number.
    ASSERT_EQ(s2.size(), 3u);
    EXPECT_EQ(s2[0]->id(), "sf");
    EXPECT_EQ(s2[1]->base().placeholder->role, PlaceholderRole::date);
    EXPECT_TRUE(runsOf(s2[1]).empty());
    EXPECT_EQ(s2[2]->base().placeholder->role, PlaceholderRole::slideNumber);

    EXPECT_TRUE(out.slide("s3")->children().isEmpty());
    // The ids of the added shapes must not change from one run to the next.
    EXPECT_EQ(PptxNative::normalize(source, kNoBytes).presentation(), out);
}

TEST(PptxNativeTest, SharedFieldsOfObjects)
{
    // A look that reaches the object through its style alone, so finding it on the object
    // afterwards proves it was folded in.
    AppearanceProps styleLook;
    styleLook.fill = ColorFill::make(FixedColor::make(0x112233));
    const auto style = makeRef<NamedStyle>("y1", "y1", std::nullopt, StyleFamily::graphic, std::nullopt,
                                           makeRef<AppearanceProps>(styleLook), nullptr, nullptr, nullptr);
    auto styled = real::baseIn("s1");
    styled.styleId = "y1";
    styled.matchKey = "chave";
    styled.action = LinkAction{PreservedAction{"macro"}};
    // Five adjustments are more than DrawingML's connector presets take, and the second end is
    // attached to an object that does not exist.
    const auto elbow = makeRef<ConnectorObject>("c2", real::baseIn("s1"), ConnectorKind::elbow,
                                                std::vector<int64_t>{1, 2, 3, 4, 5}, ConnectorEnd{"o1", 0},
                                                ConnectorEnd{"o9", 1});
    const auto source = deck({
        real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
        real::slide("s1", "l1", {"o1", "c1", "c2"}), style, real::shapeWith("o1", styled),
        real::connector("c1", "s1", "o1", "o1"), elbow,
    });

    const auto native = PptxNative::normalize(source, kNoBytes);
    const auto& out = native.presentation();
    // The action is the one reported loss; the detached end and the cut adjustments pass silently.
    EXPECT_EQ(native.losses(), (std::vector<CodecLoss>{loss("action", "s1", "o1")}));
    const auto& base = out.object("o1")->base();
    EXPECT_FALSE(base.styleId);
    EXPECT_FALSE(base.action);
    // The key becomes a GUID worked out from its text, so objects that share a key on two slides
    // still share one afterwards.
    EXPECT_EQ(base.matchKey, std::optional(PptxQuantize::guidFor(u"chave")));
    EXPECT_FALSE(out.contains("y1"));
    // The style's look is folded into the object.
    ASSERT_TRUE(base.appearance->fill);
    EXPECT_EQ(base.appearance->fill->toString(), styleLook.fill->toString());

    const auto c1 = out.require<ConnectorObject>("c1");
    EXPECT_TRUE(c1->start() && c1->end());
    const auto c2 = out.require<ConnectorObject>("c2");
    // The first three adjustments are kept and the last two cut.
    EXPECT_EQ(c2->adjusts(), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_TRUE(c2->start());
    // The connector stays, loose at the end whose object is missing and attached at the other.
    EXPECT_FALSE(c2->end());
}

TEST(PptxNativeTest, ObjectsKeepTheLookTheyInheritedInTheSource)
{
    // The source's format defaults are those of ODP; the native document's
    // are PPTX's, so whatever the shapes took from them must be written in.
    auto sourceRoot = real::root({"s1"}, {"m1"});
    // The empty document defaults leave the format defaults as the source of whatever the objects
    // do not set.
    sourceRoot = makeRef<DocumentRoot>(sourceRoot->slideSize(), sourceRoot->metadata(), sourceRoot->slideIds(),
                                       sourceRoot->masterIds(), DocumentDefaults{}, FormatDefaults::odf());
    // A fill with a separate object opacity, to see where the opacity ends up.
    AppearanceProps faded;
    faded.fill = ColorFill::make(FixedColor::make(0x336699));
    faded.opacity = 0.4;
    auto fadedBase = real::baseIn("s1");
    fadedBase.appearance = makeRef<AppearanceProps>(faded);
    auto fadedPicture = real::baseIn("s1");
    // The same opacity on a picture, which must be treated differently from a shape.
    fadedPicture.appearance = makeRef<AppearanceProps>(AppearanceProps{.opacity = 0.4});
    // There is an object on the master, one on the layout and three on the slide, so the pass is
    // checked at every level it writes to.
    const auto source = deck({
        sourceRoot, real::theme("t1"), real::master("m1", "t1", {"l1"}, {"mo"}), real::shape("mo", "m1"),
        real::layout("l1", "m1", {"lo"}), real::shape("lo", "l1", real::textWithKeys({1})),
        real::slide("s1", "l1", {"o1", "o2", "o3"}), real::shape("o1", "s1", real::textWithKeys({1, 2})),
        real::shapeWith("o2", fadedBase), makeRef<ImageObject>("o3", fadedPicture, "i1"), real::media("i1"),
    });

    const auto native = PptxNative::normalize(source, kAllBytes);
    const auto& out = native.presentation();
    Resolver was(source);
    Resolver now(out);
    // This media test is asked by id, unlike the one normalize takes, which is handed the item.
    const PptxQuantize::MediaBytesTest all = [](const QString&) { return true; };
    for (const QString id : {"mo", "lo", "o1", "o2", "o3"}) {
        const bool picture = id == "o3";
        const auto a = was.resolveObject(id);
        const auto b = now.resolveObject(id);
        // Both sides are rounded to PPTX steps first. Otherwise the rounding that normalising does
        // would count as a change of look.
        EXPECT_EQ(*PptxQuantize::resolvedAppearance(a->appearance, picture, all),
                  *PptxQuantize::resolvedAppearance(b->appearance, picture, all))
            << id.toStdString();
        // An object without text has no body, and its look is already compared.
        if (!a->body)
            continue;
        ASSERT_TRUE(b->body);
        auto wasBody = a->body->props;
        // Autofit is blanked on both sides, which leaves it out of the comparison.
        wasBody.autofit = {};
        auto nowBody = b->body->props;
        nowBody.autofit = {};
        // The text is raised to where its face's ascent puts it (see the line height test).
        const auto& first = *a->body->paragraphs.at(0);
        // The face lines are needed for the expected shift, so a face without them fails the test
        // here rather than at the insets.
        const auto faceLines = odfFaceLines(first.runs.at(0)->props->latin);
        ASSERT_TRUE(faceLines) << id.toStdString();
        const int64_t raise = std::lround((faceLines->descent - 0.2) * first.runs.at(0)->props->size * 127.0);
        // The expected body is the old one moved up: what the top inset loses the bottom one
        // gains, so the text area keeps its height.
        wasBody.insetTop -= raise;
        wasBody.insetBottom += raise;
        EXPECT_EQ(wasBody, nowBody) << id.toStdString();
        ASSERT_EQ(a->body->paragraphs.size(), b->body->paragraphs.size());
        for (size_t i = 0; i < a->body->paragraphs.size(); ++i) {
            // The line height is kept, not its number: a PPTX reader sets lines by the font size.
            ResolvedParagraphProps kept = *a->body->paragraphs[i]->props;
            const auto height = odfLineHeight(a->body->paragraphs[i]->runs.at(0)->props->latin);
            ASSERT_TRUE(height && kept.lineSpacing.percent) << id.toStdString();
            // The same ratio as in the line height test: 100% with a face 1.362 em tall would
            // become 113.5%.
            kept.lineSpacing = TextSpacing::ofPercent(int(std::lround(*kept.lineSpacing.percent * *height / 1.2)));
            EXPECT_EQ(*PptxQuantize::paragraphProps(explicitParagraphOf(kept)),
                      *PptxQuantize::paragraphProps(explicitParagraphOf(*b->body->paragraphs[i]->props)))
                << id.toStdString();
            // Size and font must resolve to the same values even though the defaults they came
            // from were replaced.
            EXPECT_EQ(a->body->paragraphs[i]->runs.at(0)->props->size, b->body->paragraphs[i]->runs.at(0)->props->size);
            EXPECT_EQ(a->body->paragraphs[i]->runs.at(0)->props->latinRef,
                      b->body->paragraphs[i]->runs.at(0)->props->latinRef);
        }
    }
    // What the ODP defaults set beyond PPTX's goes into the default text
    // style; the document's own default level still wins.
    const auto& levels = *out.require<DocumentRoot>(Presentation::rootId())->defaults().levels;
    // The next checks read the first level, so there has to be one.
    ASSERT_FALSE(levels.levels.empty());
    EXPECT_EQ(levels.styleAt(0)->run->size, FormatDefaults::odf()->run->size);
    EXPECT_EQ(levels.styleAt(0)->run->latinFont, FormatDefaults::odf()->run->latinFont);

    // The defaults differ, so the pass had something to write.
    EXPECT_FALSE(out.object("o1")->base().appearance->isEmpty());

    // A shape's opacity goes into its fill; a picture keeps its own.
    const auto& shapeLook = *out.object("o2")->base().appearance;
    EXPECT_FALSE(shapeLook.opacity);
    ASSERT_TRUE(shapeLook.fill);
    // The opacity of 0.4 becomes the alpha of the fill's colour. Leaving it on the object as well
    // would fade the shape twice.
    EXPECT_EQ(shapeLook.fill->toString(), ColorFill::make(FixedColor::make(0x336699, 0.4))->toString());
    EXPECT_EQ(out.object("o3")->base().appearance->opacity, std::optional(0.4));

    // A second save of the native document finds nothing more to write.
    const auto again = PptxNative::normalize(out, kAllBytes);
    // Folding the look in must be stable: a repeated pass must neither scale the spacing nor shift
    // the insets again.
    EXPECT_EQ(again.presentation(), out);
}

// A run whose link goes with the slide it pointed at keeps the look the link
// gave it, written into the run, and what else is the run's own: a field is still
// the slide number or the date.
TEST(PptxNativeTest, RunsKeepingTheLookOfALinkThatWentKeepTheirField)
{
    // No slide s9 is in the deck, so the link cannot survive while the look it gave should.
    const LinkAction missing{SlideLink{"s9"}};
    // The first two rows have the same text and link and differ in their field alone.
    const struct {
        const char* what;
        QString text;
        std::optional<FieldKind> field;
    } runs[] = {
        {"slide number", QString(QChar(0xFFFC)), FieldKind::slideNumber},
        {"date", QString(QChar(0xFFFC)), FieldKind::dateTime},
        {"plain", QStringLiteral("text"), std::nullopt},
    };
    Paragraph::RunList list;
    for (const auto& run : runs)
        list.push_back(TextRun::make(run.text, RunProps::withFieldAndLink(runWith(std::nullopt), run.field, missing)));
    const auto source =
        deck({real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
              real::slide("s1", "l1", {"o1"}), real::shape("o1", "s1", bodyOf({list}))});
    Resolver was(source);
    // Resolved from the source, these runs still show the link's look and serve as the reference
    // below.
    const auto linked = was.resolveObject("o1")->body->paragraphs.at(0)->runs;
    ASSERT_EQ(linked.size(), std::size(runs));
    ASSERT_NE(linked.front()->props->underline, UnderlineStyle::none) << "a link is drawn underlined";

    const auto native = PptxNative::normalize(source, kAllBytes);
    const auto text = native.presentation().object("o1")->text();
    ASSERT_TRUE(text);
    const auto& out = text->content->paragraphs.at(0)->runs;
    // The count must match because the loop pairs the runs by index; runs with different fields
    // may not merge.
    ASSERT_EQ(out.size(), std::size(runs));
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(runs[i].what);
        EXPECT_EQ(out[i]->text, runs[i].text);
        EXPECT_FALSE(out[i]->props->link);
        EXPECT_EQ(out[i]->props->field, runs[i].field);
        // The underline used to come from the link, so it must now be set on the run itself.
        EXPECT_EQ(out[i]->props->underline, std::optional(linked[i]->props->underline)) << "the link's look is lost";
    }
}

TEST(PptxNativeTest, PlaceholderInAGroupTakesItsResolvedLookAsItsOwn)
{
    // The frame, the fill and the text size are all set on the layout, so finding them on the
    // shape in the group shows they were copied there.
    const EmuFrame layoutFrame(500, 600, 700, 800);
    AppearanceProps look;
    look.fill = ColorFill::make(FixedColor::make(0x445566));
    auto layoutBase = real::baseIn("l1", layoutFrame);
    layoutBase.placeholder = PlaceholderLink{PlaceholderRole::title, 0};
    layoutBase.appearance = makeRef<AppearanceProps>(look);
    RunProps big;
    big.size = 4400;
    // The size sits in the layout's list style, not in its run, so it reaches the slide's text by
    // inheritance through the levels.
    TextLevels levels;
    levels.defaultLevel = makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), makeRef<RunProps>(big)});
    const auto layoutText = bodyOf({{TextRun::make("modelo", RunProps::empty())}})
                                ->copyWith({.listStyle = makeRef<TextLevels>(std::move(levels))});
    // Two placeholders point at the same layout title, p1 inside a group and p0 directly on the
    // slide.
    const auto source = deck({
        real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
        real::layout("l1", "m1", {"lt"}), real::shapeWith("lt", layoutBase, layoutText),
        real::slide("s1", "l1", {"g1", "p0"}), real::group("g1", "s1", {"p1"}),
        placeholder("p1", "g1", PlaceholderRole::title, 0, std::nullopt,
                    bodyOf({{TextRun::make("Título", RunProps::empty())}})),
        placeholder("p0", "s1", PlaceholderRole::title, 0, std::nullopt),
    });

    // A shape that is no placeholder in a group is left to the object rule.
    EXPECT_FALSE(PptxNative::withResolvedStyle(source, *source.object("p0")));
    // A layout's own placeholder is not in a group either, so nothing is returned for it.
    EXPECT_FALSE(PptxNative::withResolvedStyle(source, *source.object("lt")));
    const auto settled = PptxNative::withResolvedStyle(source, *source.object("p1"));
    ASSERT_TRUE(settled);
    // The link goes because the values it stood for are now the shape's own.
    EXPECT_FALSE(settled->base().placeholder);

    const auto native = PptxNative::normalize(source, kNoBytes);
    const auto& out = native.presentation();
    const auto& inGroup = *out.object("p1");
    EXPECT_FALSE(inGroup.base().placeholder);
    EXPECT_EQ(inGroup.base().frame, std::optional(layoutFrame));
    ASSERT_TRUE(inGroup.base().appearance->fill);
    EXPECT_EQ(inGroup.base().appearance->fill->toString(), look.fill->toString());
    const auto& run = *inGroup.text()->content->paragraphs.at(0)->runs.at(0);
    EXPECT_EQ(run.text, "Título");
    // 44 pt comes from the layout's list style; without the link the run would otherwise lose it.
    EXPECT_EQ(run.props->size, std::optional(4400));
    // On the slide itself the link stays.
    EXPECT_EQ(out.object("p0")->base().placeholder, (PlaceholderLink{PlaceholderRole::title, 0}));
}

TEST(PptxNativeTest, ShapeGeometryAsDrawingMlHasIt)
{
    struct Case {
        QString name;
        PresetAdjusts adjusts;
        int64_t radius;
        QString wantName;
        PresetAdjusts wantAdjusts;
    };
    // The roundRect adjustment is the radius over the shorter side, in 100000ths: 250000 of
    // 1000000 gives 25000, and 800000 would give 80000 but is held to 50000, half the side. The
    // adjustment 1x is no valid guide name and goes, and an unknown preset falls back to a rect
    // without adjustments.
    const std::vector<Case> cases{
        {"rect", {}, 250000, "roundRect", {{"adj", 25000}}},
        {"rect", {}, 800000, "roundRect", {{"adj", 50000}}},
        {"rect", {}, 0, "rect", {}},
        {"star5", {{"adj", 19098}, {"hf", 105146}, {"1x", 3}}, 0, "star5", {{"adj", 19098}, {"hf", 105146}}},
        {"notAPreset", {{"adj", 1}}, 0, "rect", {}},
    };
    for (const auto& c : cases) {
        auto base = real::baseIn("s1", EmuFrame(0, 0, 2000000, 1000000));
        // A radius of 0 leaves the appearance unset, so the geometry is judged without one.
        if (c.radius > 0)
            base.appearance = makeRef<AppearanceProps>(AppearanceProps{.cornerRadius = c.radius});
        const auto source = deck({real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                                  real::layout("l1", "m1"), real::slide("s1", "l1", {"o1"}),
                                  makeRef<ShapeObject>("o1", base, PresetGeometry::make(c.name, c.adjusts))});
        const auto out = PptxNative::normalize(source, kNoBytes).presentation();
        const auto& geometry = *out.require<ShapeObject>("o1")->geometry();
        // The kind is asserted first because the lines after it read the geometry as a preset.
        ASSERT_TRUE(geometry.is<PresetGeometry>()) << c.name.toStdString();
        EXPECT_EQ(geometry.as<PresetGeometry>().name, c.wantName) << c.name.toStdString();
        EXPECT_EQ(geometry.as<PresetGeometry>().adjusts, c.wantAdjusts) << c.name.toStdString();
    }
}

TEST(PptxNativeTest, EnhancedGeometryBecomesItsOutlineWithALoss)
{
    // A triangle in the default 21600 view box, drawn on a 2 000 000 × 1 000 000 frame.
    const auto triangle = OdfGeometry::make({.enhancedPath = "M 10800 0 L 21600 21600 0 21600 Z N"});
    // The frame is twice as wide as high, so mixing up the two scales would show in the points.
    const auto source = deck({real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}),
                              real::layout("l1", "m1"), real::slide("s1", "l1", {"o1"}),
                              makeRef<ShapeObject>("o1", real::baseIn("s1", EmuFrame(0, 0, 2000000, 1000000)),
                                                   triangle)});

    const auto native = PptxNative::normalize(source, kNoBytes);
    // The outline stays right but the formulas behind it are gone, which is why a loss is named
    // even though the shape looks the same.
    EXPECT_EQ(native.losses(), (std::vector<CodecLoss>{loss("shapeFormulas", "s1", "o1")}));
    const auto& geometry = *native.presentation().require<ShapeObject>("o1")->geometry();
    ASSERT_TRUE(geometry.is<OoxmlGeometry>());
    const auto& paths = geometry.as<OoxmlGeometry>().definition->paths;
    ASSERT_EQ(paths.size(), 1u);
    QStringList commands;
    for (const auto& command : paths[0].commands)
        commands.append(command.toString());
    // Points are scaled from the view box to the frame: 10800 / 21600 × 2000000 = 1000000 across
    // and 21600 / 21600 × 1000000 down. The two pairs after L make two lines. The blank after
    // close is where a command's points would follow.
    EXPECT_EQ(commands, (QStringList{"moveTo 1000000 0", "lineTo 2000000 1000000", "lineTo 0 1000000", "close "}));

    // The converted shape is what PPTX holds: normalising again changes nothing.
    const auto again = PptxNative::normalize(native.presentation(), kNoBytes);
    EXPECT_TRUE(again.losses().empty());
    EXPECT_EQ(again.presentation(), native.presentation());
}

TEST(PptxNativeTest, MediaPicturesAndChartsKeepWhatPptxCarries)
{
    auto optionsBase = real::baseIn("s1");
    // A trim setting kept from a file as raw markup, which the written media object will not
    // carry.
    optionsBase.extras = Extras(SourceFormat::pptx, {ExtraItem{"pptxMedia", "trim", "<p14:trim/>"}});
    // Item i2 serves three ways: as the poster of v1, as the media of v3 and as the vector version
    // of p1. Its absence must affect each differently.
    const auto source = deck({
        real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
        real::slide("s1", "l1", {"v1", "v2", "v3", "p1"}),
        makeRef<MediaObject>("v1", optionsBase, "i1", "i2", MediaStart::onClick, true, 0.333333),
        makeRef<MediaObject>("v2", real::baseIn("s1"), "i3", std::nullopt, MediaStart::onClick, false, 0.0),
        makeRef<MediaObject>("v3", real::baseIn("s1"), "i2"),
        makeRef<ImageObject>("p1", real::baseIn("s1"), "i1", ImageCrop::whole(), PresetGeometry::make("rect"), 2.0,
                             -0.5, true, "i2"),
        real::media("i1"), real::media("i2"), real::media("i3"),
    });
    // Item i2 alone has no bytes.
    const auto bytes = [](const MediaItem& item) { return item.id() != "i2"; };

    const auto native = PptxNative::normalize(source, bytes);
    const auto& out = native.presentation();
    // Losing the poster or the vector version is not reported; losing the media itself is.
    EXPECT_EQ(native.losses(),
              (std::vector<CodecLoss>{loss("mediaOptions", "s1", "v1"), loss("media", "s1", "v3")}));
    const auto v1 = out.require<MediaObject>("v1");
    // Volume is held in 100000ths, so 0.333333 becomes 33333 / 100000.
    EXPECT_DOUBLE_EQ(v1->volume(), 0.33333);
    EXPECT_FALSE(v1->posterId()); // the poster has no bytes
    EXPECT_TRUE(v1->loop());
    EXPECT_TRUE(v1->base().extras.isEmpty());
    // Zero is a volume of its own here and must not turn into a default.
    EXPECT_EQ(out.require<MediaObject>("v2")->volume(), 0.0);
    EXPECT_FALSE(out.contains("v3"));

    // The vector version goes alone; a plain rectangle is no mask.
    const auto p1 = out.require<ImageObject>("p1");
    EXPECT_FALSE(p1->svgMediaId());
    EXPECT_FALSE(p1->geometry());
    // Brightness is held to at most 1, so 2.0 is cut, while the contrast of -0.5 is in range and
    // stays.
    EXPECT_EQ(p1->brightness(), 1.0);
    EXPECT_EQ(p1->contrast(), -0.5);
    // With poster, vector version and v3 gone, nothing refers to i2 any more.
    EXPECT_FALSE(out.contains("i2"));

    // With the vector bytes present the picture keeps its vector version and both items.
    const auto withVector = PptxNative::normalize(source, kAllBytes);
    // The same source with all bytes shows the vector version went for lack of data, not because
    // PPTX cannot hold it.
    const auto& kept = withVector.presentation();
    EXPECT_EQ(kept.require<ImageObject>("p1")->svgMediaId(), std::optional<QString>("i2"));
    EXPECT_TRUE(kept.contains("i1"));
    EXPECT_TRUE(kept.contains("i2"));
}

TEST(PptxNativeTest, TablesFitTheirFrameAndDropForeignCellMarkup)
{
    // Makes a cell with the text c and the given extras, so that the two cells differ in their
    // extras alone.
    const auto cell = [](Extras extras) {
        TableCellData data;
        data.body = bodyOf({{TextRun::make("c", RunProps::empty())}});
        data.extras = std::move(extras);
        return makeRef<TableCellData>(std::move(data));
    };
    // Cell markup from ODP, which has no place in a PPTX table.
    const Extras odpElement(SourceFormat::odp, {ExtraItem{"element", "cellProtect", "<x/>"}});
    const auto model = makeRef<TableModel>(std::vector<int64_t>{1000000, 1000000}, std::vector<int64_t>{400000},
                                           std::vector<TableModel::Row>{{cell(odpElement), cell({})}});
    const auto source = deck({
        real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
        real::slide("s1", "l1", {"tb"}),
        makeRef<TableObject>("tb", real::baseIn("s1", EmuFrame(10, 20, 3000000, 400000)), model),
    });

    const auto native = PptxNative::normalize(source, kNoBytes);
    // The foreign cell markup is reported once, against the table rather than the cell.
    EXPECT_EQ(native.losses(), (std::vector<CodecLoss>{loss("table", "s1", "tb")}));
    const auto table = native.presentation().require<TableObject>("tb");
    const auto& written = *table->model();
    ASSERT_EQ(written.rowCount(), 1);
    EXPECT_TRUE(written.cellAt(0, 0).extras.isEmpty());
    // Dropping the extras must leave the cell's text alone.
    EXPECT_EQ(written.cellAt(0, 0).body->content->paragraphs.at(0)->runs.at(0)->text, "c");
    const auto& frame = *table->base().frame;
    EXPECT_EQ(frame.x(), 10);
    // Frame and grid must agree afterwards, as a table's size in PPTX follows from its columns and
    // rows. The check ties the two together without fixing the width itself.
    EXPECT_EQ(frame.width(), written.totalWidth());
    EXPECT_EQ(frame.height(), written.totalHeight());
}

TEST(PptxNativeTest, KeptTableAttributesANewPartCannotBindAreDroppedWithALoss)
{
    // Attributes kept from a file name their prefix only; a new part binds a, r and p.
    const Extras kept(SourceFormat::pptx, {ExtraItem{"tc", "a14:rev", "1"}, ExtraItem{"tc", "marker", "2"},
                                           ExtraItem{"tcPr", "not a name", "3"}, ExtraItem{"tcPr", "r:id", "4"},
                                           ExtraItem{"tcPr/el", "a:ext", "<a:ext/>"}});
    TableCellData data;
    data.body = bodyOf({{TextRun::make("c", RunProps::empty())}});
    data.extras = kept;
    // The grid fills its frame exactly, so the loss below can come from the attributes alone.
    const auto model = makeRef<TableModel>(std::vector<int64_t>{1000000}, std::vector<int64_t>{400000},
                                           std::vector<TableModel::Row>{{makeRef<TableCellData>(std::move(data))}});
    const auto source = deck({
        real::root({"s1"}, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1"),
        real::slide("s1", "l1", {"tb"}),
        makeRef<TableObject>("tb", real::baseIn("s1", EmuFrame(0, 0, 1000000, 400000)), model),
    });

    const auto native = PptxNative::normalize(source, kNoBytes);
    // Two attributes go, a14:rev for its unbound prefix and the one whose name is not valid XML,
    // yet the table gets a single loss.
    EXPECT_EQ(native.losses(), (std::vector<CodecLoss>{loss("table", "s1", "tb")}));
    QStringList names;
    // Key and name are joined so the check also shows where in the cell an item belongs.
    for (const auto& item : native.presentation().require<TableObject>("tb")->model()->cellAt(0, 0).extras.items())
        names.append(item.key + "=" + item.name);
    // An attribute without a prefix needs no binding, r is bound in a new part, and the kept
    // element uses the bound prefix a.
    EXPECT_EQ(names, (QStringList{"tc=marker", "tcPr=r:id", "tcPr/el=a:ext"}));
}

TEST(PptxNativeTest, CorpusDecksNormaliseToValidDocumentsThatStayPut)
{
    const QStringList files = pellavo::formats::testing::pptxCorpusFiles();
    // Without corpus files the test is skipped, so it does not count as passed.
    if (files.isEmpty())
        GTEST_SKIP() << "no PPTX corpus here";
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        Package package = openPackageFile(path);
        const Presentation source = PptxReader::read(package).presentation;
        // An optional lets the result be made inside the check for exceptions and still be used
        // after it.
        std::optional<PptxNative> first;
        ASSERT_NO_THROW(first.emplace(PptxNative::normalize(source, kAllBytes)));
        // Slides may only go when their layout or master is missing, which a deck read from a real
        // file should not have.
        EXPECT_EQ(first->presentation().slides().size(), source.slides().size());
        // A deck already native comes back as it is, with nothing lost.
        const auto second = PptxNative::normalize(first->presentation(), kAllBytes);
        EXPECT_EQ(second.presentation(), first->presentation());
        // The message is put together only when the check fails, so front is not called on an
        // empty list.
        EXPECT_TRUE(second.losses().empty()) << second.losses().front().toString().toStdString();
    }
}

} // namespace pptx_native_test
