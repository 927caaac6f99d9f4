/*
 * Turns a body of placed lines into drawable runs and answers geometry questions about it:
 * selection boxes, caret boxes, words and the text offset under a point. Three kinds of offset
 * meet here: model offsets over the whole body, buffer offsets within a paragraph, and engine
 * offsets, which are buffer offsets less the paragraph's engineStart. The line table and the runs
 * are made on first request and then kept. When drawing with a KeptLineRuns, lines unchanged since
 * the last layout give back the same chunks by reference, and the chunks of one engine piece are
 * gathered into a group.
 */
#include "render/text/body_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pellavo::render {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Copies the style and the place only. The fine, spread and direction fields are left at their
// defaults, and appendLineRuns sets them for body text; bullets keep the defaults.
DrawTextRun runFromStyle(const QString& text, const ParaStyle& style, double x, double baseline, double width)
{
    DrawTextRun run;
    run.text = text;
    run.x = x;
    run.baselineY = baseline;
    run.width = width;
    run.ascent = style.ascent;
    run.descent = style.descent;
    run.family = style.family;
    run.size = style.size;
    run.argb = style.argb;
    run.bold = style.bold;
    run.italic = style.italic;
    run.underline = style.underline;
    run.strike = style.strike;
    run.kern = style.kern;
    run.link = style.link;
    run.letterSpacing = style.letterSpacing;
    return run;
}

// The end of the piece of a justified line that starts at `from`. A piece is drawn at
// its natural advance from its left, and the line widens its spaces: so a piece is a
// word and the spaces after it, which lie right of it, or in a right-to-left line, where
// they lie left of it, the spaces before a word and the word, the spaces ending the line
// a piece of their own.
int wordPieceEnd(const QString& text, int from, int end, bool rtl)
{
    const auto space = [&text](int i) { return text.at(i) == QLatin1Char(' '); };
    if (rtl) {
        // Leading spaces go with the word after them: "ab cd " is cut into "ab", " cd" and " ".
        int i = from;
        while (i < end && space(i))
            ++i;
        if (i == end)
            return end;
        while (i < end && !space(i))
            ++i;
        return i;
    }
    for (int i = from; i < end; ++i) {
        // The cut falls after the last space of a group, so "ab  cd" gives "ab  " and "cd". Spaces
        // that end the range stay with the last word, because no word follows them.
        if (space(i) && i + 1 < end && !space(i + 1))
            return i + 1;
    }
    return end;
}

// A run longer than this is drawn in pieces of at least kRunPiece units that end after
// white space, as a long unwrapped line is laid out: a paint shapes each piece on its
// own, so typing into such a line shapes the piece it changed, not the whole line.
constexpr int kLongRun = 256;
constexpr int kRunPiece = 128;

int longPieceEnd(const QString& text, int from, int end)
{
    if (end - from <= kLongRun)
        return end;
    // The search starts 128 units in, so no piece but the last is shorter than that. In a run of
    // 300 whose first word end past that point is a blank at 130, the cut is at 131 and the other
    // 169 units go out whole. A run without such a blank is not cut.
    for (int i = from + kRunPiece; i + 1 < end; ++i) {
        if (isBlank(text.at(i)) && !isBlank(text.at(i + 1)))
            return i + 1;
    }
    return end;
}

} // namespace

const std::vector<TextLineInfo>& BodyLayout::lines() const
{
    return m_lines.get([this] {
        std::vector<TextLineInfo> out;
        for (size_t p = 0; p < m.paragraphs.size(); ++p) {
            const ParaLayout& para = *m.paragraphs[p];
            for (const PlacedLine& pl : m.placed[p]) {
                // Buffer offsets become model offsets within the paragraph, then the paragraph's
                // start makes them offsets of the whole body.
                out.push_back({para.toModelOffset(pl.line.bufferStart) + m.starts[p],
                               para.toModelOffset(pl.line.bufferEnd) + m.starts[p], pl.top, pl.height,
                               m.leftInset + pl.columnOffset + pl.line.left, pl.line.width, pl.columnOffset});
            }
        }
        return out;
    });
}

const DrawTextRuns& BodyLayout::runs() const
{
    return m_runs.get([this] { return makeRuns(); });
}

