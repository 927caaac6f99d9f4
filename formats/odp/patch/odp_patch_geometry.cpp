// Frames, shape geometry and element kinds of changed objects: frames are
// rewritten in place, custom shapes swap their enhanced geometry, pictures
// and plain shapes whose kind changed are written anew when nothing of the
// old element would be lost.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/write/odp_frame_writer.h"
#include "formats/odp/write/odp_part_writer.h"
#include "model/document/presentation.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/shapes/shape_geometry.h"
#include "model/text/text_body.h"

namespace pellavo::formats {

namespace {

// The draw: elements that are themselves the shape and hold their text directly, where a
// draw:frame wraps it in a text box. Lines, connectors and custom shapes are not in the list, so
// needsRewrite() turns them down.
bool odpGeomPlainShape(const XElement& element)
{
    if (element.namespaceUri() != kOdfDrawNs)
        return false;
    const QStringView local = element.localName();
    return local == u"rect" || local == u"ellipse" || local == u"circle" || local == u"polygon"
        || local == u"polyline" || local == u"path";
}

bool odpGeomKnownText(const XElement& element)
{
    return element.isNamed(kOdfTextNs, u"p") || element.isNamed(kOdfTextNs, u"h")
        || element.isNamed(kOdfTextNs, u"list");
}

bool odpGeomTitleOrDesc(const XElement& element)
{
    return element.isNamed(kOdfSvgNs, u"title") || element.isNamed(kOdfSvgNs, u"desc");
}

// Child elements in document order; text nodes are skipped, so the callers' checks do not see
// loose text between elements. The pointers are borrowed from the element and are good only while
// it keeps these children.
std::vector<const XElement*> odpGeomChildren(const XElement& element)
{
    std::vector<const XElement*> out;
    for (const XNodePtr& node : element.childNodes())
        if (const XElement* child = node->tryAs<XElement>())
            out.push_back(child);
    return out;
}

// Whether the text runs at a right angle or in East Asian vertical layout. An object with no text
// body, no direction set or another direction counts as not turned.
bool odpGeomTurned(const model::SlideObject& object)
{
    const model::Ref<model::TextBody> body = object.text();
    if (!body || !body->props->vertical)
        return false;
    const model::TextVertical v = *body->props->vertical;
    return v == model::TextVertical::rotated90 || v == model::TextVertical::rotated270
        || v == model::TextVertical::eastAsian;
}

// An object without a text body counts as not wrapping, so gaining a wrapping body looks to
// needsRewrite() like wrapping being switched on.
bool odpGeomWraps(const model::Ref<model::TextBody>& body)
{
    return body && body->props->wrap == true;
}

// An svg:x1 attribute is enough here, whatever the element is called; the three names catch
// elements that carry no start point.
bool odpGeomLineLike(const XElement& element)
{
    return element.odfAttr(kOdfSvgNs, u"x1") || element.isNamed(kOdfDrawNs, u"line")
        || element.isNamed(kOdfDrawNs, u"connector") || element.isNamed(kOdfDrawNs, u"measure");
}

// Both parts are needed: a custom shape without an enhanced-geometry child offers nothing to swap
// in patchShape(), and checkFlip() refuses to mirror it.
bool odpGeomCustomWithGeometry(const XElement& element)
{
    return element.isNamed(kOdfDrawNs, u"custom-shape") && element.element(kOdfDrawNs, u"enhanced-geometry");
}

// True just for an action that appears where there was none. Changing or removing an existing
// action does not count, nor does gaining a preserved one.
bool odpGeomNewAction(const model::SlideObject& before, const model::SlideObject& after)
{
    const auto& action = after.base().action;
    return action && action->kind() != model::LinkKind::preserved && !before.base().action;
}

// Needs a shape whose geometry is set, as the pointer is followed unchecked. The kind is tested
// before the cast, since only a preset geometry has a name.
bool odpGeomIsPreset(const model::ShapeObject& shape, QStringView name)
{
    const auto& geometry = *shape.geometry();
    return geometry.kind() == model::ShapeGeometry::Kind::preset
        && geometry.as<model::PresetGeometry>().name == name;
}

// Copies the ids and layer of the old element onto its replacement.
void odpGeomCarryIds(const XElement& from, XElement& to, bool removeMissing)
{
    // With removeMissing the replacement ends up with the old element's values for these three and
    // nothing else: if the old one had a layer but no z-index, a z-index set by the writer is
    // taken off again. The xml:id below is copied when present but not removed when absent.
    for (const QStringView local : {QStringView(u"layer"), QStringView(u"z-index"), QStringView(u"id")}) {
        if (const auto value = from.odfAttr(kOdfDrawNs, local))
            to.setAttribute(kOdfDrawNs, local, *value, u"draw");
        else if (removeMissing)
            to.removeAttribute(kOdfDrawNs, local);
    }
    if (const auto id = from.odfAttr(kXmlNamespace, u"id"))
        to.setAttribute(kXmlNamespace, u"id", *id, u"xml");
}

} // namespace

// Whether a shape has to be written anew because its element can't be patched to show the change.
// It asks three things in turn: is the element a plain shape or a simple text frame, is there a
// reason, and would anything be lost. Title and description are let through at each step.
bool OdpPatcher::needsRewrite(const model::SlideObject& before, const model::SlideObject& after,
                              const XElement& element, OdpPartWriter& writer)
{
    if (!after.is<model::ShapeObject>() || after.base().placeholder || element.start() < 0
        || element.namespaceUri() != kOdfDrawNs)
        return false;
    const bool plain = odpGeomPlainShape(element);
    if (!plain) {
        if (!element.isNamed(kOdfDrawNs, u"frame"))
            return false;
        for (const XElement* child : odpGeomChildren(element))
            if (!child->isNamed(kOdfDrawNs, u"text-box") && !odpGeomTitleOrDesc(*child))
                return false;
    }
    // The frame comes from the writer rather than from the object's own base. A flip counts even
    // if it was there before, while wrapping, turning and actions count only when newly gained.
    // Wrapping matters to plain shapes alone: switching it on for a draw:rect is a reason, for a
    // draw:frame it is not.
    const model::EmuFrame frame = writer.frameOf(after);
    const bool reason = frame.flipH() || frame.flipV()
        || (plain && odpGeomWraps(after.text()) && !odpGeomWraps(before.text()))
        || (odpGeomTurned(after) && !odpGeomTurned(before)) || odpGeomNewAction(before, after);
    if (!reason)
        return false;
    // An element with an id is left alone here, although rewriteObject() is able to carry ids over
    // for its other callers.
    if (element.odfAttr(kOdfDrawNs, u"id") || element.odfAttr(kXmlNamespace, u"id"))
        return false;
    // The new element is built from the model, so an attribute from another namespace would vanish
    // with the old one. A single text: or style: attribute is enough to keep the element.
    for (const XAttribute& attribute : element.attributes()) {
        if (attribute.isNamespaceDeclaration())
            continue;
        const QString& ns = attribute.namespaceUri();
        if (ns != kOdfDrawNs && ns != kOdfSvgNs && ns != kOdfPresentationNs)
            return false;
    }
    // Stricter than rewritable(): headings, event listeners and enhanced geometry all stop the
    // rewrite here, and a text box may hold only paragraphs and lists.
    for (const XElement* child : odpGeomChildren(element)) {
        if (child->isNamed(kOdfTextNs, u"p") || child->isNamed(kOdfTextNs, u"list") || odpGeomTitleOrDesc(*child))
            continue;
        if (!child->isNamed(kOdfDrawNs, u"text-box"))
            return false;
        for (const XElement* inner : odpGeomChildren(*child))
            if (!inner->isNamed(kOdfTextNs, u"p") && !inner->isNamed(kOdfTextNs, u"list"))
                return false;
    }
    return true;
}

// Whether a custom shape element can stay for the shape's new geometry. A plain rect is excluded,
// in line with enhancedGeometryFor(), which writes no enhanced geometry for it.
bool OdpPatcher::keepsCustomShape(const model::ShapeObject& shape, const XElement& element) const
{
    if (!odpGeomCustomWithGeometry(element))
        return false;
    const auto kind = shape.geometry()->kind();
    return (kind == model::ShapeGeometry::Kind::preset && !odpGeomIsPreset(shape, u"rect"))
        || kind == model::ShapeGeometry::Kind::odf;
}

// Whether the element could be replaced by a newly written shape without dropping something it
// holds. It only answers the question; rewriteObject() does not ask it again.
bool OdpPatcher::rewritable(const XElement& element, const model::ShapeObject& shape)
{
    // Only rect and roundRect may have rounded corners here. An ellipse whose resolved corner
    // radius is 5 is turned down, while a roundRect with the same radius passes without being
    // resolved at all.
    if (!odpGeomIsPreset(shape, u"rect") && !odpGeomIsPreset(shape, u"roundRect")) {
        const model::Ref<model::ResolvedObject> resolved = m_contentScope->resolver->resolveObject(shape.id());
        if (resolved && resolved->appearance.cornerRadius != 0)
            return false;
    }
    for (const XAttribute& attribute : element.attributes()) {
        if (attribute.isNamespaceDeclaration())
            continue;
        const QString& ns = attribute.namespaceUri();
        // From the loext namespace just the decorative flag is accepted; its other attributes stop
        // the rewrite, as do those of namespaces not listed.
        const bool known = ns == kOdfDrawNs || ns == kOdfSvgNs || ns == kOdfPresentationNs || ns == kXmlNamespace
            || ns == kOdfOwnNs || (ns == kOdfLoextNs && attribute.localName() == u"decorative");
        if (!known)
            return false;
    }
    const auto& action = shape.base().action;
    // Existing listeners may be dropped only if the shape has an action to write in their place.
    // With a preserved action, or none, an event-listeners child makes the element not rewritable.
    const bool listenersAllowed = action && action->kind() != model::LinkKind::preserved;
    for (const XElement* child : odpGeomChildren(element)) {
        if (odpGeomKnownText(*child) || odpGeomTitleOrDesc(*child)
            || child->isNamed(kOdfDrawNs, u"enhanced-geometry")
            || (listenersAllowed && child->isNamed(kOdfOfficeNs, u"event-listeners")))
            continue;
        if (!child->isNamed(kOdfDrawNs, u"text-box"))
            return false;
        for (const XElement* inner : odpGeomChildren(*child))
            if (!odpGeomKnownText(*inner))
                return false;
    }
    return true;
}

// Replaces the element by one written from the model and moves ids and anchors to it. The refusals
// and the writing come first, so a false return leaves the tree as it was. After a true return the
// caller must not go on using the old element as part of the document.
bool OdpPatcher::rewriteObject(const model::SlideObject& object, XElement& element, OdpPartWriter& writer)
{
    refusePictureBullets(object);
    XElementPtr written = writer.object(object, [this](const QString& id) { return imageInfo(id); });
    refuseLosses(object.id());
    XParent* parent = element.parent();
    if (!written || !parent)
        return false;
    releaseTree(element, poolOf(element));
    XElement& fresh = *written;
    odpGeomCarryIds(element, fresh, false);

    const auto* oldParagraphs = m_anchors->paragraphs.find(object.id());
    // A copy of the map, not a pointer into the anchors: forget() below drops this object's entry,
    // and the old paragraphs are still needed after it.
    const std::map<int, const XElement*> previous = oldParagraphs ? *oldParagraphs : std::map<int, const XElement*>{};
    // Holding the replaced node keeps the old element alive to the end of the method. The pointers
    // in the previous map lead into it, and the loop below reads ids from them.
    XNodePtr old = parent->as<XElement>().replaceChild(element, written);
    m_written.push_back(written);
    m_anchors->forget(object.id());
    // Has to follow forget(), or the new anchors would be thrown away with the old. It also fills
    // in the paragraphs that the loop below walks.
    anchorWritten(object, fresh, nullptr);
    if (const auto* now = m_anchors->paragraphs.find(object.id())) {
        // Paragraph ids are carried over by key, so that references to them still find a target.
        // With old keys 0 and 1 and new keys 0, 1 and 2, the paragraph under key 2 has no
        // counterpart and gets no id from here.
        for (const auto& [key, paragraph] : *now) {
            const auto was = previous.find(key);
            if (was == previous.end() || !was->second || !paragraph)
                continue;
            auto* target = const_cast<XElement*>(paragraph);
            if (const auto id = was->second->odfAttr(kXmlNamespace, u"id"))
                target->setAttribute(kXmlNamespace, u"id", *id, u"xml");
            // The xml prefix is fixed by the XML standard, but the one for the text namespace
            // depends on the part, so it is asked of the writer's names.
            if (const auto id = was->second->odfAttr(kOdfTextNs, u"id"))
                target->setAttribute(kOdfTextNs, u"id", *id, writer.scope().names->prefixFor(kOdfTextNs));
        }
    }
    return true;
}

// Moves an object to its new frame. A group or diagram is not placed itself: the objects under it
// are placed one by one, each at the frame its own writer works out, and the annotations of the
// diagrams among them are refreshed.
void OdpPatcher::patchGeometry(const model::SlideObject& after, XElement& element, const model::SlideObject& before)
{
    if (after.is<model::GroupObject>() || after.is<model::DiagramObject>()) {
        // The diagram annotations follow their diagrams' frames.
        std::vector<model::Ref<model::SlideObject>> diagrams;
        // The diagram itself is added by hand and looked up in the edited document, because the
        // list is of counted references and `after` is a plain one.
        if (after.is<model::DiagramObject>())
            diagrams.push_back(m_edited.object(after.id()));
        for (const auto& object : m_edited.objectsUnder(after))
            if (object->is<model::DiagramObject>())
                diagrams.push_back(object);
        for (const auto& diagram : diagrams)
            if (XElement* holder = findElement(diagram->id())) {
                OdpPartWriter& writer = writerFor(diagram->id());
                patchDiagramFrame(*holder, diagram->as<model::DiagramObject>(), writer.frameOf(*diagram),
                                  *writer.scope().names);
            }
        for (const auto& object : m_edited.objectsUnder(after)) {
            if (object->is<model::GroupObject>() || object->is<model::DiagramObject>())
                continue;
            // An object with no element in the document is passed over without a refusal.
            XElement* member = findElement(object->id());
            if (!member)
                continue;
            OdpPartWriter& memberWriter = writerFor(object->id());
            const model::EmuFrame frame = memberWriter.frameOf(*object);
            checkFlip(*object, *member, frame);
            // The old placement must be read before place() overwrites it; the comparison below
            // needs both. The flip check also comes first, so that a refused mirror has not yet
            // moved the element.
            const OdfPlacement was = OdfPlacement::of(*member);
            OdpFrameWriter::place(*member, frame);
            // Mirrored with its group, another program's shape runs its gradient the other way.
            if (!(*appearanceAsWritten(*object, was) == *appearanceAsWritten(*object, OdfPlacement::of(frame))))
                restyleObject(*member, *object, *object, memberWriter, was);
        }
        return;
    }
    OdpPartWriter& writer = writerFor(after.id());
    model::EmuFrame frame = writer.frameOf(after);
    checkFlip(after, element, frame);
    // Rebuilding the frame without its flips keeps the position, size and rotation only. This must
    // come after checkFlip(), which compares those flips.
    if (after.is<model::ImageObject>())
        frame = model::EmuFrame(frame.x(), frame.y(), frame.width(), frame.height(), frame.rotation());
    OdpFrameWriter::place(element, frame);
    const model::EntityRef owner = m_edited.ownerOf(after.id());
    // Only placeholders directly on a slide carry the mark, not those on layouts or masters. It
    // follows the object's own frame: set when the placeholder gains one, removed when it goes
    // back to having none, and untouched when one own frame replaces another.
    if (after.base().placeholder && owner && owner->is<model::Slide>()) {
        if (after.base().frame && !before.base().frame)
            element.setAttribute(kOdfPresentationNs, u"user-transformed", QStringLiteral("true"),
                                 writer.scope().names->prefixFor(kOdfPresentationNs));
        else if (!after.base().frame && before.base().frame)
            element.removeAttribute(kOdfPresentationNs, u"user-transformed");
    }
}

// Handles a change of shape by the kind of object: connectors and pictures have their own methods,
// and custom shapes get a new geometry inside the old element. Whatever falls through, such as a
// custom shape turned into a rect, is reported as unsupported.
void OdpPatcher::patchShape(const model::SlideObject& before, const model::SlideObject& after, XElement& element,
                            OdpPartWriter& writer)
{
    if (before.is<model::ConnectorObject>() && after.is<model::ConnectorObject>()) {
        patchConnectorKind(before.as<model::ConnectorObject>(), after.as<model::ConnectorObject>(), element, writer);
        return;
    }
    if (before.is<model::ImageObject>() && after.is<model::ImageObject>()) {
        rewriteImage(after.as<model::ImageObject>(), element, writer);
        return;
    }
    if (before.is<model::ShapeObject>() && after.is<model::ShapeObject>() && odpGeomCustomWithGeometry(element)) {
        const auto& shape = after.as<model::ShapeObject>();
        if (shape.geometry()->kind() == model::ShapeGeometry::Kind::preset && !odpGeomIsPreset(shape, u"rect")) {
            XElementPtr geometry = enhancedGeometryFor(writer, shape);
            XElement* old = element.element(kOdfDrawNs, u"enhanced-geometry");
            // Both must exist before the swap; otherwise control drops to the refusal at the end
            // and the element keeps its old geometry.
            if (geometry && old) {
                element.replaceChild(*old, std::move(geometry));
                return;
            }
        }
    }
    unsupported(after.id(), model::facetName(model::Facet::shape));
}

void OdpPatcher::rewriteImage(const model::ImageObject& picture, XElement& element, OdpPartWriter& writer)
{
    m_rewritten.insert(picture.id());
    XElementPtr written = writer.object(picture, [this](const QString& id) { return imageInfo(id); });
    refuseLosses(picture.id());
    XParent* parent = element.parent();
    // The lines below follow both pointers, so they rely on unsupported() not returning.
    if (!written || !parent)
        unsupported(picture.id(), model::facetName(model::Facet::shape));
    // Ids are taken from the old element while it is still whole. Passing true also removes a
    // layer, z-index or id that the old picture did not have.
    odpGeomCarryIds(element, *written, true);
    // Must come before replaceChild(): its result is not kept here, so the old element may be gone
    // once it has been replaced.
    releaseTree(element, poolOf(element));
    parent->as<XElement>().replaceChild(element, written);
    m_written.push_back(written);
    m_anchors->forget(picture.id());
    // The anchor is a raw pointer to the new element, and m_written holds a counted reference to
    // it.
    m_anchors->elements.put(picture.id(), written.get());
}

// Refuses mirroring that the existing element can't show. Call it before place(), with the frame
// as the writer worked it out, flips included.
void OdpPatcher::checkFlip(const model::SlideObject& object, const XElement& element, const model::EmuFrame& frame)
{
    if (element.start() < 0)
        return;
    if (object.is<model::ImageObject>()) {
        // A picture is refused only when its own flips differ from those of the worked-out frame.
        // If its own flipH is false and the frame's is true, it is refused; if both are true, or
        // the picture has no frame of its own, it passes.
        const auto& own = object.base().frame;
        if (own && (own->flipH() != frame.flipH() || own->flipV() != frame.flipV()))
            unsupported(object.id(), QStringLiteral("geometry.flip"));
        return;
    }
    if (!frame.flipH() && !frame.flipV())
        return;
    if (odpGeomLineLike(element) || odpGeomCustomWithGeometry(element))
        return;
    unsupported(object.id(), QStringLiteral("geometry.flip"));
}

// Null for a rect, so callers must test the result before putting it into an element.
XElementPtr OdpPatcher::enhancedGeometryFor(OdpPartWriter& writer, const model::ShapeObject& shape)
{
    if (odpGeomIsPreset(shape, u"rect"))
        return nullptr;
    return writer.enhancedGeometry(*shape.geometry(), writer.frameOf(shape));
}

void OdpPatcher::setDescription(XElement& element, const QString& text, OdfNames& names)
{
    // An svg:desc is preferred and an svg:title is used when there is none, so a text kept in the
    // title is updated there instead of gaining a second element beside it. With neither present,
    // an empty text changes nothing and any other becomes a new svg:desc placed first.
    XElement* holder = element.element(kOdfSvgNs, u"desc");
    if (!holder)
        holder = element.element(kOdfSvgNs, u"title");
    if (text.isEmpty()) {
        if (holder)
            element.remove(*holder);
        return;
    }
    if (holder) {
        holder->setText(text);
        return;
    }
    element.insert(0, names.element(kOdfSvgNs, u"desc", {}, {makeNode<XText>(text)}));
}

} // namespace pellavo::formats
