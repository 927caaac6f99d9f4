#include "formats/convert/conversion.h"
#include "formats/convert/pptx_conversion_losses.h"
#include "formats/tests/fake_codec.h"

#include "model/objects/table_object.h"
#include "model/style/appearance_props.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/table/table_cell_data.h"
#include "model/table/table_model.h"
#include "model/tests/real_deck.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"

#include <gtest/gtest.h>

namespace pptx_conversion_losses_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
using namespace pellavo::model;
namespace real = pellavo::model::testing::real;

namespace {

Ref<Fill> radial(bool elliptical)
{
    return GradientFill::make(GradientKind::radial,
                              {ColorStop{0, FixedColor::make(0xFFFFFF)}, ColorStop{1, FixedColor::make(0x000032)}}, 0,
                              0.5, 0.85, elliptical);
}

Ref<SlideObject> filled(const QString& id, const QString& parent, Ref<Fill> fill, EmuFrame frame,
                        std::optional<PlaceholderLink> placeholder = std::nullopt)
{
    ObjectBase base = real::baseIn(parent, frame);
    AppearanceProps look;
    look.fill = std::move(fill);
    base.appearance = makeRef<AppearanceProps>(look);
    base.placeholder = placeholder;
    return real::shapeWith(id, std::move(base));
}

Ref<SlideObject> table(const QString& id, const QString& parent, std::vector<int64_t> rows, int64_t frameHeight)
{
    std::vector<TableModel::Row> grid;
    for (size_t i = 0; i < rows.size(); ++i) {
        TableCellData cell;
        cell.body = TextBody::plain(QStringLiteral("text"));
        grid.push_back({makeRef<TableCellData>(std::move(cell))});
    }
    auto model = makeRef<TableModel>(std::vector<int64_t>{3000000}, std::move(rows), std::move(grid));
    return makeRef<TableObject>(id, real::baseIn(parent, EmuFrame(0, 0, 3000000, frameHeight)), std::move(model));
}

Ref<SlideObject> dated(const QString& id, const QString& parent, std::optional<PlaceholderLink> placeholder = std::nullopt)
{
    ObjectBase base = real::baseIn(parent);
    base.placeholder = placeholder;
    const auto run = TextRun::make(QString(QChar(0xFFFC)), RunProps::withField(RunProps::empty(), FieldKind::dateTime));
    return real::shapeWith(id, std::move(base),
                           TextBody::empty()->copyWith(
                               {.content = TextContent::make({Paragraph::make(ParagraphAttrs::defaults(), {run})})}));
}

CodecLoss loss(const char* kind, const char* slide, std::optional<QString> entity)
{
    return CodecLoss{QString::fromLatin1(kind), QString::fromLatin1(slide), std::move(entity)};
}

} // namespace

