// The thumbnail list as the accessibility bridge sees it: a list named after the
// panel or the sorter, holding one button per slide in view. A button's actions
// select its slide and, where the slide can go there, move it one place.
#pragma once

namespace pellavo::desktop {

// Registers the list's interface with the kit's factory; once per process.
void installSlideCollectionAccessibility();

} // namespace pellavo::desktop
