/*
 * Finds the first scale, from large to small, at which some line-spacing reduction makes the text
 * fit, and formats the outcome as text. Full size is tried first, then the other scales are
 * bisected.
 */
#include "render/text/autofit_search.h"

#include <cmath>
#include <map>
#include <optional>

namespace pellavo::render {

namespace {

QString fixedText(double value, int decimals)
{
    // Rounds before formatting, so halves go away from zero: 0.125 to two decimals gives 0.13.
    return QString::number(std::round(value * std::pow(10, decimals)) / std::pow(10, decimals), 'f', decimals);
}

} // namespace

QString AutofitResult::toString() const
{
    return QStringLiteral("AutofitResult(") + fixedText(fontScale * 100, 1) + QStringLiteral("%, ") + QChar(0x2212)
        + fixedText(lineSpacingReduction * 100, 0) + QLatin1Char('%') + (fits ? QString() : QStringLiteral(", transborda"))
        + QLatin1Char(')');
}

AutofitResult AutofitSearch::run(const Measure& measure, double available)
{
    std::map<size_t, std::shared_ptr<const AutofitMeasure>> memo;
    const auto at = [&](size_t index) -> const AutofitMeasure& {
        auto it = memo.find(index);
        if (it == memo.end())
            it = memo.emplace(index, measure(scales[index])).first;
        return *it->second;
    };
    const auto fitting = [&](size_t index) -> std::optional<double> {
        const AutofitMeasure& m = at(index);
        // Reductions ascend, so the first that fits is the smallest. NaN is rejected explicitly.
        for (const double reduction : reductions) {
            const double height = m.heightFor(reduction);
            if (!std::isnan(height) && height <= available + 0.01)
                return reduction;
        }
        return std::nullopt;
    };
    if (const auto reduction = fitting(0))
        return {scales[0], *reduction, true};
    // Index 0 has already failed, so bisection covers 1 to 10.
    int lo = 1;
    int hi = int(scales.size()) - 1;
    std::optional<std::pair<size_t, double>> best;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (const auto reduction = fitting(size_t(mid))) {
            best = std::make_pair(size_t(mid), *reduction);
            // A lower index is a larger scale: keep this fit and look for a larger one.
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    // Nothing fits: return the smallest scale and largest reduction, marked as not fitting.
    if (!best)
        return {scales.back(), reductions.back(), false};
    return {scales[best->first], best->second, true};
}

} // namespace pellavo::render