// What a copy in PPTX draws otherwise: an oval gradient drawn round wherever a slide shows
// it (its own objects, the master's and layout's drawings, the background it inherits), a
// date outside the date box on a slide that hides the date, and a table whose rows share out
// its frame with one row sized by its text alone.
TEST(PptxConversionLosses, OvalGradientsDatesAndTableRowsWhereASlideShowsThem)
{
    const EmuFrame wide(0, 0, 4000000, 2000000);
    const EmuFrame square(0, 0, 2000000, 2020000); // within a hundredth: drawn round anyway
    Ref<Master> master = makeRef<Master>(QStringLiteral("m1"), QStringLiteral("Mestre"), QStringLiteral("t1"), ColorMap{},
                                         radial(true),
                                         QStringList{QStringLiteral("glow"), QStringLiteral("title"),
                                                     QStringLiteral("today"), QStringLiteral("dateBox")},
                                         QStringList{QStringLiteral("l1")});
    auto hidesMaster = makeRef<Slide>(QStringLiteral("s3"), QStringLiteral("l1"), QString(), false,
                                      makeRef<ColorFill>(FixedColor::make(0x112233)), std::nullopt, false,
                                      QStringList{});
    SlideFooter withDate;
    withDate.showDate = true;
    auto showsDate = makeRef<Slide>(QStringLiteral("s2"), QStringLiteral("l1"), QString(), false, nullptr, std::nullopt,
                                    true, QStringList{}, nullptr, AnimationTimeline::empty(), std::nullopt, withDate);
    const Presentation deck = real::unchecked({
        real::root({QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}, {QStringLiteral("m1")}),
        real::theme(QStringLiteral("t1")),
        master,
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        // Drawn on every slide that shows the master; a placeholder is not.
        filled(QStringLiteral("glow"), QStringLiteral("m1"), radial(true), wide),
        filled(QStringLiteral("title"), QStringLiteral("m1"), radial(true), wide,
               PlaceholderLink{PlaceholderRole::title, 0}),
        // A date in a text box shows on every slide of a PPTX copy; the date box only where asked.
        dated(QStringLiteral("today"), QStringLiteral("m1")),
        dated(QStringLiteral("dateBox"), QStringLiteral("m1"), PlaceholderLink{PlaceholderRole::date, 0}),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"),
                    {QStringLiteral("oval"), QStringLiteral("round"), QStringLiteral("circle"), QStringLiteral("auto"),
                     QStringLiteral("sized"), QStringLiteral("exact")}),
        filled(QStringLiteral("oval"), QStringLiteral("s1"), radial(true), wide),
        filled(QStringLiteral("round"), QStringLiteral("s1"), radial(true), square),
        filled(QStringLiteral("circle"), QStringLiteral("s1"), radial(false), wide),
        // A row as tall as its text in a frame taller than the rows: lost. Rows that all have
        // heights, or that fill the frame exactly, are written as they are drawn.
        table(QStringLiteral("auto"), QStringLiteral("s1"), {0, 370840, 370840}, 3000000),
        table(QStringLiteral("sized"), QStringLiteral("s1"), {370840, 370840}, 3000000),
        table(QStringLiteral("exact"), QStringLiteral("s1"), {0, 370840}, 370840),
        showsDate,
        hidesMaster,
    });
    EXPECT_EQ(pptxConversionLosses(deck),
              (std::vector<CodecLoss>{
                  loss("ovalGradient", "s1", std::nullopt), loss("ovalGradient", "s1", QStringLiteral("glow")),
                  loss("hiddenDate", "s1", QStringLiteral("today")), loss("ovalGradient", "s1", QStringLiteral("oval")), loss("tableRowHeights", "s1", QStringLiteral("auto")),
                  loss("ovalGradient", "s2", std::nullopt), loss("ovalGradient", "s2", QStringLiteral("glow"))}));

    // The report of a copy in PPTX names them by slide, its preview too; a copy in ODP keeps them.
    FakeCodec pptx(QStringLiteral("pptx"), PackageKind::opc);
    const auto generators = [&](const QString& format) -> DocumentCodec* {
        return format == QLatin1String("pptx") ? &pptx : nullptr;
    };
    const ConversionReport after =
        ConversionReport::afterConversion(deck, QStringLiteral("pptx"), QStringLiteral("odp"), std::nullopt, {});
    ASSERT_EQ(after.groups().size(), 2u);
    EXPECT_EQ(after.groups()[0].toString(), QStringLiteral("slide 1: ovalGradient 3, hiddenDate 1, tableRowHeights 1"));
    EXPECT_EQ(after.groups()[1].toString(), QStringLiteral("slide 2: ovalGradient 2"));
    EXPECT_EQ(ConversionResult::preview(deck, QStringLiteral("pptx"), QStringLiteral("odp"), std::nullopt, generators, {})
                  .report,
              after);
    EXPECT_TRUE(ConversionReport::afterConversion(deck, QStringLiteral("odp"), QStringLiteral("odp"), std::nullopt, {})
                    .losses()
                    .empty());
}

} // namespace pptx_conversion_losses_test