// Drops the pieces whose only remaining holder is this cache, which a use count of 1 shows. The
// last-piece pointer is cleared because it may point to an erased entry, and the next sweep waits
// until the cache has doubled, with a floor of 64, so sweeping stays cheap per added piece.
void KeptLineRuns::releaseUnheld()
{
    // Pieces no engine holds any more are never laid out again.
    std::erase_if(m_pieces, [](const auto& entry) { return entry.second.held.use_count() == 1; });
    m_last = nullptr;
    m_sweepAt = std::max<size_t>(64, 2 * m_pieces.size());
}

// Finds or creates the slot for one line of an engine piece. Lines in a row usually share their
// piece, so the last one is remembered and the lookup skipped. The sweep runs before the new entry
// is made, as an entry without its hold would not survive in a meaningful state. makeRuns also
// reads m_last after this call to learn which piece the line belongs to.
KeptLineRuns::Line& KeptLineRuns::lineOf(const ParagraphEngine& engine, int line, const void* key, int index)
{
    if (!m_last || key != m_lastKey) {
        if (m_pieces.size() >= m_sweepAt)
            releaseUnheld();
        Piece& entry = m_pieces[key];
        if (!entry.held)
            entry.held = engine.lineSource(line).first;
        m_lastKey = key;
        m_last = &entry;
    }
    // Growing the list may move its lines, so a reference from an earlier call should not be used
    // after this one.
    if (m_last->lines.size() <= size_t(index))
        m_last->lines.resize(size_t(index) + 1);
    return m_last->lines[size_t(index)];
}

model::Ref<DrawText> BodyLayout::drawText(std::optional<QString> sourceId, const model::Affine& transform,
                                          KeptLineRuns* kept) const
{
    // Runs already made are reused and the line cache is then left untouched. Otherwise they are
    // made through the cache without being stored in m_runs.
    DrawTextRuns made = m_runs.isFilled() ? runs() : makeRuns(kept);
    if (made.empty())
        return nullptr;
    return DrawText::make(std::move(sourceId), std::move(made), transform);
}

namespace {

// The runs of one placed line, each with its left from x0 and its baseline shift.
void appendLineRuns(const ParaLayout& para, const PlacedLine& pl, bool byWord, double x0,
                    std::vector<DrawTextRun>& out, std::vector<double>* lefts, std::vector<double>* shifts)
{
    // One memo serves all the pieces of this line, which share their edges: the end of one is the
    // start of the next.
    CaretMemo carets;
    // Segments run in buffer order: from the first ending after the line's start.
    const auto first = std::upper_bound(para.segments.begin(), para.segments.end(), pl.line.bufferStart,
                                        [](int offset, const ParaSeg& seg) { return offset < seg.bufferEnd; });
    // Justified lines are cut by word, long lines in one direction into pieces, and other lines of
    // mixed direction are kept whole per segment.
    const bool inPieces = !byWord && !para.engine->bidi();
    for (auto it = first; it != para.segments.end(); ++it) {
        const ParaSeg& seg = *it;
        if (seg.bufferStart >= pl.line.bufferEnd)
            break;
        // A lead segment takes up buffer positions but draws no text.
        if (seg.kind == SegKind::lead)
            continue;
        const int a = std::max(seg.bufferStart, pl.line.bufferStart);
        const int b = std::min(seg.bufferEnd, pl.line.bufferEnd);
        if (a >= b)
            continue;
        // Both cutting functions return a position past the one they were given, so the loop
        // advances even when a piece is skipped below.
        for (int from = a, to = a; from < b; from = to) {
            to = byWord     ? wordPieceEnd(para.buffer, from, b, para.engine->rtl())
                 : inPieces ? longPieceEnd(para.buffer, from, b)
                            : b;
            QString text = para.buffer.mid(from, to - from);
            // Line breaks are not drawn, but the box below still covers the whole range, so
            // offsets stay in step with the engine.
            text.remove(QLatin1Char('\n'));
            if (text.isEmpty())
                continue;
            const auto box = para.engine->box(pl.line.engineLine, from - para.engineStart, to - para.engineStart,
                                              &carets);
            if (!box)
                continue;
            out.push_back(runFromStyle(text, seg.style, x0 + box->first, pl.baseline - seg.style.baselineShift,
                                       box->second - box->first));
            out.back().fine = para.engine->fine();
            out.back().spread = byWord;
            out.back().direction = para.engine->rtl() ? Qt::RightToLeft : Qt::LeftToRight;
            // One entry per run, in the same order: makeRuns uses them to move a kept line without
            // asking the engine again. Both lists are given or neither.
            if (lefts) {
                lefts->push_back(box->first);
                shifts->push_back(seg.style.baselineShift);
            }
        }
    }
}

// The segments over a placed line, their buffer offsets from its start and clamped to it.
std::vector<ParaSeg> segmentsOver(const ParaLayout& para, const ParaLine& line)
{
    std::vector<ParaSeg> over;
    const auto first = std::upper_bound(para.segments.begin(), para.segments.end(), line.bufferStart,
                                        [](int offset, const ParaSeg& seg) { return offset < seg.bufferEnd; });
    for (auto it = first; it != para.segments.end() && it->bufferStart < line.bufferEnd; ++it) {
        ParaSeg seg = *it;
        // Model offsets are cleared and buffer offsets made relative, so a line compares equal
        // after text before it has grown or shrunk. For a line over 40 to 60, a segment over 30 to
        // 50 is stored as 0 to 10.
        seg.modelStart = seg.modelEnd = 0;
        seg.bufferStart = std::max(seg.bufferStart, line.bufferStart) - line.bufferStart;
        seg.bufferEnd = std::min(seg.bufferEnd, line.bufferEnd) - line.bufferStart;
        over.push_back(std::move(seg));
    }
    return over;
}

// Whether `kept` are the segments segmentsOver(para, line) gives, without making them:
// asked of every kept line at every key.
bool sameSegmentsOver(const std::vector<ParaSeg>& kept, const ParaLayout& para, const ParaLine& line)
{
    const auto first = std::upper_bound(para.segments.begin(), para.segments.end(), line.bufferStart,
                                        [](int offset, const ParaSeg& seg) { return offset < seg.bufferEnd; });
    size_t k = 0;
    for (auto it = first; it != para.segments.end() && it->bufferStart < line.bufferEnd; ++it, ++k) {
        if (k == kept.size())
            return false;
        const ParaSeg& seg = kept[k];
        // These tests mirror how segmentsOver builds a segment, so the two must change together.
        if (seg.kind != it->kind || seg.modelStart != 0 || seg.modelEnd != 0
            || seg.bufferStart != std::max(it->bufferStart, line.bufferStart) - line.bufferStart
            || seg.bufferEnd != std::min(it->bufferEnd, line.bufferEnd) - line.bufferStart || !(seg.style == it->style))
            return false;
    }
    return k == kept.size();
}

} // namespace

