/*
 * Checks how changing the slide size rewrites a presentation, first through whole edits and then
 * through the scaler that does the arithmetic. Most edit tests build a small deck, ask
 * SlideOps::changeSlideSize for a Change, apply it and compare the resulting presentation with the
 * untouched original. The expected numbers follow one pattern: a uniform factor that lets the old
 * slide fit inside the new one, then an offset that centres the result. Comparisons between Ref
 * values test identity, so they show that unaffected parts are shared rather than rebuilt.
 */
#include "model/edits/length_scaler.h"
#include "model/edits/slide_ops.h"

#include "model/edits/table_ops.h"
#include "model/entity/model_limits.h"
#include "model/objects/table_object.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace slide_size_test {

using namespace pellavo::model;
using namespace pellavo::model::testing::real;

namespace {

// Both sizes have the same height, so the width ratio alone decides the result: 9144000 / 12192000
// = 0.75 one way, and 1 the other way, where the height ratio is the smaller one.
const SlideSize kWide{12192000, 6858000};
const SlideSize kStandard{9144000, 6858000};

// Sizes are in hundredths of a point, so 2400 means 24 pt. Other run properties stay unset.
Ref<RunProps> sized(int size)
{
    RunProps r;
    r.size = size;
    return makeRef<RunProps>(std::move(r));
}

// Builds a single paragraph with a single run, which is the shape runSize relies on when it reads
// the size back.
Ref<TextBody> textOfSize(int size)
{
    return TextBody::empty()->copyWith({.content = TextContent::make({Paragraph::make(
        ParagraphAttrs::defaults()->copyWith({.key = 1}), {TextRun::make("texto", sized(size))})})});
}

// Sets just the default level, the one the master test reads back.
Ref<TextLevels> levelsOfSize(int size)
{
    TextLevels levels;
    levels.defaultLevel = makeRef<TextLevelStyle>(TextLevelStyle{ParagraphProps::empty(), sized(size)});
    return makeRef<TextLevels>(std::move(levels));
}

// Needs a first paragraph with a first run and an explicit size; the optional is dereferenced
// without a check, so use it on bodies made by textOfSize.
int runSize(const Ref<TextBody>& body)
{
    return *body->paragraphs()[0]->runs[0]->props->size;
}

// full covers the whole wide slide; g (with member gm) sits on the slide; the
// master has body and notes text styles; s1 has notes in 24 pt.
Presentation deck(const SlideSize& size = kWide)
{
    // The frame follows the size argument, so this shape fills the slide whichever size the deck
    // is built with.
    ObjectBase fullBase = baseIn("s1", EmuFrame(0, 0, size.width, size.height));
    ObjectBase groupBase = baseIn("s1", EmuFrame(1000, 2000, 400000, 800000, 90));
    // The parent here is the group, not the slide, so this frame is expressed in the group's own
    // child coordinates (the 1000 by 1000 rectangle given below).
    ObjectBase memberBase = baseIn("g", EmuFrame(10, 20, 300, 400));
    return Presentation::fromEntities(
        {root({"s1"}, {"m1"})->copyWith({.slideSize = size}), theme("t1"),
         makeRef<Master>("m1", "Mestre", "t1", ColorMap{}, nullptr, QStringList{}, QStringList{"l1"},
                         MasterTextStyles{{TextStyleRole::body, levelsOfSize(2000)},
                                          {TextStyleRole::notes, levelsOfSize(1200)}}),
         layout("l1", "m1"), slide("s1", "l1", {"full", "g"}, {}, textOfSize(2400)),
         shapeWith("full", fullBase, textOfSize(2400)),
         makeRef<GroupObject>("g", groupBase, QStringList{"gm"}, EmuRect{0, 0, 1000, 1000}),
         shapeWith("gm", memberBase, textOfSize(1001))});
}

} // namespace

// Factor is min(0.75, 1) = 0.75. The scaled height is 5143500, which leaves 1714500 EMU free, and
// half of that, 857250, goes above the content.
TEST(SlideSizeChange, WideToStandardScalesByThreeQuartersAndCentresVertically)
{
    const Presentation p = deck();
    const Change change = SlideOps::changeSlideSize(p, kStandard);
    EXPECT_EQ(change.name(), ChangeName{EditName::changeSlideSize});
    const Presentation next = p.apply(change);

    EXPECT_EQ(next.require<DocumentRoot>("doc")->slideSize(), kStandard);
    const auto full = next.require<ShapeObject>("full");
    // Offset y is one eighth of the height.
    EXPECT_EQ(full->base().frame, EmuFrame(0, 857250, 9144000, 5143500));
    EXPECT_EQ(runSize(full->text()), 1800);

    const auto group = next.object("g");
    // Position is scaled first and then offset: x = 1000 * 0.75 = 750, y = 2000 * 0.75 + 857250 =
    // 858750. The rotation of 90 is an angle and stays.
    EXPECT_EQ(group->base().frame, EmuFrame(750, 858750, 300000, 600000, 90));
    const auto member = next.require<ShapeObject>("gm");
    // The group's outer frame already shrinks its contents, so scaling the member's frame as well
    // would apply the factor twice. Its text size has no such mapping and is scaled directly.
    EXPECT_EQ(member->base().frame, p.object("gm")->base().frame);
    EXPECT_EQ(runSize(member->text()), 751); // 750.75

    // Notes, and the master's notes style, are not scaled.
    EXPECT_EQ(next.slide("s1"), p.slide("s1"));
    // Body style 2000 * 0.75 = 1500. The notes entry must be the very same object as before.
    const auto master = next.master("m1");
    EXPECT_EQ(*master->textStyles().at(TextStyleRole::body)->defaultLevel->run->size, 1500);
    EXPECT_EQ(master->textStyles().at(TextStyleRole::notes), p.master("m1")->textStyles().at(TextStyleRole::notes));
}

