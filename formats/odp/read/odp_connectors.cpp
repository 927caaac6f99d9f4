// Lines and connectors: their frames, and the ends of connectors glued to
// other objects, attached by element id once every page is read and moved
// onto the targets' connection sites once the document can be resolved.
#include "formats/odp/read/odp_reader.h"

#include "formats/odp/odf_units.h"
#include "formats/odp/odp_glue.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/read/odp_reader_state.h"
#include "model/document/change.h"
#include "model/objects/connector_object.h"
#include "model/objects/preserved_object.h"
#include "model/resolve/resolver.h"

#include <cstdlib>

namespace pellavo::formats {

namespace {

// A missing or unreadable coordinate counts as 0, so a line always gets a frame.
int64_t odpLineCoordinate(const XElement& element, QStringView name)
{
    const std::optional<QString> text = svgAttr(&element, name);
    return OdfUnits::emu(text ? std::optional<QStringView>(*text) : std::nullopt).value_or(0);
}

std::optional<int64_t> odpConnectorInteger(const std::optional<QString>& text)
{
    return OdfUnits::integer(text ? std::optional<QStringView>(*text) : std::nullopt);
}

} // namespace

// A frame has no direction, so the flips record which corner the line starts from. From (500, 100)
// to (200, 400) gives x 200, y 100, width 300, height 300 and a horizontal flip only. Equal
// coordinates give a zero size and no flip.
model::EmuFrame OdpReader::lineFrame(const XElement& element)
{
    const int64_t x1 = odpLineCoordinate(element, u"x1");
    const int64_t y1 = odpLineCoordinate(element, u"y1");
    const int64_t x2 = odpLineCoordinate(element, u"x2");
    const int64_t y2 = odpLineCoordinate(element, u"y2");
    return model::EmuFrame(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1), 0, x2 < x1,
                           y2 < y1);
}

model::Ref<model::SlideObject> OdpReader::readLine(OdpObjectInput input, const OdpPageContext& context,
                                                   const QString& localName)
{
    const XElement& element = *input.element;
    // The frame built from the end points cannot express a transform, so such a line is kept as a
    // preserved object.
    if (drawAttr(&element, u"transform"))
        return preserved(input, context, QStringLiteral("unknown"), QStringLiteral("skewed"), CompatLevel::preserved,
                         lineFrame(element));
    // The input is a copy, so base() below gets it without a link while the caller's own stays as
    // it is.
    input.link.reset();
    // Elbow stands for a connector with no type or with one not named below.
    model::ConnectorKind kind = model::ConnectorKind::elbow;
    const std::optional<QString> type = drawAttr(&element, u"type");
    if (localName == u"line" || type == u"line" || type == u"lines")
        kind = model::ConnectorKind::straight;
    else if (type == u"curve")
        kind = model::ConnectorKind::curved;
    // The target may not have been read yet, so only its element id is queued here;
    // attachConnectors looks it up later. A connector naming no target is not queued.
    if (localName == u"connector" && (drawAttr(&element, u"start-shape") || drawAttr(&element, u"end-shape")))
        m->pendingConnectors.push_back(pendingConnector(input.id, element));
    return model::makeRef<model::ConnectorObject>(input.id, base(input, context, lineFrame(element)), kind);
}

OdpReader::PendingConnector OdpReader::pendingConnector(const QString& connectorId, const XElement& element)
{
    const auto point = [&element](QStringView x, QStringView y) {
        return model::Vec2{double(odpLineCoordinate(element, x)), double(odpLineCoordinate(element, y))};
    };
    // The integers stay optional so that a missing glue point or site remains distinct from 0. The
    // points keep the drawn order of start and end, which the frame holds only as flips.
    return PendingConnector{connectorId,
                            drawAttr(&element, u"start-shape"),
                            drawAttr(&element, u"end-shape"),
                            odpConnectorInteger(drawAttr(&element, u"start-glue-point")),
                            odpConnectorInteger(drawAttr(&element, u"end-glue-point")),
                            odpConnectorInteger(ownAttr(&element, u"start-site")),
                            odpConnectorInteger(ownAttr(&element, u"end-site")),
                            point(u"x1", u"y1"),
                            point(u"x2", u"y2")};
}