DrawTextRuns BodyLayout::makeRuns(KeptLineRuns* kept) const
{
    // A chunk a line, and the lines of one engine piece in a row gathered into one, so that
    // the next layout of the body takes the pieces and lines an edit left alone by
    // reference, and its text holds a chunk per piece: some hundred units, not a line.
    std::vector<DrawTextChunkRef> chunks;
    size_t expected = 0;
    // The extra one leaves room for the paragraph's bullet.
    for (const auto& placed : m.placed)
        expected += placed.size() + 1;
    chunks.reserve(expected);
    const auto chunkOf = [](std::vector<DrawTextRun> runs) {
        return std::make_shared<const DrawTextChunk>(std::move(runs));
    };
    // A group's lines are only counted while they are the lines its piece's last group
    // held, one after another: a piece the key left alone is compared, not copied.
    KeptLineRuns::Piece* groupPiece = nullptr;
    size_t groupMatched = 0;
    bool groupDiffers = false;
    std::vector<DrawTextChunkRef> groupLines; // once a line differs from the last group's
    const auto addGroupLine = [&](const DrawTextChunkRef& chunk) {
        const std::vector<DrawTextChunkRef>& last = groupPiece->groupLines;
        if (!groupDiffers) {
            // Chunks are compared by identity, not content: a line that was remade or moved has a
            // new chunk and so counts as different.
            if (groupMatched < last.size() && last[groupMatched] == chunk) {
                ++groupMatched;
                return;
            }
            // At the first difference the matching lines so far are copied, and later ones
            // appended. If the last group held A, B, C and this one brings A, X, the list becomes
            // A, X.
            groupDiffers = true;
            groupLines.assign(last.begin(), last.begin() + ptrdiff_t(groupMatched));
        }
        groupLines.push_back(chunk);
    };
    const auto endGroup = [&] {
        if (!groupPiece)
            return;
        KeptLineRuns::Piece& piece = *groupPiece;
        // The old group is reused only if all its lines matched and none is left over. If lines
        // merely went missing from the end, nothing differed on the way, so the matched prefix is
        // copied here before the runs are joined.
        if (!piece.group || groupDiffers || groupMatched != piece.groupLines.size()) {
            if (!groupDiffers)
                groupLines.assign(piece.groupLines.begin(), piece.groupLines.begin() + ptrdiff_t(groupMatched));
            std::vector<DrawTextRun> runs;
            for (const DrawTextChunkRef& line : groupLines)
                runs.insert(runs.end(), line->runs.begin(), line->runs.end());
            piece.group = chunkOf(std::move(runs));
            piece.groupLines = std::move(groupLines);
        }
        chunks.push_back(piece.group);
        groupPiece = nullptr;
        groupMatched = 0;
        groupDiffers = false;
        groupLines.clear();
    };
    for (size_t p = 0; p < m.paragraphs.size(); ++p) {
        const ParaLayout& para = *m.paragraphs[p];
        const auto& placed = m.placed[p];
        if (para.bullet && !placed.empty()) {
            // The open group is closed first so that chunks stay in paragraph order. The bullet
            // gets a chunk of its own, set on the baseline of the first line.
            endGroup();
            const PlacedLine& first = placed.front();
            chunks.push_back(chunkOf({runFromStyle(para.bullet->text, para.bullet->style,
                                                   first.columnOffset + m.leftInset + para.bullet->x, first.baseline,
                                                   para.bullet->width)}));
        }
        for (const PlacedLine& pl : placed) {
            // A line that does not end in a soft break, such as the last of a justified paragraph,
            // is not spread.
            const bool byWord = para.align == model::ParagraphAlign::justify && pl.line.softBreak;
            const double x0 = pl.columnOffset + m.leftInset + pl.line.originX;
            // The key stays null without a cache, for mixed-direction paragraphs and for empty
            // lines. Those lines are made afresh below.
            const auto [key, index] = kept && !para.engine->bidi() && pl.line.bufferEnd > pl.line.bufferStart
                ? para.engine->lineSourceKey(pl.line.engineLine)
                : std::pair<const void*, int>{};
            if (!key) {
                endGroup();
                std::vector<DrawTextRun> runs;
                appendLineRuns(para, pl, byWord, x0, runs, nullptr, nullptr);
                if (!runs.empty())
                    chunks.push_back(chunkOf(std::move(runs)));
                continue;
            }
            KeptLineRuns::Line& line = kept->lineOf(*para.engine, pl.line.engineLine, key, index);
            // A line from another piece ends the current group, so a group holds only neighbouring
            // lines of one piece.
            if (groupPiece != kept->m_last) {
                endGroup();
                groupPiece = kept->m_last;
            }
            const bool fine = para.engine->fine();
            // The text itself is not compared: the piece's key and the line's index stand for it.
            // What is checked is what can change around the same piece, namely styles, segment
            // bounds, the engine's start, and how the line is cut and drawn.
            if (line.filled && line.engineStart == para.engineStart && line.byWord == byWord && line.fine == fine
                && sameSegmentsOver(line.segments, para, pl.line)) {
                ++kept->m_kept;
                if (line.x0 != x0 || line.baseline != pl.baseline) {
                    // The line moved (a line above it was added or removed): its runs
                    // placed anew, as they were made.
                    std::vector<DrawTextRun> runs = line.chunk->runs;
                    // A new chunk is made from a copy, since the old one is constant and earlier
                    // drawings may share it. Each run goes back to its own left edge and baseline
                    // shift, so superscripts and later words keep their place in the line.
                    for (size_t r = 0; r < runs.size(); ++r) {
                        runs[r].x = x0 + line.lefts[r];
                        runs[r].baselineY = pl.baseline - line.shifts[r];
                    }
                    line.chunk = chunkOf(std::move(runs));
                    line.x0 = x0;
                    line.baseline = pl.baseline;
                }
                addGroupLine(line.chunk);
                continue;
            }
            ++kept->m_made;
            // The slot is refilled as a whole, which empties the old lefts and shifts before
            // appendLineRuns adds to them. The chunk follows once the runs exist.
            line = KeptLineRuns::Line{true, segmentsOver(para, pl.line), para.engineStart, byWord, fine, {}, x0,
                                      pl.baseline, {}, {}};
            std::vector<DrawTextRun> runs;
            appendLineRuns(para, pl, byWord, x0, runs, &line.lefts, &line.shifts);
            line.chunk = chunkOf(std::move(runs));
            addGroupLine(line.chunk);
        }
    }
    // The last group is still open after the loop and would otherwise be lost.
    endGroup();
    return DrawTextRuns(std::move(chunks));
}

