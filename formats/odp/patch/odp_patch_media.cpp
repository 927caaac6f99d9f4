// Pictures, media, diagrams and charts: their content, click actions and
// the package entries of new media.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/codec/diagram_annotation.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_charts.h"
#include "formats/odp/patch/odp_media_patch.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/package/package_edit.h"
#include "formats/xml/xml_part.h"
#include "model/geometry/emu_frame.h"
#include "model/media/media_item.h"
#include "model/objects/chart_object.h"
#include "model/objects/connector_object.h"
#include "model/objects/diagram_object.h"
#include "model/objects/image_object.h"
#include "model/objects/media_object.h"
#include "model/objects/slide_object.h"
#include "model/objects/object_base.h"
#include "model/objects/table_object.h"

namespace pellavo::formats {

namespace {

// Brings an href into the form of the stored entry paths by removing each leading "./", so
// "././Pictures/a.png" becomes "Pictures/a.png". A missing href gives an empty path.
QString mediaHrefPath(const std::optional<QString>& href)
{
    QString path = href.value_or(QString());
    while (path.startsWith(u"./"))
        path.remove(0, 2);
    return path;
}

} // namespace

// Sends a change of content to the method for the object's kind. The switch looks at `after` alone
// and casts `before` to the same type unchecked, so the caller must pass two states of one kind.
void OdpPatcher::patchContent(const model::SlideObject& before, const model::SlideObject& after, XElement& element,
                              OdpPartWriter& writer)
{
    switch (after.kind()) {
    case model::EntityKind::diagramObject:
        patchDiagramFrame(element, static_cast<const model::DiagramObject&>(after), writer.frameOf(after),
                          *writer.scope().names);
        return;
    case model::EntityKind::mediaObject:
        patchMedia(static_cast<const model::MediaObject&>(before), static_cast<const model::MediaObject&>(after),
                   element, writer);
        return;
    case model::EntityKind::chartObject:
        return; // the chart step rewrites the chart object
    case model::EntityKind::tableObject:
        patchTable(static_cast<const model::TableObject&>(before), static_cast<const model::TableObject&>(after),
                   element, writer);
        return;
    case model::EntityKind::connectorObject: {
        const auto& old = static_cast<const model::ConnectorObject&>(before);
        const auto& now = static_cast<const model::ConnectorObject&>(after);
        // Only the two ends are handled here. If neither changed there is nothing to do, and the
        // element's name does not matter.
        if (old.start() == now.start() && old.end() == now.end())
            return;
        if (!element.isNamed(kOdfDrawNs, u"connector"))
            unsupported(after.id(), model::facetName(model::Facet::content));
        patchConnectorEnds(old, now, element, writer);
        return;
    }
    case model::EntityKind::imageObject: {
        const auto& old = static_cast<const model::ImageObject&>(before);
        const auto& now = static_cast<const model::ImageObject&>(after);
        // The picture is the same and only its SVG version changed. Removing that version is
        // supported; adding one or swapping it for another is refused.
        if (old.mediaId() == now.mediaId() && old.svgMediaId() != now.svgMediaId()) {
            if (now.svgMediaId() || !old.svgMediaId())
                unsupported(after.id(), QStringLiteral("content.svg"));
            // The image is found by its package path, and the last one is never removed. With
            // a.svg and a.png in the frame, the count is 2 and a.svg goes; after that the count is
            // 1 and the loop removes nothing more. The loop walks a copied list, so removing an
            // element does not upset it.
            if (const QString* path = m_anchors->mediaEntries.find(*old.svgMediaId()))
                for (XElement* image : element.elements(kOdfDrawNs, u"image").toVector())
                    if (mediaHrefPath(image->odfAttr(kOdfXlinkNs, u"href")) == *path
                        && element.elements(kOdfDrawNs, u"image").toVector().size() > 1)
                        element.remove(*image);
        }
        if (old.mediaId() != now.mediaId()) {
            // The path must be known by now, so a new picture has to be added to the package, as
            // addMediaItem() does, before its frame is patched.
            const QString* path = m_anchors->mediaEntries.find(now.mediaId());
            XElement* first = element.element(kOdfDrawNs, u"image");
            if (!path || !first)
                unsupported(after.id(), QStringLiteral("media"));
            first->setAttribute(kOdfXlinkNs, u"href", *path, writer.scope().names->prefixFor(kOdfXlinkNs));
            // The other images in the frame are alternates of the old picture. Left in place, they
            // could be shown instead of the new one.
            for (XElement* image : element.elements(kOdfDrawNs, u"image").toVector())
                if (image != first)
                    element.remove(*image);
        }
        return;
    }
    default:
        unsupported(after.id(), model::facetName(model::Facet::content));
    }
}

// Brings the click action in line with the model by writing its listeners anew. A preserved action
// is refused, and an action that yields no listeners removes those already there.
void OdpPatcher::patchAction(const model::SlideObject& after, XElement& element, OdpPartWriter& writer)
{
    const auto& action = after.base().action;
    if (action && action->is<model::PreservedAction>())
        unsupported(after.id(), model::facetName(model::Facet::behavior));
    XElementPtr listeners = writer.eventListeners(after);
    if (XElement* existing = element.element(kOdfOfficeNs, u"event-listeners")) {
        if (listeners)
            element.replaceChild(*existing, std::move(listeners));
        else
            element.remove(*existing);
        return;
    }
    if (!listeners)
        return;
    // New listeners go right after the last description, or the last title if there is no
    // description. For children title, desc and p, the desc is at index 1 and the listeners go in
    // at 2, ahead of the text. Without either, they go last in a frame and first in other
    // elements, where the text follows directly.
    XElement* last = nullptr;
    for (XElement* desc : element.elements(kOdfSvgNs, u"desc"))
        last = desc;
    if (!last)
        for (XElement* title : element.elements(kOdfSvgNs, u"title"))
            last = title;
    if (last)
        element.insert(*element.indexOf(*last) + 1, std::move(listeners));
    else if (element.isNamed(kOdfDrawNs, u"frame"))
        element.append(std::move(listeners));
    else
        element.insert(0, std::move(listeners));
}

void OdpPatcher::patchMedia(const model::MediaObject& before, const model::MediaObject& after, XElement& frame,
                            OdpPartWriter& writer)
{
    // An XML state error is turned into a refusal that names the object, with the error's text as
    // the reason.
    try {
        OdpMediaPatch::mediaFrame(before, after, frame, *writer.scope().names, [this](const QString& id) {
            // Media with no known package entry gives an empty result rather than an empty path,
            // so the two can be told apart.
            const QString* path = m_anchors->mediaEntries.find(id);
            return path ? std::optional<QString>(*path) : std::nullopt;
        });
    } catch (const XmlStateError& e) {
        unsupported(after.id(), QString::fromUtf8(e.what()));
    }
}

void OdpPatcher::patchChart(const model::ChartObject& before, const model::ChartObject& after, XElement& frame)
{
    // The cast also gives null when there is no chart host at all, so both cases end in the same
    // refusal.
    auto* host = dynamic_cast<OdpChartHost*>(m_charts.get());
    if (!host)
        unsupported(after.id(), QStringLiteral("chartObject"));
    try {
        host->update(before, after, frame);
    } catch (const XmlStateError& e) {
        unsupported(after.id(), QString::fromUtf8(e.what()));
    }
}

// Keeps the diagram annotation on the element in step with the model. patchGeometry() calls it
// too, since the frame is part of the annotation and moving a surrounding group changes it.
void OdpPatcher::patchDiagramFrame(XElement& element, const model::DiagramObject& diagram,
                                   const model::EmuFrame& frame, OdfNames& names)
{
    static const QStringList editable{QStringLiteral("list"),      QStringLiteral("process"),
                                      QStringLiteral("cycle"),     QStringLiteral("hierarchy"),
                                      QStringLiteral("matrix"),    QStringLiteral("timeline")};
    if (editable.contains(diagram.diagramKind())) {
        const QString prefix = names.prefixFor(kOdfOwnNs);
        element.setAttribute(kOdfOwnNs, u"diagram", DiagramAnnotation::encode(DiagramAnnotation::fromDiagram(diagram)),
                             prefix);
        element.setAttribute(kOdfOwnNs, u"diagram-frame", OdpPartWriter::diagramFrameText(frame), prefix);
    } else {
        // Other kinds lose both attributes together, so that no annotation of an earlier, editable
        // state stays behind and is read back as current.
        element.removeAttribute(kOdfOwnNs, u"diagram");
        element.removeAttribute(kOdfOwnNs, u"diagram-frame");
    }
}

// Adds the item to the package with bytes from m_mediaBytes and returns its entry path. The target
// only borrows this patcher's members for the length of the call, and m_edit must be set
// beforehand because it is followed unchecked.
std::optional<QString> OdpPatcher::addMediaItem(const model::MediaItem& item)
{
    OdpMediaPatch::EntryTarget target;
    target.package = &m_package;
    target.edit = &*m_edit;
    target.manifest = [this]() -> XmlPart& { return manifestPart(); };
    target.anchors = m_anchors.get();
    target.bytes = m_mediaBytes;
    // A value here is the reason for a refusal, not a success; an empty result means the item was
    // accepted.
    if (const std::optional<QString> refused = OdpMediaPatch::addMediaItem(target, item))
        unsupported(item.id(), *refused);
    const QString* path = m_anchors->mediaEntries.find(item.id());
    return path ? std::optional<QString>(*path) : std::nullopt;
}

QString OdpPatcher::addMediaEntry(const model::MediaItem& item, const QByteArray& bytes)
{
    OdpMediaPatch::EntryTarget target;
    target.package = &m_package;
    target.edit = &*m_edit;
    target.manifest = [this]() -> XmlPart& { return manifestPart(); };
    target.anchors = m_anchors.get();
    // The caller's bytes are used whichever item is asked for, in place of m_mediaBytes. They are
    // captured by reference, which holds because the target does not outlive this method.
    target.bytes = [&bytes](const model::MediaItem&) { return std::optional<QByteArray>(bytes); };
    if (const std::optional<QString> refused = OdpMediaPatch::addMediaItem(target, item))
        unsupported(item.id(), *refused);
    return *m_anchors->mediaEntries.find(item.id());
}

} // namespace pellavo::formats
