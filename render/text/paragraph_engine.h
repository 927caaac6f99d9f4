// The paragraph engine: a thin class of ours over QTextLayout.
//
// Only shaping, line breaking and glyph positions come from the engine; line
// heights, baselines, spacing, colours and decorations are the program's own. All
// lengths are points: the layout runs on a 72 dpi device, so a font's point size is
// its size in layout units. Offsets are the engine text's UTF-16 offsets. Line
// breaks in the text are U+2028 (the caller maps its "\n" to it, keeping lengths).
#pragma once

#include <QGlyphRun>
#include <QList>
#include <QString>

#include <Qt>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFont;
class QTextLayout;
class QTextLine;

namespace pellavo::render {

struct EngineStyle {
    QString family; // engine family name
    double size = 12; // points
    bool bold = false;
    bool italic = false;
    bool kern = false;
    double letterSpacing = 0; // points
    bool fine = false; // shaped on the fine device whatever its size (a run of a paragraph laid out there)
    // Of a run shaped alone (shapeLine): the direction of the paragraph it was laid
    // out in, or guessed from its text. A paragraph's own spans take the paragraph's.
    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;

    bool operator==(const EngineStyle&) const = default;
    [[nodiscard]] size_t hash() const;
};

struct EngineSpan {
    int start = 0;
    int length = 0;
    EngineStyle style;

    bool operator==(const EngineSpan&) const = default;
    [[nodiscard]] size_t hash() const;
};

struct EngineLine {
    int start = 0;     // engine offsets; end excludes a trailing line break
    int end = 0;
    bool endsAtBreak = false;
    double left = 0;   // of the laid-out text (alignment included), engine x
    double width = 0;  // natural width of the text
    double baseline = 0;
};

// One run of text shaped on a single line, as drawn: its glyphs positioned with the
// line's top-left corner at the origin, the line's ascent above its baseline, and
// where its face puts underline and strike-through (runDecorations draws them).
struct ShapedLine {
    QList<QGlyphRun> glyphs;
    double ascent = 0;
    double descent = 0;
    double width = 0; // natural advance of the whole line
    double underlineCentre = 0; // below the baseline
    double strikeCentre = 0;    // below the baseline: negative, above it
    double barThickness = 0;
};

// Fonts made for engine styles and kept for the next layout in the same style: a font
// that has been laid out with once holds the engine face it resolved to, so later
// layouts skip the font database's matching. Used by one thread only.
class EngineFonts {
public:
    EngineFonts();
    ~EngineFonts();
    EngineFonts(const EngineFonts&) = delete;
    EngineFonts& operator=(const EngineFonts&) = delete;

    // `fine`: for the fine layout device (see ParagraphEngine::m_unit).
    [[nodiscard]] QFont font(const EngineStyle& style, bool fine = false);
    void clear();

private:
    struct Kept;
    std::unique_ptr<Kept> m;
};

// The last caret position asked of a line, kept by a caller that walks the line's
// ranges left to right, where each range starts where the one before it ended.
struct CaretMemo {
    int line = -1;
    int offset = -1;
    double x = 0;
};

class ParagraphEngine {
public:
    enum class Align { left, center, right, justify };

    // text on one line of unlimited width in style, with the same fonts and shaping
    // the layout measured it with; the text starts at x = 0 in either direction.
    // `carets`, when given, gets the caret's x before each UTF-16 unit and after the last.
    // `clusters`, when given, gets for each glyph of the line's runs, in their order, the
    // UTF-16 range [start, end) of the text it draws (a ligature's range holds all its
    // letters; a glyph the engine cannot place in the text gets an empty range).
    [[nodiscard]] static ShapedLine shapeLine(const QString& text, const EngineStyle& style,
                                              std::vector<double>* carets = nullptr,
                                              std::vector<std::pair<int, int>>* clusters = nullptr);
    // Whether this paragraph is laid out on the fine device: some span of it is.
    [[nodiscard]] bool fine() const { return m_unit != 1; }

