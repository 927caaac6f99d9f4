/*
 * Walks the slides in order and, for each one, finds its layout and through that its master, since
 * both can add objects and a background to what the slide shows. Fill and frame are judged on
 * resolved objects, while dates and table rows are read straight from the model. Everything is
 * appended to one list, so a slide's losses stay together: background first, then master, layout
 * and slide objects, then its tables.
 */
#include "formats/convert/pptx_conversion_losses.h"

#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/slide_object.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/style/fill.h"
#include "model/table/table_model.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <cstdlib>

namespace pellavo::formats {

using namespace pellavo::model;

namespace {

// Within a hundredth: a box that square draws its ellipses as circles.
bool nearlyEqual(int64_t a, int64_t b)
{
    // The gap is measured against the larger side: 1000 and 990 count as equal (10 * 100 <= 1000),
    // 1000 and 989 do not (1100 > 1000).
    return std::llabs(a - b) * 100 <= std::max(std::llabs(a), std::llabs(b));
}

bool drawsOval(const Ref<Fill>& fill, int64_t width, int64_t height)
{
    return fill && fill->is<GradientFill>() && fill->as<GradientFill>().elliptical && !nearlyEqual(width, height);
}

bool holdsDate(const SlideObject& object)
{
    if (object.base().placeholder && object.base().placeholder->role == PlaceholderRole::date)
        return false;
    const Ref<TextBody> text = object.text();
    if (!text)
        return false;
    for (const auto& paragraph : text->paragraphs())
        for (const auto& run : paragraph->runs)
            if (run->props && run->props->field == FieldKind::dateTime)
                return true;
    return false;
}

bool rowsShareTheFrame(const TableObject& table)
{
    const Ref<TableModel>& model = table.model();
    const std::optional<EmuFrame>& frame = table.base().frame;
    if (!model || !frame)
        return false;
    const int64_t rows = model->totalHeight();
    // Without a row lacking its own height there is nothing to stretch, so a table whose rows all
    // have heights is not reported, however tall its frame.
    const bool unsized = std::any_of(model->rowHeights.begin(), model->rowHeights.end(),
                                     [](int64_t height) { return height <= 0; });
    // With rows totalling 300, one of them 0, a frame of 400 is reported; a frame of 302 is within
    // the hundredth and is not.
    return unsized && frame->height() > rows && !nearlyEqual(frame->height(), rows);
}

} // namespace

std::vector<CodecLoss> pptxConversionLosses(const Presentation& presentation)
{
    std::vector<CodecLoss> out;
    Resolver resolver(presentation);
    const SlideSize size = presentation.require<DocumentRoot>(DocumentRoot::rootId())->slideSize();
    for (const Ref<Slide>& slide : presentation.slides()) {
        // Either pointer may end up null, and a missing layout also means no master; the uses
        // below test for that.
        const auto layout = std::static_pointer_cast<const Layout>(
            presentation.find(EntityFilterFor<Layout>::value, slide->layoutId()));
        const auto master = layout ? std::static_pointer_cast<const Master>(
                                         presentation.find(EntityFilterFor<Master>::value, layout->masterId()))
                                   : nullptr;
        // Losses carry the id of the slide being walked, even for a master's or layout's object,
        // so one such object is reported again for each slide that shows it.
        const auto objectsShown = [&](const Entity& container, bool placeholdersToo) {
            for (const Ref<SlideObject>& object : presentation.objectsUnder(container)) {
                if (!placeholdersToo && object->base().placeholder)
                    continue;
                if (!slide->footer().showDate && holdsDate(*object))
                    out.push_back(CodecLoss{QStringLiteral("hiddenDate"), slide->id(), object->id()});
                const Ref<ResolvedObject> resolved = resolver.resolveObject(object->id());
                if (drawsOval(resolved->appearance.fill, resolved->frame.width(), resolved->frame.height()))
                    out.push_back(CodecLoss{QStringLiteral("ovalGradient"), slide->id(), object->id()});
            }
        };
        // The first background found wins, and the search does not depend on whether the slide
        // shows master objects.
        Ref<Fill> background = slide->background();
        if (!background && layout)
            background = layout->background();
        if (!background && master)
            background = master->background();
        if (drawsOval(background, size.width, size.height))
            out.push_back(CodecLoss{QStringLiteral("ovalGradient"), slide->id(), std::nullopt});
        // The slide's flag hides layout and master objects alike; the layout's flag hides the
        // master's only.
        if (slide->showMasterObjects() && layout) {
            if (master && layout->showMasterObjects())
                objectsShown(*master, false);
            objectsShown(*layout, false);
        }
        objectsShown(*slide, true);
        for (const Ref<SlideObject>& object : presentation.objectsUnder(*slide))
            if (object->type() == ObjectType::table && rowsShareTheFrame(static_cast<const TableObject&>(*object)))
                out.push_back(CodecLoss{QStringLiteral("tableRowHeights"), slide->id(), object->id()});
    }
    return out;
}

} // namespace pellavo::formats
