/*
 * Lays out small charts and checks the resulting scene, a flat list of shapes and texts, by
 * colour, alignment and position. A model is resolved to fix its colours, then laid out in a frame
 * of given width and height, often with a text measure whose widths are easy to work out by hand.
 * Lengths scale with a unit k taken from the frame's short side, and many expectations are written
 * for k = 1. Coordinates grow rightwards and downwards, so a higher bar top has a smaller y. Items
 * come in drawing order, and several checks depend on it: title first, legend before plot, data
 * labels last.
 */
#include "model/entity/model_limits.h"
#include "model/geometry/path_command.h"
#include "model/plot/chart_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart_layout_test {

using namespace pellavo::model;

namespace {

// Every character 0.5 em wide, height 1.2 em: simple enough to reason about.
class MonoMeasure final : public ChartTextMeasure {
public:
    // At size 12 a character is 6 wide, the number the legend sums below are built on. The length
    // is counted in UTF-16 units.
    ChartTextSize measure(const QString& text, const ChartTextStyle& style) const override
    {
        return {0.5 * style.size * double(text.size()), 1.2 * style.size};
    }
};

const MonoMeasure kMono;

// The fields are filled by position, so this follows the order in which ChartSeries declares them.
ChartSeries series(QString name, ChartValues values)
{
    return ChartSeries{std::move(name), std::move(values), std::nullopt, nullptr, std::nullopt, {}};
}

ChartModel chartOf(ChartType type, std::vector<QString> categories, std::vector<ChartSeries> list,
                   ChartGrouping grouping = ChartGrouping::clustered)
{
    ChartModel m;
    m.type = type;
    m.grouping = grouping;
    m.categories = std::move(categories);
    m.series = std::move(list);
    return m;
}

// Copies the model into the resolved chart, so a change to m afterwards shows only in a new call.
ResolvedChart resolved(const ChartModel& m)
{
    return ResolvedChart::standalone(makeRef<ChartModel>(m));
}

// The default frame gives k = 1, as its short side of 300 is over 220. Expected gaps can then be
// written as plain numbers.
ChartScene layOut(const ChartModel& m, double w = 400, double h = 300, ChartNumberSymbols symbols = {})
{
    return ChartLayout::layout(resolved(m), w, h, &kMono, std::move(symbols));
}

// Shapes filled with the colour (bars, slices, markers, areas), in order.
std::vector<ChartShape> filledWith(const ChartScene& scene, const FixedColor& color)
{
    // Order counts for the callers: with a legend shown, its marker has the series colour too and
    // comes before the bars.
    std::vector<ChartShape> out;
    for (const auto& s : scene.shapes())
        if (s.fill && *s.fill == color)
            out.push_back(s);
    return out;
}

Box boundsOf(const ChartShape& s)
{
    return s.path.bounds().value_or(Box{});
}

std::vector<ChartText> textsWhere(const ChartScene& scene, ChartTextAlign align, ChartTextBaseline baseline)
{
    // Alignment and baseline stand in for a text's role. End and middle finds labels left of the
    // plot, centre and top those below it, start and middle the legend names. A title is centred
    // at the top as well, so tests that count centre and top labels leave it out.
    std::vector<ChartText> out;
    for (const auto& t : scene.texts())
        if (t.align == align && t.baseline == baseline)
            out.push_back(t);
    return out;
}

// The last text of the scene reading text (data labels come last).
std::optional<ChartText> lastText(const ChartScene& scene, const QString& text)
{
    // Overwritten on each match, so a tick label with the same text loses to a data label drawn
    // after it.
    std::optional<ChartText> found;
    for (const auto& t : scene.texts())
        if (t.text == text)
            found = t;
    return found;
}

bool hasText(const ChartScene& scene, const QString& text)
{
    const auto texts = scene.texts();
    return std::any_of(texts.begin(), texts.end(), [&](const ChartText& t) { return t.text == text; });
}

int countKind(const PathData& p, PathCommandKind kind)
{
    return int(std::count_if(p.commands().begin(), p.commands().end(),
                             [&](const PathCommandRef& c) { return c->kind() == kind; }));
}

// Returned as a value because the resolved chart is a temporary that is gone once the function
// returns.
FixedColor seriesColor(const ChartModel& m, size_t i)
{
    return *resolved(m).seriesColors[i];
}

constexpr double kEps = 1e-9;

} // namespace

// --- frame -----------------------------------------------------------------

TEST(ChartLayout, UnitFollowsTheShortSide)
{
    const auto r = resolved(ChartModel{});
    // k is the short side over 220, held between 0.45 and 1: 150 / 220 is about 0.68, 800 / 220 is
    // cut to 1, and 50 / 220, about 0.23, is raised to 0.45.
    EXPECT_DOUBLE_EQ(ChartLayout(r, 220, 150).k(), 150.0 / 220);
    EXPECT_EQ(ChartLayout(r, 1000, 800).k(), 1.0);
    EXPECT_EQ(ChartLayout(r, 50, 50).k(), 0.45);
    const ChartLayout l(r, 220, 220);
    EXPECT_EQ(l.titleStyle().size, 18);
    EXPECT_EQ(l.labelStyle().size, 12);
    EXPECT_EQ(l.dataStyle().size, 11);
    EXPECT_EQ(l.labelStyle().color, *r.textColor);
}

TEST(ChartLayout, TinyOrBrokenFramesGiveEmptyScenes)
{
    ChartModel m = chartOf(ChartType::column, {"a"}, {series("s", {1.0})});
    m.title = QStringLiteral("T");
    // A side of 4 is refused while 5 is accepted below. NaN fails every ordinary comparison, so a
    // bare check for too small would let it through.
    EXPECT_TRUE(layOut(m, 4, 100).items.empty());
    EXPECT_TRUE(layOut(m, 100, std::nan("")).items.empty());
    EXPECT_TRUE(layOut(m, std::numeric_limits<double>::infinity(), 100).items.empty());
    // 5 x 5 lays out the title, but leaves no room for a plot.
    const auto small = layOut(m, 5, 5);
    // k is 0.45 here, so the margins of 7 k take 3.15 on each side, together more than the 5
    // available.
    ASSERT_EQ(small.items.size(), 1u);
    EXPECT_EQ(small.texts().at(0).text, QStringLiteral("T"));
}

