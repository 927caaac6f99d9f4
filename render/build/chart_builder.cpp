/*
 * Turns a resolved chart into draw ops: build() lays the chart out into a scene of shapes and
 * texts, converts each item in scene order, and appends one clipped group to the object's ops. One
 * ChartTextLayouts serves both halves, first as the measure the layout asks for text sizes, then
 * as the maker of the text ops, so a text is drawn from the very layout it was measured with.
 * Number symbols come from a process-wide hook that other threads may replace at the same time.
 */
#include "render/build/chart_builder.h"

#include "model/base/hash.h"
#include "model/chart/chart_text_measure.h"
#include "model/objects/chart_object.h"
#include "model/plot/chart_layout.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_chart.h"
#include "model/resolve/resolved_object.h"
#include "model/style/appearance_props.h"
#include "model/text/text_body.h"
#include "render/build/object_build.h"
#include "render/build/shape_builder.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/text/slide_text_layouter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace pellavo::render {

namespace {

// Alpha is clamped and rounded to a byte, and the RGB is masked so stray high bits cannot reach
// it: alpha 0.5 with 0x336699 gives 127.5, rounded to 128, hence 0x80336699.
uint32_t chartArgb(const model::FixedColor& color)
{
    return uint32_t(std::round(std::clamp(color.alpha, 0.0, 1.0) * 255)) << 24 | uint32_t(color.rgb & 0xFFFFFF);
}

} // namespace

ChartTextLayouts::ChartTextLayouts(ObjectBuild& build, const model::ResolvedChart& chart) : m_build(build), m_chart(chart)
{
}

ChartTextLayouts::~ChartTextLayouts() = default;

size_t ChartTextLayouts::LayoutKeyHash::operator()(const LayoutKey& key) const
{
    return model::hashAll(key.text, key.size, key.rgb, key.alpha);
}

model::ChartTextSize ChartTextLayouts::measure(const QString& text, const model::ChartTextStyle& style) const
{
    const BodyLayoutRef& layout = layoutOf(text, style);
    return {widest(*layout), heightOf(*layout, style)};
}

const BodyLayoutRef& ChartTextLayouts::layoutOf(const QString& text, const model::ChartTextStyle& style) const
{
    // Doubles go into the key as bits so that equality is exact and a NaN still finds its own
    // entry; compared as doubles, it would never match and would be laid out again at every call.
    LayoutKey key{text, std::bit_cast<uint64_t>(style.size), uint32_t(style.color.rgb),
                  std::bit_cast<uint64_t>(style.color.alpha)};
    if (const auto it = m_layouts.find(key); it != m_layouts.end())
        return it->second;
    model::ResolvedRunProps props;
    props.latin = m_chart.fontFamily;
    // Run sizes are whole hundredths of a point: 10.5 becomes 1050.
    props.size = int(std::round(style.size * 100));
    props.color = model::FixedColor::make(style.color.rgb, style.color.alpha);
    props.kerning = 0;
    auto propsRef = model::makeRef<model::ResolvedRunProps>(std::move(props));
    model::ResolvedParagraph paragraph;
    paragraph.source = model::Paragraph::make(model::ParagraphAttrs::defaults());
    paragraph.props = model::makeRef<model::ResolvedParagraphProps>();
    paragraph.runs = {model::makeRef<model::ResolvedRun>(model::ResolvedRun{text, propsRef})};
    paragraph.endProps = propsRef;
    model::ResolvedBody body;
    // Zero insets and top anchoring leave no margin in the layout, so widest() and heightOf() give
    // the size of the text alone.
    body.props.anchor = model::TextAnchor::top;
    body.props.insetLeft = body.props.insetTop = body.props.insetRight = body.props.insetBottom = 0;
    body.props.wrap = false;
    body.props.columns = 1;
    body.props.vertical = model::TextVertical::horizontal;
    body.paragraphs = {model::makeRef<model::ResolvedParagraph>(std::move(paragraph))};
    BodyLayoutRef layout = m_build.layouter.layoutBody(body, 100000, 0, m_build.context);
    // The map never moves its elements, so the returned reference stays good while later texts are
    // added, for as long as this object lives.
    return m_layouts.emplace(std::move(key), std::move(layout)).first->second;
}

double ChartTextLayouts::widest(const BodyLayout& layout)
{
    double right = 0;
    for (const TextLineInfo& line : layout.lines())
        right = std::max(right, line.left + line.width);
    return right;
}

double ChartTextLayouts::heightOf(const BodyLayout& layout, const model::ChartTextStyle& style)
{
    // A layout without content still takes up a line's height: size 10 gives 12.
    return layout.contentHeight() > 0 ? layout.contentHeight() : style.size * 1.2;
}

