// The shaped runs of text ops kept between paints of the very same ops: a show's
// morph draws the same texts, only moved, at every frame of a transition. Shaping
// depends on nothing but the run, so a kept line draws the same pixels as one
// shaped afresh. An entry holds its op weakly and dies with it; bounded by count.
// One thread only.
#pragma once

#include "render/drawlist/draw_op.h"
#include "render/text/paragraph_engine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pellavo::render {

class DrawText;

class ShapedTextCache {
public:
    static constexpr size_t kMostOps = 4096;

    // The shaped line of every run of text (empty for runs that draw nothing), in
    // run order; op is text's op.
    [[nodiscard]] const std::vector<ShapedLine>& linesOf(const DrawOpRef& op, const DrawText& text);
    // Every run's line shaped afresh, as linesOf keeps it.
    [[nodiscard]] static std::vector<ShapedLine> shape(const DrawText& text);

    [[nodiscard]] size_t size() const { return m_entries.size(); }
    [[nodiscard]] int64_t hits() const { return m_hits; }

private:
    struct Entry {
        std::weak_ptr<const DrawOp> op;
        std::vector<ShapedLine> lines;
    };
    std::unordered_map<const DrawOp*, Entry> m_entries;
    int64_t m_hits = 0;
};

} // namespace pellavo::render
