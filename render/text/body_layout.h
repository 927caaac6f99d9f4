// A text body laid out in a box: paragraphs stacked with their line boxes, placed
// by anchor and columns, and the geometry text editing and drawing ask of it.
//
// Positions are model offsets of the body (one separator between paragraphs, a
// field counts 1); coordinates are points in the box's own space, insets, anchor
// and columns included. Nothing is laid out again to answer a question: carets,
// selection boxes and hit tests come from the placed lines and their engine
// paragraphs. Immutable once built; `lines` and `runs` are computed on first read.
#pragma once

#include "model/base/once_memo.h"
#include "model/geometry/box.h"
#include "render/drawlist/draw_text.h"
#include "render/text/paragraph_builder.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace pellavo::render {

struct TextLineInfo {
    int start = 0; // model offsets; the end excludes a line break
    int end = 0;
    double top = 0;
    double height = 0;
    double left = 0; // left inset + column offset + the line's left
    double width = 0;
    double columnOffset = 0;

    bool operator==(const TextLineInfo&) const = default;
};

struct PlacedLine {
    ParaLine line;
    double top = 0;
    double baseline = 0;
    double height = 0;
    double columnOffset = 0;
};

struct TextPosition {
    int offset = 0;
    bool atLineEnd = false; // at the end of the earlier of two lines meeting at a soft wrap
};

// The runs of lines drawn before, by the engine piece each line was laid out in.
// Typing into a long paragraph lays out again only the pieces the edit reaches (see
// ParagraphEngine::layoutFrom); a line of a piece it kept, with the same segments over
// it, draws the same runs, placed where the line stands now. A piece is held while its
// lines are kept, so that its address names it; pieces nothing else holds any more are
// let go as the store grows. One thread only, as the pieces are.
class KeptLineRuns {
public:
    // Lines drawn afresh and lines whose runs were taken from the store.
    [[nodiscard]] int64_t made() const { return m_made; }
    [[nodiscard]] int64_t kept() const { return m_kept; }
    [[nodiscard]] size_t pieces() const { return m_pieces.size(); }
    void clear()
    {
        m_pieces.clear();
        m_last = nullptr;
    }
    // Lets go of the lines of pieces nothing but this store holds.
    void releaseUnheld();

private:
    friend class BodyLayout;
    struct Line {
        bool filled = false;
        // What the runs depend on besides the piece's line: the segments over the line,
        // their offsets from its start, and how the line is split.
        std::vector<ParaSeg> segments;
        int engineStart = 0;
        bool byWord = false;
        bool fine = false;
        DrawTextChunkRef chunk; // the runs as last placed, shared by the texts drawn since
        double x0 = 0;          // where: the line's origin and baseline
        double baseline = 0;
        std::vector<double> lefts;  // of each run, from the line's origin
        std::vector<double> shifts; // each run's baseline shift
    };
    struct Piece {
        std::shared_ptr<const void> held;
        std::vector<Line> lines;
        // The piece's lines drawn in a row last, as one chunk, and the line chunks it holds.
        DrawTextChunkRef group;
        std::vector<DrawTextChunkRef> groupLines;
    };
    // The line `line` of the engine, laid out in the piece `key` at `index` there.
    Line& lineOf(const ParagraphEngine& engine, int line, const void* key, int index);

    std::unordered_map<const void*, Piece> m_pieces;
    // The piece asked last: a paragraph's lines come piece after piece.
    const void* m_lastKey = nullptr;
    Piece* m_last = nullptr;
    size_t m_sweepAt = 64;
    int64_t m_made = 0;
    int64_t m_kept = 0;
};

class BodyLayout {
public:
    struct Parts {
        int columns = 1;
        double columnStride = 0;
        double width = 0;
        double height = 0;
        double leftInset = 0;
        double topInset = 0;
        std::vector<ParaLayoutRef> paragraphs;
        std::vector<double> tops;
        double textHeight = 0;
        double offsetY = 0;
        std::vector<int> starts;
        std::vector<std::vector<PlacedLine>> placed;
        double contentHeight = 0;
        double fontScale = 1;
        double lineSpacingReduction = 0;
        int length = 0;
    };

    explicit BodyLayout(Parts parts) : m(std::move(parts)) {}

    [[nodiscard]] int columns() const { return m.columns; }
    [[nodiscard]] double columnStride() const { return m.columnStride; }
    [[nodiscard]] double width() const { return m.width; }
    [[nodiscard]] double height() const { return m.height; }
    [[nodiscard]] double textHeight() const { return m.textHeight; }
    [[nodiscard]] double offsetY() const { return m.offsetY; }
    [[nodiscard]] double contentHeight() const { return m.contentHeight; }
    [[nodiscard]] double fontScale() const { return m.fontScale; }
    [[nodiscard]] double lineSpacingReduction() const { return m.lineSpacingReduction; }
    [[nodiscard]] int length() const { return m.length; }
    [[nodiscard]] const std::vector<ParaLayoutRef>& paragraphs() const { return m.paragraphs; }
    [[nodiscard]] const std::vector<std::vector<PlacedLine>>& placed() const { return m.placed; }
    [[nodiscard]] const std::vector<int>& starts() const { return m.starts; }

    [[nodiscard]] const std::vector<TextLineInfo>& lines() const;
    // Held in chunks: the lines of one engine piece in a row, each other line, each bullet.
    [[nodiscard]] const DrawTextRuns& runs() const;
    // The runs as one text operation, null without runs. Runs not read before are made
    // for the operation alone rather than kept: a draw list built at every keystroke lays
    // its text out anew and reads them only here.
    // With kept, the chunks of lines drawn before are taken from it (by reference where the
    // line stands where it stood) and those made are kept there; kept is used on the thread
    // that laid out this body only.
    [[nodiscard]] model::Ref<DrawText> drawText(std::optional<QString> sourceId, const model::Affine& transform,
                                                KeptLineRuns* kept = nullptr) const;

    // One box per placed line the range touches; none for an empty or reversed range.
    [[nodiscard]] std::vector<model::Box> boxesFor(int start, int end) const;
    // Width 0; at a soft wrap `upstream` keeps the caret at the end of the earlier line.
    [[nodiscard]] model::Box caretBox(int offset, bool upstream) const;
    [[nodiscard]] model::Box downstreamCaretBox(int offset) const;
    [[nodiscard]] int lineIndexOf(int offset, bool upstream) const; // -1 without lines
    [[nodiscard]] std::pair<int, int> wordAt(int offset) const;
    [[nodiscard]] TextPosition positionAt(double x, double y) const;
    [[nodiscard]] int offsetAt(double x, double y) const;

private:
    [[nodiscard]] DrawTextRuns makeRuns(KeptLineRuns* kept = nullptr) const;
    [[nodiscard]] size_t paragraphIndexAt(int offset) const;

    Parts m;
    model::OnceMemo<std::vector<TextLineInfo>> m_lines;
    model::OnceMemo<DrawTextRuns> m_runs;
};

using BodyLayoutRef = std::shared_ptr<const BodyLayout>;

} // namespace pellavo::render