size_t BodyLayout::paragraphIndexAt(int offset) const
{
    for (size_t p = 0; p < m.paragraphs.size(); ++p) {
        // An offset at a paragraph's end belongs to that paragraph. With two paragraphs of length
        // 5 starting at 0 and 6, offset 5 gives the first and 6 the second. Offsets past the end
        // give the last one, and an empty body gives 0, so callers check for paragraphs before
        // indexing.
        if (m.starts[p] + m.paragraphs[p]->modelLength >= offset)
            return p;
    }
    return m.paragraphs.empty() ? 0 : m.paragraphs.size() - 1;
}

// Gives at most one box per placed line, as tall as the line and not as its letters. The range is
// clipped to each paragraph, then to each line, and empty overlaps give no box, so a break between
// paragraphs has none.
std::vector<model::Box> BodyLayout::boxesFor(int start, int end) const
{
    std::vector<model::Box> boxes;
    if (end <= start)
        return boxes;
    for (size_t p = 0; p < m.paragraphs.size(); ++p) {
        const ParaLayout& para = *m.paragraphs[p];
        const int ps = m.starts[p];
        const int pe = ps + para.modelLength;
        const int a = std::max(start, ps);
        const int b = std::min(end, pe);
        if (a >= b)
            continue;
        const int ba = para.toBufferOffset(a - ps);
        const int bb = para.toBufferOffset(b - ps);
        for (const PlacedLine& pl : m.placed[p]) {
            const int la = std::max(ba, pl.line.bufferStart);
            const int lb = std::min(bb, pl.line.bufferEnd);
            if (la >= lb)
                continue;
            const auto box = para.engine->box(pl.line.engineLine, la - para.engineStart, lb - para.engineStart);
            if (!box)
                continue;
            double left = box->first;
            double right = box->second;
            // Trailing blanks have their own positions apart from the engine's box. The right edge
            // is taken from there if the range ends among them, and the left edge too if it also
            // starts there.
            if (const auto tx = para.trailingX(pl.line, lb)) {
                right = *tx;
                if (const auto sx = para.trailingX(pl.line, la))
                    left = *sx;
            }
            boxes.push_back({pl.columnOffset + m.leftInset + pl.line.originX + left, pl.top, right - left, pl.height});
        }
    }
    return boxes;
}

