/*
 * Works out a scene object's place on the slide once, in the constructor, and answers from those
 * values afterwards.
 */
#include "engine/editor/scene_object.h"

#include "model/geometry/emu_frame.h"

namespace pellavo::engine {

using namespace pellavo::model;

// Members are initialised in the order the class declares them: m_frame reads m_resolved and
// m_boxToSlide reads m_frame, so reordering the declarations would break this.
SceneObject::SceneObject(Ref<SlideObject> object, Ref<ResolvedObject> resolved, Affine parentToSlide)
    : m_object(std::move(object)), m_resolved(std::move(resolved)), m_parentToSlide(parentToSlide),
      m_frame(m_resolved->frame.toFrame()),
      m_boxToSlide(m_parentToSlide.multiply(Affine::fromFrame(m_frame)))
{
    const auto local = Box{0, 0, m_frame.width, m_frame.height}.corners();
    for (size_t i = 0; i < local.size(); ++i)
        m_corners[i] = m_boxToSlide.apply(local[i]);
    m_bounds = *Box::around(m_corners);
}

bool SceneObject::isContainer() const
{
    const ObjectType type = m_object->type();
    return type == ObjectType::group || type == ObjectType::diagram;
}

} // namespace pellavo::engine
