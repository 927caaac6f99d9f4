// A theme applied to a deck keeps its tables and placeholders readable.
//
// New colours can leave text on what no longer shows it: light text on table
// cells that every built-in table style tints towards white, whatever the
// theme, or a colour a placeholder's text kept from the old theme (as a deck
// read back from a PPTX file carries it) on the new background. Text that the
// accessibility check reads against what lies behind it (each run with text,
// and each paragraph's mark, which text typed there takes) and found readable
// before the theme and not after, is given a colour that reads: its own colour
// dropped when what it then inherits from the new theme reads, else the
// darkest or the lightest of the theme's colours, whichever contrasts more,
// kept as a theme colour so that a later theme restyles it again. Nothing
// else is touched, and text that did not read before is left as it was.
#pragma once

#include "model/document/change.h"

#include <optional>
#include <vector>

namespace pellavo::model {
class Presentation;
class RandomIdSource;
} // namespace pellavo::model

namespace pellavo::core {

struct ThemeBundle;

class ReadableTheme {
public:
    // LayoutOps::applyTheme with the steps that keep the text readable, as one
    // "applyTheme" change; none when the theme changes nothing.
    [[nodiscard]] static std::optional<model::Change> applyTheme(const model::Presentation& presentation,
                                                                 const ThemeBundle& bundle,
                                                                 model::RandomIdSource& idSource);
    // Those steps alone, for `after`, the revision the theme made of `before`:
    // replacements of the slides' tables and placeholder shapes.
    [[nodiscard]] static std::vector<model::EntityOp> keepReadable(const model::Presentation& before,
                                                                   const model::Presentation& after);
};

} // namespace pellavo::core
