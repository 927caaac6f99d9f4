// Labels that features read through tables of identifiers rather than by
// member: the undo and redo steps by the kind of their change, and the
// transition panel's effects and options by their values.
//
// The tables name keys of PellavoCoreLocalizations and read them through its
// schema, so a kind whose message is missing shows its identifier, as the Edit
// menu wants, instead of failing.
#pragma once

#include <QString>

namespace pellavo::model {
struct ChangeName;
}

namespace pellavo::core {

class PellavoCoreLocalizations;

// The message the step's kind selects, with the step's count where the message
// takes one; the kind identifier itself ("open", "save", "someNewKind") when no
// message matches. The subject is never shown.
[[nodiscard]] QString undoStepLabel(const PellavoCoreLocalizations& texts, const model::ChangeName& step);
[[nodiscard]] QString undoStepLabel(const PellavoCoreLocalizations& texts, const QString& kind, int count);
// The key of the message a kind selects, or an empty text.
[[nodiscard]] QString undoStepKey(const QString& kind);

// "fade" -> "Fade"; any effect without a message of its own (as read from a
// file) -> "From the file".
[[nodiscard]] QString transitionEffectLabel(const PellavoCoreLocalizations& texts, const QString& effect);
// A direction or fade option by its value: "left" -> "From right" (a direction
// names where the incoming slide moves to, its label the side it comes from),
// "black" -> "Through black"; the empty option and any value without a message
// -> "Smoothly".
[[nodiscard]] QString transitionOptionLabel(const PellavoCoreLocalizations& texts, const QString& option);

} // namespace pellavo::core