// The caret for an offset taken as the start of what follows: at a soft wrap it stands on the
// later line. It has no width and the height of its line.
model::Box BodyLayout::downstreamCaretBox(int offset) const
{
    if (m.paragraphs.empty())
        return {};
    offset = std::clamp(offset, 0, m.length);
    const size_t p = paragraphIndexAt(offset);
    const ParaLayout& para = *m.paragraphs[p];
    const int c = para.toBufferOffset(offset - m.starts[p]);
    const auto& placed = m.placed[p];
    if (placed.empty())
        return {};
    const PlacedLine& pl = placed[std::min(para.lineInParagraph(c), placed.size() - 1)];
    const double base = m.leftInset + pl.columnOffset;
    // Used as it stands for an empty line, or when no letter box is found.
    double x = base + pl.line.left;
    if (pl.line.bufferEnd > pl.line.bufferStart) {
        const double origin = base + pl.line.originX;
        if (para.engine->bidi()) {
            // The engine's own caret: at the edge of the letter after it as drawn, either
            // direction, and at a change of direction beside the letter of the paragraph's.
            const int e = std::clamp(c, pl.line.bufferStart, pl.line.bufferEnd) - para.engineStart;
            x = origin + para.engine->cursorX(pl.line.engineLine, std::max(e, 0));
        } else if (const auto tx = para.trailingX(pl.line, c)) {
            x = origin + *tx;
        } else if (c < pl.line.bufferEnd) {
            // Inside the line the caret stands at the left of the next letter; at the line's end,
            // at the right of the one before.
            if (const auto box = para.charBox(pl.line, c, c + 1))
                x = origin + box->first;
        } else if (const auto box = para.charBox(pl.line, c - 1, c)) {
            x = origin + box->second;
        }
    }
    return {x, pl.top, 0, pl.height};
}

