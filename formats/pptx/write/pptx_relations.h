// The relationships of one generated part, and the names that go with them.
//
// One PptxRelations per written part hands out "rId" + number ids in order of
// first request; asking again for an equal relationship answers the same id.
// The generator wires the callbacks to its tables of part names: a media or
// slide id without a part answers nothing, and the writer then leaves out
// whatever needed the relationship.
#pragma once

#include "formats/pptx/pptx_write_refs.h"
#include "formats/xml/xml_tree.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace pellavo::formats {

struct PptxRelationship {
    QString id;
    QString type;
    QString target;
    bool external = false;
    bool operator==(const PptxRelationship&) const = default;
};

class PptxRelations final : public PptxWriteRefs {
public:
    using PathOf = std::function<std::optional<QString>(const QString&)>;
    using ChartPart = std::function<QString(const model::ChartObject&)>;
    using PlaceholderPath = std::function<QString(bool audio)>;

    // sourcePart: the part these relationships belong to, empty for the
    // package's own. Null callbacks answer nothing.
    explicit PptxRelations(QString sourcePart, PathOf mediaPath = {}, PathOf slidePath = {},
                           ChartPart chartPart = {}, PlaceholderPath placeholderPath = {});

    [[nodiscard]] const QString& sourcePart() const { return m_sourcePart; }
    [[nodiscard]] const std::vector<PptxRelationship>& relationships() const { return m_relationships; }
    [[nodiscard]] bool isEmpty() const { return m_relationships.empty(); }

    // The id of an equal relationship already listed, else a new one.
    QString add(const QString& type, const QString& target, bool external = false);
    // add() with the target made relative to the source part.
    QString addPart(const QString& type, const QString& partName);

    std::optional<QString> slide(const QString& slideId) override;
    std::optional<QString> image(const QString& mediaId) override;
    std::optional<QString> hyperlink(const QString& address) override;
    std::optional<PptxMediaIds> media(const QString& mediaId, bool video) override;
    std::optional<QString> chart(const model::ChartObject& chart) override;
    std::optional<QString> poster(bool audio) override;

    // The Relationships element of these relationships.
    [[nodiscard]] XElementPtr element() const;

    // The path from one part to another as a relationship target:
    // "ppt/slides/slide1.xml" to "ppt/media/image1.png" gives "../media/image1.png".
    [[nodiscard]] static QString relativePartPath(const QString& fromPart, const QString& toPart);
    // "ppt/slides/_rels/slide1.xml.rels"; "_rels/.rels" for the package's.
    [[nodiscard]] static QString relationshipsPartName(const QString& partName);

private:
    QString m_sourcePart;
    PathOf m_mediaPath;
    PathOf m_slidePath;
    ChartPart m_chartPart;
    PlaceholderPath m_placeholderPath;
    std::vector<PptxRelationship> m_relationships;
};

} // namespace pellavo::formats
