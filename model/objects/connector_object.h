// A connector: a line whose ends may be glued to connection sites of other objects.
#pragma once

#include "model/objects/slide_object.h"
#include "model/shapes/connector_kind.h"
#include "model/shapes/shape_geometry.h"

#include <vector>

namespace pellavo::model {

// Where one end of a connector is glued: an object and the index of a connection
// site of that object's outline.
struct ConnectorEnd {
    QString objectId;
    int site = 0;

    bool operator==(const ConnectorEnd&) const = default;
    [[nodiscard]] size_t hash() const;
    // "ConnectorEnd(o_1, 2)"
    [[nodiscard]] QString toString() const;
};

class ConnectorObject final : public SlideObjectOf<ConnectorObject, EntityKind::connectorObject> {
public:
    // adjusts are the adjust values of the connector's geometry ("adj1", "adj2", ...);
    // an absent end is not glued and keeps its place in the frame.
    ConnectorObject(QString id, ObjectBase base, ConnectorKind connectorKind, std::vector<int64_t> adjusts = {},
                    std::optional<ConnectorEnd> start = std::nullopt, std::optional<ConnectorEnd> end = std::nullopt);
    ConnectorObject(const ConnectorObject& other, QString id, ObjectBase base);

    // The field called "kind" in the files; kind() is the entity kind.
    [[nodiscard]] ConnectorKind connectorKind() const { return m_connectorKind; }
    [[nodiscard]] const std::vector<int64_t>& adjusts() const { return m_adjusts; }
    [[nodiscard]] const std::optional<ConnectorEnd>& start() const { return m_start; }
    [[nodiscard]] const std::optional<ConnectorEnd>& end() const { return m_end; }

    // Kind and adjust values kept; the same object when both ends are equal.
    [[nodiscard]] Ref<ConnectorObject> withEnds(std::optional<ConnectorEnd> start,
                                                std::optional<ConnectorEnd> end) const;
    // Id, base and ends kept.
    [[nodiscard]] Ref<ConnectorObject> withKind(ConnectorKind connectorKind, std::vector<int64_t> adjusts = {}) const;

protected:
    // The glued object of the start, then of the end, as object.
    void forEachOwnRef(const RefVisitor& visit) const override;

private:
    friend class SlideObjectOf<ConnectorObject, EntityKind::connectorObject>;
    // shape: kind and adjust values; content: the two ends.
    [[nodiscard]] bool ownFacetEqualsOf(Facet facet, const ConnectorObject& other) const;

    ConnectorKind m_connectorKind;
    std::vector<int64_t> m_adjusts;
    std::optional<ConnectorEnd> m_start;
    std::optional<ConnectorEnd> m_end;
};

// The geometry that draws a connector.
class ConnectorBuilder {
public:
    // straight: "straightConnector1" without adjust values. elbow and curved:
    // "bentConnector" or "curvedConnector" with the suffix 3 for none or one adjust
    // value, 4 for two, 5 for more, and every value as "adj1", "adj2", ... in order
    // (all of them, also past the third).
    [[nodiscard]] static Ref<PresetGeometry> geometryOf(ConnectorKind kind, const std::vector<int64_t>& adjusts);
    [[nodiscard]] static Ref<PresetGeometry> geometryOf(const ConnectorObject& connector)
    {
        return geometryOf(connector.connectorKind(), connector.adjusts());
    }
};

} // namespace pellavo::model
