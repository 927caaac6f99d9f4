/*
 * Pins the value behaviour of the chart data types: enumeration names and indices, equality and
 * hash, copyWith and the exact text forms. Several cases share one pattern: start from a filled
 * base value, change one field at a time, and expect both the comparison and hash() to notice. Two
 * fields are expected to go unnoticed, the extras of a series and the bold flag of a text style.
 * Absent values, null colours and zero are kept apart throughout, because a chart with a gap is
 * not a chart with a zero.
 */
#include "model/base/hash.h"
#include "model/chart/chart_axis.h"
#include "model/chart/chart_data_labels.h"
#include "model/chart/chart_enums.h"
#include "model/chart/chart_grid.h"
#include "model/chart/chart_series.h"
#include "model/chart/chart_text_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace chart_values_test {

using namespace pellavo::model;

namespace {

// One real item makes these extras differ from the empty default, so keeping, dropping or
// comparing them has a visible effect.
Extras someExtras()
{
    return Extras(SourceFormat::pptx, {ExtraItem{"c:ser", "c:extLst", "<c:extLst/>"}});
}

// Each call creates new colour objects. The sample has a gap in both value lists and a null among
// the point colours, so comparison and hashing have to cope with missing entries as well as
// present ones.
ChartSeries sampleSeries()
{
    return ChartSeries{
        "Vendas",
        {1.0, std::nullopt, 3.5},
        ChartValues{0.5, 1.5, std::nullopt},
        FixedColor::make(0x4472c4),
        ChartPointColors{ThemeColor::make(ThemeColorRole::accent2), nullptr, FixedColor::make(0xff0000, 0.5)},
        Extras(),
    };
}

} // namespace

// ---- enumerations ----