TEST(ChartLayout, TitleIsCentredAtTheTopAndBlankTitlesTakeNoRoom)
{
    ChartModel m = chartOf(ChartType::column, {"a"}, {series("s", {1.0})});
    m.title = QStringLiteral("  Vendas ");
    const auto scene = layOut(m, 220, 220);
    const auto& title = std::get<ChartText>(scene.items.front());
    EXPECT_EQ(title.text, QStringLiteral("Vendas"));
    // Half of 220, and a top margin of 7 k with k = 1. The blanks around the name are trimmed from
    // the text.
    EXPECT_EQ(title.at, (Vec2{110, 7}));
    EXPECT_EQ(title.align, ChartTextAlign::center);
    EXPECT_EQ(title.baseline, ChartTextBaseline::top);

    m.title = QStringLiteral("   ");
    const auto blank = layOut(m, 220, 220);
    // In Qt a null string equals an empty one, so this finds an empty text item of either kind.
    EXPECT_FALSE(hasText(blank, QString()));
    // Without a title the plot starts higher, so the bar's top moves up.
    ChartModel titled = m;
    titled.title = QStringLiteral("X");
    const auto c = seriesColor(m, 0);
    EXPECT_LT(boundsOf(filledWith(blank, c).at(0)).y, boundsOf(filledWith(layOut(titled, 220, 220), c).at(0)).y);
}

TEST(ChartLayout, RefusesModelsBeyondTheLimits)
{
    ChartModel m;
    // 50 series are allowed on their own; it is 50 * 201 = 10050 points that exceed 10000. The
    // model has no categories, so the rows must be counted from the values.
    m.series = std::vector<ChartSeries>(50, series("s", ChartValues(201, 1.0)));
    ResolvedChart handMade; // not through resolution, which refuses as well
    handMade.chart = makeRef<ChartModel>(m);
    try {
        (void)ChartLayout::layout(handMade, 100, 100);
        FAIL() << "50 x 201 points must be refused";
    } catch (const ModelLimitException& e) {
        EXPECT_EQ(e.key(), QStringLiteral("chartPoints"));
    }
    ResolvedChart noModel;
    EXPECT_THROW((void)ChartLayout(noModel, 100, 100), std::invalid_argument);
}

TEST(ChartLayout, HandMadeResolvedChartWithShortColourListsStillLaysOut)
{
    ResolvedChart r;
    // Only the model is set, so the colour lists are empty. The layout must fill in the colours
    // that ordinary resolution would give, or the bars could not be found by them below.
    r.chart = makeRef<ChartModel>(chartOf(ChartType::column, {"a", "b"}, {series("s", {1.0, 2.0}), series("t", {3.0, 4.0})}));
    const auto scene = ChartLayout::layout(r, 300, 200, &kMono);
    const auto office = resolved(*r.chart);
    EXPECT_EQ(filledWith(scene, *office.seriesColors[0]).size(), 2u);
    EXPECT_EQ(filledWith(scene, *office.seriesColors[1]).size(), 2u);
}

TEST(ApproximateChartMeasure, WidthFromCharacterClasses)
{
    const ApproximateChartMeasure m;
    // Size 10 turns the em sums into easy numbers: (0.65 + 0.53) * 10 is 11.8. The emoji takes two
    // UTF-16 units but measures 10, not 20.
    const ChartTextStyle style{10, FixedColor(0), false};
    EXPECT_DOUBLE_EQ(m.measure(QStringLiteral("Wi"), style).width, 11.5);       // 0.85 + 0.3
    EXPECT_DOUBLE_EQ(m.measure(QStringLiteral("Ab"), style).width, 11.8);       // 0.65 + 0.53
    EXPECT_DOUBLE_EQ(m.measure(QString::fromUtf16(u"中文"), style).width, 20);   // wide characters
    EXPECT_DOUBLE_EQ(m.measure(QString::fromUtf16(u"\U0001F600"), style).width, 10); // one code point
    EXPECT_DOUBLE_EQ(m.measure(QStringLiteral("x"), style).height, 12);
    // The layout measures an empty text itself.
    const ChartLayout l(resolved(ChartModel{}), 220, 220);
    // An empty text has no width yet keeps the height of a line, 1.2 * 12 = 14.4.
    EXPECT_EQ(l.measure(QString(), l.labelStyle()).width, 0);
    EXPECT_DOUBLE_EQ(l.measure(QString(), l.labelStyle()).height, 14.4);
}

// --- shared helpers ------------------------------------------------------------

TEST(ChartLayout, ValueDecimalsAndDataLabelText)
{
    // Four decimals are the ceiling: 3.14159 would need five. 1e-7 also asks for four, though all
    // four digits are zero, and its label below reads plain 0.
    EXPECT_EQ(ChartLayout::valueDecimals(3.14159), 4);
    EXPECT_EQ(ChartLayout::valueDecimals(2.5), 1);
    EXPECT_EQ(ChartLayout::valueDecimals(1e-7), 4);
    EXPECT_EQ(ChartLayout::valueDecimals(12), 0);

    ChartModel m = chartOf(ChartType::column, {"Jan"}, {series("s", {3.14159})});
    m.dataLabels = ChartDataLabels{true, true, true, DataLabelPosition::automatic};
    const ChartLayout l(resolved(m), 200, 200, nullptr, ChartNumberSymbols{QStringLiteral(","), QStringLiteral(".")});
    EXPECT_EQ(l.dataLabelText(0, 3.14159, 0.25), QStringLiteral("Jan; 3,1416; 25%"));
    // Index 2 has no category name, so its number counted from 1 stands in. Without a share the
    // percent part is left out, separator included.
    EXPECT_EQ(l.dataLabelText(2, 1e-7, std::nullopt), QStringLiteral("3; 0"));
}

