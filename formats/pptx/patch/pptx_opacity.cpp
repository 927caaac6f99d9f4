/*
 * Folds the resolved opacity of a shape or connector into the alpha of its colours. bake resolves
 * the object, builds one OpacityFader from the resulting number and runs it over fill, line fill,
 * shadow and, for a shape, the text runs. A colour is taken from the object's own properties where
 * set and from the resolved ones otherwise, so a faded inherited colour ends up as an own value.
 * Objects are never edited in place: the helpers build new values and share the ones that need no
 * change.
 */
#include "formats/pptx/patch/pptx_opacity.h"

#include "model/document/presentation.h"
#include "model/objects/connector_object.h"
#include "model/objects/shape_object.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolver.h"
#include "model/text/text_body.h"

#include <algorithm>
#include <cmath>

namespace pellavo::formats {

using namespace model;

namespace {

// Holds a faded alpha within 0 to 1; a negative opacity, which bake lets through, ends as 0 here.
double opacityClamp(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Both close over the opacity being folded in.
struct OpacityFader {
    // Finite and below 1 when bake builds the fader.
    double opacity;

    Ref<ColorValue> fade(const Ref<ColorValue>& color) const
    {
        if (!color)
            return nullptr;
        if (color->is<FixedColor>()) {
            const auto& fixed = color->as<FixedColor>();
            // Alpha travels only in the second argument, so the mask keeps just the 24 colour
            // bits. Alpha 0.8 at opacity 0.5 gives 0.4.
            return FixedColor::make(fixed.rgb & 0xFFFFFF, opacityClamp(fixed.alpha * opacity));
        }
        if (color->is<ThemeColor>()) {
            const auto& theme = color->as<ThemeColor>();
            auto adjustments = theme.adjustments;
            // The role is kept, so the colour still follows the theme. The factor counts in
            // 1/100000: opacity 0.5 appends alphaMod 50000 after the adjustments already there.
            adjustments.emplace_back(ColorAdjustmentKind::alphaMod, int32_t(std::round(opacity * 100000.0)));
            return ThemeColor::make(theme.role, std::move(adjustments));
        }
        // Null tells fadeOwnOr to keep the own colour as it was.
        return nullptr;
    }

    Ref<Fill> fadeFill(const Ref<Fill>& fill) const
    {
        if (!fill)
            return nullptr;
        switch (fill->kind()) {
        case Fill::Kind::noFill:
            // Returned as it is rather than as null, because null means an unset fill and would
            // bring the resolved one back.
            return fill;
        case Fill::Kind::picture: {
            const auto& picture = fill->as<PictureFill>();
            return PictureFill::make(picture.mediaId, picture.mode, picture.crop,
                                     opacityClamp(picture.alpha * opacity));
        }
        case Fill::Kind::gradient: {
            const auto& gradient = fill->as<GradientFill>();
            std::vector<ColorStop> stops;
            stops.reserve(gradient.stops.size());
            for (const ColorStop& stop : gradient.stops)
                stops.push_back(ColorStop{stop.position, fade(stop.color)});
            return GradientFill::make(gradient.gradientKind, std::move(stops), gradient.angle, gradient.centerX,
                                      gradient.centerY);
        }
        case Fill::Kind::color:
            return ColorFill::make(fade(fill->as<ColorFill>().color));
        }
        return nullptr;
    }

    // The own colour faded; when unset, the resolved one faded; when that
    // gives nothing, the own colour as it was.
    Ref<ColorValue> fadeOwnOr(const Ref<ColorValue>& own, const Ref<FixedColor>& resolved) const
    {
        auto faded = own ? fade(own) : fade(resolved);
        return faded ? faded : own;
    }
};

// Hands back the same props when the colour is unchanged, so untouched runs stay shared instead of
// being copied.
Ref<RunProps> opacityWithColor(const Ref<RunProps>& props, Ref<ColorValue> color)
{
    if (props->color == color)
        return props;
    RunProps copy = *props;
    copy.color = std::move(color);
    return makeRef<RunProps>(std::move(copy));
}

// Walks body and resolved by the same paragraph index, so both must hold equally many paragraphs;
// bake checks that first.
Ref<TextBody> opacityFadedText(const TextBody& body, const ResolvedBody& resolved, const OpacityFader& fader)
{
    const auto& paragraphs = body.content->paragraphs;
    TextContent::ParagraphList rebuilt;
    rebuilt.reserve(paragraphs.size());
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        const Paragraph& paragraph = *paragraphs[i];
        const ResolvedParagraph& settled = *resolved.paragraphs[i];
        // An empty paragraph has no run to carry a colour, so its run defaults take it, with the
        // resolved end properties as fallback.
        if (paragraph.runs.empty()) {
            const ParagraphAttrs& attrs = *paragraph.props;
            auto color = fader.fadeOwnOr(attrs.runDefaults->color, settled.endProps->color);
            auto newAttrs = attrs.copyWith({.key = attrs.key,
                                            .level = attrs.level,
                                            .props = attrs.props,
                                            .runDefaults = opacityWithColor(attrs.runDefaults, std::move(color))});
            rebuilt.push_back(Paragraph::make(std::move(newAttrs)));
            continue;
        }
        Paragraph::RunList runs;
        runs.reserve(paragraph.runs.size());
        for (size_t j = 0; j < paragraph.runs.size(); ++j) {
            const TextRun& run = *paragraph.runs[j];
            // With three runs and only two resolved ones, the third (j = 2) takes the colour of
            // the end properties.
            const Ref<FixedColor>& settledColor =
                j < settled.runs.size() ? settled.runs[j]->props->color : settled.endProps->color;
            runs.push_back(TextRun::make(run.text,
                                         opacityWithColor(run.props, fader.fadeOwnOr(run.props->color, settledColor))));
        }
        rebuilt.push_back(Paragraph::make(paragraph.props, std::move(runs)));
    }
    return body.copyWith({.content = TextContent::make(std::move(rebuilt))});
}

} // namespace

Ref<SlideObject> PptxOpacity::bake(const Presentation& document, const Ref<SlideObject>& object,
                                   Resolver& resolver)
{
    if (!object || !(object->is<ShapeObject>() || object->is<ConnectorObject>()))
        return object;
    if (!document.find<SlideObject>(object->id()))
        return object;
    const auto resolved = resolver.resolveObject(object->id());
    const double opacity = resolved->appearance.opacity;
    // The finite test is needed apart from the comparison, since NaN >= 1.0 is false and would
    // reach the colours.
    if (!std::isfinite(opacity) || opacity >= 1.0)
        return object;
    const OpacityFader fader{opacity};
    const AppearanceProps& own = *object->base().appearance;

    // An own shadow wins even when invisible, and then passes on unfaded; a resolved one is taken
    // over only when it is visible.
    Ref<OuterShadow> shadow = own.shadow;
    if (!shadow && resolved->appearance.shadow->visible)
        shadow = resolved->appearance.shadow;
    if (shadow && shadow->visible) {
        OuterShadow faded = *shadow;
        faded.color = fader.fade(shadow->color);
        shadow = makeRef<OuterShadow>(std::move(faded));
    }

    StrokeProps stroke = *own.stroke;
    stroke.fill = fader.fadeFill(own.stroke->fill ? own.stroke->fill : resolved->appearance.lineFill);

    // Built empty so that opacity stays unset. If it were carried along, 0.5 would count twice and
    // leave 0.25.
    AppearanceProps look;
    look.fill = fader.fadeFill(own.fill ? own.fill : resolved->appearance.fill);
    look.stroke = makeRef<StrokeProps>(std::move(stroke));
    look.shadow = std::move(shadow);
    look.cornerRadius = own.cornerRadius;
    auto withLook = object->withAppearance(makeRef<AppearanceProps>(std::move(look)));
    if (!withLook->is<ShapeObject>())
        return withLook;

    const auto& shape = withLook->as<ShapeObject>();
    const auto text = shape.text();
    if (!text || !resolved->body || resolved->body->paragraphs.size() != text->content->paragraphs.size())
        return withLook;
    return shape.withText(opacityFadedText(*text, *resolved->body, fader));
}

} // namespace pellavo::formats