// The factor is min(12192000 / 9144000, 1) = 1, so nothing is resized. The spare width of 3048000
// is split evenly, which moves the content right by 1524000.
TEST(SlideSizeChange, StandardToWideOnlyMovesTopLevelFrames)
{
    const Presentation p = deck(kStandard);
    const Change change = SlideOps::changeSlideSize(p, kWide);
    QStringList ids;
    for (const EntityOp& op : change.ops())
        ids.push_back(op.id);
    // Sorted because the check is about which entities are touched, not about the order of the
    // operations. An extra or repeated operation would still show up in the list.
    ids.sort();
    // Factor 1: texts and styles stay, only frames of top-level objects and the root.
    EXPECT_EQ(ids, (QStringList{"doc", "full", "g"}));
    const Presentation next = p.apply(change);
    EXPECT_EQ(next.object("full")->base().frame, EmuFrame(1524000, 0, 9144000, 6858000));
    EXPECT_EQ(next.require<ShapeObject>("full")->text(), p.require<ShapeObject>("full")->text());
}

TEST(SlideSizeChange, SameSizeIsEmptyAndWithoutScalingOnlyTheRootChanges)
{
    const Presentation p = deck();
    // An empty change still carries its edit name.
    const Change same = SlideOps::changeSlideSize(p, kWide);
    EXPECT_TRUE(same.isEmpty());
    EXPECT_EQ(same.name(), ChangeName{EditName::changeSlideSize});

    // Passing false turns scaling off: one operation on the root stores the new size, and frames
    // and texts are left as they are.
    const Change plain = SlideOps::changeSlideSize(p, kStandard, false);
    ASSERT_EQ(plain.ops().size(), 1u);
    EXPECT_EQ(plain.ops()[0].id, "doc");
    EXPECT_EQ(p.apply(plain).require<DocumentRoot>("doc")->slideSize(), kStandard);
}

// Each side may range from 914400 to 51206400, both ends included. The lower and upper limits
// report different keys, and the exception carries the offending value.
TEST(SlideSizeChange, SidesOutsideTheLimitsAreRefusedWidthFirst)
{
    const Presentation p = deck();
    struct Row {
        SlideSize size;
        const char* key; // null: accepted
        int64_t value;
    };
    // The third row breaks both limits at once and expects the width's key and value, which pins
    // the order of the checks. The last row sits exactly on both limits and must pass.
    const Row rows[] = {
        {{914399, 6858000}, "slideSideMin", 914399},
        {{51206401, 6858000}, "slideSide", 51206401},
        {{914399, 51206401}, "slideSideMin", 914399},
        {{9144000, 914399}, "slideSideMin", 914399},
        {{914400, 51206400}, nullptr, 0},
    };
    for (const Row& row : rows) {
        if (!row.key) {
            EXPECT_NO_THROW((void)SlideOps::changeSlideSize(p, row.size));
            continue;
        }
        try {
            (void)SlideOps::changeSlideSize(p, row.size);
            // Reached when no exception was thrown, so a missing refusal is recorded as a failure
            // instead of passing silently.
            ADD_FAILURE() << row.key;
        } catch (const ModelLimitException& e) {
            EXPECT_EQ(e.key(), QString::fromLatin1(row.key));
            EXPECT_EQ(e.value(), row.value);
        }
    }
}