TEST(ChartLayout, ContrastStyleOnFills)
{
    const auto r = resolved(ChartModel{});
    const ChartLayout l(r, 220, 220);
    // On light yellow the data style stays as it is; on dark navy the colour turns white, and the
    // size is kept.
    EXPECT_EQ(l.contrastStyle(FixedColor(0xFFFF00)), l.dataStyle());
    EXPECT_EQ(l.contrastStyle(FixedColor(0x000080)).color, FixedColor(0xFFFFFF));
    EXPECT_EQ(l.contrastStyle(FixedColor(0x000080)).size, l.dataStyle().size);
}

// --- category plot ---------------------------------------------------------------

TEST(CategoryPlot, EmptyColumnChartDrawsAxisZeroToOne)
{
    ChartModel m = chartOf(ChartType::column, {}, {});
    m.valueAxis.gridLines = true;
    const auto scene = layOut(m);
    const auto labels = textsWhere(scene, ChartTextAlign::end, ChartTextBaseline::middle);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front().text, QStringLiteral("0"));
    EXPECT_EQ(labels.back().text, QStringLiteral("1"));
    for (const auto& s : scene.shapes()) {
        EXPECT_FALSE(s.fill) << "no bars";
        // Butt ends: a round cap would poke half the line's width out past the plot.
        EXPECT_FALSE(s.round) << "a grid or axis line with round ends";
    }
    // Grid lines per tick plus the axis line.
    EXPECT_EQ(scene.shapes().size(), labels.size() + 1);
}

TEST(CategoryPlot, ClusteredColumnsTouchAndCentreOnTheirBand)
{
    const ChartModel m = chartOf(ChartType::column, {"a", "b", "c"},
                                 {series("s", {1.0, 2.0, 3.0}), series("t", {2.0, 3.0, 4.0})});
    const auto scene = layOut(m);
    const auto first = filledWith(scene, seriesColor(m, 0));
    const auto second = filledWith(scene, seriesColor(m, 1));
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    const Box a = boundsOf(first[1]);
    const Box b = boundsOf(second[1]);
    const Box a0 = boundsOf(first[0]);
    const double m3 = boundsOf(first[2]).x - a.x; // one band
    // One band holds two bars and a gap of 1.5 bar widths, 3.5 widths in all. The distance between
    // bars of the same series in neighbouring categories is one band, which gives the width
    // without knowing the plot's size.
    EXPECT_NEAR(a.width, m3 / 3.5, kEps);
    EXPECT_NEAR(a.x + a.width, b.x, kEps); // touching
    // The pair is centred on its band: 0.75 b free on each side.
    EXPECT_NEAR(a.x - (a0.x + 2 * a0.width + 0.75 * a0.width), 0.75 * a.width, kEps);
}

TEST(CategoryPlot, StackedColumnsShareOneBarPerCategory)
{
    const ChartModel m = chartOf(ChartType::column, {"a", "b", "c"},
                                 {series("s", {1.0, 2.0, 3.0}), series("t", {2.0, 3.0, 4.0})}, ChartGrouping::stacked);
    const auto scene = layOut(m);
    const Box lower = boundsOf(filledWith(scene, seriesColor(m, 0)).at(0));
    const Box upper = boundsOf(filledWith(scene, seriesColor(m, 1)).at(0));
    const Box next = boundsOf(filledWith(scene, seriesColor(m, 0)).at(1));
    // A stack is a single bar wide, so the band is 1 + 1.5 = 2.5 widths. In the first category the
    // values are 1 and 2, which makes the upper part twice the lower.
    EXPECT_NEAR(lower.width, (next.x - lower.x) / 2.5, kEps);
    EXPECT_NEAR(lower.x, upper.x, kEps);
    EXPECT_NEAR(upper.y + upper.height, lower.y, kEps); // the two parts meet
    EXPECT_NEAR(upper.height, 2 * lower.height, kEps);
}

TEST(CategoryPlot, NegativeValuesStackDownFromZero)
{
    const ChartModel m = chartOf(ChartType::column, {"a"}, {series("s", {2.0}), series("t", {-1.0})},
                                 ChartGrouping::stacked);
    const auto scene = layOut(m);
    // Positive and negative values pile up separately. If both shared one running total, the -1
    // would start at the top of the 2 and cover part of it.
    const Box up = boundsOf(filledWith(scene, seriesColor(m, 0)).at(0));
    const Box down = boundsOf(filledWith(scene, seriesColor(m, 1)).at(0));
    // Both grow from the zero line: one up, one down, the lower part half as long.
    EXPECT_NEAR(up.y + up.height, down.y, kEps);
    EXPECT_NEAR(down.height * 2, up.height, kEps);
    EXPECT_TRUE(hasText(scene, QStringLiteral("-1")));
    EXPECT_TRUE(hasText(scene, QStringLiteral("2")));
}

TEST(CategoryPlot, PercentStackedPiecesAndPercentLabels)
{
    ChartModel m = chartOf(ChartType::column, {"a", "b"}, {series("s", {1.0, 0.0}), series("t", {3.0, 0.0})},
                           ChartGrouping::percentStacked);
    const auto scene = layOut(m);
    const auto first = filledWith(scene, seriesColor(m, 0));
    const auto second = filledWith(scene, seriesColor(m, 1));
    ASSERT_EQ(first.size(), 2u);
    // Category a sums to 4, so the parts are 25% and 75%, a ratio of 3. Category b sums to 0,
    // where a plain division would give NaN; its pieces are still drawn, without height.
    EXPECT_NEAR(boundsOf(second[0]).height, 3 * boundsOf(first[0]).height, kEps);
    EXPECT_NEAR(boundsOf(first[1]).height, 0, kEps); // all zero: zero-height bars
    EXPECT_TRUE(hasText(scene, QStringLiteral("100%")));
    EXPECT_TRUE(hasText(scene, QStringLiteral("0%")));
}

