// The integrity checks, as the document core calls them.
//
// Presentation::apply runs checkChangeIntegrity on every non-empty change and
// Presentation::fromEntities runs checkIntegrity on every assembled document.
// These two functions are the only way the core reaches the checker.
//
// Staging: the checker itself is not written yet. Until it is, each check runs
// whatever function is installed for it, and reports nothing when none is. The
// install functions also let tests force an issue through apply.
#pragma once

#include "model/document/integrity_issue.h"

#include <optional>
#include <vector>

namespace pellavo::model {

class Change;
class Presentation;

// Every issue of a whole revision, in the order found; empty means sound.
[[nodiscard]] std::vector<IntegrityIssue> checkIntegrity(const Presentation& presentation);

// The first issue that change, applied to before to give after, can have caused.
[[nodiscard]] std::optional<IntegrityIssue> checkChangeIntegrity(const Presentation& before,
                                                                 const Presentation& after,
                                                                 const Change& change);

using WholeIntegrityCheck = std::vector<IntegrityIssue> (*)(const Presentation&);
using ChangeIntegrityCheck = std::optional<IntegrityIssue> (*)(const Presentation&, const Presentation&,
                                                               const Change&);

// Install the checks (null: report nothing). Return the previous ones. Thread-safe,
// but meant to be called once at start-up, before any revision is built.
WholeIntegrityCheck installWholeIntegrityCheck(WholeIntegrityCheck check);
ChangeIntegrityCheck installChangeIntegrityCheck(ChangeIntegrityCheck check);

} // namespace pellavo::model