TEST(ChartEnums, TextFormsNameTypeAndValueInDeclarationOrder)
{
    // The text is what toString returned and expected is the literal it must equal.
    struct Row { QString text; QString expected; };
    const Row rows[] = {
        {toString(ChartType::column), "ChartType.column"},
        {toString(ChartType::bar), "ChartType.bar"},
        {toString(ChartType::line), "ChartType.line"},
        {toString(ChartType::pie), "ChartType.pie"},
        {toString(ChartType::doughnut), "ChartType.doughnut"},
        {toString(ChartType::area), "ChartType.area"},
        {toString(ChartType::scatter), "ChartType.scatter"},
        {toString(ChartGrouping::clustered), "ChartGrouping.clustered"},
        {toString(ChartGrouping::stacked), "ChartGrouping.stacked"},
        {toString(ChartGrouping::percentStacked), "ChartGrouping.percentStacked"},
        {toString(LegendPosition::right), "LegendPosition.right"},
        {toString(LegendPosition::left), "LegendPosition.left"},
        {toString(LegendPosition::top), "LegendPosition.top"},
        {toString(LegendPosition::bottom), "LegendPosition.bottom"},
        {toString(DataLabelPosition::automatic), "DataLabelPosition.automatic"},
        {toString(DataLabelPosition::center), "DataLabelPosition.center"},
        {toString(DataLabelPosition::insideEnd), "DataLabelPosition.insideEnd"},
        {toString(DataLabelPosition::outsideEnd), "DataLabelPosition.outsideEnd"},
        {toString(ChartTextAlign::start), "ChartTextAlign.start"},
        {toString(ChartTextAlign::center), "ChartTextAlign.center"},
        {toString(ChartTextAlign::end), "ChartTextAlign.end"},
        {toString(ChartTextBaseline::top), "ChartTextBaseline.top"},
        {toString(ChartTextBaseline::middle), "ChartTextBaseline.middle"},
        {toString(ChartTextBaseline::bottom), "ChartTextBaseline.bottom"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports every wrong name.
    for (const auto& r : rows)
        EXPECT_EQ(r.text, r.expected);
}

TEST(ChartEnums, IndicesFollowDeclarationOrder)
{
    // Writers and the draw-list conversion use these indices.
    EXPECT_EQ(int(ChartType::scatter), 6);
    // A value in the middle is pinned besides the last one, so an insertion among the first chart
    // types shows up in both checks.
    EXPECT_EQ(int(ChartType::pie), 3);
    EXPECT_EQ(int(ChartGrouping::percentStacked), 2);
    EXPECT_EQ(int(LegendPosition::bottom), 3);
    EXPECT_EQ(int(DataLabelPosition::outsideEnd), 3);
    EXPECT_EQ(int(ChartTextAlign::end), 2);
    EXPECT_EQ(int(ChartTextBaseline::bottom), 2);
}

TEST(ChartEnums, NamesReadBackExactly)
{
    // The loops cast indices from 0 up to the last enumerator, so the values must be contiguous.
    // An enumerator appended after the one named in the bound is not visited until that bound is
    // changed.
    for (int i = 0; i <= int(ChartType::scatter); ++i) {
        const auto v = ChartType(i);
        // The lookup returns an optional. An unknown name gives nullopt, which never equals v, so
        // a failed lookup fails the test too.
        EXPECT_EQ(chartTypeFromName(chartTypeName(v)), v);
    }
    for (int i = 0; i <= int(ChartGrouping::percentStacked); ++i)
        EXPECT_EQ(chartGroupingFromName(chartGroupingName(ChartGrouping(i))), ChartGrouping(i));
    for (int i = 0; i <= int(LegendPosition::bottom); ++i)
        EXPECT_EQ(legendPositionFromName(legendPositionName(LegendPosition(i))), LegendPosition(i));
    for (int i = 0; i <= int(DataLabelPosition::outsideEnd); ++i)
        EXPECT_EQ(dataLabelPositionFromName(dataLabelPositionName(DataLabelPosition(i))), DataLabelPosition(i));
    for (int i = 0; i <= int(ChartTextAlign::end); ++i)
        EXPECT_EQ(chartTextAlignFromName(chartTextAlignName(ChartTextAlign(i))), ChartTextAlign(i));
    for (int i = 0; i <= int(ChartTextBaseline::bottom); ++i)
        EXPECT_EQ(chartTextBaselineFromName(chartTextBaselineName(ChartTextBaseline(i))), ChartTextBaseline(i));

    // Only the whole bare name in its exact case is accepted. The prefixed form that toString
    // produces is refused, and so are an empty text and "inside", a mere beginning of insideEnd.
    EXPECT_EQ(chartTypeFromName(u"Column"), std::nullopt);
    EXPECT_EQ(chartTypeFromName(u"ChartType.column"), std::nullopt);
    EXPECT_EQ(chartGroupingFromName(u"percentstacked"), std::nullopt);
    EXPECT_EQ(legendPositionFromName(u""), std::nullopt);
    EXPECT_EQ(dataLabelPositionFromName(u"inside"), std::nullopt);
}

// ---- axis and data labels ----

TEST(ChartAxis, DefaultIsAutomaticVisibleWithoutGridLines)
{
    const ChartAxis axis;
    EXPECT_EQ(axis.title, std::nullopt);
    EXPECT_EQ(axis.minimum, std::nullopt);
    EXPECT_EQ(axis.maximum, std::nullopt);
    EXPECT_EQ(axis.numberFormat, std::nullopt);
    EXPECT_FALSE(axis.gridLines);
    EXPECT_TRUE(axis.visible);
}

TEST(ChartAxis, EveryFieldTakesPartInEqualityAndHash)
{
    // Every optional is filled and both flags are true, so each change below can alter its field,
    // including clearing it.
    const ChartAxis base{"Eixo", 0.0, 100.0, true, "0.0%", true};
    // The pairs aim at easy confusions: "eixo" differs from "Eixo" only in case, and an absent
    // minimum must not count as the 0.0 in the base.
    const std::function<void(ChartAxis&)> changes[] = {
        [](ChartAxis& a) { a.title = std::nullopt; },
        [](ChartAxis& a) { a.title = QString("eixo"); },
        [](ChartAxis& a) { a.minimum = std::nullopt; },
        [](ChartAxis& a) { a.minimum = -1.0; },
        [](ChartAxis& a) { a.maximum = 99.0; },
        [](ChartAxis& a) { a.gridLines = false; },
        [](ChartAxis& a) { a.numberFormat = QString("General"); },
        [](ChartAxis& a) { a.visible = false; },
    };
    ChartAxis same = base;
    EXPECT_EQ(same, base);
    EXPECT_EQ(same.hash(), base.hash());
    for (size_t i = 0; i < std::size(changes); ++i) {
        // A fresh copy in each round keeps the changes from piling up, so a failure at index i
        // points at exactly one field.
        ChartAxis other = base;
        changes[i](other);
        EXPECT_NE(other, base) << i;
        // Unequal values may share a hash in general; for these small changes a match would
        // suggest that hash() leaves the field out.
        EXPECT_NE(other.hash(), base.hash()) << i;
    }
}

TEST(ChartAxis, CopyWithReplacesSetsAndClearsOnlyWhatIsGiven)
{
    const ChartAxis base{"Eixo", 0.0, 100.0, true, "0.0", true};

    EXPECT_EQ(base.copyWith({}), base);

    // A field left out of the argument keeps its value, while an empty optional clears it. The
    // empty optionals are therefore spelled out with their type; the maximum of 100.0 is not
    // mentioned and survives.
    const ChartAxis cleared = base.copyWith({.title = std::optional<QString>(),
                                             .minimum = std::optional<double>(),
                                             .numberFormat = std::optional<QString>()});
    EXPECT_EQ(cleared, (ChartAxis{std::nullopt, std::nullopt, 100.0, true, std::nullopt, true}));

    // The two flags cannot be absent in an axis, so they are given as plain bools, and false is a
    // real new value here, not "leave alone".
    const ChartAxis changed =
        base.copyWith({.maximum = std::optional<double>(50.0), .gridLines = false, .visible = false});
    EXPECT_EQ(changed, (ChartAxis{"Eixo", 0.0, 50.0, false, "0.0", false}));

    // Setting a field that was absent.
    EXPECT_EQ(ChartAxis().copyWith({.title = std::optional<QString>("Anos")}).title, QString("Anos"));
}

TEST(ChartAxis, TextFormListsFields)
{
    // Absent fields print as null, and the order is title, minimum, maximum, grid lines, number
    // format, visible. Whole doubles keep one decimal, as in 10.0, and texts stand without quotes.
    EXPECT_EQ(ChartAxis().toString(), QStringLiteral("ChartAxis(null, null, null, false, null, true)"));
    EXPECT_EQ((ChartAxis{"T", -2.5, 10.0, true, "0%", false}).toString(),
              QStringLiteral("ChartAxis(T, -2.5, 10.0, true, 0%, false)"));
}

TEST(ChartDataLabels, DefaultShowsNothingAtAutomaticPosition)
{
    const ChartDataLabels labels;
    EXPECT_FALSE(labels.showValue);
    EXPECT_FALSE(labels.showPercent);
    EXPECT_FALSE(labels.showCategory);
    EXPECT_EQ(labels.position, DataLabelPosition::automatic);
    EXPECT_EQ(labels.toString(), QStringLiteral("ChartDataLabels(false, false, false, DataLabelPosition.automatic)"));
}

TEST(ChartDataLabels, EqualityHashAndCopyWith)
{
    const ChartDataLabels base;
    EXPECT_EQ(base.copyWith({}), base);
    // Each variant differs from the default in a single field, so a field missing from the
    // comparison or the hash is caught on its own.
    const ChartDataLabels variants[] = {
        base.copyWith({.showValue = true}),
        base.copyWith({.showPercent = true}),
        base.copyWith({.showCategory = true}),
        base.copyWith({.position = DataLabelPosition::outsideEnd}),
    };
    for (const auto& v : variants) {
        EXPECT_NE(v, base);
        EXPECT_NE(v.hash(), base.hash());
    }
    EXPECT_EQ(variants[0], (ChartDataLabels{true, false, false, DataLabelPosition::automatic}));
    // Copying from a variant instead of the default shows that earlier changes are carried along:
    // outsideEnd stays although only the two flags are given.
    EXPECT_EQ(variants[3].copyWith({.showValue = true, .showCategory = true}),
              (ChartDataLabels{true, false, true, DataLabelPosition::outsideEnd}));
}

// ---- series ----

TEST(ChartSeries, EqualByValueWithColoursComparedByContent)
{
    const ChartSeries a = sampleSeries();
    const ChartSeries b = sampleSeries(); // fresh colour objects, equal content
    // Comparing two Refs compares the objects they point to by identity. This makes sure that the
    // equality below cannot come from shared colour objects.
    ASSERT_NE(a.color, b.color);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
}

TEST(ChartSeries, ExtrasTakeNoPartInEqualityOrHash)
{
    ChartSeries a = sampleSeries();
    ChartSeries b = sampleSeries();
    // The other series keeps its empty extras, so the two differ in this field alone.
    b.extras = someExtras();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
}

TEST(ChartSeries, EveryOtherFieldTakesPart)
{
    const ChartSeries base = sampleSeries();
    // Both an absent and an empty point colour list must differ from the filled one. Entry 1 is
    // null in the sample, so setting it compares null with a colour, and 0x4472c4 at 0.5 changes
    // nothing but the alpha.
    const std::function<void(ChartSeries&)> changes[] = {
        [](ChartSeries& s) { s.name = "vendas"; },
        [](ChartSeries& s) { s.values = {1.0, std::nullopt}; },
        [](ChartSeries& s) { s.values = {1.0, 0.0, 3.5}; }, // missing is not zero
        [](ChartSeries& s) { s.xValues = std::nullopt; },
        [](ChartSeries& s) { s.xValues = ChartValues{0.5, 1.5, 2.5}; },
        [](ChartSeries& s) { s.color = nullptr; },
        [](ChartSeries& s) { s.color = ThemeColor::make(ThemeColorRole::accent1); },
        [](ChartSeries& s) { s.color = FixedColor::make(0x4472c4, 0.5); },
        [](ChartSeries& s) { s.pointColors = std::nullopt; },
        [](ChartSeries& s) { s.pointColors = ChartPointColors{}; },
        [](ChartSeries& s) { (*s.pointColors)[1] = FixedColor::make(0); },
        [](ChartSeries& s) { (*s.pointColors)[0] = ThemeColor::make(ThemeColorRole::accent3); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        ChartSeries other = base;
        changes[i](other);
        EXPECT_NE(other, base) << i;
        // Checked in both directions because a null colour or absent list then stands once on the
        // left and once on the right.
        EXPECT_NE(base, other) << i;
        EXPECT_NE(other.hash(), base.hash()) << i;
    }
}

// NaN is unequal to itself, and the values are compared as numbers, so even a direct copy differs.
// Code that detects changes by comparing series will see one here every time.
TEST(ChartSeries, NanValueIsUnequalAcrossCopies)
{
    ChartSeries a = sampleSeries();
    a.values[0] = std::numeric_limits<double>::quiet_NaN();
    const ChartSeries b = a;
    EXPECT_NE(a, b);
}

TEST(ChartSeries, CopyWithKeepsNameAndValuesAndDropsExtras)
{
    ChartSeries base = sampleSeries();
    // With extras present in the source, the empty extras of the copies show that copyWith drops
    // them and did not merely find none.
    base.extras = someExtras();

    const ChartSeries same = base.copyWith({});
    // This equality says nothing about extras, since they take no part in it; that is why they are
    // checked separately.
    EXPECT_EQ(same, base);
    EXPECT_TRUE(same.extras.isEmpty());
    EXPECT_EQ(same.name, base.name);

    // A null Ref clears the colour, whereas leaving the field out keeps it, so copyWith has to
    // tell the two apart.
    const ChartSeries cleared = base.copyWith({.xValues = std::optional<ChartValues>(),
                                               .color = Ref<ColorValue>(),
                                               .pointColors = std::optional<ChartPointColors>()});
    EXPECT_EQ(cleared.xValues, std::nullopt);
    EXPECT_EQ(cleared.color, nullptr);
    EXPECT_EQ(cleared.pointColors, std::nullopt);
    EXPECT_EQ(cleared.values, base.values);
    EXPECT_TRUE(cleared.extras.isEmpty());

    // Held in a variable so that the result can be compared with this very object and not just
    // with an equal colour.
    const auto red = FixedColor::make(0xff0000);
    const ChartSeries recoloured = base.copyWith({.color = red});
    EXPECT_EQ(recoloured.color, red); // the very colour passed in
    EXPECT_EQ(recoloured.xValues, base.xValues);
    EXPECT_TRUE(recoloured.pointColors.has_value());
}

// ---- text style and grid ----

TEST(ChartTextStyle, BoldTakesNoPartInEqualityOrHash)
{
    // The two styles differ only in the last field, so code that relies on equality will not
    // notice a switch to bold.
    const ChartTextStyle a{12.0, FixedColor(0x595959), false};
    const ChartTextStyle b{12.0, FixedColor(0x595959), true};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
}

TEST(ChartTextStyle, SizeRgbAndAlphaTakePart)
{
    const ChartTextStyle a{12.0, FixedColor(0x595959), false};
    // One small change per row: half a unit of size, the lowest digit of the rgb value, and the
    // alpha with the same rgb.
    const ChartTextStyle variants[] = {
        {12.5, FixedColor(0x595959), false},
        {12.0, FixedColor(0x595958), false},
        {12.0, FixedColor(0x595959, 0.5), false},
    };
    for (const auto& v : variants) {
        EXPECT_NE(a, v);
        EXPECT_NE(a.hash(), v.hash());
    }
    // A colour built without an alpha prints as its hex digits alone.
    EXPECT_EQ(a.toString(), QStringLiteral("ChartTextStyle(12.0, FixedColor(#595959), false)"));
}

TEST(ChartGrid, ComparesListsAndRowsEntryByEntry)
{
    const ChartGrid a{{"Jan", "Fev"}, {"A", "B"}, {{1.0, std::nullopt}, {2.0, 3.0}}};
    const ChartGrid b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());

    // The second variant has one name but still two rows, so the lists are compared as they stand,
    // with no need for matching lengths. The third puts 0.0 where the base has a gap, and the
    // fourth shortens a row, which must not pass as a row with a missing entry.
    const ChartGrid variants[] = {
        {{"Jan", "Mar"}, {"A", "B"}, {{1.0, std::nullopt}, {2.0, 3.0}}},
        {{"Jan", "Fev"}, {"A"}, {{1.0, std::nullopt}, {2.0, 3.0}}},
        {{"Jan", "Fev"}, {"A", "B"}, {{1.0, 0.0}, {2.0, 3.0}}},
        {{"Jan", "Fev"}, {"A", "B"}, {{1.0, std::nullopt}, {2.0}}},
        {{"Jan", "Fev"}, {"A", "B"}, {{1.0, std::nullopt, 3.0, 2.0}}}, // same entries, other rows
    };
    for (const auto& v : variants) {
        EXPECT_NE(a, v);
        EXPECT_NE(a.hash(), v.hash());
    }
}

} // namespace chart_values_test