TEST(CategoryPlot, LineChartsDoNotForceZero)
{
    // A bar's length stands for its value, so its axis has to include zero, whereas a line over 5
    // to 7 may start higher. The front label is the lowest tick.
    const auto lowestLabel = [](ChartType type) {
        const auto scene = layOut(chartOf(type, {"a", "b", "c"}, {series("s", {5.0, 6.0, 7.0})}));
        return textsWhere(scene, ChartTextAlign::end, ChartTextBaseline::middle).front().text;
    };
    EXPECT_NE(lowestLabel(ChartType::line), QStringLiteral("0"));
    EXPECT_EQ(lowestLabel(ChartType::column), QStringLiteral("0"));
}

TEST(CategoryPlot, LineGapsSplitRunsAndIsolatedPointsGetMarkers)
{
    const ChartModel m = chartOf(ChartType::line, {"a", "b", "c"}, {series("s", {1.0, std::nullopt, 3.0})});
    const auto scene = layOut(m);
    const auto c = seriesColor(m, 0);
    std::vector<ChartShape> strokes;
    for (const auto& s : scene.shapes())
        if (s.stroke && *s.stroke == c)
            strokes.push_back(s);
    // The whole series is one stroked path with a moveTo for each run. A run of one point draws no
    // segment, so without a marker the value would be invisible.
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_TRUE(strokes[0].round);
    EXPECT_EQ(countKind(strokes[0].path, PathCommandKind::moveTo), 2);
    EXPECT_EQ(filledWith(scene, c).size(), 2u); // both lone points marked

    const ChartModel joined = chartOf(ChartType::line, {"a", "b", "c"}, {series("s", {1.0, 2.0, 3.0})});
    EXPECT_TRUE(filledWith(layOut(joined), c).empty());
}

TEST(CategoryPlot, BarChartsRunCategoriesUpwards)
{
    ChartModel m = chartOf(ChartType::bar, {"first", "second"}, {series("s", {1.0, 2.0})});
    const auto scene = layOut(m);
    // In a bar chart the axes change places, so this filter finds category names where a column
    // chart gives value ticks.
    const auto catLabels = textsWhere(scene, ChartTextAlign::end, ChartTextBaseline::middle);
    ASSERT_EQ(catLabels.size(), 2u);
    EXPECT_EQ(catLabels[0].text, QStringLiteral("first"));
    EXPECT_GT(catLabels[0].at.y, catLabels[1].at.y); // category 0 lowest
    // Value labels sit under the plot, centred.
    const auto valueLabels = textsWhere(scene, ChartTextAlign::center, ChartTextBaseline::top);
    ASSERT_FALSE(valueLabels.empty());
    const Box bar = boundsOf(filledWith(scene, seriesColor(m, 0)).at(0));
    EXPECT_GT(valueLabels[0].at.y, bar.y + bar.height);
}

TEST(CategoryPlot, LongBarCategoryNamesTakeAtMostAThirdOfTheWidth)
{
    const ChartModel m =
        chartOf(ChartType::bar, {QString(200, u'x')}, {series("s", {1.0})});
    const auto scene = layOut(m, 400, 300);
    const Box bar = boundsOf(filledWith(scene, seriesColor(m, 0)).at(0));
    // The name measures 200 * 6 = 1200, so the cap applies: 7 + 0.35 * 386 + 5 = 147.1. The bar
    // starts at the plot's left edge because the value axis starts at zero.
    const double k = 1.0;
    // The plot starts after the margin, 35 % of the outer width and 5 k.
    EXPECT_NEAR(bar.x, 7 * k + 0.35 * (400 - 14 * k) + 5 * k, kEps);
}

TEST(CategoryPlot, CrowdedCategoryLabelsAreThinned)
{
    std::vector<QString> cats;
    for (int i = 0; i < 100; ++i)
        cats.push_back(QStringLiteral("Cat %1").arg(i));
    const ChartModel m = chartOf(ChartType::column, cats, {series("s", ChartValues(100, 1.0))});
    const auto scene = layOut(m, 300, 200);
    const auto labels = textsWhere(scene, ChartTextAlign::center, ChartTextBaseline::top);
    ASSERT_FALSE(labels.empty());
    EXPECT_LT(labels.size(), 100u);
    EXPECT_EQ(labels[0].text, QStringLiteral("Cat 0"));
    // Neighbouring labels do not overlap.
    const double width = kMono.measure(QStringLiteral("Cat 99"), ChartLayout(resolved(m), 300, 200).labelStyle()).width;
    // Labels are centred on their points, so a distance of one full width between centres keeps
    // them apart. The width is that of a two-digit name, the longest in the list.
    for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_GE(labels[i].at.x - labels[i - 1].at.x, width);
}

TEST(CategoryPlot, AreaWithOneCategoryFillsNothing)
{
    const ChartModel m = chartOf(ChartType::area, {"only"}, {series("s", {3.0})});
    const auto scene = layOut(m);
    // An area between points needs at least two of them; one category spans no width to fill.
    EXPECT_TRUE(filledWith(scene, seriesColor(m, 0)).empty());
    const auto label = textsWhere(scene, ChartTextAlign::center, ChartTextBaseline::top);
    ASSERT_EQ(label.size(), 1u);
    // In the middle of the plot: the axis line's middle.
    const auto axis = scene.shapes().back();
    const Box line = boundsOf(axis);
    EXPECT_NEAR(label[0].at.x, line.x + line.width / 2, kEps);
}

TEST(CategoryPlot, AreaFillsDownToTheBaseline)
{
    const ChartModel m = chartOf(ChartType::area, {"a", "b", "c"}, {series("s", {1.0, 3.0, 2.0})});
    const auto scene = layOut(m);
    const auto fills = filledWith(scene, seriesColor(m, 0));
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_FALSE(fills[0].stroke);
    EXPECT_EQ(countKind(fills[0].path, PathCommandKind::lineTo), 5); // 3 points on top, 3 below
}