    // `fonts`, when given, supplies the fonts of the spans' styles.
    ParagraphEngine(const QString& text, const std::vector<EngineSpan>& spans, Align align, bool rtl,
                    EngineFonts* fonts = nullptr);
    ~ParagraphEngine();
    ParagraphEngine(const ParagraphEngine&) = delete;
    ParagraphEngine& operator=(const ParagraphEngine&) = delete;

    // Lays out with the first line `firstWidth` wide starting at `firstX`, the others
    // `width` wide at 0. Without wrap, lines end only at line breaks.
    //
    // A long wrapped paragraph is laid out in pieces: each shapes a window of some
    // hundred units from a line start and keeps its lines but the last, whose end the
    // window cut; the next piece starts at the first line not kept. A piece depends on
    // its window alone, which lets an edit lay out only the pieces it reaches.
    void layout(double firstX, double firstWidth, double width, bool wrap);
    // The same lines as layout(firstX, firstWidth, width, true) gives, taking the
    // pieces of `before` whose windows the edit from `before`'s text to this one left
    // alone: those ahead of it, and those behind it once a piece laid out anew ends
    // where one of `before` did. `before` keeps its pieces and may be dropped after.
    void layoutFrom(const ParagraphEngine& before, double firstX, double firstWidth, double width);
    // Pieces of this layout (1 unless it was laid out in pieces), and of them those
    // laid out by this engine rather than taken from an earlier one.
    [[nodiscard]] int pieceCount() const { return int(m_pieces.size()); }
    [[nodiscard]] int piecesLaidOut() const { return m_piecesLaidOut; }
    // The widest line when nothing wraps.
    [[nodiscard]] double maxIntrinsicWidth();
    // Lays out without wrap, every line as wide as the widest needs but at least
    // `minWidth`, the first line starting at `firstX`; shapes the text once. Returns
    // the width the text needs: the widest line plus a positive `firstX`, rounded up.
    //
    // Long text is shaped in segments of some hundred units that end after white space
    // and never cross a line break, set side by side on their lines.
    double layoutUnwrapped(double firstX, double minWidth);
    // The same as layoutUnwrapped(firstX, minWidth), taking the segments of `before` the
    // edit from its text to this one left alone, as layoutFrom does.
    double layoutUnwrappedFrom(const ParagraphEngine& before, double firstX, double minWidth);

    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] const std::vector<EngineLine>& lines() const { return m_lines; }
    // The piece line `line` was laid out in and its index there: every engine that took
    // the piece from an earlier one places the same glyphs on that line, at the same x.
    // Null for text laid out in segments.
    [[nodiscard]] std::pair<std::shared_ptr<const void>, int> lineSource(int line) const;
    // The same piece's address and index, without holding the piece: asked of every line
    // drawn at every key.
    [[nodiscard]] std::pair<const void*, int> lineSourceKey(int line) const;
    // Right-to-left text or direction somewhere in the paragraph.
    [[nodiscard]] bool bidi() const { return m_bidi; }
    // Laid out right to left.
    [[nodiscard]] bool rtl() const { return m_rtl; }
    // The x of the caret before engine offset `offset` on line `line`.
    [[nodiscard]] double cursorX(int line, int offset) const;
    // Boxes (left, right) of [start, end) on line `line`; empty when the range misses it.
    // With `memo`, a caret position the walk asked for already is not asked again.
    [[nodiscard]] std::optional<std::pair<double, double>> box(int line, int start, int end,
                                                               CaretMemo* memo = nullptr) const;
    // The offset nearest to x on line `line`.
    [[nodiscard]] int offsetAt(int line, double x) const;
    // The word boundary around `offset`: [start, end).
    [[nodiscard]] std::pair<int, int> wordAt(int offset) const;

private:
    struct Piece;
    struct Placed {
        std::shared_ptr<const Piece> piece;
        int start = 0; // engine offset of its window
        int firstLine = 0; // of a segment: its line
        double top = 0;
        double x = 0; // of a segment: from the start of its line's text
    };
    struct Widths {
        double firstX = 0;
        double firstWidth = 0;
        double width = 0;
        bool operator==(const Widths&) const = default;
    };

