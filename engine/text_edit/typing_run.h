// A typing run on a real deck, for the typing bench and the corpus test: a session
// on the deck's first shape with text (caret at its end) takes a fixed mixed text
// (accents, CJK, emoji, spaces) through the simulated input method, optionally
// every sixth character through a composition, and each keystroke is timed from
// the input to the painted caret (edit, layout, fit, overlay).
#pragma once

#include <QString>

#include <vector>

namespace pellavo::model {
class DocumentState;
}
namespace pellavo::render {
class SlideTextLayouter;
}

namespace pellavo::engine {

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
// Types into the deck held by document (its first shape with text, or with longest
// the shape with the longest text); an error when it has no shape with text.
[[nodiscard]] TypingRunResult runTyping(model::DocumentState& document, render::SlideTextLayouter& layouter, int units,
                                        bool ime, bool longest = false);

} // namespace pellavo::engine