TEST(CategoryPlot, NegativeBarLabelSitsLeftOfTheBar)
{
    ChartModel m = chartOf(ChartType::bar, {"a", "b"}, {series("s", {-2.0, 3.0})});
    m.dataLabels.showValue = true;
    const auto scene = layOut(m);
    const Box neg = boundsOf(filledWith(scene, seriesColor(m, 0)).at(0));
    // The text -2 may also be a tick label, which is why the last match is taken. A negative bar
    // ends at its left edge, so the label ends 3 units before that x.
    const auto it = lastText(scene, QStringLiteral("-2"));
    ASSERT_TRUE(it);
    EXPECT_EQ(it->align, ChartTextAlign::end);
    EXPECT_NEAR(it->at.x, neg.x - 3, kEps);
    EXPECT_EQ(it->style, ChartLayout(resolved(m), 400, 300).dataStyle());
}

TEST(CategoryPlot, InsideEndLabelsContrastWithTheFill)
{
    for (const auto& [rgb, white] : {std::pair{0xFFFF66, false}, std::pair{0x101040, true}}) {
        ChartModel m = chartOf(ChartType::column, {"a"}, {series("s", {5.0})});
        m.series[0].color = FixedColor::make(rgb);
        m.dataLabels = ChartDataLabels{true, false, false, DataLabelPosition::insideEnd};
        const auto scene = layOut(m);
        const auto it = lastText(scene, QStringLiteral("5"));
        ASSERT_TRUE(it);
        const auto r = resolved(m);
        EXPECT_EQ(it->style.color, white ? FixedColor(0xFFFFFF) : *r.textColor) << rgb;
        EXPECT_EQ(it->baseline, ChartTextBaseline::top);
    }
}

TEST(CategoryPlot, TickLabelsUseTheLocaleSymbols)
{
    const ChartModel m = chartOf(ChartType::column, {"a"}, {series("s", {1.5})});
    const auto scene = layOut(m, 400, 300, ChartNumberSymbols{QStringLiteral(","), QStringLiteral(".")});
    EXPECT_TRUE(hasText(scene, QStringLiteral("0,5")));
    EXPECT_FALSE(hasText(scene, QStringLiteral("0.5")));
    struct Portuguese final : ChartNumberSymbolsSource {
        ChartNumberSymbols numberSymbols() const override { return {QStringLiteral(","), QStringLiteral(".")}; }
    };
    EXPECT_EQ(ChartLayout::layout(resolved(m), 400, 300, kMono, Portuguese()), scene);
}

TEST(CategoryPlot, NumericCategoriesShowThroughTheCategoryAxisCode)
{
    // As day numbers 37261 is 5 January 2002, and 1.5 is noon on 1 January 1900, whose time the
    // code does not show. Q3 is no number and stays as written.
    ChartModel m = chartOf(ChartType::line, {"37261", "37262", "Q3", "1.5"}, {series("s", {1.0, 2.0, 3.0, 4.0})});
    m.dataLabels.showCategory = true;
    m.categoryAxis.numberFormat = QStringLiteral("d-mmm-yy");
    const auto scene = layOut(m, 600, 300);
    for (const char* label : {"5-Jan-02", "6-Jan-02", "Q3", "1-Jan-00"})
        EXPECT_TRUE(lastText(scene, QString::fromUtf8(label))) << label;
    EXPECT_FALSE(hasText(scene, QStringLiteral("37261")));

    // The chart's 1904 dates, and a fixed-point code with the locale's symbols.
    m.date1904 = true;
    // Day numbers counted from 1904 lie 1462 days later than those counted from 1900: four years
    // and one day, so 5 January 2002 becomes 6 January 2006.
    EXPECT_TRUE(hasText(layOut(m, 600, 300), QStringLiteral("6-Jan-06")));
    m.categoryAxis.numberFormat = QStringLiteral("0.0");
    const auto fixed = layOut(m, 600, 300, ChartNumberSymbols{QStringLiteral(","), QStringLiteral(".")});
    EXPECT_TRUE(hasText(fixed, QStringLiteral("37261,0")));
    EXPECT_TRUE(hasText(fixed, QStringLiteral("1,5")));
    // A code that is not understood leaves the names as written.
    m.categoryAxis.numberFormat = QStringLiteral("@");
    EXPECT_TRUE(hasText(layOut(m, 600, 300), QStringLiteral("37261")));
    m.categoryAxis.numberFormat = std::nullopt;
    EXPECT_TRUE(hasText(layOut(m, 600, 300), QStringLiteral("1.5")));

    // Names that merely hold a number are names, whatever the code.
    ChartModel named = chartOf(ChartType::line, {"12%", "1,000", "$5", " 7", "2024 Q1"},
                               {series("s", {1.0, 2.0, 3.0, 4.0, 5.0})});
    // Trimming or lenient parsing would break these: " 7" would come out as 7.0 and 1,000 as
    // 1000.0. A name counts as numeric only when the whole text is a plain number.
    named.dataLabels.showCategory = true;
    named.categoryAxis.numberFormat = QStringLiteral("0.0");
    const auto asWritten = layOut(named, 600, 300);
    for (const char* label : {"12%", "1,000", "$5", " 7", "2024 Q1"})
        EXPECT_TRUE(lastText(asWritten, QString::fromUtf8(label))) << label;
}

TEST(CategoryPlot, AxisTitlesTakeTheirBands)
{
    ChartModel m = chartOf(ChartType::column, {"a"}, {series("s", {1.0})});
    m.categoryAxis.title = QStringLiteral("Meses");
    m.valueAxis.title = QStringLiteral("Valor");
    const auto scene = layOut(m, 220, 220);
    const auto texts = scene.texts();
    const auto value = std::find_if(texts.begin(), texts.end(), [](const ChartText& t) { return t.text == "Valor"; });
    const auto cat = std::find_if(texts.begin(), texts.end(), [](const ChartText& t) { return t.text == "Meses"; });
    ASSERT_NE(value, texts.end());
    ASSERT_NE(cat, texts.end());
    EXPECT_EQ(value->rotation, -90);
    EXPECT_EQ(value->at.x, 7);
    EXPECT_EQ(cat->baseline, ChartTextBaseline::bottom);
    EXPECT_EQ(cat->at.y, 220 - 7);
}

