/*
 * Builds a slide renderer together with the text layouter it depends on, and chooses its field
 * values by whether a locale callback was given.
 */
#include "core/app/editor_parts.h"

#include "core/app/core_field_values.h"
#include "core/charts/core_charts.h"
#include "render/build/chart_builder.h"
#include "render/fonts/font_registry.h"
#include "render/slide/slide_renderer.h"
#include "render/text/slide_text_layouter.h"

namespace pellavo::core {

namespace {

// The renderer keeps a reference to its layouter; both live in one allocation.
struct OwnedRenderer {
    // Declared before the renderer, which is built with it, so it is also destroyed after it.
    render::SlideTextLayouter layouter;
    render::SlideRenderer renderer;

    explicit OwnedRenderer(render::FieldValues values)
        : layouter(render::FontRegistry::shared()), renderer(std::move(values), layouter)
    {
    }
};

} // namespace

render::FieldValues EditorParts::fieldValues(LocaleName localeName)
{
    if (!localeName)
        return &model::FieldContext::plain;
    render::ChartBuilder::symbolsOf.set([localeName] { return CoreChartNumbers::symbolsFor(localeName()); });
    return CoreFieldValues(localeName);
}

std::shared_ptr<render::SlideRenderer> EditorParts::renderer(LocaleName localeName)
{
    auto owned = std::make_shared<OwnedRenderer>(fieldValues(std::move(localeName)));
    // Points at the renderer but shares ownership of the whole OwnedRenderer, so the layouter
    // lives as long as the last copy.
    return {owned, &owned->renderer};
}

} // namespace pellavo::core
