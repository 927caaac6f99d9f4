#include "render/drawlist/draw_list_diff.h"

#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_image.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"

#include "model/geometry/path_command.h"

#include <algorithm>

namespace pellavo::render {

namespace {

bool boxesMeet(const model::Box& a, const model::Box& b)
{
    // Touching edges meet: anti-aliasing reaches the pixel beside an edge.
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

bool sameFill(const model::Ref<DrawFill>& a, const model::Ref<DrawFill>& b)
{
    if (a == b)
        return true;
    return a && b && *a == *b;
}

bool sameLeaf(const DrawOp& a, const DrawOp& b)
{
    if (a.kind() != b.kind() || a.sourceId != b.sourceId)
        return false;
    switch (a.kind()) {
    case DrawOp::Kind::path: {
        const auto& p = a.as<DrawPath>();
        const auto& q = b.as<DrawPath>();
        return p.stroke == q.stroke && sameFill(p.fill, q.fill) && p.path == q.path;
    }
    case DrawOp::Kind::text: {
        const auto& p = a.as<DrawText>();
        const auto& q = b.as<DrawText>();
        return p.transform == q.transform && p.runs == q.runs;
    }
    case DrawOp::Kind::image: {
        const auto& p = a.as<DrawImage>();
        const auto& q = b.as<DrawImage>();
        return p.assetId == q.assetId && p.fallback == q.fallback && p.crop == q.crop && p.width == q.width
            && p.height == q.height && p.transform == q.transform && p.opacity == q.opacity && p.mask == q.mask
            && p.colorMatrix == q.colorMatrix;
    }
    case DrawOp::Kind::group: return false;
    }
    return false;
}

bool sameGroupFrame(const DrawGroup& a, const DrawGroup& b)
{
    return a.sourceId == b.sourceId && a.ops.size() == b.ops.size() && a.transform == b.transform
        && a.opacity == b.opacity && a.clip == b.clip && a.shadow == b.shadow;
}

bool sameOp(const DrawOpRef& a, const DrawOpRef& b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (!a->is<DrawGroup>() || !b->is<DrawGroup>())
        return sameLeaf(*a, *b);
    const auto& g = a->as<DrawGroup>();
    const auto& h = b->as<DrawGroup>();
    if (!sameGroupFrame(g, h))
        return false;
    for (size_t i = 0; i < g.ops.size(); ++i)
        if (!sameOp(g.ops[i], h.ops[i]))
            return false;
    return true;
}

void grow(std::optional<model::Box>& area, const model::Box& box)
{
    area = area ? area->unionWith(box) : box;
}

// The corners of a path that walks an axis-aligned rectangle (a move, three or four
// lines, a close), or none.
std::optional<std::vector<model::Vec2>> rectangleCorners(const model::PathData& path)
{
    const model::PathCommands& commands = path.commands();
    if (commands.size() < 5 || commands.size() > 6 || !commands.front()->is<model::MoveTo>()
        || !commands.back()->is<model::ClosePath>())
        return std::nullopt;
    std::vector<model::Vec2> corners;
    for (size_t i = 0; i + 1 < commands.size(); ++i) {
        if (i > 0 && !commands[i]->is<model::LineTo>())
            return std::nullopt;
        corners.push_back(*commands[i]->endPoint());
    }
    if (corners.size() == 5) {
        if (!(corners.back() == corners.front()))
            return std::nullopt;
        corners.pop_back();
    }
    for (size_t i = 0; i < 4; ++i) {
        const model::Vec2 p = corners[i];
        const model::Vec2 q = corners[(i + 1) % 4];
        if (p.x != q.x && p.y != q.y)
            return std::nullopt;
    }
    return corners;
}

// Where a rectangle that only moved some of its sides draws otherwise (a box grown
// by its lines): the bands along the sides that moved, with the stroke's reach and
// a point of anti-aliasing; the rows or columns between them draw alike. False when
// the two are not such rectangles, or their paint depends on the whole (a gradient,
// a picture, dashes that run round from the start).
bool rectangleChange(const DrawPath& a, const DrawPath& b, std::optional<model::Box>& area)
{
    if (a.sourceId != b.sourceId || !(a.stroke == b.stroke) || !sameFill(a.fill, b.fill))
        return false;
    if (a.fill && a.fill->kind() != DrawFill::Kind::solid)
        return false;
    if (a.stroke && (a.stroke->dashes || a.stroke->alignment != DrawStrokeAlign::center))
        return false;
    const auto p = rectangleCorners(a.path);
    const auto q = rectangleCorners(b.path);
    if (!p || !q)
        return false;
    const model::Box before = *model::Box::around(*p);
    const model::Box after = *model::Box::around(*q);
    const bool sameColumns = before.x == after.x && before.width == after.width;
    const bool sameRows = before.y == after.y && before.height == after.height;
    if (sameColumns == sameRows)
        return false;
    // The same walk round the corners, with only the moved sides' coordinates changed.
    for (size_t i = 0; i < 4; ++i) {
        if (sameColumns ? (*p)[i].x != (*q)[i].x : (*p)[i].y != (*q)[i].y)
            return false;
    }
    const double reach = (a.stroke ? a.stroke->width / 2 : 0) + 1;
    const auto band = [&](double from, double to) {
        const double low = std::min(from, to) - reach;
        const double high = std::max(from, to) + reach;
        grow(area, sameColumns ? model::Box{before.x - reach, low, before.width + 2 * reach, high - low}
                               : model::Box{low, before.y - reach, high - low, before.height + 2 * reach});
    };
    const double beforeStart = sameColumns ? before.y : before.x;
    const double afterStart = sameColumns ? after.y : after.x;
    const double beforeEnd = beforeStart + (sameColumns ? before.height : before.width);
    const double afterEnd = afterStart + (sameColumns ? after.height : after.width);
    if (beforeStart != afterStart)
        band(beforeStart, afterStart);
    if (beforeEnd != afterEnd)
        band(beforeEnd, afterEnd);
    return true;
}

// Where two texts placed alike differ: the runs that are not the same in both, as
// DrawText's bounds count them. False when they are not placed alike.
bool textChange(const DrawText& a, const DrawText& b, std::optional<model::Box>& area)
{
    if (a.sourceId != b.sourceId || !(a.transform == b.transform))
        return false;
    const auto runBox = [](const DrawText& text, const DrawTextRun& run) {
        return text.transform.mapBox(model::Box{run.x, run.baselineY - run.ascent, run.width, run.ascent + run.descent})
            .inflate(2);
    };
    // Runs pair by their place in the two sequences; a chunk both hold at the same place
    // holds the same runs, and the chunks of lines an edit left alone are shared.
    const auto& ca = a.runs.chunks();
    const auto& cb = b.runs.chunks();
    size_t i = 0, j = 0; // chunks
    size_t ri = 0, rj = 0; // runs into them
    while (i < ca.size() && j < cb.size()) {
        if (ri == 0 && rj == 0 && ca[i] == cb[j]) {
            ++i;
            ++j;
            continue;
        }
        const DrawTextRun& ra = ca[i]->runs[ri];
        const DrawTextRun& rb = cb[j]->runs[rj];
        if (!(ra == rb)) {
            grow(area, runBox(a, ra));
            grow(area, runBox(b, rb));
        }
        if (++ri == ca[i]->runs.size()) {
            ++i;
            ri = 0;
        }
        if (++rj == cb[j]->runs.size()) {
            ++j;
            rj = 0;
        }
    }
    // The runs only one holds (a text grown since the other was drawn): whole chunks by
    // their kept extents where the transform allows.
    const auto rest = [&](const DrawText& text, const std::vector<DrawTextChunkRef>& chunks, size_t c, size_t r) {
        for (; c < chunks.size(); ++c, r = 0) {
            if (r == 0) {
                if (const auto e = DrawTextChunk::mapped(chunks[c]->extent(), text.transform)) {
                    grow(area, model::Box{e->left, e->top, e->right - e->left, e->bottom - e->top}.inflate(2));
                    continue;
                }
            }
            for (; r < chunks[c]->runs.size(); ++r)
                grow(area, runBox(text, chunks[c]->runs[r]));
        }
    };
    rest(a, ca, i, ri);
    rest(b, cb, j, rj);
    return true;
}

// Adds to area (in the parent's space) where the two lists differ; false when only a
// whole repaint is right.
bool collect(const std::vector<DrawOpRef>& before, const std::vector<DrawOpRef>& after,
             std::optional<model::Box>& area)
{
    if (before.size() != after.size())
        return false;
    for (size_t i = 0; i < before.size(); ++i) {
        const DrawOpRef& a = before[i];
        const DrawOpRef& b = after[i];
        if (a == b)
            continue;
        if (!a || !b)
            return false;
        if (a->is<DrawGroup>() || b->is<DrawGroup>()) {
            if (!a->is<DrawGroup>() || !b->is<DrawGroup>())
                return false;
            const auto& g = a->as<DrawGroup>();
            const auto& h = b->as<DrawGroup>();
            if (!sameGroupFrame(g, h))
                return false;
            std::optional<model::Box> inner;
            if (!collect(g.ops, h.ops, inner))
                return false;
            if (inner && h.shadow) {
                // The silhouette changes where the children did, moved by the shadow's
                // offset and spread by its blur.
                const model::Box shadowed = inner->unionWith(
                    inner->translate(h.shadow->dx, h.shadow->dy).inflate(2 * h.shadow->blur));
                grow(area, h.transform ? h.transform->mapBox(shadowed) : shadowed);
            } else if (inner) {
                grow(area, h.transform ? h.transform->mapBox(*inner) : *inner);
            }
            continue;
        }
        if (a->is<DrawText>() && b->is<DrawText>() && textChange(a->as<DrawText>(), b->as<DrawText>(), area))
            continue;
        if (sameLeaf(*a, *b))
            continue;
        if (!a->is<DrawPath>() || !b->is<DrawPath>() || !rectangleChange(a->as<DrawPath>(), b->as<DrawPath>(), area)) {
            grow(area, a->bounds());
            grow(area, b->bounds());
        }
    }
    return true;
}

// The runs of a text that may draw into area (in the parent's space): those whose
// reach, as the painter bounds a run's glyphs (italics, accents and swashes past its
// advance and height), meets it. Null when none does; the op itself when all do.
DrawOpRef textMeeting(const DrawOpRef& op, const DrawText& text, const model::Box& area)
{
    std::vector<DrawTextRun> runs;
    size_t meeting = 0;
    for (const DrawTextChunkRef& chunk : text.runs.chunks()) {
        // A chunk whose reach misses the area has no run that meets it; the slack covers
        // the rounding of mapping the chunk's box rather than each run's.
        const DrawTextChunk::Extent& r = *chunk->reach();
        if (!boxesMeet(text.transform.mapBox({r.left, r.top, r.right - r.left, r.bottom - r.top}).inflate(0.001), area))
            continue;
        for (const DrawTextRun& run : chunk->runs) {
            if (boxesMeet(text.transform.mapBox(runReach(run)), area)) {
                runs.push_back(run);
                ++meeting;
            }
        }
    }
    if (meeting == text.runs.size())
        return op;
    if (runs.empty())
        return nullptr;
    return DrawText::make(text.sourceId, std::move(runs), text.transform);
}

} // namespace

OpsChange changeBetween(const std::vector<DrawOpRef>& before, const std::vector<DrawOpRef>& after)
{
    OpsChange change;
    if (!collect(before, after, change.area)) {
        change.whole = true;
        change.area.reset();
    }
    return change;
}

std::vector<DrawOpRef> keptWhereSame(const std::vector<DrawOpRef>& before, std::vector<DrawOpRef> after)
{
    const size_t common = std::min(before.size(), after.size());
    for (size_t i = 0; i < common; ++i)
        if (before[i] != after[i] && sameOp(before[i], after[i]))
            after[i] = before[i];
    return after;
}

std::vector<DrawOpRef> opsMeeting(const std::vector<DrawOpRef>& ops, const model::Box& area)
{
    std::vector<DrawOpRef> out;
    for (const DrawOpRef& op : ops) {
        if (!op || !boxesMeet(op->bounds(), area))
            continue;
        if (op->is<DrawText>()) {
            if (DrawOpRef text = textMeeting(op, op->as<DrawText>(), area))
                out.push_back(std::move(text));
            continue;
        }
        if (!op->is<DrawGroup>() || op->as<DrawGroup>().shadow) {
            out.push_back(op);
            continue;
        }
        const auto& group = op->as<DrawGroup>();
        model::Box inner = area;
        if (group.transform) {
            const std::optional<model::Affine> back = group.transform->invert();
            if (!back) {
                out.push_back(op);
                continue;
            }
            inner = back->mapBox(area);
        }
        std::vector<DrawOpRef> children = opsMeeting(group.ops, inner);
        if (children.size() == group.ops.size()) {
            out.push_back(op);
        } else if (!children.empty()) {
            out.push_back(DrawGroup::make(group.sourceId, std::move(children), group.transform, group.opacity,
                                          group.clip, group.shadow));
        }
    }
    return out;
}

} // namespace pellavo::render
