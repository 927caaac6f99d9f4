// The context of building one object's draw operations, the table that picks the
// builder of each object type, and the paint conversions every builder shares.
//
// A builder only appends to `ops`: a missing or fully transparent paint, picture or
// text produces no operation, never an error. Builders do not catch errors; the
// renderer caches nothing for an object whose build threw.
#pragma once

#include "model/base/ref.h"
#include "model/objects/slide_object.h"
#include "model/shapes/path_fill_mode.h"
#include "model/text/text_enums.h"
#include "render/build/placement.h"
#include "render/drawlist/draw_fill.h"
#include "render/drawlist/draw_group.h"
#include "render/drawlist/draw_op.h"
#include "render/text/text_layout_context.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::model {
class Fill;
class Presentation;
struct ResolvedAppearance;
struct ResolvedObject;
} // namespace pellavo::model

namespace pellavo::render {

class SlideTextLayouter;

struct ObjectBuild {
    const model::Presentation& presentation;
    model::Ref<model::ResolvedObject> resolved;
    Placement placement;
    SlideTextLayouter& layouter;
    // Slide-number, date and footer texts of the slide being drawn; empty outside a slide.
    std::function<QString(model::FieldKind)> fieldText;
    std::vector<DrawOpRef>& ops;
    TextLayoutContext context;

    // The resolved object's own id (every op's source id).
    [[nodiscard]] const QString& objectId() const;
};

// A slide's field texts as the fields of a body are filled: no value outside a slide.
[[nodiscard]] std::function<std::optional<QString>(model::FieldKind)>
fieldLookupOf(const std::function<QString(model::FieldKind)>& fieldText);

using ObjectBuilder = void (*)(ObjectBuild&);

class ObjectBuilders {
public:
    // The builder of an object type; the placeholder box for a type without one
    // (containers are drawn by the renderer and never reach a builder).
    [[nodiscard]] static ObjectBuilder builderFor(model::ObjectType type);
};

// The draw-list fill of a resolved model fill laid out in `space`, shaded for the
// path's fill mode; none for no fill, the mode `none`, unresolved theme colours and
// fully transparent solid colours. Gradients and pictures are kept even when
// transparent: their transparency is part of the paint.
[[nodiscard]] model::Ref<DrawFill> solidFillFor(const model::Ref<model::Fill>& fill, const FillSpace& space,
                                                model::PathFillMode mode = model::PathFillMode::norm,
                                                double opacity = 1);

// The shadow of a resolved appearance, its colour faded by the object's opacity;
// none when invisible, not a fixed colour, or fully transparent.
[[nodiscard]] std::optional<DrawShadow> shadowOf(const model::ResolvedAppearance& appearance);

} // namespace pellavo::render
