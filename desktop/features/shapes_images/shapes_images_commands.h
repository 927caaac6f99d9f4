// The menu commands of the shapes-and-images feature: masking pictures with a
// preset shape, point editing, superscript and subscript, freeforms and icons.
// Menus list these for the active tab; each acts on that tab's ObjectActions.
#pragma once

#include "ux_kit/menu/ux_menu_model.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace pellavo::desktop {

class ObjectActions;

namespace ShapesImagesCommands {

// Remove mask, a divider, then one entry per swappable gallery shape but "rect"
// (masking with the rectangle is no mask, which the first entry already is).
[[nodiscard]] std::vector<ux::UxMenuEntry> maskEntries(const QWidget* context, ObjectActions& actions);
// The same entries, each handing its preset (none for no mask) to `apply`.
[[nodiscard]] std::vector<ux::UxMenuEntry>
maskEntries(const QWidget* context, const std::function<void(const std::optional<QString>&)>& apply);

void superscript(ObjectActions& actions);
void subscript(ObjectActions& actions);
void freeformPolygon(ObjectActions& actions);
void freeformCurve(ObjectActions& actions);
// Opens the icon picker through the editor's hook; the chosen icon goes on the slide.
void insertIcon(ObjectActions& actions);

} // namespace ShapesImagesCommands

} // namespace pellavo::desktop
