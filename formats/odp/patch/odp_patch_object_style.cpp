// Object styles: the style an element has now, with the differences between
// the two revisions of its object applied, pooled under a name. What the
// editor does not model stays in the copied style.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odf_units.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "model/document/presentation.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/appearance_props.h"
#include "model/text/text_body.h"

namespace pellavo::formats {

// Builds one StyleSpec in steps: start from the style the element has, change the parent if the
// link changed, add the differences in look, text, lock and picture, then trade the spec for a
// name and write that name on the element. The steps compare before with after, so what is equal
// in both stays as the copied style has it.
void OdpPatcher::restyleObject(XElement& element, const model::SlideObject& before, const model::SlideObject& after,
                               OdpPartWriter& writer, const OdfPlacement& was)
{
    OdfNames& names = *writer.scope().names;
    const auto presentationName = element.odfAttr(kOdfPresentationNs, u"style-name");
    const QString currentFamily = presentationName ? QStringLiteral("presentation") : QStringLiteral("graphic");
    const std::optional<QString> currentName =
        presentationName ? presentationName : element.odfAttr(kOdfDrawNs, u"style-name");
    const OdfStyle* current =
        m_anchors->sheet->styleOf(currentFamily, currentName, !m_anchors->isInStyles(element));
    const bool automatic = current && current->scope != OdfStyleScope::named;

    std::optional<StyleSpec> spec;
    if (automatic) {
        spec.emplace(StyleSpec::fromElement(*current->element));
    } else if (current) {
        // A named style may serve other elements, so it is not copied and changed but becomes the
        // parent of a fresh spec. With no differences that spec stays empty, the parent is the
        // name already there, and the element is left untouched.
        spec.emplace(current->family, current->name);
    } else {
        // Only the family and parent the writer would give are taken; what
        // it found to lose for its own properties does not concern this style.
        const size_t losses = m_scopeLosses.size();
        const auto bare = after.withAppearance(model::AppearanceProps::empty());
        const StyleSpec written = writer.graphicStyle(*bare);
        m_scopeLosses.resize(losses);
        spec.emplace(written.family, written.parent);
    }

    const model::ObjectBase& b = before.base();
    const model::ObjectBase& a = after.base();
    // An id that names a style gives the parent, provided that style is of the spec's family. With
    // no id, or one that namedStyle finds nothing for, the class style steps in; failing that, the
    // spec has no parent.
    if (b.styleId != a.styleId) {
        const auto reference = a.styleId ? namedStyle(*a.styleId) : std::nullopt;
        if (reference && reference->second != spec->family)
            unsupported(after.id(), model::facetName(model::Facet::links));
        if (reference)
            spec->parent = reference->first;
        else if (const auto cls = classStyle(after))
            spec->parent = cls;
        else
            spec->parent = std::nullopt;
    }

    const bool image = after.is<model::ImageObject>();
    const model::Ref<model::ResolvedObject> resolved = writer.scope().resolver->resolveObject(after.id());
    const model::EmuFrame frame = writer.frameOf(after);
    // Each side is worked out for its own placement: the old look for the one passed in as was,
    // the new look for the frame the writer gives now.
    const model::Ref<model::AppearanceProps> lookWas = appearanceAsWritten(before, was);
    const model::Ref<model::AppearanceProps> look = appearanceAsWritten(after, OdfPlacement::of(frame));
    writer.scope().styles->appearance(*spec, *lookWas, *look, image,
                                      resolved ? std::optional<int64_t>(resolved->appearance.lineWidth) : std::nullopt);

    const model::Ref<model::TextBody> oldBody = before.text();
    const model::Ref<model::TextBody> newBody = after.text();
    // A body gained or lost is a difference, two missing bodies are not, and two present ones are
    // compared by value.
    const bool bodiesDiffer = (oldBody == nullptr) != (newBody == nullptr) || (oldBody && !(*oldBody == *newBody));
    if (bodiesDiffer) {
        // Within this block frame is a flag and hides the EmuFrame of the same name above.
        const bool frame = element.isNamed(kOdfDrawNs, u"frame");
        const bool framed = frame || element.isNamed(kOdfDrawNs, u"custom-shape");
        const auto wrapOf = [](const model::Ref<model::TextBody>& body) {
            return body ? body->props->wrap : std::optional<bool>();
        };
        // A missing body has no wrap value, so going from no body to one with wrap false is a
        // change too. Outside draw:frame and draw:custom-shape, a change is reported just when the
        // new value is true.
        const bool wrapChanged = wrapOf(oldBody) != wrapOf(newBody);
        if (!framed && newBody && newBody->props->wrap == true && wrapChanged)
            unsupported(after.id(), QStringLiteral("text.wrap"));
        // Default BodyProps stand in for a missing body, so a new body is compared with the
        // defaults.
        writer.scope().styles->bodyProperties(*spec, oldBody ? *oldBody->props : model::BodyProps(),
                                              newBody ? *newBody->props : model::BodyProps(), frame);
        if (framed && wrapChanged)
            writer.textAreaAlign(*spec, after);
        const auto levelsOf = [](const model::Ref<model::TextBody>& body) {
            return body ? body->listStyle : model::TextLevels::empty();
        };
        if (!(*levelsOf(oldBody) == *levelsOf(newBody)))
            unsupported(after.id(), QStringLiteral("text.listStyle"));
    }

    if (b.locked != a.locked)
        spec->group(u"graphic-properties", names)
            .set(names.styleName(u"protect"),
                 a.locked ? std::optional<QString>(QStringLiteral("position size")) : std::nullopt);

    if (before.is<model::ImageObject>() && image) {
        const auto& oldPicture = before.as<model::ImageObject>();
        const auto& picture = after.as<model::ImageObject>();
        StyleGroup& g = spec->group(u"graphic-properties", names);
        const model::EmuFrame f0 = b.frameOrZero();
        const model::EmuFrame f1 = a.frameOrZero();
        if (f0.flipH() != f1.flipH() || f0.flipV() != f1.flipV()) {
            // Both flips give "horizontal vertical", one gives its word alone, and none passes
            // nullopt rather than an empty string.
            QStringList words;
            if (f1.flipH())
                words << QStringLiteral("horizontal");
            if (f1.flipV())
                words << QStringLiteral("vertical");
            g.set(names.styleName(u"mirror"),
                  words.isEmpty() ? std::nullopt : std::optional<QString>(words.join(u' ')));
        }
        // A crop back to whole passes no clip; a partial one needs the picture's size from
        // imageInfo to become a rectangle.
        if (!(oldPicture.crop() == picture.crop())) {
            const auto info = imageInfo(picture.mediaId());
            if (!info)
                unsupported(after.id(), QStringLiteral("crop"));
            g.set(names.foName(u"clip"), picture.crop() == model::ImageCrop::whole()
                                             ? std::nullopt
                                             : std::optional<QString>(OdpPartWriter::clipRectOf(picture.crop(), *info)));
        }
        if (oldPicture.brightness() != picture.brightness() || oldPicture.contrast() != picture.contrast()
            || oldPicture.grayscale() != picture.grayscale())
            writer.pictureAdjustments(g, picture);
    }

    // Pointer equality settles two missing fills and a shared one; a fill on one side alone is a
    // difference.
    const auto sameFill = [](const model::Ref<model::Fill>& x, const model::Ref<model::Fill>& y) {
        return x == y || (x && y && *x == *y);
    };
    if (!sameFill(lookWas->fill, look->fill) || lookWas->opacity != look->opacity)
        dropTextStyleFill(element, writer);

    // A spec with nothing of its own needs no automatic style: the element names the parent
    // directly, or has no style name when there is no parent either.
    const std::optional<QString> newName =
        spec->isEmpty() ? spec->parent : std::optional<QString>(writer.scope().pool->nameFor(*spec));
    if (newName == currentName)
        return;
    const bool presentationFamily = spec->family == u"presentation";
    // The family decides which attribute carries the name. The other one must go: this method
    // reads presentation:style-name first, so one left behind would hide the draw:style-name.
    if (presentationFamily && !presentationName)
        element.removeAttribute(kOdfDrawNs, u"style-name");
    else if (!presentationFamily && presentationName)
        element.removeAttribute(kOdfPresentationNs, u"style-name");
    const QString& ns = presentationFamily ? kOdfPresentationNs : kOdfDrawNs;
    if (newName)
        element.setAttribute(ns, u"style-name", *newName, names.prefixFor(ns));
    else
        element.removeAttribute(ns, u"style-name");
    // Released after the element has stopped using the name, and just for an automatic style; a
    // named one stays.
    if (automatic)
        releaseStyle(*writer.scope().pool, currentFamily, currentName);
}

// Another office program writes a shape's fill a second time into the graphic
// properties of the shape's text style and, reading, lets that copy win over
// the shape's own style; a fill set here would not show there. The copy goes
// when the fill or the opacity changes.
void OdpPatcher::dropTextStyleFill(XElement& element, OdpPartWriter& writer)
{
    const std::optional<QString> textStyle = element.odfAttr(kOdfDrawNs, u"text-style-name");
    const OdfStyle* style =
        m_anchors->sheet->styleOf(u"paragraph", textStyle, !m_anchors->isInStyles(element));
    // A named text style is left alone, as other text may rely on it.
    if (!style || style->scope == OdfStyleScope::named)
        return;
    StyleSpec spec = StyleSpec::fromElement(*style->element);
    const auto copied = [](const XElementPtr& e) { return e->isNamed(kOdfLoextNs, u"graphic-properties"); };
    if (std::erase_if(spec.extras, copied) == 0)
        return;
    const QString name = writer.scope().pool->nameFor(spec);
    if (name == *textStyle)
        return;
    OdfNames& names = *writer.scope().names;
    element.setAttribute(kOdfDrawNs, u"text-style-name", name, names.prefixFor(kOdfDrawNs));
    releaseStyle(*writer.scope().pool, QStringLiteral("paragraph"), textStyle);
}

// Rounding of a preset rect is an attribute of the element, not part of its style, so it is
// patched here and not in restyleObject. Other shapes and geometries are passed over.
void OdpPatcher::patchCornerRadius(XElement& element, const model::SlideObject& after)
{
    if (!after.is<model::ShapeObject>())
        return;
    const auto& geometry = *after.as<model::ShapeObject>().geometry();
    if (geometry.kind() != model::ShapeGeometry::Kind::preset || geometry.as<model::PresetGeometry>().name != u"rect")
        return;
    if (!element.isNamed(kOdfDrawNs, u"rect"))
        unsupported(after.id(), QStringLiteral("appearance.cornerRadius"));
    const model::Ref<model::ResolvedObject> resolved = scopeFor(after.id()).resolver->resolveObject(after.id());
    // The radius comes from the resolver, not from the object's own appearance. An object that
    // does not resolve counts as 0, and a value below 1 drops the attribute instead of writing a
    // zero length.
    const int64_t radius = resolved ? resolved->appearance.cornerRadius : 0;
    if (radius < 1) {
        element.removeAttribute(kOdfDrawNs, u"corner-radius");
        return;
    }
    // The prefix has to suit the part that holds the element, so the names are chosen by its tree.
    OdfNames& names = m_anchors->isInStyles(element) ? *m_sn : *m_cn;
    element.setAttribute(kOdfDrawNs, u"corner-radius", OdfUnits::cm(radius), names.prefixFor(kOdfDrawNs));
}

} // namespace pellavo::formats
