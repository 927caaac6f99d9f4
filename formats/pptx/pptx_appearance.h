// DrawingML fills, lines and effects to the model's appearance values.
//
// The model is smaller than DrawingML and each difference is settled one fixed
// way: a pattern fill becomes a solid colour (the colour it shows from a
// distance, its two colours mixed by the share of the cell each covers), a
// path gradient becomes a radial one centred on its fill rectangle, a compound
// line is read as a single line, and of all effects only the outer shadow is
// kept. The effects we cannot draw are reported by name (unsupportedEffects) so
// that the object reader records them; nothing is dropped without a trace.
//
// `placeholder` is the colour "phClr" stands for inside the theme's format
// styles: the colour of the style reference that picked the style. Scheme
// colours stay theme colours; nothing is evaluated against a theme here.
#pragma once

#include "model/base/ref.h"
#include "model/style/appearance_props.h"
#include "model/style/arrow_head.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/style/image_crop.h"
#include "model/style/outer_shadow.h"
#include "model/style/stroke_props.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::formats {

class XElement;

// The part being read, as far as fills need it: its relationships resolve
// picture references. The reader driver implements it over the part's
// relationships and its picture import (one media item per package entry).
class PptxPictureSource {
public:
    virtual ~PptxPictureSource() = default;
    // The media id of the picture the relationship names; none when the id is
    // none or unknown, or the picture cannot be imported.
    [[nodiscard]] virtual std::optional<QString> pictureFor(std::optional<QStringView> relationshipId) = 0;
    // True only when the id names a relationship of the part with an external target.
    [[nodiscard]] virtual bool isExternalTarget(std::optional<QStringView> relationshipId) const = 0;
    // A picture of the current object links outside the package (refused
    // feature "externalLink" for the current slide and object).
    virtual void recordExternalLink() = 0;
};

// The format styles of a theme ("a:fmtScheme"), each list in document order,
// with the part whose relationships resolve pictures inside them. Without a
// theme the lists are empty and the current part stands in.
struct PptxStyleLists {
    std::vector<const XElement*> fills;           // element children of fillStyleLst
    std::vector<const XElement*> lines;           // ln children of lnStyleLst
    std::vector<const XElement*> effects;         // effectStyle children of effectStyleLst
    std::vector<const XElement*> backgroundFills; // element children of bgFillStyleLst
    PptxPictureSource* part = nullptr;

    // The lists of an "a:fmtScheme" element (null gives empty lists).
    [[nodiscard]] static PptxStyleLists fromFormatScheme(const XElement* fmtScheme, PptxPictureSource* part);
};

// The effect names reported for effects the model does not draw.
struct PptxEffectNames {
    static inline const QString glow = QStringLiteral("glow");
    static inline const QString reflection = QStringLiteral("reflection");
    static inline const QString softEdge = QStringLiteral("softEdge");
    static inline const QString innerShadow = QStringLiteral("innerShadow");
    static inline const QString blur = QStringLiteral("blur");
    static inline const QString extrusion = QStringLiteral("extrusion");
    static inline const QString patternFill = QStringLiteral("patternFill");
};

// The first DrawingML child named noFill, solidFill, gradFill, blipFill,
// pattFill or grpFill; null when none (or element is null).
[[nodiscard]] const XElement* fillChild(const XElement* element);

// One fill element: NoFill, ColorFill, GradientFill, PictureFill, the group
// fill as given, or null (no fill stated). part may be null: pictures then
// resolve to nothing.
[[nodiscard]] model::Ref<model::Fill> readFill(const XElement* element, PptxPictureSource* part,
                                               const model::Ref<model::Fill>& group = nullptr,
                                               const model::Ref<model::ColorValue>& placeholder = nullptr);
// readFill of fillChild(element).
[[nodiscard]] model::Ref<model::Fill> fillOf(const XElement* element, PptxPictureSource* part,
                                             const model::Ref<model::Fill>& group = nullptr,
                                             const model::Ref<model::ColorValue>& placeholder = nullptr);

// The crop of an "a:srcRect" (null gives the whole picture). Negative insets
// (which extend a picture) count as 0.
[[nodiscard]] model::ImageCrop readSourceRect(const XElement* srcRect);

// An "a:ln" element; never null (null gives the empty stroke).
[[nodiscard]] model::Ref<model::StrokeProps> readStroke(const XElement* ln, PptxPictureSource* part,
                                                        const model::Ref<model::ColorValue>& placeholder = nullptr);
// "a:headEnd" / "a:tailEnd"; none for a null element.
[[nodiscard]] std::optional<model::ArrowHead> readArrowHead(const XElement* end);

// The outer shadow of an "a:effectLst": null when the list is absent,
// OuterShadow::none() when it holds no outerShdw (an effect list that exists
// switches an inherited shadow off).
[[nodiscard]] model::Ref<model::OuterShadow> readShadow(const XElement* effectLst,
                                                        const model::Ref<model::ColorValue>& placeholder = nullptr);

// The effects of an "spPr" the model cannot draw, by name, in a fixed order,
// possibly with repeats.
[[nodiscard]] QStringList unsupportedEffects(const XElement* spPr);
// Whether a picture's "a:blip" recolours or adjusts it in a way the model does not
// draw (duotone, colour change or replacement, tint, ...).
[[nodiscard]] bool hasImageEffect(const XElement* blip);

// The appearance of an "spPr": fill (grpFill gives groupFill), line, outer
// shadow and the given opacity.
[[nodiscard]] model::Ref<model::AppearanceProps> readAppearance(const XElement* spPr, PptxPictureSource* part,
                                                                const model::Ref<model::Fill>& groupFill = nullptr,
                                                                std::optional<double> opacity = std::nullopt);

// Theme style references. The index rules are DrawingML's: 0 and 1000 mean no
// fill, 1 to 999 pick the fill style of that (1-based) number, 1001 and above
// the background fill style idx - 1001; the reference's own colour fills in
// for "phClr" and stands in for a style that reads as nothing.

// "a:fillRef" (and "p:bgRef", same shape): null when ref is null.
[[nodiscard]] model::Ref<model::Fill> readFillRef(const XElement* ref, const PptxStyleLists& styles);
// "a:lnRef": the empty stroke when ref is null; a stroke of NoFill for an
// index below 1.
[[nodiscard]] model::Ref<model::StrokeProps> readLineRef(const XElement* ref, const PptxStyleLists& styles);
// "a:effectRef": the visible shadow of the effect style, else null.
[[nodiscard]] model::Ref<model::OuterShadow> readEffectRef(const XElement* ref, const PptxStyleLists& styles);

// A "p:bg": its bgPr fill (read in part, no group, no placeholder) or its bgRef
// through the theme styles; null when it has neither.
[[nodiscard]] model::Ref<model::Fill> readBackground(const XElement* bg, PptxPictureSource* part,
                                                     const PptxStyleLists& styles);

// The appearance a "p:style" element gives: fill from fillRef (unset when
// absent), line from lnRef, shadow from effectRef (unset unless visible).
[[nodiscard]] model::Ref<model::AppearanceProps> readStyleAppearance(const XElement* style,
                                                                     const PptxStyleLists& styles);

// The name of the shared style made for a style key (theme part name, U+0000,
// canonical markup of the style element): "p:style:" + the 32-bit FNV-1a hash
// of the key's UTF-16 units in 8 lower-case hexadecimal digits.
[[nodiscard]] QString shapeStyleName(QStringView styleKey);

} // namespace pellavo::formats
