// Connectors: their kinds, their glued ends and the glue points they follow.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_names.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odp_glue.h"
#include "formats/odp/write/odp_frame_writer.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/xml/xml_part.h"
#include "model/document/presentation.h"
#include "model/edits/group_geometry.h"
#include "model/objects/connector_object.h"
#include "model/resolve/resolver.h"

namespace pellavo::formats {

namespace {

// Gives the draw:type text that patchConnectorKind writes on an existing draw:connector. A value
// outside the three named kinds falls through the switch and ends as "standard", as an elbow does.
QString connectorTypeOf(model::ConnectorKind kind)
{
    switch (kind) {
    case model::ConnectorKind::straight: return QStringLiteral("line");
    case model::ConnectorKind::elbow: return QStringLiteral("standard");
    case model::ConnectorKind::curved: return QStringLiteral("curve");
    }
    return QStringLiteral("standard");
}

// Reads a glue point or site number from an attribute. An attribute that is absent and one that is
// not a whole number give the same empty result, so " 4 " reads as 4 while "4a" and "" read as
// nothing.
std::optional<int64_t> connectorInteger(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

bool connectorPlainNamespace(const QString& uri)
{
    return uri == kOdfDrawNs || uri == kOdfSvgNs || uri == kOdfPresentationNs;
}

// A draw:line that a new connector element can stand in for: no ids, only
// drawing attributes, no text.
bool connectorReplaceableLine(const XElement& line)
{
    // An id may be the target of a reference, and patchConnectorKind does not copy ids to the
    // element that takes the line's place.
    if (line.odfAttr(kOdfDrawNs, u"id") || line.odfAttr(kXmlNamespace, u"id") || line.start() < 0)
        return false;
    for (const XAttribute& attribute : line.attributes()) {
        if (attribute.isNamespaceDeclaration())
            continue;
        // An attribute that carries no namespace of its own is resolved through the prefixes in
        // force at the line, so that both forms are judged by the same URI.
        const QString uri = attribute.namespaceUri().isEmpty() ? line.namespaceOf(attribute.prefix())
                                                               : attribute.namespaceUri();
        if (!connectorPlainNamespace(uri))
            return false;
    }
    for (const XNodePtr& node : line.childNodes()) {
        const XElement* child = node->tryAs<XElement>();
        if (!child)
            continue;
        // A title, a description and an empty paragraph do not stop the replacement: a bare text:p
        // passes, one with a span or any text does not. Nodes that are not elements have been
        // skipped above.
        const bool described = child->isNamed(kOdfSvgNs, u"title") || child->isNamed(kOdfSvgNs, u"desc");
        const bool emptyParagraph = child->isNamed(kOdfTextNs, u"p") && !child->firstElement() && child->text().isEmpty();
        if (!described && !emptyParagraph)
            return false;
    }
    return true;
}

} // namespace

// Writes which object each end is glued to, and nothing about where on it: for a glued end the
// glue point attributes stay as they are, and syncGluePoints is the one that compares them with
// the model. An end that is no longer glued loses its shape, its glue point and its site together,
// so no number is left without an object.
void OdpPatcher::patchConnectorEnds(const model::ConnectorObject& before, const model::ConnectorObject& after,
                                    XElement& element, OdpPartWriter& writer)
{
    if (before.start() == after.start() && before.end() == after.end())
        return;
    OdfNames& names = *writer.scope().names;
    const auto end = [&](const QString& side, const std::optional<model::ConnectorEnd>& value) {
        const QString shape = side + QStringLiteral("-shape");
        const QString glue = side + QStringLiteral("-glue-point");
        if (!value) {
            element.removeAttribute(kOdfDrawNs, shape);
            element.removeAttribute(kOdfDrawNs, glue);
            element.removeAttribute(kOdfOwnNs, side + QStringLiteral("-site"));
            return;
        }
        // The end must name an object of the edited document; otherwise there is no element whose
        // id could be written.
        if (!m_edited.find<model::SlideObject>(value->objectId))
            unsupported(after.id(), QStringLiteral("connectorEnd"));
        const QString id = writer.scope().elementId(value->objectId);
        if (element.odfAttr(kOdfDrawNs, shape) != id)
            element.setAttribute(kOdfDrawNs, shape, id, names.prefixFor(kOdfDrawNs));
    };
    end(QStringLiteral("start"), after.start());
    end(QStringLiteral("end"), after.end());
}

// Changes the kind in one of two ways: a draw:connector just gets another draw:type, while a plain
// draw:line has no such attribute and is replaced by an element the writer makes for the object.
// Whatever fits neither way is refused through unsupported.
void OdpPatcher::patchConnectorKind(const model::ConnectorObject& before, const model::ConnectorObject& after,
                                    XElement& element, OdpPartWriter& writer)
{
    if (before.connectorKind() == after.connectorKind())
        return;
    if (element.isNamed(kOdfDrawNs, u"connector")) {
        element.setAttribute(kOdfDrawNs, u"type", connectorTypeOf(after.connectorKind()),
                             writer.scope().names->prefixFor(kOdfDrawNs));
        return;
    }
    XParent* parent = element.parent();
    XElementPtr made;
    if (element.isNamed(kOdfDrawNs, u"line") && parent && connectorReplaceableLine(element))
        made = writer.object(after, [this](const QString& id) { return imageInfo(id); });
    // Nothing was made when the element is not a draw:line, has no parent, holds something a
    // replacement would lose, or the writer gave no element. The code below relies on unsupported
    // not returning, as it dereferences made at once.
    if (!made)
        unsupported(after.id(), QStringLiteral("shape"));
    // The new element wears the line's own styles: what the writer pooled for it is not used.
    releaseTree(*made, poolOf(element));
    OdfNames& names = *writer.scope().names;
    const QString drawPrefix = names.prefixFor(kOdfDrawNs);
    // The new element ends up with these four attributes exactly as the line had them. One the
    // line lacks is removed from the new element as well, since a style name left there would
    // point at what releaseTree has just given back.
    for (const QStringView local : {u"style-name", u"text-style-name", u"layer", u"z-index"}) {
        // The new element is made in memory: its attributes carry no namespace yet.
        if (const auto value = element.odfAttr(kOdfDrawNs, local))
            made->setAttribute(kOdfDrawNs, local, *value, drawPrefix);
        else
            made->removeAttribute(QStringView(), local);
    }
    // The position has to be read while the line is still a child of the parent; inserting at the
    // same index keeps the stacking order among the siblings.
    const size_t at = *parent->indexOf(element);
    // Holds the line beyond its removal from the tree, so that the reference to it stays valid
    // until this method returns.
    XElementPtr old(&element);
    (void)parent->remove(element);
    parent->insert(at, made);
    // Later lookups by object id must reach the new element. The text entries are erased because
    // they were recorded for the line that has just left the tree.
    m_anchors->elements.put(after.id(), made.get());
    m_anchors->textContainers.erase(after.id());
    m_anchors->paragraphs.erase(after.id());
    m_written.push_back(made);
}

// Collects the changed ids, picks the connectors that could be affected, and for each glued end
// checks whether the stored glue point still leads to the site the model wants. The attributes are
// rewritten just where it does not, so a connector can be updated although it has no diff entry
// itself.
void OdpPatcher::syncGluePoints()
{
    std::set<QString> changed;
    bool groups = false;
    bool connectors = false;
    for (const model::EntityDiff& entry : m_diff.entries()) {
        // Both sides are looked at, so an added connector and a removed one count too.
        for (const auto* side : {&entry.before, &entry.after})
            if (*side && (*side)->kind() == model::EntityKind::connectorObject)
                connectors = true;
        if (entry.after) {
            changed.insert(entry.id);
            groups = groups || entry.after->kind() == model::EntityKind::groupObject;
        }
    }
    // The index stands for the document as saved before; connectors that
    // changed are in the diff themselves, the others keep their ends.
    std::shared_ptr<const OdpGlueIndex> index = m_sourceAnchors->glue;
    if (!index)
        index = OdpGlueIndex::of(m_baseline);
    // With a connector in the diff the index no longer describes the document, so none is passed
    // on; a null index is what makes the check above build one from the baseline.
    m_anchors->glue = connectors ? nullptr : index;
    // An object also counts as touched when a group around it changed. If shape S sits in group G
    // and just G was moved, S is not in changed, but its group chain holds G, so a connector glued
    // to S is still looked at.
    const auto touched = [&](const QString& id) {
        if (changed.count(id))
            return true;
        for (const QString& group : m_edited.groupChainIdsOf(id))
            if (changed.count(group))
                return true;
        return false;
    };
    // A changed group moves what it holds, which the diff does not name:
    // then every connector is looked at.
    std::vector<model::EntityRef> candidates;
    if (groups) {
        for (const model::EntityRef& entity : m_edited.whereType(model::EntityKind::connectorObject))
            candidates.push_back(entity);
    } else {
        // The index leads from a changed object to the connectors glued to it, and the id itself
        // is added in case it is a connector. The set removes duplicates, and the filtered find
        // below drops ids that are not connectors of the edited document.
        std::set<QString> ids;
        for (const QString& id : changed) {
            if (const auto found = index->connectors.constFind(id); found != index->connectors.cend())
                ids.insert(found->begin(), found->end());
            ids.insert(id);
        }
        for (const QString& id : ids)
            if (const auto entity = m_edited.find(model::EntityFilter(model::EntityKind::connectorObject), id))
                candidates.push_back(entity);
    }
    for (const model::EntityRef& entity : candidates) {
        const auto& connector = entity->as<model::ConnectorObject>();
        if (!connector.start() && !connector.end())
            continue;
        // Needed above all when a group changed and every connector became a candidate: it keeps
        // those that were touched themselves or have a touched object at one end.
        if (!touched(connector.id()) && !(connector.start() && touched(connector.start()->objectId))
            && !(connector.end() && touched(connector.end()->objectId)))
            continue;
        XElement* element = findElement(connector.id());
        if (!element || element->start() < 0 || !element->isNamed(kOdfDrawNs, u"connector"))
            continue;
        // A connector in styles.xml needs the writer and the names of that part; without a styles
        // writer it is left as it is.
        const bool styles = m_anchors->isInStyles(*element);
        if (styles && !m_stylesWriter)
            continue;
        OdpPartWriter& writer = styles ? *m_stylesWriter : *m_contentWriter;
        OdfNames& names = styles ? *m_sn : *m_cn;
        model::Resolver& resolver = *writer.scope().resolver;
        const model::EmuFrame frame = connector.base().frame.value_or(model::EmuFrame(0, 0, 0, 0));
        const auto [x1, y1, x2, y2] = OdpFrameWriter::lineEnds(frame);
        // The line ends come from the connector's own frame, which may lie inside groups; this
        // transform takes them to slide coordinates before they are compared with sites.
        const model::Affine toSlide = model::groupTransformOf(m_edited, connector.id());
        const auto sync = [&](const QString& side, const std::optional<model::ConnectorEnd>& end, model::Vec2 point) {
            if (!end)
                return;
            const QString glueName = side + QStringLiteral("-glue-point");
            const QString siteName = side + QStringLiteral("-site");
            const auto glue = connectorInteger(element->odfAttr(kOdfDrawNs, glueName));
            const auto site = connectorInteger(element->odfAttr(kOdfOwnNs, siteName));
            // The stored numbers are read back into a site and kept if it is the wanted one, even
            // where the writer would choose another number for the same site.
            if (OdpGlue::siteIndexForGlue(m_edited, resolver, end->objectId, glue, site, point) == end->site)
                return;
            const auto [newGlue, newSite] = writer.gluePointOf(*end);
            element->setAttribute(kOdfDrawNs, glueName, QString::number(newGlue), names.prefixFor(kOdfDrawNs));
            // A glue point without a site number must also clear an older one, or the next reading
            // would be handed a site that belongs to the previous glue point.
            if (newSite)
                element->setAttribute(kOdfOwnNs, siteName, QString::number(*newSite), names.prefixFor(kOdfOwnNs));
            else
                element->removeAttribute(kOdfOwnNs, siteName);
        };
        sync(QStringLiteral("start"), connector.start(), toSlide.apply({double(x1), double(y1)}));
        sync(QStringLiteral("end"), connector.end(), toSlide.apply({double(x2), double(y2)}));
    }
}

} // namespace pellavo::formats
