// Page-level edits of a patched part that need nothing but the tree: the
// effects and links that go with removed objects and pages, and the names of
// added pages.
#pragma once

#include <QString>

#include <set>

namespace pellavo::formats {

class XElement;

// Removes the animation effects under page that target one of the element
// ids, with the groups they leave empty; the timing root and the sequences
// always stay.
void odpDropEffectsOn(XElement& page, const std::set<QString>& ids);

// Links into removed pages (by draw:name) below root: event listeners go
// (with an office:event-listeners left empty), text:a is replaced by its
// content, any other element loses its xlink:href.
void odpDropLinksTo(XElement& root, const std::set<QString>& pageNames);

// The draw:name of an added page: the slide's name, or "page" and its
// position (from 1) when it has none; while taken, the name (or "page"), a
// space and 2, 3 ... The result joins taken.
[[nodiscard]] QString odpNewPageName(const QString& slideName, int position, std::set<QString>& taken);

} // namespace pellavo::formats
