// Whether an edit touched the structure of masters, layouts and themes.
//
// A saver that patches a package in place can only do so while the package's
// masters, layouts and themes are the ones it was read with; once one is added,
// removed or the master order changes, it writes the package anew.
#pragma once

namespace pellavo::model {

class PresentationDiff;

// True when an entry creates or deletes a theme, master or layout, or changes the
// length or any position of the root's master order (an entry for the root that
// touches neither its children nor its existence is passed over). Content edits of
// masters, layouts and themes do not count.
[[nodiscard]] bool changesMasterStructure(const PresentationDiff& diff);

} // namespace pellavo::model
