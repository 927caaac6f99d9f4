/*
 * Computes the bounds of text, images and groups, finds and compares text runs across chunks, and
 * walks nested ops to collect asset ids. Bounds rise from the leaves: run boxes merge into a
 * chunk's extent, extents into a text's box, and children's boxes into their group's. Chunk
 * extents and the asset id set are kept after first use, so they rely on runs and ops not changing
 * afterwards. Both run constructors leave out empty chunks, and indexing, comparison and text
 * bounds depend on that.
 */
#include "render/drawlist/draw_list.h"

#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"

#include <algorithm>
#include <memory>

namespace pellavo::render {

namespace {

model::Box emptyBox()
{
    return {};
}

// Works on edges rather than sizes. Boxes (0, 0, 10, 10) and (20, 5, 4, 4) give left 20 and right
// 10, so the result is (20, 5, 0, 4).
model::Box intersectBoxes(const model::Box& a, const model::Box& b)
{
    const double left = std::max(a.x, b.x);
    const double top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width);
    const double bottom = std::min(a.y + a.height, b.y + b.height);
    // Nothing left: a zero-size box at the larger left and top, never a negative size.
    return {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
}

} // namespace

namespace {

using Extent = DrawTextChunk::Extent;

void widen(std::optional<Extent>& all, const Extent& e)
{
    if (!all) {
        all = e;
        return;
    }
    all->left = model::geometry_detail::nanMin(all->left, e.left);
    all->top = model::geometry_detail::nanMin(all->top, e.top);
    all->right = model::geometry_detail::nanMax(all->right, e.right);
    all->bottom = model::geometry_detail::nanMax(all->bottom, e.bottom);
}

// A run's box as DrawText's bounds take it.
model::Box runBox(const DrawTextRun& run)
{
    // y grows downwards, so the top is the ascent above the baseline: baseline 20, ascent 8 and
    // descent 2 give y 12 and height 10.
    return {run.x, run.baselineY - run.ascent, run.width, run.ascent + run.descent};
}

// boxOf decides what is measured: runBox for bounds, runReach for where glyphs may draw. Without
// runs the result is none, not a box at the origin.
template <class BoxOf>
std::optional<Extent> extentOf(const std::vector<DrawTextRun>& runs, BoxOf boxOf)
{
    std::optional<Extent> all;
    for (const DrawTextRun& run : runs) {
        const model::Box b = boxOf(run);
        widen(all, {b.x, b.y, b.x + b.width, b.y + b.height});
    }
    return all;
}

} // namespace

const std::optional<DrawTextChunk::Extent>& DrawTextChunk::extent() const
{
    return m_extent.get([this] { return extentOf(runs, runBox); });
}

const std::optional<DrawTextChunk::Extent>& DrawTextChunk::reach() const
{
    return m_reach.get([this] { return extentOf(runs, runReach); });
}

DrawTextRuns::DrawTextRuns(std::vector<DrawTextRun> runs)
{
    if (runs.empty())
        return;
    // The count must be read before the next line moves the runs away.
    m_ends.push_back(runs.size());
    m_chunks.push_back(std::make_shared<const DrawTextChunk>(std::move(runs)));
}

DrawTextRuns::DrawTextRuns(std::vector<DrawTextChunkRef> chunks)
{
    // Null and empty chunks go first, so every end is larger than the one before and each chunk
    // has a run 0.
    std::erase_if(chunks, [](const DrawTextChunkRef& chunk) { return !chunk || chunk->runs.empty(); });
    m_chunks = std::move(chunks);
    m_ends.reserve(m_chunks.size());
    size_t end = 0;
    for (const DrawTextChunkRef& chunk : m_chunks) {
        end += chunk->runs.size();
        m_ends.push_back(end);
    }
}

// m_ends holds running totals, searched for the first one above i. With chunks of 3 and 2 runs the
// ends are 3 and 5; i = 3 finds 5, so it is run 0 of the second chunk. i must be below the last
// end.
const DrawTextRun& DrawTextRuns::operator[](size_t i) const
{
    const auto at = std::upper_bound(m_ends.begin(), m_ends.end(), i);
    const size_t chunk = size_t(at - m_ends.begin());
    const size_t start = chunk == 0 ? 0 : m_ends[chunk - 1];
    return m_chunks[chunk]->runs[i - start];
}

bool DrawTextRuns::operator==(const DrawTextRuns& o) const
{
    if (size() != o.size())
        return false;
    // Chunks that start at the same place in both and are the same chunk hold the same runs.
    size_t a = 0, b = 0;     // chunk indices
    size_t ra = 0, rb = 0;   // runs into them
    // Checking a alone is enough: the totals are equal and no chunk is empty, so both sides run
    // out together, even when split differently, such as 3 + 2 against 2 + 3.
    while (a < m_chunks.size()) {
        if (ra == 0 && rb == 0 && m_chunks[a] == o.m_chunks[b]) {
            ++a;
            ++b;
            continue;
        }
        if (!(m_chunks[a]->runs[ra] == o.m_chunks[b]->runs[rb]))
            return false;
        if (++ra == m_chunks[a]->runs.size()) {
            ++a;
            ra = 0;
        }
        if (++rb == o.m_chunks[b]->runs.size()) {
            ++b;
            rb = 0;
        }
    }
    return true;
}

std::optional<DrawTextChunk::Extent> DrawTextChunk::mapped(const std::optional<Extent>& extent,
                                                           const model::Affine& transform)
{
    if (!extent || transform.b != 0 || transform.c != 0)
        return std::nullopt;
    // A map that only scales and moves keeps the order along each axis: the mapped
    // corners are the extremes of the mapped boxes, whichever chunks hold them.
    const model::Vec2 p = transform.apply({extent->left, extent->top});
    const model::Vec2 q = transform.apply({extent->right, extent->bottom});
    using model::geometry_detail::nanMax;
    using model::geometry_detail::nanMin;
    // A negative scale swaps the corners: left 2 and right 5 scaled by -1 become -2 and -5, and
    // the minimum makes -5 the left edge.
    return Extent{nanMin(p.x, q.x), nanMin(p.y, q.y), nanMax(p.x, q.x), nanMax(p.y, q.y)};
}

model::Box DrawText::computeBounds() const
{
    std::optional<Extent> all;
    if (transform.b == 0 && transform.c == 0) {
        // mapped() has a value here, as b and c are 0 and a stored chunk has at least one run.
        for (const DrawTextChunkRef& chunk : runs.chunks())
            widen(all, *DrawTextChunk::mapped(chunk->extent(), transform));
    } else {
        // Under rotation or shear, mapping a chunk's whole extent could give a larger box than its
        // runs need, so each run is mapped alone.
        for (const DrawTextRun& run : runs) {
            const model::Box mapped = transform.mapBox(runBox(run));
            widen(all, {mapped.x, mapped.y, mapped.x + mapped.width, mapped.y + mapped.height});
        }
    }
    if (!all)
        return emptyBox().inflate(2);
    // textChange in the diff adds the same margin of 2 to each run; the two must stay in step.
    return model::Box{all->left, all->top, all->right - all->left, all->bottom - all->top}.inflate(2);
}

model::Box DrawImage::computeBounds() const
{
    // The margin is added after mapping, so the transform doesn't scale it.
    return transform.mapBox(model::Box{0, 0, width, height}).inflate(1);
}

model::Box DrawGroup::computeBounds() const
{
    std::optional<model::Box> children;
    for (const DrawOpRef& op : ops)
        children = children ? children->unionWith(op->bounds()) : op->bounds();
    model::Box box = children.value_or(emptyBox());
    if (clip) {
        // A clip without bounds leaves the children's box uncut.
        if (const std::optional<model::Box> clipBox = clip->bounds())
            box = intersectBoxes(box, *clipBox);
    }
    // The shadow follows the clip, so it is cast from the clipped box and may reach outside the
    // clip.
    if (shadow)
        box = box.unionWith(box.translate(shadow->dx, shadow->dy).inflate(2 * shadow->blur));
    // Comes last because clip, shadow offset and blur are all in the group's space.
    if (transform)
        box = transform->mapBox(box);
    return box;
}

bool walkOps(const std::vector<DrawOpRef>& ops, const std::function<bool(const DrawOp&)>& visit)
{
    for (const DrawOpRef& op : ops) {
        if (!visit(*op))
            return false;
        // A stop inside a nested group ends the outer walks too, not just that group's.
        if (op->is<DrawGroup>() && !walkOps(op->as<DrawGroup>().ops, visit))
            return false;
    }
    return true;
}

const std::shared_ptr<const QSet<QString>>& DrawList::assetIds() const
{
    return m_assetIds.get([this] {
        QSet<QString> ids;
        walkOps(ops, [&ids](const DrawOp& op) {
            if (op.is<DrawImage>()) {
                ids.insert(op.as<DrawImage>().assetId);
            } else if (op.is<DrawPath>()) {
                const auto& fill = op.as<DrawPath>().fill;
                if (fill && fill->is<ImageFill>())
                    ids.insert(fill->as<ImageFill>().assetId);
            }
            return true;
        });
        return std::make_shared<const QSet<QString>>(std::move(ids));
    });
}

} // namespace pellavo::render
