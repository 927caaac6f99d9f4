// The one writer of slide objects for ODP parts.
//
// An OdpPartWriter turns a slide object into the drawing element that stands
// for it, with its automatic styles pooled in the part's AutoStylePool.
// Everything it needs from its owner (the generator, later the patcher)
// arrives through the OdpWriteScope: names, pool, style writer, and the
// callbacks that name styles, classes, media and pages. The writer keeps no
// state of its own; the scope keeps the element ids and the losses.
#pragma once

#include "formats/codec/codec_loss.h"
#include "formats/odp/auto_style_pool.h"
#include "model/base/ref.h"
#include "model/document/presentation.h"
#include "model/text/text_body.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pellavo::model {
class ChartObject;
struct ConnectorEnd;
class EmuFrame;
class ImageObject;
struct ImageCrop;
class OdfGeometry;
class Resolver;
class ShapeGeometry;
class ShapeObject;
class SlideObject;
struct ParagraphProps;
class TableModel;
class TableObject;
struct ResolvedBody;
struct TableCellData;
struct StrokeProps;
struct TextLevelStyle;
struct ResolvedObject;
struct ResolvedParagraph;
struct TextLevels;
} // namespace pellavo::model

namespace pellavo::formats {

class OdpEmbeddedSink;
class OdpStyleWriter;

// Natural size of a picture in EMU.
struct ImageProbeInfo {
    double width = 0;
    double height = 0;
};

using ImageInfoLookup = std::function<std::optional<ImageProbeInfo>(const QString& mediaId)>;

struct OdpWriteScope {
    using StyleRef = std::pair<QString, QString>; // (style name, family)

    model::Presentation document;
    std::shared_ptr<model::Resolver> resolver;
    OdfNames* names = nullptr;
    AutoStylePool* pool = nullptr;
    OdpStyleWriter* styles = nullptr;
    XElement* partRoot = nullptr;
    XElement* fieldRoot = nullptr;
    std::function<std::optional<StyleRef>(const QString& styleId)> namedStyle;
    std::function<std::optional<QString>(const model::SlideObject&)> classStyle;
    std::function<QString(const model::SlideObject&)> presentationClass;
    std::function<std::optional<QString>(const QString& mediaId)> mediaHref;
    // Where chart objects and their pictures go; charts are not written without one.
    OdpEmbeddedSink* embedded = nullptr;
    std::function<std::optional<QString>(const QString& slideId)> slideHref;
    std::optional<QString> defaultGraphicParent;
    // The object to write in place of each object, or null to write the object
    // itself: the patcher fills in what a file another program wrote would
    // otherwise take from that program's defaults. None in the generator.
    std::function<model::Ref<model::SlideObject>(const model::SlideObject&)> spelled;
    QString layer = QStringLiteral("layout");
    std::vector<CodecLoss>* losses = nullptr;
    std::map<QString, QString> ids;
    std::function<QString(const QString& objectId)> xmlId;
    // Whether the package holds a table template of that name; without one,
    // tables are written with their style baked into the cells.
    std::function<bool(const QString& styleId)> tableTemplate;
    // Set where the file takes lines by the font size unless a style says otherwise
    // (the patcher of such a file): every paragraph written says its lines are set by
    // their faces, as the model's spacing is. Never in the generator.
    bool linesByFaces = false;

    // Derives the resolver from the document.
    explicit OdpWriteScope(model::Presentation document);
    // Whether a connector of the document is glued to the object. The
    // connectors are looked up on the first ask: a patch that writes no
    // object does not walk the document for them.
    [[nodiscard]] bool isAttached(const QString& objectId);
    // The element id of an object (or page), made once per scope.
    QString elementId(const QString& modelId);
    void loss(const QString& kind, const std::optional<QString>& entityId);

private:
    std::optional<std::set<QString>> m_attached;
};

// A written paragraph waiting to be nested into lists.
struct ParagraphPlacement {
    XElementPtr paragraph;
    int level = 0;
    bool inList = false;
    bool isItem = false;
    std::optional<QString> listStyle;
};

// Saving in place reuses the spans a paragraph already holds. attributes:
// the attribute list of an existing span whose character properties equal
// the run's (an empty list: no span), or none. base: a style to derive the
// run's style from, with the character properties it holds, or none.
struct OdpRunSpans {
    std::function<std::optional<OdfNames::Attributes>(const model::RunProps&)> attributes;
    std::function<std::optional<std::pair<StyleSpec, model::Ref<model::RunProps>>>(const model::RunProps&)> base;
};

// How one paragraph is to be listed and styled.
struct OdpParagraphListing {
    bool inList = false;
    bool hasBullet = false;
    std::optional<QString> listStyle;
    std::optional<int64_t> rawMargin;
    std::optional<int64_t> rawIndent;
    bool writeMargins = false;
};

// A table model ready to be written, and whether it is written as a
// reference to a table template of the package (cells then carry only their
// own formatting) rather than with its style baked into the cells.
struct OdpPreparedTable {
    model::Ref<model::TableModel> model;
    bool templated = false;
};

class OdpPartWriter {
public:
    explicit OdpPartWriter(OdpWriteScope& scope) : m_scope(&scope) {}

