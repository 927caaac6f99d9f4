/*
 * Checks how a chart model turns into a ResolvedChart: the colours that series and points receive,
 * the text tones and font that are filled in, the model sizes that are refused, and how a slide
 * object leads to the result. The model cases build a ChartModel by hand and give it either to
 * resolveModel, with a colour function that records its questions, or to standalone, whose colours
 * are compared with the office theme. The deck cases build a small presentation and go through
 * Resolver, so colour and font have to come from the theme at the end of the slide's chain.
 */
#include "model/entity/model_limits.h"
#include "model/objects/chart_object.h"
#include "model/resolve/chart_resolution.h"
#include "model/resolve/content_resolvers.h"
#include "model/resolve/resolver.h"
#include "model/style/color_map.h"
#include "model/style/color_math.h"
#include "model/style/theme_colors.h"

#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace chart_resolution_test {

using namespace pellavo::model;

namespace {

using K = ColorAdjustmentKind;

// Colour, x values and point colours are all left absent, so any colour seen in a result was
// supplied by the resolver.
ChartSeries plainSeries(int points)
{
    return ChartSeries{QStringLiteral("s"), ChartValues(size_t(points), 1.0), std::nullopt, nullptr, std::nullopt, {}};
}

// A colour function that records what it was asked and answers with a counter.
struct Recorder {
    // Kept in call order; the tests use a position in this list as a series index.
    std::vector<Ref<ColorValue>> asked;
    ColorFunction function()
    {
        // The lambda holds a pointer to this Recorder, so the Recorder must outlive the function
        // and must not be moved meanwhile.
        return [this](const Ref<ColorValue>& c) {
            asked.push_back(c);
            // The size is read after the push, so the first answer is FixedColor 1, the second 2,
            // and no two answers are equal.
            return FixedColor::make(int64_t(asked.size()));
        };
    }
};

// A null colour yields false instead of being dereferenced. Adjustments must match exactly, so an
// empty list demands the bare accent.
bool isTheme(const Ref<ColorValue>& c, ThemeColorRole role, std::vector<ColorAdjustment> adjustments)
{
    return c && *c == ThemeColor(role, std::move(adjustments));
}

} // namespace

// The index splits into accent = index % 6 and shade round = index / 6. Index 14 is 2 * 6 + 2,
// hence accent3 in the third round; 35 is the last combination, and 36 starts over.
TEST(ChartResolution, DefaultColoursCycleAccentsThenShades)
{
    EXPECT_EQ(*ChartResolution::defaultColor(0), ThemeColor(ThemeColorRole::accent1));
    EXPECT_EQ(*ChartResolution::defaultColor(5), ThemeColor(ThemeColorRole::accent6));
    EXPECT_EQ(*ChartResolution::defaultColor(6), ThemeColor(ThemeColorRole::accent1, {{K::lumMod, 60000}}));
    EXPECT_EQ(*ChartResolution::defaultColor(14),
              ThemeColor(ThemeColorRole::accent3, {{K::lumMod, 80000}, {K::lumOff, 20000}}));
    EXPECT_EQ(*ChartResolution::defaultColor(35), ThemeColor(ThemeColorRole::accent6, {{K::lumMod, 50000}}));
    EXPECT_EQ(*ChartResolution::defaultColor(36), *ChartResolution::defaultColor(0));
}

