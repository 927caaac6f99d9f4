// Integrity checking: every revision of a document is structurally sound.
//
// Sound means: ids are well formed; there is exactly one root, under "doc"; every
// reference from one entity to another resolves to an entity of the right kind and
// agrees in both directions (an object names its parent and the parent lists it; a
// layout names its master and the master lists it); group nesting and style
// inheritance end within their bounds; ordered id lists, effect ids and paragraph
// keys have no repeats. The checker reads structure only through the references
// entities report (Entity::forEachRef), plus frames, texts and timelines.
//
// Two forms:
//  - checkIntegrity examines a whole revision; Presentation::fromEntities runs it on
//    every document assembled from a list of entities;
//  - checkChangeIntegrity examines one change; Presentation::apply runs it on every
//    edit, including every step of a drag. It re-examines only what the change can
//    have broken: the entities the operations name, their references only when
//    they changed, the root only when a slide or master comes or goes, the owners
//    of deleted objects, the slide and master orders only when a layout or theme
//    was deleted, and every entity only when a named style or media item was. An
//    operation whose references are unchanged costs one check of the entity alone.
//
// The checker never repairs and never throws for bad data: it reports issues, and
// the caller rejects the revision. Issue codes and messages are listed in
// integrity.cpp.
#pragma once

#include "model/document/integrity_issue.h"

#include <optional>
#include <vector>

namespace pellavo::model {

class Change;
class Presentation;

// Every issue of a whole revision, in the order found; empty means sound. Without a
// DocumentRoot under "doc" the single issue noRoot. Time linear in the entities.
[[nodiscard]] std::vector<IntegrityIssue> checkIntegrity(const Presentation& presentation);

// The first issue that change, applied to before to give after, shows; none when
// the change keeps the document sound (given that before was).
[[nodiscard]] std::optional<IntegrityIssue> checkChangeIntegrity(const Presentation& before,
                                                                 const Presentation& after,
                                                                 const Change& change);

// Test overrides. checkIntegrity and checkChangeIntegrity run the installed checks,
// which are the built-in ones below until a test installs its own; installing null
// makes a check report nothing. Both return the previous check, to be put back
// afterwards. Thread-safe, but meant only for tests of the document core that need
// to force or suppress an issue.
using WholeIntegrityCheck = std::vector<IntegrityIssue> (*)(const Presentation&);
using ChangeIntegrityCheck = std::optional<IntegrityIssue> (*)(const Presentation&, const Presentation&,
                                                               const Change&);
WholeIntegrityCheck installWholeIntegrityCheck(WholeIntegrityCheck check);
ChangeIntegrityCheck installChangeIntegrityCheck(ChangeIntegrityCheck check);

// The checker's own implementations, whatever is installed.
[[nodiscard]] std::vector<IntegrityIssue> checkIntegrityBuiltIn(const Presentation& presentation);
[[nodiscard]] std::optional<IntegrityIssue> checkChangeIntegrityBuiltIn(const Presentation& before,
                                                                        const Presentation& after,
                                                                        const Change& change);

} // namespace pellavo::model
