// The editing-only marks of a slide, layout or master as a draw list of their own:
// prompts in empty placeholders ("Click to add a title") and, on layouts and
// masters, a thin dashed outline around every placeholder. Built next to the
// container's ordinary draw list whenever the editor area rebuilds its backdrop;
// objects under a running gesture are left out, as they are from the slide.
#pragma once

#include <QString>

#include <memory>
#include <set>

namespace pellavo::render {
class DrawList;
class SlideTextLayouter;
} // namespace pellavo::render

namespace pellavo::engine {

class EditorLabels;
class EditorScene;

// The colour and dashes of a layout placeholder's outline, in points.
inline constexpr uint32_t kPlaceholderOutlineArgb = 0xFFB0B4BA;
inline constexpr double kPlaceholderOutlineWidth = 0.75;
// How strongly a prompt shows against the placeholder's own text colour.
inline constexpr double kPromptAlpha = 0.45;

// The list (page box in points, no background, the container's id as source); null
// when the scene has no container.
[[nodiscard]] std::shared_ptr<const render::DrawList> editorDrawList(const EditorScene& scene,
                                                                     const EditorLabels& labels,
                                                                     render::SlideTextLayouter& layouter,
                                                                     const std::set<QString>& excluding = {});

} // namespace pellavo::engine
