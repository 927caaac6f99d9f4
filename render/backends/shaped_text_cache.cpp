/*
 * Shapes the runs of a text op and keeps the lines under the op's address for later calls.
 */
#include "render/backends/shaped_text_cache.h"

#include "render/drawlist/draw_text.h"
#include "render/text/paragraph_builder.h"

namespace pellavo::render {

std::vector<ShapedLine> ShapedTextCache::shape(const DrawText& text)
{
    std::vector<ShapedLine> lines;
    lines.reserve(text.runs.size());
    for (const DrawTextRun& run : text.runs) {
        if ((run.argb >> 24) == 0 || run.text.isEmpty()) {
            // An empty line holds the place, so lines[i] belongs to runs[i].
            lines.emplace_back();
            continue;
        }
        lines.push_back(shapedRunLine(run.text, engineStyleOf(run)));
    }
    return lines;
}

const std::vector<ShapedLine>& ShapedTextCache::linesOf(const DrawOpRef& op, const DrawText& text)
{
    const auto found = m_entries.find(op.get());
    // An expired op's address may have been reused by a new op, so its lines are shaped again.
    if (found != m_entries.end() && !found->second.op.expired()) {
        ++m_hits;
        return found->second.lines;
    }
    if (m_entries.size() >= kMostOps)
        std::erase_if(m_entries, [](const auto& entry) { return entry.second.op.expired(); });
    // Clearing also ends the references that earlier calls returned.
    if (m_entries.size() >= kMostOps)
        m_entries.clear();
    Entry& entry = m_entries[op.get()];
    entry.op = op;
    entry.lines = shape(text);
    return entry.lines;
}

} // namespace pellavo::render
