// Positioned text runs and the op that places them on the page.
//
// Text layout turns a laid-out body into runs once; backends draw from the runs and
// never go back to the paragraph engine. A run is one line segment of one style; a
// text's runs are held in chunks that later texts of the same body share.
#pragma once

#include "model/entity/link_action.h"
#include "model/base/once_memo.h"
#include "model/geometry/affine.h"
#include "render/drawlist/draw_op.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::render {

struct DrawTextRun {
    QString text{};        // an empty text draws nothing
    double x = 0;          // left edge, in the text box's space
    double baselineY = 0;
    double width = 0;      // advance width
    double ascent = 0;     // above the baseline, positive
    double descent = 0;    // below the baseline, positive
    QString family{};      // engine family name ("Pellavo <family> <style>")
    double size = 0;       // points
    uint32_t argb = 0;     // text colour, also of underline and strike-through
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool kern = false;     // false: shaped with kerning switched off
    std::optional<model::LinkAction> link{};
    double letterSpacing = 0; // points
    bool fine = false;        // its paragraph was laid out finer than whole points: drawn so too
    bool spread = false;      // a word of a justified line: its width holds the widened spaces after it
    // Its paragraph's direction, which orders its words; from its text when not given.
    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;

    bool operator==(const DrawTextRun&) const = default;
};

// Where a run's glyphs may reach: italics, accents, marks and swashes reach past its
// advance and height. What the painter bounds a run's glyphs by.
[[nodiscard]] inline model::Box runReach(const DrawTextRun& run)
{
    const double overhang = 2 * std::max(run.size, 1.0);
    return {run.x - overhang, run.baselineY - run.ascent - overhang, run.width + 2 * overhang,
            run.ascent + run.descent + 2 * overhang};
}

// Runs in the order they are drawn, held in chunks (most often the runs of one line) that
// the texts of successive layouts of a body share where an edit left a line alone: a key
// typed into a long paragraph makes the chunks of the lines it changed, and the rest is
// taken by reference. A chunk's extent is computed once and kept with it. Chunks are
// immutable and may cross threads with their texts.
class DrawTextChunk {
public:
    explicit DrawTextChunk(std::vector<DrawTextRun> runs) : runs(std::move(runs)) {}

    const std::vector<DrawTextRun> runs;

    // The runs' boxes' extent in the text box's space: left, top, right, bottom, as
    // DrawText's bounds take them; none without runs.
    struct Extent {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
    };
    [[nodiscard]] const std::optional<Extent>& extent() const;
    // The same for where the runs' glyphs may reach (past the advance and the height, as
    // the painter bounds them).
    [[nodiscard]] const std::optional<Extent>& reach() const;
    // An extent mapped by a transform that only scales and moves (b and c 0): the extent
    // of the runs' mapped boxes. None for other transforms or without an extent.
    [[nodiscard]] static std::optional<Extent> mapped(const std::optional<Extent>& extent,
                                                      const model::Affine& transform);

private:
    model::OnceMemo<std::optional<Extent>> m_extent;
    model::OnceMemo<std::optional<Extent>> m_reach;
};

using DrawTextChunkRef = std::shared_ptr<const DrawTextChunk>;

// A sequence of runs over chunks. Reads like a vector: indexing finds the chunk by a
// binary search, iteration walks the chunks. Equality is of the runs, whatever chunks
// hold them (chunks shared by both are not compared run by run).
class DrawTextRuns {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = DrawTextRun;
        using difference_type = std::ptrdiff_t;
        using pointer = const DrawTextRun*;
        using reference = const DrawTextRun&;

        const_iterator() = default;
        reference operator*() const { return (*m_chunks)[m_chunk]->runs[m_run]; }
        pointer operator->() const { return &**this; }
        const_iterator& operator++()
        {
            if (++m_run == (*m_chunks)[m_chunk]->runs.size()) {
                ++m_chunk;
                m_run = 0;
            }
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const const_iterator& o) const { return m_chunk == o.m_chunk && m_run == o.m_run; }

    private:
        friend class DrawTextRuns;
        const_iterator(const std::vector<DrawTextChunkRef>* chunks, size_t chunk) : m_chunks(chunks), m_chunk(chunk) {}
        const std::vector<DrawTextChunkRef>* m_chunks = nullptr;
        size_t m_chunk = 0;
        size_t m_run = 0;
    };

    DrawTextRuns() = default;
    // One chunk of these runs.
    DrawTextRuns(std::vector<DrawTextRun> runs); // NOLINT(google-explicit-constructor): reads as the runs
    DrawTextRuns(std::initializer_list<DrawTextRun> runs) : DrawTextRuns(std::vector<DrawTextRun>(runs)) {}
    // These chunks in order; empty ones are left out.
    explicit DrawTextRuns(std::vector<DrawTextChunkRef> chunks);

    [[nodiscard]] size_t size() const { return m_ends.empty() ? 0 : m_ends.back(); }
    [[nodiscard]] bool empty() const { return m_chunks.empty(); }
    [[nodiscard]] const DrawTextRun& operator[](size_t i) const;
    [[nodiscard]] const DrawTextRun& front() const { return m_chunks.front()->runs.front(); }
    [[nodiscard]] const DrawTextRun& back() const { return m_chunks.back()->runs.back(); }
    [[nodiscard]] const_iterator begin() const { return {&m_chunks, 0}; }
    [[nodiscard]] const_iterator end() const { return {&m_chunks, m_chunks.size()}; }
    [[nodiscard]] const std::vector<DrawTextChunkRef>& chunks() const { return m_chunks; }
    // The runs copied into one vector.
    [[nodiscard]] std::vector<DrawTextRun> toVector() const { return {begin(), end()}; }

    bool operator==(const DrawTextRuns& o) const;

private:
    std::vector<DrawTextChunkRef> m_chunks; // none empty
    std::vector<size_t> m_ends;             // each chunk's end in the whole sequence
};

class DrawText final : public DrawOp {
public:
    static constexpr Kind kKind = Kind::text;

    DrawText(std::optional<QString> sourceId, DrawTextRuns runs, model::Affine transform)
        : DrawOp(std::move(sourceId)), runs(std::move(runs)), transform(transform)
    {
    }
    [[nodiscard]] static model::Ref<DrawText> make(std::optional<QString> sourceId, DrawTextRuns runs,
                                                   model::Affine transform)
    {
        return model::makeRef<DrawText>(std::move(sourceId), std::move(runs), transform);
    }

    const DrawTextRuns runs;       // in the text box's space
    const model::Affine transform; // text box space to parent space

    [[nodiscard]] Kind kind() const override { return kKind; }

protected:
    [[nodiscard]] model::Box computeBounds() const override;
};

} // namespace pellavo::render
