// Whether a click hits one slide object.
//
// Generous where an object would otherwise be hard to catch (thin lines, text boxes
// without a fill) and precise for plain shapes, which are hit on their painted area
// rather than their box: a hollow shape is caught near its outline, and a click deep
// inside it falls through to what lies below.
#pragma once

#include "engine/editor/hit_paths.h"
#include "engine/editor/scene_object.h"
#include "model/geometry/vec2.h"

#include <functional>

namespace pellavo::engine {

// The hit paths of a resolved object, usually from the scene's cache.
using HitPathsLookup = std::function<model::Ref<HitPaths>(const model::Ref<model::ResolvedObject>&)>;

// Whether point (slide EMU) hits object (a leaf: not a group or diagram) within
// tolerance (EMU). Half the visible line width widens the test. hitPathsOf supplies
// a shape's hit paths when its outline decides; without one they are built for the
// call.
[[nodiscard]] bool hitTestObject(const SceneObject& object, model::Vec2 point, double tolerance,
                                 const HitPathsLookup& hitPathsOf = {});

} // namespace pellavo::engine