TEST(LengthScaler, RoundsHalvesAwayFromZeroAndKeepsUnscaledValues)
{
    const LengthScaler half{0.5};
    // 1001 * 0.5 = 500.5 becomes 501, and -3 * 0.5 = -1.5 becomes -2. Rounding towards positive
    // infinity would give -1 for the second.
    EXPECT_EQ(*half.run(sized(1001))->size, 501);
    EXPECT_EQ(half.scale(int64_t(-3)), -2);
    EXPECT_EQ(half.scale(std::optional<int64_t>()), std::nullopt);

    RunProps kerned;
    kerned.kerning = 1200;
    kerned.letterSpacing = 0;
    const auto kernedRef = makeRef<RunProps>(kerned);
    // Kerning is not treated as a length to scale, and a zero letter spacing stays zero. With
    // nothing changed, the scaler hands back the same object, not an equal copy.
    EXPECT_EQ(half.run(kernedRef), kernedRef);

    ParagraphProps spaced;
    // A percentage is relative to the text size and is kept, while spacing in points and the
    // negative indent are halved.
    spaced.lineSpacing = TextSpacing::ofPercent(90000);
    spaced.spaceBefore = TextSpacing::ofPoints(600);
    spaced.indent = -457200;
    const auto paragraph = half.paragraph(makeRef<ParagraphProps>(spaced));
    EXPECT_EQ(paragraph->lineSpacing, TextSpacing::ofPercent(90000));
    EXPECT_EQ(paragraph->spaceBefore, TextSpacing::ofPoints(300));
    EXPECT_EQ(paragraph->indent, -228600);
    EXPECT_EQ(half.paragraph(ParagraphProps::empty()), ParagraphProps::empty());
    EXPECT_EQ(half.appearance(AppearanceProps::empty()), AppearanceProps::empty());
    EXPECT_EQ(half.stroke(StrokeProps::empty()), StrokeProps::empty());
}

// DocumentDefaults starts out empty, so the values read below come from the format defaults. They
// must be written into the document's own defaults in scaled form, because the format defaults
// themselves stay unchanged.
TEST(LengthScaler, RootMakesInheritedFormatLengthsExplicit)
{
    const auto root = makeRef<DocumentRoot>(kWide, DocumentMetadata{}, QStringList{}, QStringList{},
                                            DocumentDefaults{}, FormatDefaults::ooxml());
    const auto scaled = LengthScaler{0.5}.root(root, kStandard);
    EXPECT_EQ(scaled->slideSize(), kStandard);
    // Half of the usual OOXML line width of 9525 is 4762.5, which rounds to 4763.
    EXPECT_EQ(scaled->defaults().appearance->stroke->width, 4763);
    EXPECT_EQ(scaled->defaults().body->insetLeft, 45720);
    EXPECT_EQ(scaled->defaults().body->insetTop, 22860);
    EXPECT_EQ(scaled->defaults().levels->defaultLevel->run->size, 900);
    EXPECT_EQ(scaled->formatDefaults(), FormatDefaults::ooxml());
}

TEST(SlideSizeChange, NamedStylesAndTablesAreScaled)
{
    RunProps run;
    run.size = 2000;
    const auto styled = makeRef<NamedStyle>("y1", "y1", std::nullopt, StyleFamily::graphic, std::nullopt, nullptr,
                                            nullptr, nullptr, makeRef<RunProps>(run));
    // This style has no size to scale, so the edit must leave the very same entity in place.
    const auto unsized = style("y2");
    auto model = TableOps::newTable(2, 1, 1000000);
    // Copies the cell data so that it can be edited; withCell then returns the model that contains
    // the edited cell.
    TableCellData cell = *model->cellRefAt(0, 0);
    StrokeProps border;
    border.width = 12700;
    cell.borderTop = makeRef<StrokeProps>(border);
    cell.body = textOfSize(1000);
    model = TableOps::withCell(model, 0, 0, makeRef<TableCellData>(cell));
    const auto table = makeRef<TableObject>("tb", baseIn("s1", EmuFrame(0, 0, 1000000, 370840)), model);
    const Presentation p = Presentation::fromEntities(
        {root({"s1"}, {"m1"}), theme("t1"), master("m1", "t1", {"l1"}), layout("l1", "m1"),
         slide("s1", "l1", {"tb"}), table, styled, unsized});

    // Both sides are halved, so the factor is 0.5 and the centring offset is zero on both axes.
    const Presentation next = p.apply(SlideOps::changeSlideSize(p, SlideSize{6096000, 3429000}));
    EXPECT_EQ(next.require<NamedStyle>("y1")->run()->size, 1000);
    EXPECT_EQ(next["y2"], p["y2"]);
    const auto scaled = next.require<TableObject>("tb")->model();
    // The table's width of 1000000 was split over two columns of 500000, each now 250000. Columns
    // and rows shrink with the outer frame, so their sums still match it.
    EXPECT_EQ(scaled->columnWidths, (std::vector<int64_t>{250000, 250000}));
    EXPECT_EQ(scaled->rowHeights, (std::vector<int64_t>{185420}));
    EXPECT_EQ(scaled->cellAt(0, 0).borderTop->width, 6350);
    EXPECT_EQ(runSize(scaled->cellAt(0, 0).body), 500);
    EXPECT_EQ(next.object("tb")->base().frame, EmuFrame(0, 0, 500000, 185420));
}

} // namespace slide_size_test
