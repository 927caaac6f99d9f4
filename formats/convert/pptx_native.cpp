#include "formats/convert/pptx_native.h"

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

Ref<BodyProps> explicitBody(const ResolvedBodyProps& r)
{
    BodyProps p;
    p.anchor = r.anchor;
    p.insetLeft = r.insetLeft;
    p.insetTop = r.insetTop;
    p.insetRight = r.insetRight;
    p.insetBottom = r.insetBottom;
    p.wrap = r.wrap;
    p.autofit = r.autofit;
    p.columns = r.columns;
    p.columnSpacing = r.columnSpacing;
    p.vertical = r.vertical;
    return makeRef<BodyProps>(std::move(p));
}

Ref<ParagraphProps> explicitParagraph(const ResolvedParagraphProps& r)
{
    ParagraphProps p;
    p.alignment = r.align;
    p.spaceBefore = r.spaceBefore;
    p.spaceAfter = r.spaceAfter;
    p.lineSpacing = r.lineSpacing;
    p.marginLeft = r.marginLeft;
    p.marginRight = r.marginRight;
    p.indent = r.indent;
    p.bullet = r.bullet;
    p.bulletColor = r.bulletColor;
    p.bulletSize = r.bulletSize;
    if (r.bulletFont)
        p.bulletFont = FontRef(NamedFont{*r.bulletFont});
    p.rtl = r.rtl;
    return makeRef<ParagraphProps>(std::move(p));
}

// The resolved character properties; link, field and kept markup from own.
Ref<RunProps> explicitRun(const ResolvedRunProps& r, const RunProps& own)
{
    RunProps p;
    p.latinFont = r.latinRef;
    if (r.eastAsian)
        p.eastAsianFont = FontRef(NamedFont{*r.eastAsian});
    if (r.complexScript)
        p.complexFont = FontRef(NamedFont{*r.complexScript});
    p.size = r.size;
    p.bold = r.bold;
    p.italic = r.italic;
    p.underline = r.underline;
    p.strike = r.strike;
    p.color = r.color;
    p.baseline = r.baseline;
    p.lang = r.language;
    p.link = own.link;
    p.field = own.field;
    p.extras = own.extras;
    p.kerning = r.kerning;
    p.letterSpacing = r.letterSpacing;
    p.caps = r.caps;
    return makeRef<RunProps>(std::move(p));
}

} // namespace

Ref<TextBody> PptxNative::normalizeBody(const Ref<TextBody>& body, const Ref<ResolvedBody>& resolved)
{
    if (!body || !resolved || body->paragraphs().size() != resolved->paragraphs.size())
        return nullptr;
    TextContent::ParagraphList paragraphs;
    for (size_t i = 0; i < body->paragraphs().size(); ++i) {
        const Ref<Paragraph>& paragraph = body->paragraphs()[i];
        const ResolvedParagraph& r = *resolved->paragraphs[i];
        Paragraph::RunList runs;
        for (size_t k = 0; k < paragraph->runs.size(); ++k) {
            const auto& run = paragraph->runs[k];
            runs.push_back(k < r.runs.size() ? TextRun::make(run->text, explicitRun(*r.runs[k]->props, *run->props))
                                             : run);
        }
        ParagraphAttrs::Changes changes;
        changes.props = explicitParagraph(*r.props);
        if (r.endProps)
            changes.runDefaults = explicitRun(*r.endProps, *paragraph->props->runDefaults);
        paragraphs.push_back(Paragraph::make(paragraph->props->copyWith(changes), std::move(runs)));
    }
    return body->copyWith({.content = TextContent::make(std::move(paragraphs)), .props = explicitBody(resolved->props)});
}

Ref<ShapeObject> PptxNative::detachPlaceholder(const ShapeObject& shape, const ResolvedObject& resolved)
{
    const ResolvedAppearance& look = resolved.appearance;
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
    base.placeholder = std::nullopt;
    base.styleId = std::nullopt;
    const Ref<ShapeObject> detached = shape.withBase(std::move(base));
    const Ref<TextBody> body = normalizeBody(shape.text(), resolved.body);
    return body ? detached->withText(body) : detached;
}

} // namespace pellavo::formats
