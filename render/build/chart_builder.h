// Charts: laid out with real text metrics from the slide text layouter and the
// interface locale's number symbols, then drawn as one upright, clipped group (a
// flipped chart turns with its frame but is never mirrored). The chart object's own
// fill and line, when it sets any, are a frame behind the group.
#pragma once

#include "model/base/ref.h"
#include "model/chart/chart_number_format.h"
#include "model/chart/chart_scene.h"
#include "model/chart/chart_text_measure.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace pellavo::model {
struct ResolvedChart;
} // namespace pellavo::model

namespace pellavo::render {

class BodyLayout;
class DrawText;
struct ObjectBuild;

// Real text metrics for the chart layout, from the slide text layouter, and the
// chart's texts as draw ops. Every text is laid out once per build, whether it was
// measured, drawn or both.
class ChartTextLayouts final : public model::ChartTextMeasure {
public:
    ChartTextLayouts(ObjectBuild& build, const model::ResolvedChart& chart);
    ~ChartTextLayouts() override;

    [[nodiscard]] model::ChartTextSize measure(const QString& text, const model::ChartTextStyle& style) const override;
    // One unwrapped left-aligned paragraph in the chart's family, without insets.
    [[nodiscard]] const std::shared_ptr<const BodyLayout>& layoutOf(const QString& text,
                                                                    const model::ChartTextStyle& style) const;
    // The text placed at its anchor: aligned, set on its baseline and turned about
    // the anchor; none for an empty text or one that lays out to nothing.
    [[nodiscard]] model::Ref<DrawText> textOp(const model::ChartText& item) const;

    // The largest right edge among the layout's lines; 0 without lines.
    [[nodiscard]] static double widest(const BodyLayout& layout);
    // The content height, or 1.2 × the size when there is none.
    [[nodiscard]] static double heightOf(const BodyLayout& layout, const model::ChartTextStyle& style);

private:
    // A text and its style's value exactly: size and alpha bit for bit, and RGB (bold
    // takes no part in a style's equality).
    struct LayoutKey {
        QString text;
        uint64_t size = 0;
        uint32_t rgb = 0;
        uint64_t alpha = 0;

        bool operator==(const LayoutKey&) const = default;
    };
    struct LayoutKeyHash {
        size_t operator()(const LayoutKey& key) const;
    };

    ObjectBuild& m_build;
    const model::ResolvedChart& m_chart;
    mutable std::unordered_map<LayoutKey, std::shared_ptr<const BodyLayout>, LayoutKeyHash> m_layouts;
};

// A process-wide source of number symbols. The interface thread replaces it while
// picture and export workers build charts, so the function is swapped whole under a
// lock and called outside it: a caller runs either the old function or the new one,
// never a half-assigned one. The function itself must be safe to call from any thread.
class ChartSymbolsHook {
public:
    using Function = std::function<model::ChartNumberSymbols()>;

    // None restores the plain symbols ("." and ",").
    void set(Function function);
    [[nodiscard]] model::ChartNumberSymbols operator()() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const Function> m_function;
};

class ChartBuilder {
public:
    static void build(ObjectBuild& build);

    // The symbols number labels are written with; "." and "," until start-up sets the
    // interface locale's. Process-wide, read at every chart build on any thread.
    static ChartSymbolsHook symbolsOf;
};

// A resolved chart laid out at a size in points; without a measure, the approximate
// one.
[[nodiscard]] model::ChartScene layoutChart(const model::ResolvedChart& chart, double width, double height,
                                            const model::ChartTextMeasure* measure = nullptr,
                                            const model::ChartNumberSymbols& symbols = {});

} // namespace pellavo::render