// --- scatter ------------------------------------------------------------------

TEST(ScatterPlot, PointsFromIndicesOrXValues)
{
    // Without x values a point's x is its position counted from 1. The gap still uses up x = 2, so
    // the two points are (1, 4) and (3, 6).
    ChartModel m = chartOf(ChartType::scatter, {}, {series("s", {4.0, std::nullopt, 6.0})});
    m.dataLabels.showValue = true;
    const auto scene = layOut(m);
    const auto markers = filledWith(scene, seriesColor(m, 0));
    ASSERT_EQ(markers.size(), 2u);
    // Point (1, 4) lies left of and below point (3, 6).
    EXPECT_LT(boundsOf(markers[0]).x, boundsOf(markers[1]).x);
    EXPECT_GT(boundsOf(markers[0]).y, boundsOf(markers[1]).y);
    // Data labels above the points (tick labels are middle or top aligned).
    const auto labels = textsWhere(scene, ChartTextAlign::center, ChartTextBaseline::bottom);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, QStringLiteral("4"));
    EXPECT_EQ(labels[1].text, QStringLiteral("6"));

    ChartModel shortX = m;
    shortX.series[0].xValues = ChartValues{1.0};
    // Once x values exist they decide: points past the end of the list have no x and are left out,
    // with no return to counting.
    EXPECT_EQ(filledWith(layOut(shortX), seriesColor(m, 0)).size(), 1u);
}

TEST(ScatterPlot, EmptyScatterHasUnitAxesAndNoZeroIsForced)
{
    const auto empty = layOut(chartOf(ChartType::scatter, {}, {}));
    EXPECT_EQ(textsWhere(empty, ChartTextAlign::end, ChartTextBaseline::middle).front().text, QStringLiteral("0"));
    EXPECT_EQ(textsWhere(empty, ChartTextAlign::end, ChartTextBaseline::middle).back().text, QStringLiteral("1"));

    ChartSeries s = series("s", {1.0, 2.0, 3.0});
    s.xValues = ChartValues{10.0, 15.0, 20.0};
    const auto scene = layOut(chartOf(ChartType::scatter, {}, {s}));
    const auto xLabels = textsWhere(scene, ChartTextAlign::center, ChartTextBaseline::top);
    ASSERT_FALSE(xLabels.empty());
    EXPECT_EQ(xLabels.front().text, QStringLiteral("10"));
}

// --- pie and doughnut -------------------------------------------------------------

TEST(PiePlot, SlicesStartAtTwelveAndTurnClockwise)
{
    const ChartModel m = chartOf(ChartType::pie, {"a", "b", "c"}, {series("s", {1.0, 1.0, 2.0})});
    const auto r = resolved(m);
    const auto scene = ChartLayout::layout(r, 220, 220, &kMono);
    const auto slices = scene.shapes();
    ASSERT_EQ(slices.size(), 3u);
    const Vec2 c{110, 110};
    // The box is 220 - 2 * 7 = 206 wide and the radius 0.96 of its half, 98.88. Sectors take a
    // start angle and a sweep in degrees, with -90 at twelve o'clock: the values 1, 1, 2 of 4
    // sweep 90, 90 and 180.
    const double R = 206.0 / 2 * 0.96;
    EXPECT_EQ(slices[0].path, PathData::sector(c, 0, R, -90, 90));
    EXPECT_EQ(slices[1].path, PathData::sector(c, 0, R, 0, 90));
    EXPECT_EQ(slices[2].path, PathData::sector(c, 0, R, 90, 180));
    for (size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(*slices[j].fill, *r.pointColors[j]);
        EXPECT_EQ(*slices[j].stroke, *r.backgroundColor);
        EXPECT_EQ(slices[j].strokeWidth, 0.75);
    }
}

TEST(PiePlot, OnlyPositiveValuesMakeSlices)
{
    ChartModel m = chartOf(ChartType::pie, {"a", "b", "c", "d", "e"},
                           {series("s", {2.0, 0.0, -3.0, std::nullopt, 2.0}), series("t", {9.0, 9.0})});
    m.dataLabels.showPercent = true;
    // Only the two 2s count towards the total of 4, so each slice is 50%. Adding in the -3 would
    // give a total of 1 and shares of 200%.
    const auto scene = layOut(m, 220, 220);
    const auto slices = scene.shapes();
    ASSERT_EQ(slices.size(), 2u); // the second series is not drawn
    const auto labels = scene.texts();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, QStringLiteral("50%"));
    EXPECT_EQ(labels[1].text, QStringLiteral("50%"));
}

TEST(PiePlot, SingleValueMakesFullDiscOrRing)
{
    const auto pie = layOut(chartOf(ChartType::pie, {"a"}, {series("s", {5.0})}), 220, 220).shapes();
    ASSERT_EQ(pie.size(), 1u);
    // A full turn has no straight edges. Radii at the seam would be stroked in the background
    // colour and show as a cut from centre to rim.
    EXPECT_EQ(countKind(pie[0].path, PathCommandKind::lineTo), 0);
    EXPECT_EQ(countKind(pie[0].path, PathCommandKind::moveTo), 1);

    const auto ring = layOut(chartOf(ChartType::doughnut, {"a"}, {series("s", {5.0})}), 220, 220).shapes();
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(countKind(ring[0].path, PathCommandKind::moveTo), 2); // outer and inner circles
}

