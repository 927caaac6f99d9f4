// The presenter's bench deck: the open document with nine numbered slides added
// through ordinary, undoable edits (titles, three body topics and speaker notes),
// the fifth slide of the deck hidden.
#pragma once

namespace pellavo::model {
class DocumentState;
}

namespace pellavo::core {

class PresentationBench {
public:
    // Throws std::logic_error before any edit when the first master has no
    // layout; the slide limit stops it at the slide that would pass it. Answers
    // the number of slides afterwards.
    static int prepare(model::DocumentState& state);
};

} // namespace pellavo::core