model::Ref<DrawText> ChartTextLayouts::textOp(const model::ChartText& item) const
{
    if (item.text.isEmpty())
        return nullptr;
    const BodyLayoutRef& layout = layoutOf(item.text, item.style);
    if (layout->runs().empty())
        return nullptr;
    const double w = widest(*layout);
    const double h = heightOf(*layout, item.style);
    // Offsets from the anchor to the layout's top left corner: a text 40 wide starts at 0, -20 or
    // -40 for start, center and the remaining alignment. The height is used in the same way below.
    const double dx = item.align == model::ChartTextAlign::start    ? 0.0
                      : item.align == model::ChartTextAlign::center ? -w / 2
                                                                    : -w;
    const double dy = item.baseline == model::ChartTextBaseline::top      ? 0.0
                      : item.baseline == model::ChartTextBaseline::middle ? -h / 2
                                                                          : -h;
    // The order matters: the text is first shifted by dx and dy, then turned, then moved to the
    // anchor, which keeps the anchor as the centre of the turn. With the anchor at (100, 50), a
    // centred text of 40 by 12 and a turn of 180 degrees, the top left corner goes from (-20, -6)
    // to (20, 6) and ends at (120, 56).
    model::Affine transform = model::Affine::translation(item.at.x, item.at.y);
    if (item.rotation != 0)
        transform = transform.multiply(model::Affine::rotation(item.rotation * std::numbers::pi / 180));
    transform = transform.multiply(model::Affine::translation(dx, dy));
    return DrawText::make(m_build.objectId(), layout->runs(), transform);
}

void ChartSymbolsHook::set(Function function)
{
    // Declared before the lock so that it is destroyed after it; by then it holds the old
    // function. An empty function is stored as null, which the call operator answers with default
    // symbols.
    auto next = function ? std::make_shared<const Function>(std::move(function)) : nullptr;
    const std::lock_guard lock(m_mutex);
    m_function.swap(next);
    // The old function is released after the lock, in case its captures are heavy.
}

model::ChartNumberSymbols ChartSymbolsHook::operator()() const
{
    // The copied pointer keeps the function alive through the call even if set() replaces it
    // meanwhile, and calling it unlocked means a slow function holds up no other thread.
    std::shared_ptr<const Function> function;
    {
        const std::lock_guard lock(m_mutex);
        function = m_function;
    }
    return function ? (*function)() : model::ChartNumberSymbols{};
}

ChartSymbolsHook ChartBuilder::symbolsOf;

model::ChartScene layoutChart(const model::ResolvedChart& chart, double width, double height,
                              const model::ChartTextMeasure* measure, const model::ChartNumberSymbols& symbols)
{
    return model::ChartLayout::layout(chart, width, height, measure, symbols);
}

void ChartBuilder::build(ObjectBuild& build)
{
    const model::ResolvedObject& resolved = *build.resolved;
    model::Ref<model::ResolvedChart> chart = resolved.chart();
    // A chart object without a resolved chart is resolved on its own from its model; an object of
    // another kind draws nothing.
    if (!chart) {
        if (resolved.object->kind() != model::EntityKind::chartObject)
            return;
        chart = model::makeRef<model::ResolvedChart>(
            model::ResolvedChart::standalone(resolved.object->as<model::ChartObject>().model()));
    }
    const double width = build.placement.width;
    const double height = build.placement.height;
    // Written as a negation so that a NaN size is turned away along with zero and negative ones.
    if (!(width > 0 && height > 0))
        return;
    std::vector<DrawOpRef> frameOps;
    if (!resolved.object->base().appearance->isEmpty())
        frameOps = ShapeBuilder::outlineOps(build, Placement::outlineOf(build.placement, build.resolved));

    // Holds references to build and *chart, so both must outlive it. It is kept until the loop
    // below ends, because textOp() reuses the layouts made while measuring.
    const ChartTextLayouts measure(build, *chart);
    const model::ChartScene scene =
        layoutChart(*chart, width, height, &measure, symbolsOf());
    const QString& id = build.objectId();
    std::vector<DrawOpRef> items;
    items.reserve(scene.items.size());
    for (const model::ChartItem& item : scene.items) {
        if (const auto* shape = std::get_if<model::ChartShape>(&item)) {
            model::Ref<DrawFill> fill = shape->fill ? SolidFill::make(chartArgb(*shape->fill)) : nullptr;
            std::optional<DrawStroke> stroke;
            if (shape->stroke)
                stroke = DrawStroke{shape->strokeWidth,
                                    chartArgb(*shape->stroke),
                                    std::nullopt,
                                    shape->round ? DrawCap::round : DrawCap::butt,
                                    shape->round ? DrawJoin::round : DrawJoin::miter,
                                    DrawStrokeAlign::center};
            // A shape with neither fill nor stroke still becomes a path op; only texts can drop
            // out, so items may end up shorter than the scene.
            items.push_back(DrawPath::make(id, shape->path, std::move(fill), std::move(stroke)));
        } else if (model::Ref<DrawText> text = measure.textOp(std::get<model::ChartText>(item))) {
            items.push_back(std::move(text));
        }
    }
    build.ops.insert(build.ops.end(), frameOps.begin(), frameOps.end());
    // The object's opacity is given to the group alone; chartArgb() uses just the colour's own
    // alpha, so the opacity is not applied twice. The clip is in the chart's own coordinates, from
    // 0,0 to its width and height, like the scene's items.
    build.ops.push_back(DrawGroup::make(id, std::move(items), build.placement.upright, resolved.appearance.opacity,
                                        model::PathData::rect(0, 0, width, height)));
}

} // namespace pellavo::render
