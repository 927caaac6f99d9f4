/*
 * Turns inherited looks into direct properties, so that a shape or text body keeps its appearance
 * once the source of that appearance is gone. Both entry points take an object together with its
 * resolved counterpart and return a new object, leaving the input as it was. Detaching a
 * placeholder writes out frame, fill, line and shadow first, then passes the text through the body
 * normalisation.
 */
#include "formats/convert/pptx_native.h"
#include "formats/pptx/write/pptx_resolved_props.h"

#include "model/objects/shape_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/style/appearance_props.h"
#include "model/style/stroke_props.h"
#include "model/text/body_props.h"
#include "model/text/paragraph_attrs.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"
#include "model/text/text_body.h"

namespace pellavo::formats {

using namespace pellavo::model;

namespace {

// The resolved character properties; link, field and kept markup from own.
Ref<RunProps> explicitRun(const ResolvedRunProps& r, const RunProps& own)
{
    RunProps p = directRunProps(r);
    p.link = own.link;
    p.field = own.field;
    p.extras = own.extras;
    return makeRef<RunProps>(std::move(p));
}

} // namespace

Ref<TextBody> PptxNative::normalizeBody(const Ref<TextBody>& body, const Ref<ResolvedBody>& resolved)
{
    // Paragraphs are paired by index, so differing counts give null rather than a wrong match;
    // callers must be ready for that.
    if (!body || !resolved || body->paragraphs().size() != resolved->paragraphs.size())
        return nullptr;
    TextContent::ParagraphList paragraphs;
    for (size_t i = 0; i < body->paragraphs().size(); ++i) {
        const Ref<Paragraph>& paragraph = body->paragraphs()[i];
        const ResolvedParagraph& r = *resolved->paragraphs[i];
        Paragraph::RunList runs;
        for (size_t k = 0; k < paragraph->runs.size(); ++k) {
            const auto& run = paragraph->runs[k];
            // A run beyond the resolved ones is kept unchanged, so no text is lost when the run
            // counts differ.
            runs.push_back(k < r.runs.size() ? TextRun::make(run->text, explicitRun(*r.runs[k]->props, *run->props))
                                             : run);
        }
        ParagraphAttrs::Changes changes;
        changes.props = directParagraphProps(*r.props);
        // Without resolved end properties the paragraph keeps its own run defaults, as the change
        // set leaves them out.
        if (r.endProps)
            changes.runDefaults = explicitRun(*r.endProps, *paragraph->props->runDefaults);
        paragraphs.push_back(Paragraph::make(paragraph->props->copyWith(changes), std::move(runs)));
    }
    return body->copyWith({.content = TextContent::make(std::move(paragraphs)), .props = makeRef<BodyProps>(directBodyProps(resolved->props))});
}

Ref<ShapeObject> PptxNative::detachPlaceholder(const ShapeObject& shape, const ResolvedObject& resolved)
{
    const ResolvedAppearance& look = resolved.appearance;
    // The line is built from a fresh StrokeProps, whereas the appearance below starts as a copy,
    // so its members other than fill, stroke and shadow survive.
    StrokeProps stroke;
    stroke.fill = look.lineFill;
    stroke.width = look.lineWidth;
    stroke.dash = look.dash;
    stroke.cap = look.cap;
    stroke.join = look.join;
    stroke.headEnd = look.headEnd;
    stroke.tailEnd = look.tailEnd;
    AppearanceProps appearance = *shape.base().appearance;
    appearance.fill = look.fill;
    appearance.stroke = makeRef<StrokeProps>(std::move(stroke));
    appearance.shadow = look.shadow;

    ObjectBase base = shape.base();
    base.frame = resolved.frame;
    base.appearance = makeRef<AppearanceProps>(std::move(appearance));
    // Clearing the placeholder and style cuts the shape off from what it inherited, which is why
    // the resolved frame and appearance go into the same base.
    base.placeholder = std::nullopt;
    base.styleId = std::nullopt;
    const Ref<ShapeObject> detached = shape.withBase(std::move(base));
    const Ref<TextBody> body = normalizeBody(shape.text(), resolved.body);
    // When normalizeBody gives null, the detached shape keeps the text it already had.
    return body ? detached->withText(body) : detached;
}

} // namespace pellavo::formats
