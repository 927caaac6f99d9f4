/*
 * Turns a resolved body and a box in points into placed lines: paragraphs are shaped, stacked,
 * anchored in the box and, with several columns, split across them. layoutShared looks a body up
 * and on a miss calls layoutBody, which asks paragraphLayout for each paragraph, possibly at
 * several font scales while autofit searches. Each cache pairs a list in order of use with an
 * index of iterators into it, and the two must change together. Line heights are worked out after
 * shaping, so trying another spacing reduction needs no new paragraph layout.
 */
#include "render/text/slide_text_layouter.h"

#include "model/base/hash.h"
#include "render/fonts/font_registry.h"
#include "render/text/list_bullets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

namespace pellavo::render {

namespace {

constexpr double kPointsPerEmu = 1.0 / 12700.0;

struct LineBox {
    double height = 0;
    double baseline = 0; // below the line top
};

// Spacing in points, or of 100% and more, puts the whole difference from the natural height above
// the text, leaving the descent at the bottom: ascent 9, descent 3 at 150% give height 18 and
// baseline 15. Below 100% the baseline is capped at 80% of the reduced height: at 50%, height 6
// and baseline 4.8. An empty first paragraph keeps its natural height there.
LineBox lineBoxOf(const ParaLine& line, const model::TextSpacing& spacing, double reduction, bool firstEmpty)
{
    const double a = line.ascent;
    const double h = line.ascent + line.descent;
    if (!spacing.isPercent()) {
        const double H = spacing.points.value_or(0) / 100.0;
        return {H, a + (H - h)};
    }
    // The floor of 1% keeps the factor positive when the reduction is as large as the percentage.
    const double f = std::max(*spacing.percent / 100000.0 - reduction, 0.01);
    if (f < 1) {
        if (firstEmpty)
            return {h, a};
        const double H = f * h;
        return {H, std::min(a, 0.8 * H)};
    }
    const double H = f * h;
    return {H, a + (H - h)};
}

// With 6 after and 10 before, the font-independent rule gives a gap of 16, the other rule 10.
double gapBetween(const ParaLayout& before, const ParaLayout& after, bool fontIndependent)
{
    return fontIndependent ? before.spaceAfter + after.spaceBefore : std::max(before.spaceAfter, after.spaceBefore);
}

// Heights of the stacked paragraphs: the text block's height and each paragraph's top.
double stackHeight(const std::vector<ParaLayoutRef>& paras, double reduction, bool fontIndependent,
                   std::vector<double>* tops = nullptr)
{
    double y = 0;
    for (size_t i = 0; i < paras.size(); ++i) {
        // Gaps go between paragraphs only: the first one's space before and the last one's space
        // after add nothing.
        if (i > 0)
            y += gapBetween(*paras[i - 1], *paras[i], fontIndependent);
        if (tops)
            tops->push_back(y);
        const bool firstEmpty = i == 0 && paras[i]->modelLength == 0;
        for (const ParaLine& line : paras[i]->lines)
            y += lineBoxOf(line, paras[i]->lineSpacing, reduction, firstEmpty).height;
    }
    return y;
}

// Holds the paragraphs shaped at one font scale, so the search can ask for heights at several
// reductions by stacking them again.
class BodyMeasure final : public AutofitMeasure {
public:
    BodyMeasure(std::vector<ParaLayoutRef> paras, bool fontIndependent)
        : m_paras(std::move(paras)), m_fontIndependent(fontIndependent)
    {
    }
    [[nodiscard]] double heightFor(double reduction) const override
    {
        return stackHeight(m_paras, reduction, m_fontIndependent);
    }

private:
    std::vector<ParaLayoutRef> m_paras;
    bool m_fontIndependent;
};

} // namespace

size_t SlideTextLayouter::KeyHash::operator()(const ParaKey& k) const
{
    return model::hashAll(std::hash<const void*>()(k.paragraph.get()), k.bulletText, k.width, k.scale, k.wrap,
                          k.context);
}

SlideTextLayouter::SlideTextLayouter(const FontRegistry& registry) : m_registry(registry)
{
    // Atomic, so layouters constructed on different threads still get different numbers.
    static std::atomic<uint64_t> next{1};
    m_serial = next.fetch_add(1);
}

size_t SlideTextLayouter::BodyKeyHash::operator()(const BodyKey& k) const
{
    return model::hashAll(std::hash<const void*>()(k.body.get()), k.width, k.height, k.context);
}

// Must run before a cache lookup, or a layout shaped with the earlier fonts could be returned.
// Layouts, faces and kept runs go together.
void SlideTextLayouter::followFontRevision()
{
    if (m_fontRevision == m_registry.revision())
        return;
    m_index.clear();
    m_order.clear();
    m_bodyIndex.clear();
    m_bodyOrder.clear();
    m_faces.clear();
    m_keptRuns.clear();
    m_fontRevision = m_registry.revision();
}

BodyLayoutRef SlideTextLayouter::layoutShared(const model::Ref<model::ResolvedBody>& body, double width, double height,
                                              const TextLayoutContext& context)
{
    followFontRevision();
    BodyKey key{body, width, height, context};
    if (const auto it = m_bodyIndex.find(key); it != m_bodyIndex.end()) {
        // Splicing moves the list node without invalidating its iterator, so the index entry stays
        // right as the layout becomes the most recently used.
        m_bodyOrder.splice(m_bodyOrder.end(), m_bodyOrder, it->second);
        return it->second->second;
    }
    BodyLayoutRef layout = layoutBody(*body, width, height, context);
    m_bodyOrder.emplace_back(key, layout);
    m_bodyIndex.emplace(std::move(key), std::prev(m_bodyOrder.end()));
    while (m_bodyOrder.size() > kCacheCapacity) {
        // The index entry goes first, because its key is read from the list node that pop_front
        // destroys.
        m_bodyIndex.erase(m_bodyOrder.front().first);
        m_bodyOrder.pop_front();
    }
    return layout;
}

namespace {

// Drops the entries of order (and index) whose key's object, got by heldOf, is held
// by nothing but this cache: twice per entry that keys on it (its order entry and
// its index), and one object may key several entries (other widths or boxes).
template <class Order, class Index, class HeldOf>
void releaseUnheldOf(Order& order, Index& index, HeldOf heldOf)
{
    // Counted before anything is erased. A paragraph laid out at two widths has two entries and so
    // four references from the cache; a fifth means something else holds it.
    std::unordered_map<const void*, long> entries;
    for (const auto& entry : order)
        ++entries[heldOf(entry.first).get()];
    for (auto it = order.begin(); it != order.end();) {
        const auto& held = heldOf(it->first);
        // Erasing an entry lowers use_count but not the tally, so the other entries of an unheld
        // object still pass as unheld later in the loop.
        if (held.use_count() > 2 * entries[held.get()]) {
            ++it;
            continue;
        }
        index.erase(it->first);
        it = order.erase(it);
    }
}

} // namespace

void SlideTextLayouter::releaseUnheld()
{
    // Bodies first: a body let go lets go of its paragraphs.
    releaseUnheldOf(m_bodyOrder, m_bodyIndex, [](const BodyKey& key) -> const auto& { return key.body; });
    releaseUnheldOf(m_order, m_index, [](const ParaKey& key) -> const auto& { return key.paragraph; });
    m_keptRuns.releaseUnheld();
}

ParaLayoutRef SlideTextLayouter::paragraphLayout(const ParaKey& key)
{
    followFontRevision();
    if (const auto it = m_index.find(key); it != m_index.end()) {
        m_order.splice(m_order.end(), m_order, it->second);
        return it->second->second;
    }
    ParaBuildInput input;
    input.registry = &m_registry;
    input.paragraph = key.paragraph;
    input.bulletText = key.bulletText;
    input.width = key.width;
    input.scale = key.scale;
    input.wrap = key.wrap;
    input.context = key.context;
    // The face memo is shared by successive builds, so it has to outlive each builder.
    input.faces = &m_faces;
    ParaLayoutRef layout = ParaBuilder(std::move(input)).layout();
    ++m_builds;
    // Each key typed resolves its paragraph anew: the layouts of the text as it was,
    // whole buffers and shapings each, would pile up to the capacity (hundreds of MiB
    // over a long paragraph) and every key would write to fresh memory. Swept as the
    // cache doubles, so a sweep costs a constant share of the layouts built.
    if (m_order.size() >= m_sweepAt) {
        releaseUnheld();
        // A sweep that leaves 50 layouts sets the next at 100; one that leaves 20 sets it at 64,
        // the minimum.
        m_sweepAt = std::max(kFirstSweep, 2 * m_order.size());
    }
    m_order.emplace_back(key, layout);
    m_index.emplace(key, std::prev(m_order.end()));
    while (m_order.size() > kCacheCapacity) {
        m_index.erase(m_order.front().first);
        m_order.pop_front();
    }
    return layout;
}

BodyLayoutRef SlideTextLayouter::layoutBody(const model::ResolvedBody& body, double width, double height,
                                            const TextLayoutContext& context)
{
    const model::ResolvedBodyProps& props = body.props;
    BodyLayout::Parts parts;
    parts.width = width;
    parts.height = height;
    const double left = props.insetLeft * kPointsPerEmu;
    const double top = props.insetTop * kPointsPerEmu;
    const double right = props.insetRight * kPointsPerEmu;
    const double bottom = props.insetBottom * kPointsPerEmu;
    double innerWidth = width - left - right;
    double innerHeight = height - top - bottom;
    if (innerWidth < 0)
        innerWidth = 0;
    if (innerHeight < 0)
        innerHeight = 0;
    const int count = std::clamp(props.columns, 1, 16);
    const double spacing = count >= 2 ? props.columnSpacing * kPointsPerEmu : 0.0;
    // An inner width of 300 with three columns 15 apart gives columns of 90 and a stride of 105.
    // Columns are at least one point wide, even when the spacing uses up the inner width.
    const double columnWidth = count == 1 ? innerWidth : std::max((innerWidth - (count - 1) * spacing) / count, 1.0);
    parts.columns = count;
    parts.columnStride = columnWidth + spacing;
    parts.leftInset = left;
    parts.topInset = top;

    const std::vector<std::optional<QString>> bullets = bulletTexts(body);
    // Goes through the paragraph cache, so asking again for a scale already tried normally shapes
    // nothing.
    const auto parasAt = [&](double scale) {
        std::vector<ParaLayoutRef> paras;
        paras.reserve(body.paragraphs.size());
        for (size_t i = 0; i < body.paragraphs.size(); ++i)
            paras.push_back(paragraphLayout({body.paragraphs[i], bullets[i], columnWidth, scale, props.wrap, context}));
        return paras;
    };
    const bool fontIndependent = context.lineHeightRule == LineHeightRule::fontIndependent;
    double scale = 1.0;
    double reduction = 0.0;
    const model::Autofit& autofit = props.autofit;
    // A stored font scale is used as it stands, without a search: 62500 becomes 0.625, and a
    // stored reduction of 20000 becomes 0.2. Shrinking without a stored scale searches for both
    // values; other modes keep full size.
    if (autofit.mode == model::AutofitMode::shrinkText && autofit.fontScale) {
        scale = *autofit.fontScale / 100000.0;
        reduction = autofit.lineSpacingReduction.value_or(0) / 100000.0;
    } else if (autofit.mode == model::AutofitMode::shrinkText) {
        // The search measures the text as one stack, so the columns count as a single space of
        // their combined height.
        const AutofitResult result = AutofitSearch::run(
            [&](double s) { return std::make_shared<BodyMeasure>(parasAt(s), fontIndependent); },
            count * innerHeight);
        scale = result.fontScale;
        reduction = result.lineSpacingReduction;
    }
    parts.paragraphs = parasAt(scale);
    parts.fontScale = scale;
    parts.lineSpacingReduction = reduction;
    // Several columns always start at the top: the column breaks below assume the stack begins at
    // the top inset.
    const model::TextAnchor anchor = count == 1 ? props.anchor : model::TextAnchor::top;

    parts.tops.reserve(parts.paragraphs.size());
    parts.textHeight = stackHeight(parts.paragraphs, reduction, fontIndependent, &parts.tops);
    switch (anchor) {
    case model::TextAnchor::top: parts.offsetY = top; break;
    // Text taller than the box overflows equally above and below: 120 in 100 starts 10 above the
    // top inset. Bottom anchoring lets all of it out at the top.
    case model::TextAnchor::middle: parts.offsetY = top + (innerHeight - parts.textHeight) / 2; break;
    case model::TextAnchor::bottom: parts.offsetY = top + innerHeight - parts.textHeight; break;
    }
    parts.contentHeight = parts.textHeight + top + bottom;

    parts.placed.reserve(parts.paragraphs.size());
    for (size_t i = 0; i < parts.paragraphs.size(); ++i) {
        const ParaLayout& para = *parts.paragraphs[i];
        const bool firstEmpty = i == 0 && para.modelLength == 0;
        double y = parts.offsetY + parts.tops[i];
        std::vector<PlacedLine> placed;
        placed.reserve(para.lines.size());
        for (const ParaLine& line : para.lines) {
            // Needs the same reduction and firstEmpty as stackHeight used, or lines would drift
            // from the paragraph tops computed there.
            const LineBox box = lineBoxOf(line, para.lineSpacing, reduction, firstEmpty);
            placed.push_back({line, y, y + box.baseline, box.height, 0});
            y += box.height;
        }
        parts.placed.push_back(std::move(placed));
    }
    if (count >= 2) {
        int column = 0;
        double shift = 0;
        bool first = true;
        for (auto& paragraph : parts.placed) {
            for (PlacedLine& pl : paragraph) {
                // Lines are still in one tall stack here, and shift carries them back to the top
                // of their column. With top 5, inner height 100 and lines of 30, the fourth line,
                // at 95, would end at 125, so it opens the next column with shift 90. A break may
                // fall inside a paragraph, and a gap before the opening line disappears. The very
                // first line never breaks, and the last column takes whatever is left.
                if (!first && (pl.top - shift) + pl.height > top + innerHeight + 0.01 && column < count - 1) {
                    ++column;
                    shift = pl.top - top;
                }
                first = false;
                pl.top -= shift;
                pl.baseline -= shift;
                pl.columnOffset = column * parts.columnStride;
            }
        }
    }
    // Each paragraph takes one extra offset for the separator after it: lengths 5, 0 and 3 start
    // at 0, 6 and 7. The total is 10, since no separator follows the last.
    int start = 0;
    parts.starts.reserve(parts.paragraphs.size());
    for (const ParaLayoutRef& para : parts.paragraphs) {
        parts.starts.push_back(start);
        start += para->modelLength + 1;
    }
    parts.length = parts.paragraphs.empty() ? 0 : start - 1;
    return std::make_shared<BodyLayout>(std::move(parts));
}

} // namespace pellavo::render