TEST(ChartResolution, UncolouredSeriesTakeDefaultColours)
{
    ChartModel model;
    for (int i = 0; i < 7; ++i)
        model.series.push_back(plainSeries(2));
    // One series with its own colour in the middle shows that it still uses up its position:
    // series 3 gets accent4, not accent3.
    model.series[2] = model.series[2].copyWith({.color = FixedColor::make(0x123456)});
    Recorder rec;
    const auto r = ChartResolution::resolveModel(makeRef<ChartModel>(model), rec.function(), "Inter");
    ASSERT_EQ(r.seriesColors.size(), 7u);
    // More questions than series are allowed, but the series colours must be asked for first and
    // in series order.
    ASSERT_GE(rec.asked.size(), 7u);
    // The cast relies on the accent roles being consecutive in the enumeration, so accent1 + 3 is
    // accent4.
    for (int i : {0, 1, 3, 4, 5})
        EXPECT_TRUE(isTheme(rec.asked[size_t(i)], ThemeColorRole(int(ThemeColorRole::accent1) + i), {})) << i;
    EXPECT_EQ(*rec.asked[2], FixedColor(0x123456));
    EXPECT_TRUE(isTheme(rec.asked[6], ThemeColorRole::accent1, {{K::lumMod, 60000}}));
    EXPECT_EQ(r.fontFamily, QStringLiteral("Inter"));
}

TEST(ChartResolution, PointColoursComeFromTheFirstSeriesOnly)
{
    ChartModel model;
    model.type = ChartType::pie;
    model.categories = {"a", "b", "c"};
    ChartSeries first = plainSeries(3);
    // Two colours for three points: the last point has to fall back to the default for index 2,
    // which is accent3.
    first.pointColors = ChartPointColors{FixedColor::make(0xFF0000), FixedColor::make(0x00FF00)};
    ChartSeries second = plainSeries(3);
    // This list does have a third entry, so a fallback that looked into later series would return
    // FixedColor 3 and fail the last check.
    second.pointColors = ChartPointColors{FixedColor::make(1), FixedColor::make(2), FixedColor::make(3)};
    model.series = {first, second};
    const auto r = ResolvedChart::standalone(makeRef<ChartModel>(model));
    ASSERT_EQ(r.pointColors.size(), 3u);
    EXPECT_EQ(*r.pointColors[0], FixedColor(0xFF0000));
    EXPECT_EQ(*r.pointColors[1], FixedColor(0x00FF00));
    EXPECT_EQ(*r.pointColors[2], *ThemeColor(ThemeColorRole::accent3).toFixed(ThemeColors::office()));
}

// With no series to count points from, the four categories alone decide how many point colours
// there are.
TEST(ChartResolution, ChartWithoutSeriesHasAColourPerCategory)
{
    ChartModel model;
    model.categories = {"a", "b", "c", "d"};
    const auto r = ResolvedChart::standalone(makeRef<ChartModel>(model));
    EXPECT_TRUE(r.seriesColors.empty());
    EXPECT_EQ(r.pointColors.size(), 4u);
}

TEST(ChartResolution, StandaloneSettlesTheTextTones)
{
    const auto r = ResolvedChart::standalone(makeRef<ChartModel>());
    const auto& office = ThemeColors::office();
    // In each of these three tones lumMod and lumOff add up to 100000. They differ in the offset:
    // 35000 for text, 75000 for the axis and 85000 for the grid.
    EXPECT_EQ(*r.textColor, *ThemeColor(ThemeColorRole::text1, {{K::lumMod, 65000}, {K::lumOff, 35000}}).toFixed(office));
    EXPECT_EQ(*r.gridColor, *ThemeColor(ThemeColorRole::text1, {{K::lumMod, 15000}, {K::lumOff, 85000}}).toFixed(office));
    EXPECT_EQ(*r.axisColor, *ThemeColor(ThemeColorRole::text1, {{K::lumMod, 25000}, {K::lumOff, 75000}}).toFixed(office));
    EXPECT_EQ(*r.backgroundColor, FixedColor(office.rgbOf(ThemeSlot::light1)));
    EXPECT_EQ(r.fontFamily, QStringLiteral("Liberation Sans"));
    // Resolving is deterministic: two runs are equal values.
    EXPECT_EQ(r, ResolvedChart::standalone(makeRef<ChartModel>()));
}

