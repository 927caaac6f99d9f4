// A typing run on a real deck, for the typing bench and the corpus test: a session
// on the deck's first shape with text (caret at its end) takes a fixed mixed text
// (accents, CJK, emoji, spaces) through the simulated input method, optionally
// every sixth character through a composition, and each keystroke is timed from
// the input to the painted caret (edit, layout, fit, overlay).
#pragma once

#include <QString>

#include <optional>
#include <utility>

#include <vector>

namespace pellavo::model {
class DocumentState;
}
namespace pellavo::render {
class SlideTextLayouter;
}

namespace pellavo::engine {

class EditorController;

struct TypingRunResult {
    QString error; // empty when the run went through
    int typed = 0; // UTF-16 units
    int lengthBefore = 0;
    int lengthAfter = 0;
    int undoSteps = 0;    // steps the run added
    int expectedSteps = 0; // word starts of the typed text
    std::vector<double> keystrokeMicros;
};

// The first `units` UTF-16 units of the fixed text, never ending inside a pair.
[[nodiscard]] QString typingText(int units);
// Positions of the text where a word starts (a word character after a non-word
// character, or first).
[[nodiscard]] int wordStarts(const QString& text);
// Where a typing run types: the first shape with text, the shape with the longest
// text, or the first cell of the first table (caret at the end of its text).
enum class TypingTarget : uint8_t { firstShape, longestShape, firstTableCell };

// Where a run types into the deck the editor holds: the slide and the shape (the
// table, for a cell); none when the deck has no such target. Moves the editor
// from slide to slide while it looks.
[[nodiscard]] std::optional<std::pair<QString, QString>> typingTargetOf(EditorController& editor, TypingTarget target);

// Types into the deck held by document; an error when it has no such target.
[[nodiscard]] TypingRunResult runTyping(model::DocumentState& document, render::SlideTextLayouter& layouter, int units,
                                        bool ime, TypingTarget target = TypingTarget::firstShape);

// On the shown slide, for each visible unlocked top-level table: its first cell
// opens, Tab goes through the cell text until a row is added, and "x" is typed into
// the new row's first cell; the tables done. Throws std::runtime_error naming the
// table when Tab adds no row or the typing does not arrive.
int tabAndTypeInTables(EditorController& editor, render::SlideTextLayouter& layouter);

} // namespace pellavo::engine
