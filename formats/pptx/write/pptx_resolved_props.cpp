/*
 * Copies resolved body, paragraph and run values field by field into the model's direct property
 * structs, looking nothing up on the way. The three functions are independent and keep no state;
 * body and run properties are returned by value, paragraph properties as a new Ref.
 */
#include "formats/pptx/write/pptx_resolved_props.h"

#include "model/resolve/resolved_body.h"
#include "model/text/body_props.h"
#include "model/text/font_ref.h"
#include "model/text/paragraph_props.h"
#include "model/text/run_props.h"

namespace pellavo::formats {

using namespace pellavo::model;

BodyProps directBodyProps(const ResolvedBodyProps& r)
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
    return p;
}

Ref<ParagraphProps> directParagraphProps(const ResolvedParagraphProps& r)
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
    // The resolved bullet font is an optional plain name, so it is wrapped as a named font;
    // without one, p.bulletFont keeps its default.
    if (r.bulletFont)
        p.bulletFont = FontRef(NamedFont{*r.bulletFont});
    p.rtl = r.rtl;
    return makeRef<ParagraphProps>(std::move(p));
}

RunProps directRunProps(const ResolvedRunProps& r)
{
    RunProps p;
    // Latin takes the resolved font reference as it is, whereas East Asian and complex script have
    // only an optional name to wrap, and stay at their default when it is absent.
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
    p.kerning = r.kerning;
    p.letterSpacing = r.letterSpacing;
    p.caps = r.caps;
    return p;
}

} // namespace pellavo::formats
