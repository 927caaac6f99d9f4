/*
 * Collects the relationships of one package part while that part is written, and turns them into
 * the XML of its relationships part. A request names a slide, a medium, a chart or an address; its
 * path comes from a function passed to the constructor, is made relative to the source part, and
 * add() returns the id to write. When that function is unset, or finds no path, the request gives
 * nothing and adds no entry. element() shows the list as it stands, so call it after the last
 * request.
 */
#include "formats/pptx/write/pptx_relations.h"
#include "formats/pptx/pptx_xml.h"

#include "model/base/text_form.h"

namespace pellavo::formats {

namespace {

const QString kRelationshipsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

} // namespace

PptxRelations::PptxRelations(QString sourcePart, PathOf mediaPath, PathOf slidePath, ChartPart chartPart,
                             PlaceholderPath placeholderPath)
    : m_sourcePart(std::move(sourcePart)),
      m_mediaPath(std::move(mediaPath)),
      m_slidePath(std::move(slidePath)),
      m_chartPart(std::move(chartPart)),
      m_placeholderPath(std::move(placeholderPath))
{
}

// The same type, target and mode return the id already given, so a picture used twice on a slide
// is listed once.
QString PptxRelations::add(const QString& type, const QString& target, bool external)
{
    for (const auto& relationship : m_relationships)
        if (relationship.type == type && relationship.target == target && relationship.external == external)
            return relationship.id;
    // Ids count up from rId1 by the length of the list. They stay unique only as long as no entry
    // is removed.
    QString id = QStringLiteral("rId") + model::intText(int64_t(m_relationships.size()) + 1);
    m_relationships.push_back({id, type, target, external});
    return id;
}

QString PptxRelations::addPart(const QString& type, const QString& partName)
{
    return add(type, relativePartPath(m_sourcePart, partName));
}

std::optional<QString> PptxRelations::slide(const QString& slideId)
{
    // The function is checked before the call, since it may be unset.
    const auto path = m_slidePath ? m_slidePath(slideId) : std::nullopt;
    if (!path)
        return std::nullopt;
    return addPart(PptxRelationshipTypes::slide, *path);
}

std::optional<QString> PptxRelations::image(const QString& mediaId)
{
    const auto path = m_mediaPath ? m_mediaPath(mediaId) : std::nullopt;
    if (!path)
        return std::nullopt;
    return addPart(PptxRelationshipTypes::image, *path);
}

std::optional<QString> PptxRelations::hyperlink(const QString& address)
{
    // The address is stored as given and marked external, not made relative to the part.
    return add(PptxRelationshipTypes::hyperlink, address, true);
}

std::optional<PptxMediaIds> PptxRelations::media(const QString& mediaId, bool video)
{
    const auto path = m_mediaPath ? m_mediaPath(mediaId) : std::nullopt;
    if (!path)
        return std::nullopt;
    // One file gets two relationships of different types. Because add() also compares the type,
    // the two ids differ.
    PptxMediaIds ids;
    ids.link = addPart(video ? PptxRelationshipTypes::video : PptxRelationshipTypes::audio, *path);
    ids.embed = addPart(PptxRelationshipTypes::media, *path);
    return ids;
}

std::optional<QString> PptxRelations::chart(const model::ChartObject& chart)
{
    if (!m_chartPart)
        return std::nullopt;
    return addPart(PptxRelationshipTypes::chart, m_chartPart(chart));
}

std::optional<QString> PptxRelations::poster(bool audio)
{
    if (!m_placeholderPath)
        return std::nullopt;
    return addPart(PptxRelationshipTypes::image, m_placeholderPath(audio));
}

XElementPtr PptxRelations::element() const
{
    std::vector<XNodePtr> children;
    children.reserve(m_relationships.size());
    for (const auto& relationship : m_relationships) {
        XElement::AttributeList attributes{{QStringLiteral("Id"), relationship.id},
                                           {QStringLiteral("Type"), relationship.type},
                                           {QStringLiteral("Target"), relationship.target}};
        // The mode is written for external targets only; the package format takes a missing one as
        // internal.
        if (relationship.external)
            attributes.emplace_back(QStringLiteral("TargetMode"), QStringLiteral("External"));
        children.push_back(makeNode<XElement>(QStringLiteral("Relationship"), kRelationshipsNs, std::move(attributes)));
    }
    return makeNode<XElement>(QStringLiteral("Relationships"), kRelationshipsNs,
                              XElement::AttributeList{{QStringLiteral("xmlns"), kRelationshipsNs}},
                              std::move(children));
}

// From ppt/slides/slide1.xml to ppt/media/image1.png only ppt is shared, so the result is
// ../media/image1.png.
QString PptxRelations::relativePartPath(const QString& fromPart, const QString& toPart)
{
    QStringList source = fromPart.split(u'/');
    source.removeLast(); // the file name
    const QStringList target = toPart.split(u'/');
    qsizetype common = 0;
    // The target's file name is left out of the comparison, so the result always ends with it.
    const qsizetype limit = std::min(source.size(), target.size() - 1);
    while (common < limit && source[common] == target[common])
        ++common;
    QStringList parts;
    // One step up for each source folder that is not shared.
    for (qsizetype i = common; i < source.size(); ++i)
        parts.push_back(QStringLiteral(".."));
    for (qsizetype i = common; i < target.size(); ++i)
        parts.push_back(target[i]);
    return parts.join(u'/');
}

// ppt/slides/slide1.xml gives ppt/slides/_rels/slide1.xml.rels. A name without a slash gets _rels/
// in front.
QString PptxRelations::relationshipsPartName(const QString& partName)
{
    const qsizetype slash = partName.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral("_rels/") + partName + QStringLiteral(".rels");
    return partName.left(slash) + QStringLiteral("/_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

} // namespace pellavo::formats
