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
    [[nodiscard]] const std::vector<DrawTextRun>& runs() const;
    // The runs as one text operation, null without runs. Runs not read before are made
    // for the operation alone rather than kept and copied: a draw list built at every
    // keystroke lays its text out anew and reads them only here.
    [[nodiscard]] model::Ref<DrawText> drawText(std::optional<QString> sourceId, const model::Affine& transform) const;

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
    [[nodiscard]] std::vector<DrawTextRun> makeRuns() const;
    [[nodiscard]] size_t paragraphIndexAt(int offset) const;

    Parts m;
    model::OnceMemo<std::vector<TextLineInfo>> m_lines;
    model::OnceMemo<std::vector<DrawTextRun>> m_runs;
};

using BodyLayoutRef = std::shared_ptr<const BodyLayout>;

} // namespace pellavo::render