TEST(ChartResolution, RefusesModelsBeyondTheLimits)
{
    ChartModel model;
    for (int i = 0; i < 50; ++i)
        model.series.push_back(plainSeries(201));
    // A plain EXPECT_THROW would not give access to the key and value carried by the exception.
    try {
        (void)ResolvedChart::standalone(makeRef<ChartModel>(model));
        FAIL() << "a model of 50 x 201 points must be refused";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), QStringLiteral("chartPoints"));
        // The reported value is the total over all series, 10050, not the length of one series.
        EXPECT_EQ(e.value(), 50 * 201);
    }
    // One series of 201 points remains, far below the total refused above, so the second refusal
    // is about the 10001 categories.
    model.series.resize(1);
    model.categories = std::vector<QString>(10001, QStringLiteral("c"));
    EXPECT_THROW((void)ResolvedChart::standalone(makeRef<ChartModel>(model)), ModelLimitException);
}

TEST(ChartResolution, IsTheChartContentResolver)
{
    // Function addresses are compared, so registering a wrapper around resolve would fail here.
    EXPECT_EQ(contentResolverOf(ObjectType::chart), &ChartResolution::resolve);
}

// --- in a deck ---------------------------------------------------------------

namespace {

namespace real = pellavo::model::testing::real;

// Without a body font the theme names none, and the resolver has to find a fallback.
Presentation deckWithChart(std::optional<ThemeFontSpec> bodyFont)
{
    ChartModel model;
    model.categories = {"a", "b"};
    model.series = {plainSeries(2)};
    const auto colors = ThemeColors::office().withSlot(ThemeSlot::accent1, 0x112233);
    // The ids form the chain c1, s1, l1, m1, t1 from chart to theme. Renaming one end of a link
    // cuts the chart off from the theme under test.
    return real::unchecked({
        real::root({QStringLiteral("s1")}, {QStringLiteral("m1")}),
        makeRef<DeckTheme>(QStringLiteral("t1"), QStringLiteral("Tema"), colors, std::nullopt, std::move(bodyFont),
                           std::nullopt, std::vector<Ref<Fill>>{}, 0),
        real::master(QStringLiteral("m1"), QStringLiteral("t1"), {QStringLiteral("l1")}),
        real::layout(QStringLiteral("l1"), QStringLiteral("m1")),
        real::slide(QStringLiteral("s1"), QStringLiteral("l1"), {QStringLiteral("c1")}),
        makeRef<ChartObject>(QStringLiteral("c1"), real::baseIn(QStringLiteral("s1")), makeRef<ChartModel>(model)),
    });
}

} // namespace

TEST(ChartResolution, ResolvedObjectCarriesTheChartInTheSlidesTheme)
{
    const Presentation deck = deckWithChart(ThemeFontSpec{QStringLiteral("Inter")});
    Resolver resolver(deck);
    const auto object = resolver.resolveObject(QStringLiteral("c1"));
    // ASSERT ends the test here, so the lines below never dereference an empty result.
    ASSERT_TRUE(object);
    const auto chart = object->chart();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->fontFamily, QStringLiteral("Inter"));
    EXPECT_EQ(chart->seriesColors.at(0)->rgb, 0x112233); // the deck's accent1, not the built-in one

    const Presentation noFont = deckWithChart(std::nullopt);
    Resolver other(noFont);
    EXPECT_EQ(other.resolveObject(QStringLiteral("c1"))->chart()->fontFamily, QStringLiteral("Liberation Sans"));
}

TEST(ChartResolution, OtherObjectsHaveNoChartContent)
{
    const Presentation deck = deckWithChart(std::nullopt);
    const ObjectResolution context = Resolver(deck).resolutionForSlide(QStringLiteral("s1"));
    // This shape is not added to the deck; resolve receives it directly, together with the context
    // of slide s1.
    const auto shape = real::shape(QStringLiteral("x"), QStringLiteral("s1"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(ChartResolution::resolve(context, *shape)));
}

} // namespace chart_resolution_test
