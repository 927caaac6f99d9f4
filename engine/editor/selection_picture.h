// The picture a copy hands the system clipboard beside the copied objects.
//
// Made when asked, not when copied: the producer keeps the revision, the painter and
// the picture resolver of the copy and renders the objects then, each from its own
// draw list without background, into a PNG of their bounds grown by 2 points, at the
// display's pixel ratio (at least 2) but never over 4096 pixels a side.
#pragma once

#include "render/backends/resolved_picture.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pellavo::render {
class SlidePainter;
}

namespace pellavo::engine {

class EditorController;

using PictureProducer = std::function<std::optional<QByteArray>()>;
using SelectionPictureResolver = render::PictureResolver;

// None when the ids have no bounds on the shown slide.
[[nodiscard]] PictureProducer selectionPicture(EditorController& controller,
                                               std::shared_ptr<render::SlidePainter> painter,
                                               SelectionPictureResolver resolver, double devicePixelRatio,
                                               const QStringList& ids);

} // namespace pellavo::engine