TEST(PiePlot, DoughnutRingsSplitTheBand)
{
    const ChartModel m = chartOf(ChartType::doughnut, {"a", "b"}, {series("s", {1.0, 1.0}), series("t", {1.0, 3.0})});
    const auto r = resolved(m);
    const auto slices = ChartLayout::layout(r, 220, 220, &kMono).shapes();
    ASSERT_EQ(slices.size(), 4u);
    const Vec2 c{110, 110};
    const double R = 206.0 / 2 * 0.96;
    // The hole takes half the radius and the two series share the rest: with R = 98.88 each ring
    // is 24.72 thick, the first series inside. In the outer ring 1 of 4 sweeps 90 degrees.
    const double t = (R - 0.5 * R) / 2;
    EXPECT_EQ(slices[0].path, PathData::sector(c, 0.5 * R, 0.5 * R + t, -90, 180));
    EXPECT_EQ(slices[2].path, PathData::sector(c, 0.5 * R + t, 0.5 * R + 2 * t, -90, 90));
    EXPECT_EQ(*slices[2].fill, *r.pointColors[0]); // rings share the point colours
    EXPECT_EQ(*slices[3].fill, *r.pointColors[1]);
}

TEST(PiePlot, OutsideLabelsShrinkThePie)
{
    ChartModel m = chartOf(ChartType::pie, {"a", "b"}, {series("s", {1.0, 1.0})});
    m.dataLabels = ChartDataLabels{true, false, false, DataLabelPosition::outsideEnd};
    const auto scene = layOut(m, 220, 220);
    // Labels outside need room, so the factor drops from 0.96 to 0.78 and R is 80.34. The first
    // half is centred on 0 degrees, to the right, and its label sits at 110 + 1.08 * 80.34, about
    // 196.8.
    const double R = 206.0 / 2 * 0.78;
    EXPECT_EQ(scene.shapes()[0].path, PathData::sector({110, 110}, 0, R, -90, 180));
    const auto labels = scene.texts();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].align, ChartTextAlign::start); // right half: cos = 1
    EXPECT_NEAR(labels[0].at.x, 110 + 1.08 * R, kEps);
    EXPECT_EQ(labels[1].align, ChartTextAlign::end);

    // A doughnut keeps its size and puts labels in the middle of the ring.
    m.type = ChartType::doughnut;
    const auto ring = layOut(m, 220, 220);
    const double full = 206.0 / 2 * 0.96;
    EXPECT_NEAR(ring.texts()[0].at.x, 110 + (0.5 * full + full) / 2, kEps);
}

// --- legend -------------------------------------------------------------------

TEST(ChartLegend, NothingToListLeavesTheBox)
{
    // Equal scenes with the legend on and off show that no space was reserved for it, besides
    // nothing being drawn.
    const auto withAndWithout = [](ChartModel m) {
        m.legendVisible = true;
        ChartModel hidden = m;
        hidden.legendVisible = false;
        return std::pair{layOut(m), layOut(hidden)};
    };
    const auto [noSeries, noSeriesHidden] = withAndWithout(chartOf(ChartType::column, {"a"}, {}));
    EXPECT_EQ(noSeries, noSeriesHidden);
    // A pie lists categories, so one series without any category leaves the legend empty.
    const auto [pie, pieHidden] = withAndWithout(chartOf(ChartType::pie, {}, {series("s", {1.0})}));
    EXPECT_EQ(pie, pieHidden);
    const auto [shown, hidden] = withAndWithout(chartOf(ChartType::column, {"a"}, {series("s", {1.0})}));
    EXPECT_NE(shown, hidden);
}

TEST(ChartLegend, RightLegendIsAtMostNearlyHalfTheWidth)
{
    ChartModel m = chartOf(ChartType::column, {"a"}, {series(QString(100, u'n'), {1.0})});
    m.legendVisible = true;
    const auto scene = layOut(m, 220, 220);
    const auto r = resolved(m);
    // The marker is the first filled item of the legend; it is a square.
    const auto marker = filledWith(scene, *r.seriesColors[0]).at(0);
    const Box box{7, 7, 206, 206};
    // The name would be 100 * 6 = 600 wide, so the cap of 0.45 * 206 = 92.7 decides, and the
    // marker starts at 213 - 92.7 = 120.3.
    const double g = 0.45 * box.width;
    EXPECT_NEAR(boundsOf(marker).x, box.x + box.width - g, kEps);
    EXPECT_NEAR(boundsOf(marker).width, 8.4, kEps);
    EXPECT_NEAR(boundsOf(marker).height, 8.4, kEps);
    // The plot loses g + 10 k: the bar lies left of that.
    const Box bar = boundsOf(filledWith(scene, *r.seriesColors[0]).at(1));
    EXPECT_LT(bar.x + bar.width, box.x + box.width - g - 10);
}

TEST(ChartLegend, TallRightLegendDrawsTheEntriesThatFit)
{
    ChartModel m;
    m.type = ChartType::line;
    m.legendVisible = true;
    for (int i = 0; i < 40; ++i)
        m.series.push_back(series(QStringLiteral("S%1").arg(i), {}));
    const auto scene = layOut(m, 220, 220);
    const auto names = textsWhere(scene, ChartTextAlign::start, ChartTextBaseline::middle);
    const double d = 16.2;
    // Centred as a block of 40 (taller than the box), so the first starts at the top.
    ASSERT_FALSE(names.empty());
    EXPECT_NEAR(names[0].at.y, 7 + d / 2, kEps);
    // An entry is drawn while its centre lies within the box: (206 - 8.1) / 16.2 is about 12.2, so
    // entries 0 to 12 fit, 13 in all.
    EXPECT_EQ(names.size(), size_t(std::floor((206 - d / 2) / d)) + 1);
    // Line charts get flat markers.
    EXPECT_NEAR(boundsOf(scene.shapes()[0]).height, 0.24 * 8.4, kEps);
}

