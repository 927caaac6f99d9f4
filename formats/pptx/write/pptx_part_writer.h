// The shapes and text of one slide, layout, master or notes part.
//
// One writer serves one part: it numbers the part's shapes, writes the
// non-visual properties every shape kind shares and turns each slide object
// into its shape-tree element. Property elements come from its PptxWrite,
// names from the part's PptxNames, relationship ids from the part's refs. The
// generator and the in-place patcher use the same writer, so written and
// patched parts carry the same markup.
//
// Every element it returns is new and parentless; the caller places it.
// Not thread-safe: one part, one run.
#pragma once

#include "formats/pptx/write/pptx_write.h"
#include "formats/xml/xml_tree.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace pellavo::model {
class ChartObject;
class ColorMap;
class ConnectorObject;
class DiagramObject;
class Entity;
class Fill;
class GroupObject;
class ImageObject;
class MediaObject;
class Presentation;
class ShapeObject;
class SlideObject;
struct EmuRect;
struct ParagraphAttrs;
struct PlaceholderLink;
struct RunProps;
struct TextBody;
template <class R>
struct TextRunOf;
template <class R, class P>
struct ParagraphOf;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxNames;
class PptxWriteRefs;

class PptxPartWriter {
public:
    // The number written for an object id in this part.
    using ShapeIds = std::function<int(const QString& objectId)>;

    // The generator's writer: shape ids 2, 3, 4 ... in the order ids are first
    // asked for (1 is the shape tree's own group). presentation, names and refs
    // must outlive the writer.
    PptxPartWriter(const model::Presentation& presentation, PptxNames& names, PptxWriteRefs& refs);
    // A writer whose shape ids come from elsewhere (a part edited in place keeps
    // the ids it has).
    PptxPartWriter(const model::Presentation& presentation, PptxNames& names, PptxWriteRefs& refs,
                   ShapeIds shapeIds);

    PptxPartWriter(const PptxPartWriter&) = delete;
    PptxPartWriter& operator=(const PptxPartWriter&) = delete;

    [[nodiscard]] PptxNames& names() const { return m_names; }
    [[nodiscard]] PptxWrite& write() { return m_write; }

    // The cNvPr id of an object; the same id always gets the same number.
    [[nodiscard]] int shapeId(const QString& objectId);

    // --- Parts and shape trees ---

    // p:cSld: its name when not empty, the background (null: none), the
    // container's shapes.
    [[nodiscard]] XElementPtr commonSlideData(const model::Entity& container, const model::Fill* background,
                                              const QString& name);
    // p:spTree: the group header (id 1, empty name, zero transform), then shapes.
    [[nodiscard]] XElementPtr shapeTree(std::vector<XElementPtr> shapes);
    // The elements of the container's objects in child order; objects that
    // cannot be written are left out. A listed id the presentation lacks throws
    // its lookup error.
    [[nodiscard]] std::vector<XElementPtr> shapes(const model::Entity& container);
    // p:bg; null without a fill or when the fill writes nothing.
    [[nodiscard]] XElementPtr background(const model::Fill* fill);
    // p:clrMapOvr: a:masterClrMapping without a map, else a:overrideClrMapping.
    [[nodiscard]] XElementPtr colorMapOverride(const std::optional<model::ColorMap>& map);

    // --- Objects ---

    // The element of one object; null for an object that cannot be written here.
    [[nodiscard]] XElementPtr shape(const model::SlideObject& object);
    // p:pic of an audio or video clip; null when the clip, its ids or a poster
    // cannot be had.
    [[nodiscard]] XElementPtr mediaPicture(const model::MediaObject& media);

    // --- Non-visual properties ---

    // p:cNvPr: id, name, alternative text, hidden flag, click action and the
    // creation id and decorative extensions.
    [[nodiscard]] XElementPtr drawingProps(const model::SlideObject& object);
    // p:nvPr, holding the placeholder when the object has one.
    [[nodiscard]] XElementPtr nonVisualProps(const model::SlideObject& object);
    // p:ph; the role's type (none for object placeholders), the index unless 0.
    [[nodiscard]] XElementPtr placeholder(const model::PlaceholderLink& link);
    // a:<localName> with noGrp for placeholders and noMove/noResize for locked
    // objects; null when none applies.
    [[nodiscard]] XElementPtr locks(QStringView localName, const model::SlideObject& object);
    [[nodiscard]] XElementPtr creationIdExtension(const QString& guid);
    [[nodiscard]] XElementPtr decorativeExtension();

    // --- Text ---

    // p:txBody: body properties, the list style (always present), the
    // paragraphs (one empty a:p when there are none).
    [[nodiscard]] XElementPtr textBody(const model::TextBody& body);
    // a:p of one paragraph.
    [[nodiscard]] XElementPtr paragraph(const model::ParagraphOf<model::RunProps, model::ParagraphAttrs>& paragraph);
    // a:pPr; null when the paragraph sets no property.
    [[nodiscard]] XElementPtr paragraphProps(const model::ParagraphAttrs& attrs);
    // a:r, a:br and a:fld elements of one run, in text order.
    [[nodiscard]] std::vector<XElementPtr> runs(const model::TextRunOf<model::RunProps>& run);

private:
    XElementPtr shapeElement(const model::ShapeObject& shape);
    XElementPtr pictureElement(const model::ImageObject& image);
    XElementPtr connectorElement(const model::ConnectorObject& connector);
    XElementPtr groupElement(const model::GroupObject& group);
    XElementPtr diagramGroup(const model::DiagramObject& diagram);
    XElementPtr groupOf(const model::SlideObject& group, const model::EmuRect& childExtent, XElementPtr nvPr);
    XElementPtr chartFrame(const model::ChartObject& chart);
    // One of p:cNvSpPr, p:cNvPicPr ... holding the object's lock element.
    XElementPtr lockHolder(QStringView holder, QStringView lockName, const model::SlideObject& object);

    const model::Presentation& m_presentation;
    PptxNames& m_names;
    PptxWrite m_write;
    ShapeIds m_shapeIds; // empty for the generator's own numbering
    std::unordered_map<QString, int> m_numbers;
    std::vector<QString> m_openGroups; // the groups being written, outermost first
};

} // namespace pellavo::formats