// Returns -1 only when there are no lines. Where one line ends at 10 and the next starts at 10,
// offset 10 gives the first if upstream and the second if not. An offset between two lines goes to
// the earlier, and one past the end to the last.
int BodyLayout::lineIndexOf(int offset, bool upstream) const
{
    const auto& all = lines();
    if (all.empty())
        return -1;
    for (size_t i = 0; i < all.size(); ++i) {
        if (offset < all[i].start)
            return i == 0 ? 0 : int(i) - 1;
        if (offset <= all[i].end) {
            if (offset == all[i].end && !upstream && i + 1 < all.size() && all[i + 1].start == offset)
                return int(i) + 1;
            return int(i);
        }
    }
    return int(all.size()) - 1;
}

model::Box BodyLayout::caretBox(int offset, bool upstream) const
{
    offset = std::clamp(offset, 0, m.length);
    // The lines are asked only for a caret kept at the end of a wrapped line: a caret
    // placed at every key needs no table of all of them.
    if (upstream && !lines().empty()) {
        const auto& all = lines();
        const int i = lineIndexOf(offset, true);
        // Only where two lines share the offset do the two sides of it differ. Elsewhere the
        // downstream caret is the answer for both.
        if (i >= 0 && size_t(i) + 1 < all.size() && all[size_t(i)].end == offset && all[size_t(i) + 1].start == offset) {
            const TextLineInfo& line = all[size_t(i)];
            double x = line.left + line.width;
            const size_t p = paragraphIndexAt(offset);
            const ParaLayout& para = *m.paragraphs[p];
            if (para.engine->bidi()) {
                // After the line's last letter as drawn, wherever its direction puts it.
                const int c = para.toBufferOffset(offset - m.starts[p]);
                for (const PlacedLine& pl : m.placed[p]) {
                    if (pl.line.softBreak && pl.line.bufferEnd == c) {
                        x = m.leftInset + pl.columnOffset + pl.line.originX
                            + para.engine->cursorX(pl.line.engineLine, c - para.engineStart);
                        break;
                    }
                }
            } else if (line.end > line.start) {
                // The caret goes to the right edge of the letter before the offset, taking only a
                // box at this line's top.
                for (const model::Box& b : boxesFor(offset - 1, offset)) {
                    if (std::abs(b.y - line.top) <= 0.01)
                        x = b.x + b.width;
                }
            }
            return {x, line.top, 0, line.height};
        }
    }
    return downstreamCaretBox(offset);
}

std::pair<int, int> BodyLayout::wordAt(int offset) const
{
    if (m.paragraphs.empty())
        return {offset, offset};
    offset = std::clamp(offset, 0, m.length);
    const size_t p = paragraphIndexAt(offset);
    const ParaLayout& para = *m.paragraphs[p];
    if (para.modelLength == 0)
        return {offset, offset};
    // The upper bound keeps the offset within the buffer. The lower one below covers offsets
    // before engineStart, which would be negative for the engine.
    const int c = std::min(para.toBufferOffset(offset - m.starts[p]), int(para.buffer.size()));
    const auto [ws, we] = para.engine->wordAt(std::max(c - para.engineStart, 0));
    return {para.toModelOffset(ws + para.engineStart) + m.starts[p],
            para.toModelOffset(we + para.engineStart) + m.starts[p]};
}