TEST(ChartLegend, BottomLegendWrapsIntoCentredRows)
{
    // Three entries of equal width w in a box of width 2 w + 12 k: two rows.
    // Entry width = s + 4 k + name width; with k = 1: 8.4 + 4 + 6 × chars.
    const double boxWidth = 206;
    const double w = (boxWidth - 12) / 2;
    // w is 97, so 14 characters fit and an entry is 96.4 wide. Two entries with the gap of 12 take
    // 204.8 of the 206, and a third has to wrap.
    const int chars = int((w - 12.4) / 6);
    const double entry = 12.4 + 6 * chars;
    ChartModel m;
    m.type = ChartType::column;
    m.legendVisible = true;
    m.legendPosition = LegendPosition::bottom;
    for (char c : {'a', 'b', 'c'})
        m.series.push_back(series(QString(chars, QChar(c)), {}));
    const auto scene = layOut(m, 220, 220);
    const auto names = textsWhere(scene, ChartTextAlign::start, ChartTextBaseline::middle);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].at.y, names[1].at.y);
    EXPECT_NEAR(names[2].at.y - names[0].at.y, 16.2, kEps);
    // The second row's single entry is centred.
    EXPECT_NEAR(names[2].at.x - 12.4, 7 + (boxWidth - entry) / 2, kEps);
}

TEST(ChartLegend, LowBoxStillShowsOneRow)
{
    ChartModel m;
    m.legendVisible = true;
    m.legendPosition = LegendPosition::top;
    for (int i = 0; i < 30; ++i)
        m.series.push_back(series(QStringLiteral("Series %1").arg(i), {}));
    // With a height of 30 the legend gets a single row; the entries that do not fit in it are
    // dropped, not moved onto a second.
    const auto scene = layOut(m, 400, 30);
    const auto names = textsWhere(scene, ChartTextAlign::start, ChartTextBaseline::middle);
    ASSERT_FALSE(names.empty());
    for (const auto& n : names)
        EXPECT_EQ(n.at.y, names[0].at.y);
    EXPECT_LT(names.size(), 30u);
}

TEST(ChartLegend, PieLegendListsCategories)
{
    ChartModel m = chartOf(ChartType::pie, {"Norte", "Sul"}, {series("s", {1.0, 2.0}), series("t", {3.0, 4.0})});
    m.legendVisible = true;
    const auto scene = layOut(m);
    EXPECT_TRUE(hasText(scene, QStringLiteral("Norte")));
    EXPECT_TRUE(hasText(scene, QStringLiteral("Sul")));
    // The comparison is against whole texts, so the series name s is not confused with a letter
    // inside another label.
    EXPECT_FALSE(hasText(scene, QStringLiteral("s")));
}

// --- hostile input ---------------------------------------------------------------

TEST(ChartLayout, ExtremeValuesLayOutWithoutRunningAway)
{
    const double inf = std::numeric_limits<double>::infinity();
    // These values strain the sums: 1e308 + 1e308 overflows when stacked, so does the span from
    // -1e308 to 1e308, and dividing an ordinary number by 5e-324, the smallest positive double,
    // overflows too.
    const ChartValues wild{1e308, -1e308, std::nan(""), inf, -inf, 5e-324, std::nullopt};
    for (ChartType type : {ChartType::column, ChartType::bar, ChartType::line, ChartType::pie, ChartType::doughnut,
                           ChartType::area, ChartType::scatter}) {
        for (ChartGrouping grouping : {ChartGrouping::clustered, ChartGrouping::stacked, ChartGrouping::percentStacked}) {
            ChartModel m = chartOf(type, {"a"}, {series("s", wild), series("t", {1e308, 1e308})}, grouping);
            m.legendVisible = true;
            m.dataLabels = ChartDataLabels{true, true, true, DataLabelPosition::automatic};
            m.valueAxis.gridLines = true;
            m.categoryAxis.gridLines = true;
            m.series[1].xValues = ChartValues{-1e308, 1e308};
            const auto scene = layOut(m, 300, 200);
            EXPECT_FALSE(scene.items.empty()) << toString(type).toStdString();
            // One label and one grid line per tick on two axes gives the factor 4.
            EXPECT_LE(scene.items.size(), 4u * ChartScale::kMaxTicks) << toString(type).toStdString();
        }
    }
    // Fixed axis ends a step apart by a hair: the scale still yields a bounded tick list.
    ChartModel m = chartOf(ChartType::column, {"a"}, {series("s", {1.0})});
    // A tick step chosen for the value 1 would give 1e12 ticks over this range, so the step must
    // follow the fixed ends. The bound allows a label and a grid line per tick and ten other
    // items.
    m.valueAxis.minimum = 0;
    m.valueAxis.maximum = 1e12;
    m.valueAxis.gridLines = true;
    EXPECT_LE(layOut(m).items.size(), 2u * ChartScale::kMaxTicks + 10);
}

TEST(CategoryPlot, FirstBarSeriesLiesLowestInItsGroup)
{
    const ChartModel m = chartOf(ChartType::bar, {"a"}, {series("s", {1.0}), series("t", {2.0})});
    const auto scene = layOut(m);
    const Box first = boundsOf(filledWith(scene, seriesColor(m, 0)).at(0));
    const Box second = boundsOf(filledWith(scene, seriesColor(m, 1)).at(0));
    // y grows downwards, so the bar whose top meets the other's bottom lies below. The lengths are
    // 1 and 2 from a shared zero line.
    EXPECT_NEAR(first.y, second.y + second.height, kEps); // touching, first below
    EXPECT_NEAR(second.width, 2 * first.width, kEps);
}

TEST(ChartLayout, DefaultsAreDeterministic)
{
    ChartModel m = chartOf(ChartType::column, {"Jan", "Fev"}, {series("Vendas", {1.5, 2.25})});
    m.title = QStringLiteral("Resultado");
    m.legendVisible = true;
    m.dataLabels.showValue = true;
    const auto r = resolved(m);
    const auto once = ChartLayout::layout(r, 320, 240);
    EXPECT_EQ(once, ChartLayout::layout(r, 320, 240));
    EXPECT_TRUE(hasText(once, QStringLiteral("2.25"))); // default symbols
    // A layout object can build its scene once only and refuses a second call. For repeated scenes
    // the static call is used, as above.
    ChartLayout layout(r, 320, 240);
    (void)layout.build();
    EXPECT_THROW((void)layout.build(), std::logic_error);
}

} // namespace chart_layout_test