    // The element for the object, or null when it is not written.
    [[nodiscard]] XElementPtr object(const model::SlideObject& object, const ImageInfoLookup& imageInfo,
                                     const std::optional<QString>& owner = std::nullopt);
    [[nodiscard]] model::EmuFrame frameOf(const model::SlideObject& object);
    [[nodiscard]] OdfNames::Attributes baseAttributes(const model::SlideObject& object,
                                                      const std::optional<QString>& styleName,
                                                      const QString& family, bool inSlide = false);
    [[nodiscard]] OdfNames::Attributes frameAttributes(const model::EmuFrame& frame);
    // office:event-listeners of the object's click action; null without an
    // action that can be written.
    [[nodiscard]] XElementPtr eventListeners(const model::SlideObject& object);
    [[nodiscard]] StyleSpec graphicStyle(const model::SlideObject& object, bool asFrame = false,
                                         std::optional<ImageProbeInfo> image = std::nullopt,
                                         const model::ImageObject* masked = nullptr);
    // draw:textarea-horizontal-align of an object's text in the graphic properties.
    void textAreaAlign(StyleSpec& spec, const model::SlideObject& object);
    // fo:clip of a crop of a picture of that natural size.
    [[nodiscard]] static QString clipRectOf(const model::ImageCrop& crop, const ImageProbeInfo& info);
    // draw:luminance, draw:contrast and draw:color-mode of a picture.
    void pictureAdjustments(StyleGroup& group, const model::ImageObject& picture);
    // The style name an element carries for a spec: the parent when empty.
    [[nodiscard]] std::optional<QString> styleNameOf(StyleSpec& spec);

    // Text.
    // inherited: levels a slide placeholder without a class style takes from
    // its layout and master, merged under each paragraph's own level style.
    [[nodiscard]] std::vector<XNodePtr> paragraphs(const model::TextBody& body, const model::ResolvedBody& resolved,
                                                   bool flattenLevels = true,
                                                   const model::TextLevels* inherited = nullptr);
    // The nine levels a slide placeholder inherits beyond what any other object
    // of its slide gets anyway.
    [[nodiscard]] model::Ref<model::TextLevels> inheritedLevels(const model::ResolvedObject& resolved,
                                                                const model::SlideObject& object);
    [[nodiscard]] std::vector<XNodePtr> runs(const model::Paragraph& paragraph, const OdpRunSpans* spans = nullptr);
    // The list placement of a paragraph, its list style pooled as written
    // anew (keepListStyle: sit in that list style, writing no margins).
    [[nodiscard]] OdpParagraphListing listing(const model::Paragraph& paragraph, const model::ResolvedParagraph& resolved,
                                              const std::optional<QString>& keepListStyle = std::nullopt);
    // The paragraph style of a paragraph into spec, written against before
    // (paragraph properties against its props, character properties against
    // its run defaults); levelStyle null for none. Gives the name the
    // paragraph element carries.
    [[nodiscard]] std::optional<QString> paragraphStyle(StyleSpec& spec, const model::Paragraph& paragraph,
                                                        const model::ResolvedParagraph& resolved,
                                                        const OdpParagraphListing& listing,
                                                        const model::TextLevelStyle* levelStyle,
                                                        const model::ParagraphAttrs& before);
    [[nodiscard]] std::vector<XNodePtr> lists(std::vector<ParagraphPlacement> placements);
    void plainText(std::vector<XNodePtr>& out, const QString& text, bool& afterSpace);

    // The draw:enhanced-geometry of a preset or a kept ODF geometry at a
    // frame; null for other geometry kinds.
    [[nodiscard]] XElementPtr enhancedGeometry(const model::ShapeGeometry& geometry, const model::EmuFrame& frame);

    // The draw:transform text of a rotated frame.
    [[nodiscard]] static QString transformText(const model::EmuFrame& frame);
    // svg:d of path data; draw:enhanced-path of an outline.
    [[nodiscard]] static QString enhancedPathOf(const std::vector<std::pair<bool, bool>>& flags,
                                                const std::vector<QString>& paths);

    // draw:object and draw:image of a chart, after its object folder, parts and
    // replacement picture went to the scope's sink.
    [[nodiscard]] std::vector<XNodePtr> chartContent(const model::ChartObject& chart, int64_t width, int64_t height);

    // pellavo:diagram-frame: x y width height rotation(1/60000 degree) flipH flipV.
    [[nodiscard]] static QString diagramFrameText(const model::EmuFrame& frame);
    // (whole decibels, muted) of a volume, clamped to -40 ... 0.
    [[nodiscard]] static std::pair<int, bool> volumeToDecibels(double volume);
    // Whether VolumeDB and Mute read back give the very same volume.
    [[nodiscard]] static bool volumeIsExact(double volume);

    // The ODF glue point of a connector end and, when that glue point alone
    // would be read back as another site, the site itself.
    [[nodiscard]] std::pair<int, std::optional<int>> gluePointOf(const model::ConnectorEnd& end);

