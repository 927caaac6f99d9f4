// What the tab layout decides from plain values: the placeholders the master
// panel's layout menu may insert, and the slide panel's width.
#pragma once

#include "model/objects/placeholder.h"

#include <QString>

#include <vector>

namespace pellavo::model {
class Presentation;
}

namespace pellavo::desktop {

// The roles title, body, picture, footer, date and slide number, in that order,
// whose family the layout or master does not hold yet; a layout may take another
// body, a master never takes a picture. None for an id of anything else.
[[nodiscard]] std::vector<model::PlaceholderRole> insertablePlaceholderRoles(const model::Presentation& deck,
                                                                             const QString& containerId);

// The stored width of the slide panel held within what the panel can take.
[[nodiscard]] double slidePanelWidthOf(double stored);

} // namespace pellavo::desktop