// Must run after all pages are read, when elementIds can answer for targets on any of them.
void OdpReader::attachConnectors()
{
    std::map<QString, std::pair<std::optional<model::ConnectorEnd>, std::optional<model::ConnectorEnd>>> ends;
    for (const PendingConnector& pending : m->pendingConnectors) {
        const auto endOf = [this](const std::optional<QString>& shape,
                                  const std::optional<int64_t>& glue) -> std::optional<model::ConnectorEnd> {
            const auto found = shape ? m->elementIds.constFind(*shape) : m->elementIds.cend();
            if (found == m->elementIds.cend())
                return std::nullopt;
            // The glue number serves as a provisional site index, with missing or negative values
            // becoming 0; resolveConnectors replaces it by the real site.
            return model::ConnectorEnd{*found, std::max(0, clampToInt(glue.value_or(0)))};
        };
        auto start = endOf(pending.startShape, pending.startGlue);
        auto end = endOf(pending.endShape, pending.endGlue);
        // One known target is enough. When neither is found, the connector keeps its frame and
        // stays unattached.
        if (start || end)
            ends.insert_or_assign(pending.connectorId, std::pair{std::move(start), std::move(end)});
    }
    if (ends.empty())
        return;
    for (model::EntityRef& entity : m->entities) {
        const auto connector = model::entityCast<model::ConnectorObject>(entity);
        const auto found = connector ? ends.find(connector->id()) : ends.end();
        if (found == ends.end())
            continue;
        const model::Ref<model::ConnectorObject> glued =
            connector->withEnds(found->second.first, found->second.second);
        entity = glued;
        // The glued connector is a new object, so the entity list and the lookup by id must both
        // be given it, or they would disagree.
        m->objects.insert(glued->id(), glued);
    }
}

model::Presentation OdpReader::resolveConnectors(const model::Presentation& presentation) const
{
    if (m->pendingConnectors.empty())
        return presentation;
    // All sites are worked out against the presentation as passed in; the changes are gathered and
    // applied together at the end, so no connector sees another's update.
    model::Resolver resolver(presentation);
    std::vector<model::EntityOp> ops;
    for (const PendingConnector& pending : m->pendingConnectors) {
        // Skips connectors that are not in the presentation and those attachConnectors left
        // without ends.
        const auto connector = presentation.find<model::ConnectorObject>(pending.connectorId);
        if (!connector || (!connector->start() && !connector->end()))
            continue;
        const auto settle = [&](const std::optional<model::ConnectorEnd>& end, const std::optional<int64_t>& glue,
                                const std::optional<int64_t>& site,
                                model::Vec2 point) -> std::optional<model::ConnectorEnd> {
            if (!end)
                return std::nullopt;
            // The target stays the same and only its site index is settled, from the glue point,
            // the recorded site and the drawn end point.
            return model::ConnectorEnd{
                end->objectId, OdpGlue::siteIndexForGlue(presentation, resolver, end->objectId, glue, site, point)};
        };
        auto start = settle(connector->start(), pending.startGlue, pending.startSite, pending.startPoint);
        auto end = settle(connector->end(), pending.endGlue, pending.endSite, pending.endPoint);
        // An end that already had the right site needs no change, so a connector is listed only
        // when at least one end differs.
        if (start == connector->start() && end == connector->end())
            continue;
        ops.push_back(model::EntityOp{connector->id(), connector, connector->withEnds(std::move(start), std::move(end))});
    }
    return appliedAtOpen(presentation, std::move(ops));
}

} // namespace pellavo::formats
