/*
 * Implements connectors as values that are replaced rather than edited: the with methods return
 * the same object when nothing differs and a modified copy otherwise. The glued ends are reported
 * as references to other objects, while kind and adjust values decide the preset geometry that
 * draws the line. Facet comparison keeps these two groups apart.
 */
#include "model/objects/connector_object.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"

#include <algorithm>

namespace pellavo::model {

size_t ConnectorEnd::hash() const
{
    return hashAll(objectId, site);
}

QString ConnectorEnd::toString() const
{
    return QStringLiteral("ConnectorEnd(") + objectId + QStringLiteral(", ") + intText(site) + u')';
}

ConnectorObject::ConnectorObject(QString id, ObjectBase base, ConnectorKind connectorKind, std::vector<int64_t> adjusts,
                                 std::optional<ConnectorEnd> start, std::optional<ConnectorEnd> end)
    : SlideObjectOf(std::move(id), std::move(base))
    , m_connectorKind(connectorKind)
    , m_adjusts(std::move(adjusts))
    , m_start(std::move(start))
    , m_end(std::move(end))
{
}

ConnectorObject::ConnectorObject(const ConnectorObject& o, QString id, ObjectBase base)
    : ConnectorObject(std::move(id), std::move(base), o.m_connectorKind, o.m_adjusts, o.m_start, o.m_end)
{
}

Ref<ConnectorObject> ConnectorObject::withEnds(std::optional<ConnectorEnd> start, std::optional<ConnectorEnd> end) const
{
    // Both ends must match for the shortcut, and self() must yield an object; otherwise a copy is
    // made.
    if (start == m_start && end == m_end)
        if (auto s = self())
            return s;
    return modified([&](ConnectorObject& o) {
        o.m_start = std::move(start);
        o.m_end = std::move(end);
    });
}

// Adjust values are replaced together with the kind, so leaving out the argument clears them.
Ref<ConnectorObject> ConnectorObject::withKind(ConnectorKind connectorKind, std::vector<int64_t> adjusts) const
{
    if (connectorKind == m_connectorKind && adjusts == m_adjusts)
        if (auto s = self())
            return s;
    return modified([&](ConnectorObject& o) {
        o.m_connectorKind = connectorKind;
        o.m_adjusts = std::move(adjusts);
    });
}

void ConnectorObject::forEachOwnRef(const RefVisitor& visit) const
{
    // Each glued end is visited separately, so an object that holds both ends is reported twice.
    if (m_start)
        visit(m_start->objectId, RefKind::object);
    if (m_end)
        visit(m_end->objectId, RefKind::object);
}

bool ConnectorObject::ownFacetEqualsOf(Facet facet, const ConnectorObject& other) const
{
    // Gluing an end elsewhere changes content and leaves shape equal; a new kind or adjust value
    // does the reverse.
    switch (facet) {
    case Facet::shape:
        return m_connectorKind == other.m_connectorKind && m_adjusts == other.m_adjusts;
    case Facet::content:
        return m_start == other.m_start && m_end == other.m_end;
    default:
        return true;
    }
}

Ref<PresetGeometry> ConnectorBuilder::geometryOf(ConnectorKind kind, const std::vector<int64_t>& adjusts)
{
    if (kind == ConnectorKind::straight)
        return PresetGeometry::make(QStringLiteral("straightConnector1"));
    // The suffix is the number of adjust values plus 2, held within 3 to 5: none gives 2, raised
    // to 3; two give 4; four give 6, lowered to 5.
    const int64_t suffix = std::clamp<int64_t>(int64_t(adjusts.size()) + 2, 3, 5);
    const QString name = (kind == ConnectorKind::elbow ? QStringLiteral("bentConnector")
                                                       : QStringLiteral("curvedConnector"))
        + intText(suffix);
    PresetAdjusts guides;
    // Guide names count from 1, so the values 30000 and 70000 become adj1 = 30000 and adj2 =
    // 70000.
    for (size_t i = 0; i < adjusts.size(); ++i)
        guides.emplace(QStringLiteral("adj") + intText(int64_t(i + 1)), adjusts[i]);
    return PresetGeometry::make(name, std::move(guides));
}

} // namespace pellavo::model