    // Tables.
    [[nodiscard]] static QString borderText(const model::StrokeProps& stroke, std::optional<uint32_t> color);
    [[nodiscard]] std::optional<uint32_t> strokeColor(const model::StrokeProps& stroke);
    [[nodiscard]] QString rowStyle(int64_t height);
    [[nodiscard]] QString columnStyle(int64_t width);
    [[nodiscard]] model::Ref<model::TextLevelStyle> tableTextDefaults(const model::SlideObject& table);
    // The model a table frame is written from: fitted to the frame,
    // normalised, and its style baked into the cells unless the model names a
    // template of the package (see OdpWriteScope::tableTemplate) and has no
    // style definition other than one read from an ODP file.
    [[nodiscard]] OdpPreparedTable tableModelFor(const model::TableObject& table, const model::EmuFrame& frame);
    // The whole table:table element of a prepared model; one cell of it.
    // templated: written as a reference to the model's template, the cells
    // carrying only their own formatting. inherited: the table's text
    // defaults when already known (worked out otherwise).
    [[nodiscard]] XElementPtr tableElement(const model::SlideObject& table, const model::TableModel& model,
                                           bool templated);
    [[nodiscard]] XElementPtr tableCell(const model::SlideObject& table, const model::TableModel& model, int row,
                                        int column, bool templated,
                                        const model::Ref<model::TextLevelStyle>& inherited = nullptr);
    // The resolved body of the cell at a position of the edited document's table.
    [[nodiscard]] model::Ref<model::ResolvedBody> tableCellBody(const model::SlideObject& table, int row, int column);
    // A cell's fill, borders, insets and text settings into the spec (an
    // existing loext:graphic-properties of the spec is replaced).
    void cellStyle(StyleSpec& spec, const model::SlideObject& table, const model::TableCellData& cell,
                   const model::ResolvedBody* body, const model::Ref<model::TextLevelStyle>& inherited = nullptr);
    // Only what the cell itself sets, written into the spec as its difference
    // from before (a fresh spec against the default cell writes the cell's
    // own formatting and nothing a table style would give it).
    void cellOwnStyle(StyleSpec& spec, const model::TableCellData& cell, const model::TableCellData& before);
    // Runs the step on the cell's graphic properties: the spec's own
    // style:graphic-properties when it has one (a style from a file), else a
    // loext:graphic-properties extra element, made first when missing and
    // dropped when the step leaves it empty.
    void withCellGraphics(StyleSpec& spec, const std::function<void(StyleGroup&)>& step);
    // table:number-columns-spanned and table:number-rows-spanned of a cell
    // that is not covered, each only above 1.
    [[nodiscard]] OdfNames::Attributes cellSpans(const model::TableCellData& cell);

    [[nodiscard]] OdpWriteScope& scope() const { return *m_scope; }

private:
    XElementPtr group(const model::SlideObject& object, const ImageInfoLookup& imageInfo,
                      const std::optional<QString>& owner);
    XElementPtr shape(const model::ShapeObject& shape, const model::EmuFrame& frame, bool inSlide,
                      const OdfNames::Attributes& ownerAttributes);
    XElementPtr image(const model::ImageObject& image, const model::EmuFrame& frame, bool inSlide,
                      const ImageInfoLookup& imageInfo, const OdfNames::Attributes& ownerAttributes);
    XElementPtr media(const model::SlideObject& object, const model::EmuFrame& frame, bool inSlide,
                      const OdfNames::Attributes& ownerAttributes);
    XElementPtr chartFrame(const model::ChartObject& chart, const model::EmuFrame& frame, bool inSlide,
                           const OdfNames::Attributes& ownerAttributes);
    XElementPtr tableFrame(const model::SlideObject& object, const model::EmuFrame& frame, bool inSlide,
                           const OdfNames::Attributes& ownerAttributes);
    XElementPtr connector(const model::SlideObject& object, const model::EmuFrame& frame, bool inSlide,
                          const OdfNames::Attributes& ownerAttributes);
    std::vector<XNodePtr> descAndListeners(const model::SlideObject& object);
    XElementPtr presetGeometry(const model::ShapeGeometry& geometry, const model::EmuFrame& frame);
    XElementPtr odfGeometry(const model::OdfGeometry& kept, const model::EmuFrame& frame);
    XElementPtr outlineGeometry(const model::SlideObject& object, const model::ShapeGeometry& geometry,
                                const model::EmuFrame& frame, bool formulasLost);
    XElementPtr listLevelStyle(int level, const model::ResolvedParagraph& resolved,
                               const model::Paragraph& paragraph, bool hasBullet);
    XElementPtr fieldElement(const model::Paragraph& paragraph, size_t runIndex);

    OdpWriteScope* m_scope;
    // Writing the text of a date placeholder, whose field readers fill from the page's
    // date declaration; elsewhere a date field carries its own text.
    bool m_inDateBox = false;
};

} // namespace pellavo::formats
