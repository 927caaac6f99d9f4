/*
 * Turns a chart's model into a ResolvedChart whose colours are settled and whose font family is
 * chosen. For a chart object, resolve picks the font and takes a colour function from the context,
 * then hands both to resolveModel, which works without knowing the context. There, a missing
 * series or point colour is replaced by defaultColor before the colour function settles it.
 * Nothing is kept between calls.
 */
#include "model/resolve/chart_resolution.h"

#include "model/objects/chart_object.h"

#include <algorithm>

namespace pellavo::model {

namespace {

using K = ColorAdjustmentKind;

// Round 0 falls to the default case, so the first six colours are the unadjusted accents.
std::vector<ColorAdjustment> shadeOfRound(int64_t round)
{
    switch (round) {
    case 1:
        return {{K::lumMod, 60000}};
    case 2:
        return {{K::lumMod, 80000}, {K::lumOff, 20000}};
    case 3:
        return {{K::lumMod, 80000}};
    case 4:
        return {{K::lumMod, 60000}, {K::lumOff, 40000}};
    case 5:
        return {{K::lumMod, 50000}};
    default:
        return {};
    }
}

Ref<ColorValue> textTone(std::vector<ColorAdjustment> adjustments)
{
    return ThemeColor::make(ThemeColorRole::text1, std::move(adjustments));
}

} // namespace

Ref<ThemeColor> ChartResolution::defaultColor(int64_t index)
{
    const int64_t i = std::max<int64_t>(0, index);
    // Relies on accent1 to accent6 being consecutive enum values. Index 14 gives 14 % 6 = 2, so
    // accent3, and 14 / 6 = 2, so the second shade.
    const auto role = ThemeColorRole(int(ThemeColorRole::accent1) + int(i % 6));
    return ThemeColor::make(role, shadeOfRound((i / 6) % 6));
}

ResolvedContent ChartResolution::resolve(const ObjectResolution& context, const SlideObject& object)
{
    // The kind check is what makes the static_cast below valid.
    if (object.kind() != EntityKind::chartObject)
        return std::monostate{};
    const auto& chart = static_cast<const ChartObject&>(object);
    QString family = fallbackFontFamily();
    if (const auto& theme = context.theme(); theme && theme->bodyFont())
        family = theme->bodyFont()->latin;
    return makeRef<ResolvedChart>(resolveModel(chart.model(), context.colorFunction(), family));
}

ResolvedChart ChartResolution::resolveModel(const Ref<ChartModel>& model, const ColorFunction& color,
                                            const QString& fontFamily)
{
    // Must come before the reserves and loops below, whose size follows the model.
    ChartModel::checkLimits(*model);
    ResolvedChart out;
    out.chart = model;

    // The longest list decides: 3 categories and a series of 5 values give 5 point colours.
    int64_t points = int64_t(model->categories.size());
    for (const auto& s : model->series)
        points = std::max(points, int64_t(s.values.size()));

    out.seriesColors.reserve(model->series.size());
    for (size_t i = 0; i < model->series.size(); ++i) {
        const auto& own = model->series[i].color;
        out.seriesColors.push_back(color(own ? own : Ref<ColorValue>(defaultColor(int64_t(i)))));
    }

    // Point colours are read from the first series; those of later series have no effect here.
    const ChartPointColors* firstPointColors = nullptr;
    if (!model->series.empty() && model->series.front().pointColors)
        firstPointColors = &*model->series.front().pointColors;
    out.pointColors.reserve(size_t(points));
    for (int64_t i = 0; i < points; ++i) {
        Ref<ColorValue> c;
        // A list that is too short or holds a null entry leaves c null, and the point takes the
        // default colour of its own index.
        if (firstPointColors && i < int64_t(firstPointColors->size()))
            c = (*firstPointColors)[size_t(i)];
        out.pointColors.push_back(color(c ? c : Ref<ColorValue>(defaultColor(i))));
    }

    out.textColor = color(textTone({{K::lumMod, 65000}, {K::lumOff, 35000}}));
    out.gridColor = color(textTone({{K::lumMod, 15000}, {K::lumOff, 85000}}));
    out.axisColor = color(textTone({{K::lumMod, 25000}, {K::lumOff, 75000}}));
    out.backgroundColor = color(ThemeColor::make(ThemeColorRole::background1));
    out.fontFamily = fontFamily;
    return out;
}

} // namespace pellavo::model
