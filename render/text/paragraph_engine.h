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
#include <QRectF>
#include <QString>

#include <Qt>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QFont;
class QTextLayout;

namespace pellavo::render {

struct EngineStyle {
    QString family; // engine family name
    double size = 12; // points
    bool bold = false;
    bool italic = false;
    bool kern = false;
    double letterSpacing = 0; // points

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
// the underline and strike-through bars it asked for, as rectangles in the same
// space (the font's own positions and thickness).
struct ShapedLine {
    QList<QGlyphRun> glyphs;
    double ascent = 0;
    double width = 0; // natural advance of the whole line
    std::vector<QRectF> decorations;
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

    [[nodiscard]] QFont font(const EngineStyle& style);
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

    // text on one line of unlimited width in style, underlined and struck through as
    // asked, with the same fonts and shaping the layout measured it with; the text
    // starts at x = 0 in either direction.
    [[nodiscard]] static ShapedLine shapeLine(const QString& text, const EngineStyle& style, bool underline,
                                              bool strike);

    // `fonts`, when given, supplies the fonts of the spans' styles.
    ParagraphEngine(const QString& text, const std::vector<EngineSpan>& spans, Align align, bool rtl,
                    EngineFonts* fonts = nullptr);
    ~ParagraphEngine();
    ParagraphEngine(const ParagraphEngine&) = delete;
    ParagraphEngine& operator=(const ParagraphEngine&) = delete;

    // Lays out with the first line `firstWidth` wide starting at `firstX`, the others
    // `width` wide at 0. Without wrap, lines end only at line breaks.
    void layout(double firstX, double firstWidth, double width, bool wrap);
    // The widest line when nothing wraps.
    [[nodiscard]] double maxIntrinsicWidth();
    // Lays out without wrap, every line as wide as the widest needs but at least
    // `minWidth`, the first line starting at `firstX`; shapes the text once. Returns
    // the width the text needs: the widest line plus a positive `firstX`, rounded up.
    double layoutUnwrapped(double firstX, double minWidth);

    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] const std::vector<EngineLine>& lines() const { return m_lines; }
    // Right-to-left text or direction somewhere in the paragraph.
    [[nodiscard]] bool bidi() const { return m_bidi; }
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
    void collectLines();
    // The caret x at the end of line `line`, asked of the engine once.
    [[nodiscard]] double lineEndX(int line) const;

    QString m_text;
    std::unique_ptr<QTextLayout> m_layout;
    std::vector<EngineLine> m_lines;
    // Caret x at each line's end once asked (the last caret of nearly every drawn run,
    // and an engine serves many layouts); NaN until then. Like the QTextLayout, which
    // also fills in its own parts when asked, an engine is used on one thread.
    mutable std::vector<double> m_lineEnds;
    bool m_bidi = false; // right-to-left text or direction: boxes need every caret position
};

} // namespace pellavo::render