    // An engine layout of text [start, end), not yet laid out.
    [[nodiscard]] std::unique_ptr<QTextLayout> engineLayout(int start, int end, bool wrap) const;
    [[nodiscard]] bool inPieces() const;
    // `unit`: engine units per point (the widths are in points).
    static void breakLines(QTextLayout& layout, const Widths& widths, bool first, double unit);
    // Lays out pieces from `start` (a line start) to the end of the text; with
    // `before`, takes its pieces from `delta` on once one ends where they start.
    void layOutPieces(int start, const ParagraphEngine* before, int delta, int suffix);
    [[nodiscard]] std::shared_ptr<const Piece> piece(int start) const;
    // The piece of `before` this layout goes on with at `start`, or -1.
    [[nodiscard]] int earlierPieceAt(const ParagraphEngine* before, int start, int delta, int suffix) const;
    void place(std::shared_ptr<const Piece> piece, int start);
    void setSingle(std::unique_ptr<QTextLayout> layout);
    [[nodiscard]] QTextLine engineLine(int line) const;
    // Unwrapped text in segments.
    [[nodiscard]] std::shared_ptr<const Piece> segment(int start, int lineEnd) const;
    void layOutSegments(int start, const ParagraphEngine* before, int delta, int suffix);
    double setSegmentLines(double firstX, double minWidth);
    [[nodiscard]] const Placed& segmentAt(int line, int offset) const;
    // Units at the start and end of both texts that lay out alike: the same character
    // and style, spans meeting before it in both or neither.
    [[nodiscard]] std::pair<int, int> sharedEnds(const ParagraphEngine& before) const;
    void reset();
    [[nodiscard]] int lineStart(int line) const { return m_pieces[size_t(m_pieceOf[size_t(line)])].start; }
    // The caret x at the end of line `line`, asked of the engine once.
    [[nodiscard]] double lineEndX(int line) const;
    // The caret x before engine offset `offset` on line `line` of a wrapped layout.
    [[nodiscard]] double lineCaretX(int line, int offset) const;
    // The caret x of `piece`'s line `line` before `offset` (from its window's start),
    // in engine units, asked of its layout once.
    [[nodiscard]] static double caretX(const Piece& piece, int line, int offset);

    QString m_text;
    std::vector<EngineSpan> m_spans;
    Qt::Alignment m_alignment;
    bool m_rtl = false;
    EngineFonts* m_fonts = nullptr; // used while laying out only
    std::optional<Widths> m_pieceWidths; // set when laid out in pieces
    bool m_segmented = false;
    std::vector<int> m_lineSegments; // of segmented lines: each line's first segment, and the end
    std::vector<Placed> m_pieces;
    std::vector<int> m_pieceOf; // per line
    int m_piecesLaidOut = 0;
    std::vector<EngineLine> m_lines;
    // Caret x at each line's end once asked (the last caret of nearly every drawn run,
    // and an engine serves many layouts); NaN until then. Like the QTextLayout, which
    // also fills in its own parts when asked, an engine is used on one thread.
    mutable std::vector<double> m_lineEnds;
    bool m_bidi = false; // right-to-left text or direction: boxes need every caret position
    // Engine units per point: 1, or more where a span's size is not a whole number of
    // points or it spaces its letters (see the fine device in the implementation).
    double m_unit = 1;
    // Points every line of the engine's layout is set right of its place (a hanging
    // first line's depth): the engine gives no caret left of 0.
    double m_hang = 0;
};

} // namespace pellavo::render
