/*
 * Walks the objects of one slide, drops those that are hidden, have no text or do not shrink to
 * fit, and lays out the rest to read the scale each layout settled on. The tests on the raw and
 * then the resolved object come before placement and layout, so the costly steps run only for
 * boxes that can yield a finding.
 */
#include "core/themes/density_check.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "render/build/placement.h"
#include "render/text/body_layout.h"
#include "render/text/slide_text_layouter.h"
#include "render/text/text_layout_context.h"

namespace pellavo::core {

namespace {

// Paragraphs and runs can exist with nothing in them, so the texts themselves are tested; a run of
// spaces counts as text.
bool hasVisibleText(const model::ResolvedBody& body)
{
    for (const auto& paragraph : body.paragraphs) {
        for (const auto& run : paragraph->runs) {
            if (!run->text.isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

std::vector<DenseText> DensityCheck::findDenseText(const model::Presentation& presentation, const QString& slideId,
                                                   render::SlideTextLayouter& layouter)
{
    std::vector<DenseText> found;
    const model::Ref<model::Slide> slide = presentation.find<model::Slide>(slideId);
    if (!slide)
        return found;
    model::Resolver resolver(presentation);
    std::optional<render::TextLayoutContext> context;
    for (const model::Ref<model::SlideObject>& object : presentation.objectsUnder(*slide)) {
        // Only the object's own flag counts: a hidden group's boxes are still checked.
        if (object->base().hidden || !object->text())
            continue;
        const model::Ref<model::ResolvedObject> resolved = resolver.resolveObject(object->id());
        if (!resolved || !resolved->body || resolved->emptyPlaceholder)
            continue;
        // The mode is read from the resolved body, so it is the one in force for the box.
        if (resolved->body->props.autofit.mode != model::AutofitMode::shrinkText)
            continue;
        if (!hasVisibleText(*resolved->body))
            continue;
        const render::Placement placement = render::Placement::of(presentation, *resolved);
        const model::Box textBox = render::Placement::outlineOf(placement, resolved).textBox;
        const model::Box box = render::Placement::boxFrame(placement, textBox).first;
        // Built for the first box that gets this far and reused for the others; a slide without
        // such boxes never pays for it.
        if (!context)
            context = render::TextLayoutContext::forPage(presentation, slideId);
        const render::BodyLayoutRef layout = layouter.layoutBody(*resolved->body, box.width, box.height, *context);
        // A scale of 0.65 is reported, while 0.7 is not below the limit and passes.
        if (layout && layout->fontScale() < kDenseBelow)
            found.push_back({object->id(), layout->fontScale()});
    }
    return found;
}

} // namespace pellavo::core
