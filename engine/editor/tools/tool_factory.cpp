/*
 * Maps the kind in a tool spec to a newly allocated tool and returns it with shared ownership,
 * keeping no state between calls.
 */
#include "engine/editor/tools/tool_factory.h"

#include "engine/editor/shape_tools/create_tool.h"
#include "engine/editor/shape_tools/crop_tool.h"
#include "engine/editor/shape_tools/edit_points_tool.h"
#include "engine/editor/shape_tools/freeform_tool.h"
#include "engine/editor/tools/pointer_tool.h"
#include "engine/editor/tools/select_tool.h"

namespace pellavo::engine {

std::shared_ptr<EditorTool> makeEditorTool(EditorController& controller, const EditorToolSpec& spec)
{
    switch (spec.kind) {
    case EditorToolKind::select: return std::make_shared<SelectTool>(controller);
    case EditorToolKind::hand: return std::make_shared<HandTool>(controller);
    case EditorToolKind::crop:
        // The id is tested before it is dereferenced, so without a target the caller receives a
        // null pointer instead of a tool.
        return spec.targetId ? std::make_shared<CropTool>(controller, *spec.targetId) : nullptr;
    case EditorToolKind::shape:
    case EditorToolKind::textBox:
    case EditorToolKind::line:
    case EditorToolKind::connector: return std::make_shared<CreateTool>(controller, spec);
    case EditorToolKind::freeform:
        return std::make_shared<FreeformTool>(controller, spec.variant == QLatin1String("curve"));
    case EditorToolKind::editPoints:
        return spec.targetId ? std::make_shared<EditPointsTool>(controller, *spec.targetId) : nullptr;
    }
    // Reached when kind matches no case above. With no default label, compilers that warn about
    // unhandled enumerators can still point out a newly added kind.
    return nullptr;
}

} // namespace pellavo::engine