// Picks a line by column and height, then an offset within it by x. Points outside the text still
// give an offset: above gives the first line, below the last.
int BodyLayout::offsetAt(double x, double y) const
{
    if (m.paragraphs.empty())
        return 0;
    std::optional<std::pair<size_t, size_t>> hit; // paragraph, line
    if (m.columns > 1) {
        // A stride of 0 would divide by zero, so 1 replaces it.
        const double stride = m.columnStride > 0 ? m.columnStride : 1;
        // With an inset of 10 and a stride of 300, x = 650 gives 640 / 300 = 2.13, column 2, or
        // the last column if there are fewer. The small addition keeps a point on a column's edge
        // from rounding down into the one before.
        const int k = std::clamp(int(std::floor((x - m.leftInset) / stride + 0.000001)), 0, m.columns - 1);
        // If the column under the point has no line, the search moves left and takes the last line
        // of the nearest column that has one. Height counts only in the column under the point.
        for (int col = k; col >= 0 && !hit; --col) {
            std::optional<std::pair<size_t, size_t>> last;
            for (size_t p = 0; p < m.placed.size() && !hit; ++p) {
                for (size_t l = 0; l < m.placed[p].size(); ++l) {
                    const PlacedLine& pl = m.placed[p][l];
                    if (std::abs(pl.columnOffset - col * stride) > 0.01)
                        continue;
                    if (col == k && pl.top + pl.height > y) {
                        hit = std::make_pair(p, l);
                        break;
                    }
                    last = std::make_pair(p, l);
                }
            }
            if (!hit && last)
                hit = last;
        }
    }
    if (!hit) {
        // Reached with a single column, or when no column gave a line. The first paragraph, then
        // the first line in it, whose bottom lies below the point wins; failing that, the last.
        size_t p = m.paragraphs.size() - 1;
        for (size_t i = 0; i < m.placed.size(); ++i) {
            if (m.placed[i].empty())
                continue;
            const PlacedLine& last = m.placed[i].back();
            if (last.top + last.height > y) {
                p = i;
                break;
            }
        }
        size_t l = m.placed[p].empty() ? 0 : m.placed[p].size() - 1;
        for (size_t i = 0; i < m.placed[p].size(); ++i) {
            if (m.placed[p][i].top + m.placed[p][i].height > y) {
                l = i;
                break;
            }
        }
        hit = std::make_pair(p, l);
    }
    const auto [p, l] = *hit;
    const ParaLayout& para = *m.paragraphs[p];
    if (m.placed[p].empty())
        return m.starts[p];
    const PlacedLine& pl = m.placed[p][l];
    if (para.buffer.isEmpty() || pl.line.bufferEnd <= pl.line.bufferStart)
        return para.toModelOffset(pl.line.bufferStart) + m.starts[p];
    const double local = x - m.leftInset - pl.columnOffset - pl.line.originX;
    // Ends up where the line's trailing blanks begin, or at the line's end if it has none.
    int i = pl.line.bufferEnd;
    while (i > pl.line.bufferStart && isBlank(para.buffer.at(i - 1)))
        --i;
    // Trailing blanks run off the right of a left-to-right line only; the engine
    // places those of other lines.
    if (!para.engine->bidi() && i < pl.line.bufferEnd && local > para.xAt(pl.line, i)) {
        int best = i;
        double bestDistance = std::abs(para.xAt(pl.line, i) - local);
        for (int o = i + 1; o <= pl.line.bufferEnd; ++o) {
            const double ox = para.trailingX(pl.line, o).value_or(para.xAt(pl.line, o));
            const double d = std::abs(ox - local);
            // The strict comparison keeps the earlier offset when two are equally near.
            if (d < bestDistance) {
                best = o;
                bestDistance = d;
            }
        }
        return para.toModelOffset(best) + m.starts[p];
    }
    int buffer = para.engine->offsetAt(pl.line.engineLine, local) + para.engineStart;
    // Keeps the engine's answer within the line that was hit.
    buffer = std::clamp(buffer, pl.line.bufferStart, pl.line.bufferEnd);
    return para.toModelOffset(buffer) + m.starts[p];
}

// Adds to the offset which side of a soft wrap was meant, since the end of one line and the start
// of the next are the same offset. The result can be passed to caretBox to put the caret on the
// line pointed at.
TextPosition BodyLayout::positionAt(double x, double y) const
{
    const int offset = std::clamp(offsetAt(x, y), 0, m.length);
    const auto& all = lines();
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i].end != offset || all[i + 1].start != offset)
            continue;
        const auto band = [y](const TextLineInfo& l) {
            return y < l.top ? l.top - y : (y > l.top + l.height ? y - l.top - l.height : 0.0);
        };
        const auto span = [x](const TextLineInfo& l) {
            return x < l.left ? l.left - x : (x > l.left + l.width ? x - l.left - l.width : 0.0);
        };
        // The vertically nearer line wins. With lines over 0 to 20 and 20 to 40, y = 8 gives
        // distances 0 and 12, so the caret stays at the end of the first.
        const double di = band(all[i]);
        const double dn = band(all[i + 1]);
        if (di != dn)
            return {offset, di < dn};
        // Equal vertical distance, as for lines side by side in two columns, is settled by
        // horizontal distance, and a tie goes to the earlier line.
        return {offset, span(all[i]) <= span(all[i + 1])};
    }
    return {offset, false};
}

} // namespace pellavo::render
