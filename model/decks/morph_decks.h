// A synthetic deck for exercising the morph transition over many slide changes.
#pragma once

#include "model/document/presentation.h"

namespace pellavo::model {

class MorphDecks {
public:
    // n slides "mf_s0" … on the "mf" skeleton's blank layout, each holding the same
    // twelve objects (same names and match keys) in another cell of a 5 × 2 grid,
    // with other sizes, turns, corner adjusts, colours and, for one of them, another
    // preset; every slide but the first enters with a 1000 ms morph. n below 1 gives
    // the skeleton without slides.
    [[nodiscard]] static Presentation sampleDeck(int n);
};

} // namespace pellavo::model
