/*
 * Turns pointer positions into adjust values of one preset shape and commits them through a
 * gesture transaction opened in the constructor. update can run many times and remembers the last
 * solved values; end or cancel then closes the transaction.
 */
#include "engine/editor/tools/adjust_handle_drag.h"

#include "engine/editor/editor_controller.h"
#include "engine/editor/gesture_transaction.h"
#include "engine/editor/scene/editor_scene.h"

#include "model/document/document_state.h"
#include "model//objects/shape_object.h"
#include "model/shapes/shape_definition.h"
#include "model/shapes/shape_geometry.h"

#include <algorithm>

namespace pellavo::engine {

using namespace pellavo::model;

AdjustHandleDrag::AdjustHandleDrag(EditorController& controller, AdjustHandleHit hit)
    : m_transaction(controller.beginGesture({hit.object->id()})),
      m_hit(std::move(hit)),
      m_startShape(entityCast<ShapeObject>(m_hit.object->object()))
{
}

// Defined here because the header only forward-declares GestureTransaction, and unique_ptr needs
// the complete type to delete it.
AdjustHandleDrag::~AdjustHandleDrag() = default;

void AdjustHandleDrag::update(EditorController& controller, double x, double y)
{
    // A box transform without an inverse can't map the pointer into the shape, so the move is
    // ignored.
    const auto inverse = m_hit.object->boxToSlide().invert();
    if (!inverse || !m_startShape)
        return;
    const auto* preset = dynamic_cast<const PresetGeometry*>(m_startShape->geometry().get());
    if (!preset)
        return;
    const Vec2 local = inverse->apply(controller.viewport().toSlide(x, y));
    const ObjectFrame& frame = m_hit.object->frame();
    // The first move solves from the stored values, later ones from the previous solution, so the
    // handle continues from where it was.
    const auto values =
        m_latest ? ShapeAdjustHandles::solve(PresetGeometry(preset->name, *m_latest), m_hit.handle.index, local,
                                             frame.width, frame.height, true)
                 : ShapeAdjustHandles::solve(*preset, m_hit.handle.index, local, frame.width, frame.height);
    if (!values)
        return;
    m_latest = values;
    // Values at their defaults are left out, so a handle dragged back stores nothing.
    const auto definition = ShapeAdjustHandles::definitionOf(*preset);
    const AdjustValues defaults = definition ? definition->adjustDefaults() : AdjustValues{};
    AdjustValues stored;
    for (const auto& [name, value] : *values) {
        const auto found = defaults.find(name);
        if (found == defaults.end() || found->second != value)
            stored.emplace(name, value);
    }
    // Built from the start shape each time, so a value back at its default disappears from the
    // result instead of lingering from an earlier commit.
    const auto shape = m_startShape->withGeometry(PresetGeometry::make(preset->name, std::move(stored)));
    m_transaction->commit({{shape->id(), shape}}, ChangeName(EditName::adjustShape, 1),
                          {{shape->id()}, controller.scopeId(), std::nullopt});
}

void AdjustHandleDrag::end()
{
    m_transaction->end();
}

void AdjustHandleDrag::cancel()
{
    m_transaction->cancel(ChangeName(EditName::adjustShape, 1));
}

} // namespace pellavo::engine
