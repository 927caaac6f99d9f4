// Changed slide objects: the dispatcher that hands each changed facet to its
// in-place edit, the non-visual properties, and fresh elements for objects
// written whole.
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/write/pptx_table_form.h"

#include "formats/pptx/patch/pptx_opacity.h"
#include "formats/pptx/pptx_names.h"
#include "formats/pptx/pptx_order.h"
#include "formats/pptx/pptx_xml.h"
#include "formats/pptx/write/pptx_native.h"
#include "formats/pptx/write/pptx_part_writer.h"
#include "formats/pptx/write/pptx_quantize.h"
#include "formats/pptx/write/pptx_write.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/image_object.h"
#include "model/objects/preserved_object.h"
#include "model/objects/shape_object.h"
#include "model/objects/table_object.h"
#include "model/resolve/resolver.h"
#include "model/text/text_body.h"

#include <algorithm>

namespace pellavo::formats {

using namespace model;

namespace {

// The result may be null, when the element has no non-visual block or that block has no p:cNvPr.
// The naming facet and patchBehavior both test it and refuse the object before they write an
// attribute.
XElement* objectsCNvPr(XElement& element)
{
    return pChild(nonVisualOf(&element), u"cNvPr");
}

// The lock element the writer uses for an element of that local name.
QString objectsLockName(QStringView elementName)
{
    if (elementName == u"pic")
        return QStringLiteral("picLocks");
    if (elementName == u"grpSp")
        return QStringLiteral("grpSpLocks");
    if (elementName == u"cxnSp")
        return QStringLiteral("cxnSpLocks");
    if (elementName == u"graphicFrame")
        return QStringLiteral("graphicFrameLocks");
    return QStringLiteral("spLocks");
}

// A null entity gives false, so a lookup such as m_baseline[oldParent] can be passed straight in,
// even when the id names nothing there.
bool objectsIsGroupLike(const Entity* entity)
{
    return entity && (entity->is<GroupObject>() || entity->is<DiagramObject>());
}

} // namespace

// Only notes the container; no child is moved here. An id already waiting is not added again, so
// several children that leave or enter one group cost a single reordering, and containers keep the
// order in which they were first asked for.
void PptxPatcher::reorderLater(const QString& containerId)
{
    if (std::find(m_reorder.begin(), m_reorder.end(), containerId) == m_reorder.end())
        m_reorder.push_back(containerId);
}

std::optional<QString> PptxPatcher::partOfContainer(const QString& entityId, const Presentation& presentation) const
{
    const EntityRef entity = presentation[entityId];
    // A slide object has no part of its own, so the part is that of its owner, for example the
    // slide a grouped shape finally sits on. Other entities are looked up directly. An object
    // without an owner gives no part.
    if (entity && isSlideObjectKind(entity->kind())) {
        const EntityRef owner = presentation.ownerOf(entityId);
        return owner ? partOf(owner->id()) : std::nullopt;
    }
    return partOf(entityId);
}

QString PptxPatcher::partOfObject(const QString& objectId)
{
    // The current presentation is asked first, so a moved object answers with the part it now
    // belongs to. The baseline is the fallback for an object that the current presentation no
    // longer places. The dereference at the end relies on refuse not returning.
    auto part = partOfContainer(objectId, m_current);
    if (!part)
        part = partOfContainer(objectId, m_baseline);
    if (!part)
        refuse(objectId, QStringLiteral("part"));
    return *part;
}

// Brings one existing element in line with its changed object. Cases that cannot be edited facet
// by facet come first and return early: a kept object that changes part, and a shape that must be
// written anew. Otherwise opacity is baked into both states, the facet list is adjusted to match,
// and each facet goes to its own edit. Both states must exist; additions and removals do not come
// through here.
void PptxPatcher::patchObject(const EntityDiff& diff)
{
    Ref<SlideObject> before = entityCast<SlideObject>(diff.before);
    Ref<SlideObject> after = entityCast<SlideObject>(diff.after);
    if (!before || !after)
        refuse(diff.id, QStringLiteral("existence"));
    const QString& id = diff.id;
    XElement* element = requireElement(id);
    const QString part = partOfObject(id);
    const QString& oldParent = before->base().parentId;
    const QString& newParent = after->base().parentId;
    const bool parentChanged = oldParent != newParent;
    // Compares where the old parent was in the baseline with where the new parent is now. An
    // element cannot simply change tree, since the relationship ids it mentions hold only within
    // its own part.
    const auto checkSamePart = [&] {
        if (partOfContainer(oldParent, m_baseline) != partOfContainer(newParent, m_current))
            refuse(id, QStringLiteral("links.otherPart"));
    };
    // Both the container that gained the object and the one that lost it need their children
    // placed again. The old parent is skipped when it has been deleted, as there is nothing left
    // to order.
    const auto reorderParents = [&] {
        reorderLater(newParent);
        if (m_current.contains(oldParent))
            reorderLater(oldParent);
    };

    // A kept foreign object that moves to another part is remade there from
    // its kept markup (which refuses what cannot follow it).
    if (parentChanged && after->is<PreservedObject>()
        && partOfContainer(oldParent, m_baseline) != partOfContainer(newParent, m_current)) {
        removeObject(diff);
        // The object lives on under the same id in its new part, so the id must not stay listed as
        // removed when addObject runs.
        m_removedIds.erase(id);
        addObject(diff);
        return;
    }

    if (after->is<ShapeObject>()) {
        // withResolvedStyle gives null when the shape can be written as it stands. When it gives a
        // form, or when the shape was a placeholder inside a group, the element is replaced whole,
        // and writeObject resolves the style again for the markup it produces.
        const bool styled = PptxNative::withResolvedStyle(m_current, *after, &currentResolver()) != nullptr;
        const bool placeholderInGroup =
            before->base().placeholder && objectsIsGroupLike(m_baseline[oldParent].get());
        if (styled || placeholderInGroup) {
            checkSamePart();
            XElementPtr fresh = writeObject(*after, part);
            XParent* parent = element->parent();
            if (!parent || !parent->is<XElement>())
                throw XmlStateError("não é filho");
            // The fresh element takes the exact place of the old one, so the order among siblings
            // holds unless the parent changed too. It is written from the current state, which
            // covers all facets, hence the return without running the loop below.
            parent->as<XElement>().replaceChild(*element, fresh);
            if (parentChanged)
                reorderParents();
            return;
        }
    }

    std::vector<Facet> facets = diff.facets.toList();
    const Ref<SlideObject> bakedBefore = PptxOpacity::bake(m_baseline, before, baselineResolver());
    const Ref<SlideObject> bakedAfter = PptxOpacity::bake(m_current, after, currentResolver());
    // Baking can alter appearance and text, so the diff's own word on those two facets no longer
    // holds. They are dropped and decided again from the baked forms. For example, {geometry,
    // appearance} becomes {geometry, text} when the baked appearances are equal but the baked
    // texts differ.
    if (bakedBefore != before || bakedAfter != after) {
        std::vector<Facet> rebuilt;
        for (Facet facet : facets)
            if (facet != Facet::appearance && facet != Facet::text)
                rebuilt.push_back(facet);
        if (!(*bakedBefore->base().appearance == *bakedAfter->base().appearance))
            rebuilt.push_back(Facet::appearance);
        if (!refEquals(bakedBefore->text(), bakedAfter->text()))
            rebuilt.push_back(Facet::text);
        facets = std::move(rebuilt);
        before = bakedBefore;
        after = bakedAfter;
    }

    // Stays null for an element with neither child, as with a graphic frame. The shape and
    // appearance edits refuse in that case.
    XElement* properties = pChild(element, u"spPr");
    if (!properties)
        properties = pChild(element, u"grpSpPr");

    const bool table = after->is<TableObject>();
    // A table's geometry and content are written by one call, which is told whether the geometry
    // changed. The geometry and content cases in the loop skip tables for that reason; without the
    // skip the table would be edited twice.
    if (table && (diff.facets.contains(Facet::geometry) || diff.facets.contains(Facet::content))) {
        if (!before->is<TableObject>())
            refuse(id, QStringLiteral("content"));
        patchTable(before->as<TableObject>(), after->as<TableObject>(), *element, part,
                   diff.facets.contains(Facet::geometry));
    }

    for (Facet facet : facets) {
        switch (facet) {
        case Facet::geometry:
            if (!table)
                patchFrame(*before, *after, *element, part);
            break;
        case Facet::shape:
            patchShapeGeometry(*after, properties, part);
            break;
        case Facet::appearance:
            if (after->is<PreservedObject>() || after->is<DiagramObject>() || after->is<GroupObject>()
                || !properties)
                refuse(id, QStringLiteral("appearance"));
            patchAppearance(*properties, *before, *after, *element, part);
            break;
        case Facet::text: {
            if (!after->is<ShapeObject>() || !isP(element, u"sp"))
                refuse(id, QStringLiteral("text"));
            const Ref<TextBody> text = after->text();
            // The footer fields are checked before the text is touched, so a text that is refused
            // leaves the element's body as it was.
            checkFooterFields(id, text.get(), after.get());
            patchShapeText(*before, after->as<ShapeObject>(), *element, part);
            break;
        }
        case Facet::naming: {
            XElement* cNvPr = objectsCNvPr(*element);
            if (!cNvPr)
                refuse(id, QStringLiteral("cNvPr"));
            const ObjectBase& o = before->base();
            const ObjectBase& n = after->base();
            if (o.name != n.name)
                cNvPr->putAttr(u"name", n.name);
            // Empty alternative text removes the attribute instead of writing descr="". The name
            // has no such rule and is written even when empty.
            if (o.altText != n.altText)
                cNvPr->putAttr(u"descr", n.altText.isEmpty() ? std::nullopt : std::optional<QString>(n.altText));
            // A null extension tells setExtension to take the entry out, so the same call serves
            // both turning the mark on and turning it off.
            if (o.decorative != n.decorative)
                setExtension(*cNvPr, PptxExtensionUris::decorative,
                             n.decorative ? partWriterFor(part)->decorativeExtension() : nullptr, part);
            break;
        }
        case Facet::children:
            reorderLater(id);
            break;
        case Facet::links:
            // The element is not moved at this point. The two containers are only queued for
            // reordering, after checking that both lie in the same part and that a placeholder
            // does not end up inside a group or diagram.
            if (parentChanged) {
                checkSamePart();
                if (after->base().placeholder && objectsIsGroupLike(m_current[newParent].get()))
                    refuse(id, QStringLiteral("links.placeholderInGroup"));
                reorderParents();
            }
            if (before->base().styleId != after->base().styleId)
                patchStyle(*element, *after);
            if (before->base().placeholder != after->base().placeholder)
                patchPlaceholder(*element, *after, part);
            break;
        case Facet::content:
            if (!table)
                patchContent(*before, *after, *element, part);
            break;
        case Facet::behavior:
            patchBehavior(*before, *after, *element, part);
            break;
        // A facet without an in-place edit is refused by name, so that a change is reported and
        // not silently left out of the saved file.
        default:
            refuse(id, facetName(facet));
        }
    }
}

void PptxPatcher::patchShapeGeometry(const SlideObject& object, XElement* properties, const QString& partName)
{
    if (!properties)
        refuse(object.id(), QStringLiteral("shape"));
    Ref<ShapeGeometry> geometry;
    if (object.is<ShapeObject>())
        geometry = object.as<ShapeObject>().geometry();
    else if (object.is<ImageObject>())
        geometry = object.as<ImageObject>().geometry() ? object.as<ImageObject>().geometry()
                                                        : PresetGeometry::make(QStringLiteral("rect"));
    else if (object.is<ConnectorObject>())
        geometry = PptxWrite::connectorGeometry(object.as<ConnectorObject>());
    if (!geometry)
        refuse(object.id(), QStringLiteral("shape"));
    // The object's own frame wins. Without one, the resolver supplies the frame that applies to
    // it. The width and height are needed because the geometry is written for a given size.
    EmuFrame size = object.base().frame ? *object.base().frame : currentResolver().resolveObject(object.id())->frame;
    PptxWrite write = writeFor(partName);
    // Both element names are cleared whichever kind is written. A shape that goes from a custom
    // outline to a preset would otherwise keep its a:custGeom beside the new a:prstGeom, where the
    // format allows only one.
    replaceDrawingChildren(*properties, {u"custGeom", u"prstGeom"},
                           write.presetGeometry(*geometry, size.width(), size.height()), PptxOrder::spPr());
}

// Writes each of the four properties only where the two states differ, so attributes and
// extensions of an unchanged property keep the form they had in the file.
void PptxPatcher::patchBehavior(const SlideObject& before, const SlideObject& after, XElement& element,
                                const QString& partName)
{
    XElement* cNvPr = objectsCNvPr(element);
    if (!cNvPr)
        refuse(after.id(), QStringLiteral("cNvPr"));
    const ObjectBase& o = before.base();
    const ObjectBase& n = after.base();
    if (o.hidden != n.hidden)
        cNvPr->putAttr(u"hidden", n.hidden ? std::optional<QString>(QStringLiteral("1")) : std::nullopt);
    if (o.locked != n.locked)
        patchLocks(element, after, partName);
    // The match key is stored as a GUID derived by guidFor, held in the creation id extension.
    // Clearing the key passes null, which removes that extension.
    if (o.matchKey != n.matchKey)
        setExtension(*cNvPr, PptxExtensionUris::creationId,
                     n.matchKey ? partWriterFor(partName)->creationIdExtension(PptxQuantize::guidFor(*n.matchKey))
                                : nullptr,
                     partName);
    if (o.action != n.action) {
        XElementPtr link;
        if (n.action) {
            // A preserved action has no form that the writer can produce from the model, so a
            // change to one is refused. An action that is merely absent takes the other path: the
            // link stays null and a:hlinkClick is removed.
            if (n.action->find<PreservedAction>())
                refuse(after.id(), QStringLiteral("behavior"));
            PptxWrite write = writeFor(partName);
            link = write.hyperlink(*n.action);
            if (!link)
                refuse(after.id(), QStringLiteral("behavior.action"));
        }
        replaceDrawingChildren(*cNvPr, {u"hlinkClick"}, std::move(link), PptxOrder::cNvPr());
    }
}

void PptxPatcher::patchLocks(XElement& element, const SlideObject& object, const QString& partName)
{
    XElement* holder = nullptr;
    // The lock element sits in the second non-visual child, whose name depends on the object:
    // p:cNvSpPr in a shape, p:cNvPicPr in a picture. Matching the cNv prefix while excluding cNvPr
    // finds it for all of them.
    if (const XElement* nonVisual = nonVisualOf(&element))
        for (const XNodePtr& node : nonVisual->childNodes()) {
            XElement* child = node->tryAs<XElement>();
            if (child && child->namespaceUri() == PptxNamespaces::p && child->localName().startsWith(u"cNv")
                && child->localName() != u"cNvPr") {
                holder = child;
                break;
            }
        }
    if (!holder)
        refuse(object.id(), QStringLiteral("behavior.locked"));
    XElement* locks = nullptr;
    for (const XNodePtr& node : holder->childNodes()) {
        XElement* child = node->tryAs<XElement>();
        if (child && child->namespaceUri() == PptxNamespaces::a && child->localName().endsWith(u"Locks")) {
            locks = child;
            break;
        }
    }
    const bool locked = object.base().locked;
    if (!locks) {
        // Unlocking an object that carries no lock element changes nothing, so no empty one is
        // created.
        if (!locked)
            return;
        XElementPtr made = namesFor(partName).a(objectsLockName(element.localName()));
        locks = made.get();
        // The lock element must be the first child: in a connector, for instance, the schema puts
        // it ahead of the connection ends. The raw pointer is taken before the move, because made
        // is empty afterwards.
        holder->insert(0, std::move(made));
    }
    const std::optional<QString> flag = locked ? std::optional<QString>(QStringLiteral("1")) : std::nullopt;
    // Locked means that both moving and resizing are barred. Only these two attributes are written
    // or cleared; other locks the element already carries, such as one on its aspect ratio, stay
    // as they are.
    locks->putAttr(u"noMove", flag);
    locks->putAttr(u"noResize", flag);
}

// Keeps at most one entry for the given uri: a null extension removes it, otherwise it replaces
// the entry found or joins the end of the list. Entries with other uris are left alone.
void PptxPatcher::setExtension(XElement& cNvPr, const QString& uri, XElementPtr extension, const QString& partName)
{
    XElement* extLst = aChild(&cNvPr, u"extLst");
    XElement* found = nullptr;
    for (XElement* ext : aChildren(extLst, u"ext"))
        if (ext->attr(u"uri") == uri) {
            found = ext;
            break;
        }
    if (!extension) {
        if (found) {
            extLst->remove(*found);
            // When the last extension goes, the list goes with it, so that no empty a:extLst stays
            // behind. The check has to follow the removal.
            if (!extLst->firstElement())
                cNvPr.remove(*extLst);
        }
        return;
    }
    if (!extLst) {
        XElementPtr made = namesFor(partName).a(u"extLst");
        extLst = made.get();
        cNvPr.insertOrdered(std::move(made), PptxOrder::cNvPr());
    }
    if (found)
        extLst->replaceChild(*found, std::move(extension));
    else
        extLst->append(std::move(extension));
}

void PptxPatcher::patchPlaceholder(XElement& element, const SlideObject& after, const QString& partName)
{
    XElement* nvPr = pChild(nonVisualOf(&element), u"nvPr");
    if (!nvPr)
        refuse(after.id(), QStringLiteral("links.placeholder"));
    XElement* ph = pChild(nvPr, u"ph");
    const auto& link = after.base().placeholder;
    if (!link) {
        if (ph)
            nvPr->remove(*ph);
        return;
    }
    XElementPtr written = partWriterFor(partName)->placeholder(*link);
    if (!ph) {
        nvPr->insertOrdered(std::move(written), PptxOrder::nvPr());
        return;
    }
    // An existing p:ph is kept and only takes over type and idx from a freshly written one. Its
    // other attributes and children, which the model link does not drive here, survive the change.
    ph->putAttr(u"type", written->attr(u"type"));
    ph->putAttr(u"idx", written->attr(u"idx"));
}

void PptxPatcher::patchStyle(XElement& element, const SlideObject& after)
{
    const auto& styleId = after.base().styleId;
    XElement* present = pChild(&element, u"style");
    if (!styleId) {
        if (present)
            element.remove(*present);
        return;
    }
    // The style id is looked up among the styles read from the file as opened. A found key with a
    // null element is different from a missing key: it means the tree has been let go, and a copy
    // must come from the early part. If neither gives a source, the change is refused.
    const XElement* const* anchored = m_baselineAnchors->styles.find(*styleId);
    // A style of a slide whose tree as opened went early was copied first.
    const XElement* source = anchored ? *anchored : nullptr;
    if (anchored && !source) {
        if (EarlyPart* early = earlyPartOf(PptxAnchors::WrittenAnchor::Map::style, *styleId))
            source = early->styleCopies.at(*styleId).get();
    }
    if (!source)
        refuse(after.id(), QStringLiteral("links.style"));
    // The place of p:style among its siblings depends on the kind of element. Only shapes,
    // pictures and connectors have an order here, and anything else is refused before the element
    // is changed.
    XOrder order;
    if (isP(&element, u"sp"))
        order = PptxOrder::sp();
    else if (isP(&element, u"pic"))
        order = PptxOrder::pic();
    else if (isP(&element, u"cxnSp"))
        order = PptxOrder::cxnSp();
    else
        refuse(after.id(), QStringLiteral("links.style"));
    // The source is copied because it belongs to another tree, and because several objects may ask
    // for the same style.
    XElementPtr copy = source->copy();
    if (present)
        element.replaceChild(*present, std::move(copy));
    else
        element.insertOrdered(std::move(copy), order);
}

// Writes an object's element from its current state and registers it under its id, then does the
// same for children of groups and diagrams. With all set, every child is written; without it, only
// those the diff lists as added.
XElementPtr PptxPatcher::writeObject(const SlideObject& object, const QString& partName, bool all)
{
    Ref<SlideObject> form = object.shared_from_this();
    // The style is resolved before the opacity is baked, so that baking works on the colours the
    // shape will really be written with.
    if (auto resolved = PptxNative::withResolvedStyle(m_current, *form, &currentResolver()))
        form = resolved;
    form = PptxOpacity::bake(m_current, form, currentResolver());
    const QString& id = form->id();

    const Ref<TextBody> text = form->text();
    checkFooterFields(id, text.get(), form.get());
    if (form->base().placeholder && m_current[form->base().parentId]
        && m_current[form->base().parentId]->is<GroupObject>())
        refuse(id, QStringLiteral("links.placeholderInGroup"));

    std::unique_ptr<PptxPartWriter> writer = partWriterFor(partName);
    XElementPtr element;
    if (form->is<GroupObject>()) {
        // The container is written without children, since the loop at the end appends them one by
        // one. Going through writeObject gives each child its own checks and its own entry in
        // m_newElements.
        element = writer->shape(*form->as<GroupObject>().withChildren({}));
    } else if (form->is<DiagramObject>()) {
        element = writer->shape(*form->as<DiagramObject>().withChildren({}));
    } else if (form->is<PreservedObject>()) {
        element = fragmentOf(form->as<PreservedObject>(), partName);
    } else {
        element = writer->shape(*form);
        if (element && form->base().styleId)
            patchStyle(*element, *form);
    }
    if (!element)
        refuse(id, form->is<ImageObject>() ? QStringLiteral("mediaBytes") : objectTypeName(form->type()));

    // The id counts as present from here on: it points at the new element and is no longer listed
    // as removed. The text bodies are registered against the same element, so they must follow its
    // creation.
    m_newElements.put(id, element);
    m_removedIds.erase(id);
    if (text)
        if (XElement* body = pChild(element.get(), u"txBody"))
            registerText(id, *body, *text);
    if (form->is<TableObject>())
        registerTableText(id, *PptxTableForm::of(form->as<TableObject>()), *element);

    if (form->is<GroupObject>() || form->is<DiagramObject>()) {
        for (const Ref<SlideObject>& child : m_current.objectsOf(*form)) {
            if (!all) {
                // A child with no diff, or with a state before the change, already existed in the
                // baseline and is not written a second time. For a new group around old shape A
                // and new shape B, only B is written here.
                const EntityDiff* childDiff = m_diff.find(child->id());
                if (!childDiff || childDiff->before)
                    continue;
            }
            element->append(writeObject(*child, partName, all));
        }
    }
    return element;
}

} // namespace pellavo::formats
