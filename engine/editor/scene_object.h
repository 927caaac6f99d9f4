// One object of the editor scene: the model object, how it resolved, and where it
// stands on the slide.
//
// The placement values are derived once when the scene object is made: the frame
// is the resolved frame (so an inherited placeholder frame is used), boxToSlide maps
// the object's own unrotated box (0, 0)..(width, height) onto the slide through its
// frame and the transforms of the groups around it. Immutable; share it as a Ref.
#pragma once

#include "model/base/ref.h"
#include "model/geometry/affine.h"
#include "model/geometry/box.h"
#include "model/geometry/object_frame.h"
#include "model/geometry/vec2.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolved_object.h"

#include <QString>

#include <array>

namespace pellavo::engine {

class SceneObject {
public:
    // object and resolved must not be null; parentToSlide maps the space the
    // object's frame is written in (its group's child space, or the slide) to the
    // slide: the identity for a top-level object.
    SceneObject(model::Ref<model::SlideObject> object, model::Ref<model::ResolvedObject> resolved,
                model::Affine parentToSlide = model::Affine::identity);

    [[nodiscard]] const model::Ref<model::SlideObject>& object() const { return m_object; }
    [[nodiscard]] const model::Ref<model::ResolvedObject>& resolved() const { return m_resolved; }
    [[nodiscard]] const QString& id() const { return m_object->id(); }
    [[nodiscard]] const model::Affine& parentToSlide() const { return m_parentToSlide; }
    // The resolved frame in the parent space.
    [[nodiscard]] const model::ObjectFrame& frame() const { return m_frame; }
    // parentToSlide times Affine::fromFrame of frame.
    [[nodiscard]] const model::Affine& boxToSlide() const { return m_boxToSlide; }
    // The box corners through boxToSlide, in the order of Box::corners.
    [[nodiscard]] const std::array<model::Vec2, 4>& corners() const { return m_corners; }
    // The axis-aligned slide box around the corners.
    [[nodiscard]] const model::Box& bounds() const { return m_bounds; }
    [[nodiscard]] bool locked() const { return m_object->base().locked; }
    [[nodiscard]] bool hidden() const { return m_object->base().hidden; }
    // A group or a diagram: an object with members of its own.
    [[nodiscard]] bool isContainer() const;

private:
    model::Ref<model::SlideObject> m_object;
    model::Ref<model::ResolvedObject> m_resolved;
    model::Affine m_parentToSlide;
    model::ObjectFrame m_frame;
    model::Affine m_boxToSlide;
    std::array<model::Vec2, 4> m_corners;
    model::Box m_bounds;
};

} // namespace pellavo::engine
