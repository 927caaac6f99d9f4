// The DrawingML property writer of one part: model values to elements and
// attribute texts.
//
// Shared by every writer of a part and by the in-place patcher, so written and
// patched parts carry the same markup. Apart from the relationship ids it asks
// its refs for, it has no effects.
//
// Conventions of every operation: an unset model value writes nothing (no
// attribute, no element, nothing restating a default); attributes come in the
// order their element's schema lists them; integers are plain decimal;
// booleans "1" and "0". An operation that answers nothing (a null element)
// means the caller leaves the element out.
//
// Not thread-safe: one writer of one part uses it at a time.
#pragma once

#include "formats/xml/xml_tree.h"

#include <QString>

#include <cstdint>

namespace pellavo::model {
class ColorValue;
struct ColorAdjustment;
} // namespace pellavo::model

// Model types of the text section.
namespace pellavo::model {
class Bullet;
class LinkAction;
struct Autofit;
struct BodyProps;
struct NumberBullet;
struct ParagraphProps;
struct RunProps;
struct TextLevels;
struct TextLevelStyle;
struct TextSpacing;
} // namespace pellavo::model

// Model types of the lines, fills and effects section.
namespace pellavo::model {
class Fill;
class ImageObject;
struct ArrowHead;
struct Dash;
struct ImageCrop;
struct OuterShadow;
struct StrokeProps;
enum class LineJoin : uint8_t;
} // namespace pellavo::model

// Model types of the geometry section.
namespace pellavo::model {
class ConnectorObject;
class EmuFrame;
class PresetGeometry;
class ShapeGeometry;
class SlideObject;
struct EmuRect;
struct ShapeDefinition;
struct ShapePathDef;
struct SlideGuide;
enum class ConnectorKind : uint8_t;
} // namespace pellavo::model

namespace pellavo::formats {

class PptxNames;
class PptxWriteRefs;

class PptxWrite {
public:
    // Both are the part's own and must outlive this writer.
    PptxWrite(PptxNames& names, PptxWriteRefs& refs) : m_names(names), m_refs(refs) {}

    [[nodiscard]] PptxNames& names() const { return m_names; }
    [[nodiscard]] PptxWriteRefs& refs() const { return m_refs; }

    // --- Colours ---

    // a:srgbClr for a fixed colour (with a:alpha when it is not opaque),
    // a:schemeClr with its adjustments for a theme colour.
    [[nodiscard]] XElementPtr color(const model::ColorValue& color);
    // One colour transform element; null for an adjustment kept from a file
    // whose name cannot name an element.
    [[nodiscard]] XElementPtr colorAdjustment(const model::ColorAdjustment& adjustment);

    // --- Text: run, paragraph, bullet, level and body properties (pptx_write_text.cpp) ---
    //
    // Only what the model sets is written, nothing is looked up in a theme or
    // master, so the written file inherits as the model's cascade does. Values
    // the schema bounds are clamped to its range.

    // a:<name> of a run: "rPr" for runs (with their link), "endParaRPr" and
    // "defRPr" without one.
    [[nodiscard]] XElementPtr runProps(QStringView name, const model::RunProps& props, bool withLink = true);
    [[nodiscard]] static XElement::AttributeList runAttributes(const model::RunProps& props);
    // Colour, then the latin, east-asian and complex-script fonts, then the
    // link when withLink. Highlight, underline colour, symbol font and effects
    // are not written.
    [[nodiscard]] std::vector<XNodePtr> runChildren(const model::RunProps& props, bool withLink);
    // a:hlinkClick of a run or of a shape's click; null for actions that have
    // no written form and for targets the refs give no id for.
    [[nodiscard]] XElementPtr hyperlink(const model::LinkAction& link);

    // The attributes of an a:pPr or a:lvlNpPr; level is the paragraph's outline
    // level (written when not 0, held to 0..8), none for a level style.
    [[nodiscard]] static XElement::AttributeList paragraphAttributes(const model::ParagraphProps& props,
                                                                     std::optional<int> level = std::nullopt);
    // Spacing, bullet colour, size and font, then the bullet, in schema order.
    [[nodiscard]] std::vector<XNodePtr> paragraphChildren(const model::ParagraphProps& props);
    // a:<name> ("lnSpc", "spcBef", "spcAft") holding a:spcPct or a:spcPts; null
    // for a spacing with neither.
    [[nodiscard]] XElementPtr spacing(QStringView name, const model::TextSpacing& spacing);
    // a:buNone, a:buChar (pictures become the bullet character) or a:buAutoNum.
    [[nodiscard]] XElementPtr bullet(const model::Bullet& bullet);
    // The a:buAutoNum "type"; decorations a format has no scheme for are
    // written with a period.
    [[nodiscard]] static QString numberingScheme(const model::NumberBullet& bullet);

    // a:lvl1pPr .. a:lvl9pPr for an a:lstStyle or a master's text styles: the
    // default level folded into each level, levels that set nothing left out.
    [[nodiscard]] std::vector<XNodePtr> levelStyles(const model::TextLevels& levels);
    // a:lvl{index + 1}pPr; std::invalid_argument for an index outside 0..8.
    [[nodiscard]] XElementPtr levelStyle(int index, const model::TextLevelStyle& style);

    // a:bodyPr with its autofit child when one is set.
    [[nodiscard]] XElementPtr bodyProperties(const model::BodyProps& props);
    [[nodiscard]] static XElement::AttributeList bodyAttributes(const model::BodyProps& props);
    // a:noAutofit, a:spAutoFit or a:normAutofit.
    [[nodiscard]] XElementPtr autofit(const model::Autofit& autofit);
    // The margins and anchor of a table cell's a:tcPr.
    [[nodiscard]] static XElement::AttributeList cellMargins(const model::BodyProps& props);

    // (end of text)

    // --- Lines, fills and effects (pptx_write_fill.cpp) ---

    // a:ln of a stroke; null when the stroke sets nothing.
    [[nodiscard]] XElementPtr line(const model::StrokeProps& stroke);
    // The attributes and children of a line, also for the borders of table
    // cells (a:lnL, a:lnR ...). Widths are held to 0..20116800 EMU.
    [[nodiscard]] static XElement::AttributeList lineAttributes(const model::StrokeProps& stroke);
    [[nodiscard]] std::vector<XNodePtr> lineChildren(const model::StrokeProps& stroke);
    // a:prstDash, or a:custDash with one a:ds per pair of segments (a trailing
    // odd segment is dropped).
    [[nodiscard]] XElementPtr dash(const model::Dash& dash);
    // a:miter, a:round or a:bevel.
    [[nodiscard]] XElementPtr lineJoin(model::LineJoin join);
    // a:headEnd or a:tailEnd (elementName); medium sizes are left unsaid.
    [[nodiscard]] XElementPtr arrowEnd(QStringView elementName, const model::ArrowHead& head);
    // a:noFill, a:solidFill, a:gradFill or a:blipFill; null for a picture
    // whose media the refs give no id.
    [[nodiscard]] XElementPtr fill(const model::Fill& fill);
    // a:effectLst with the outer shadow; empty for a hidden shadow, which
    // switches off an inherited one.
    [[nodiscard]] XElementPtr effects(const model::OuterShadow& shadow);
    // The insets of an a:srcRect (1/100000 of the picture, held to 0..100000);
    // empty for the whole picture, and when every inset comes to 0.
    [[nodiscard]] static XElement::AttributeList cropAttributes(const model::ImageCrop& crop);
    // The a:extLst of a picture's a:blip that names its SVG version; null when
    // it has none or the refs give that media no id.
    [[nodiscard]] XElementPtr svgBlipExtension(const model::ImageObject& image);

    // (end of lines, fills and effects)

    // --- Geometry and transforms (pptx_write_geometry.cpp) ---

    // a:xfrm (p:xfrm for graphic frames when presentation is set) of a frame,
    // with the child space of a group when given.
    [[nodiscard]] XElementPtr xfrm(const model::EmuFrame& frame, const model::EmuRect* childSpace = nullptr,
                                   bool presentation = false);
    // p:spPr of a shape, picture or connector drawn with geometry: its frame
    // (none when it comes from the placeholder), geometry, fill, line and
    // shadow.
    [[nodiscard]] XElementPtr shapeProperties(const model::SlideObject& object,
                                              const model::ShapeGeometry& geometry);
    // a:prstGeom for a preset, a:custGeom (made at width × height EMU) for
    // any other geometry.
    [[nodiscard]] XElementPtr presetGeometry(const model::ShapeGeometry& geometry, int64_t width = 0,
                                             int64_t height = 0);
    // a:custGeom with all six lists, empty ones included; formulas are written
    // as the definition holds them.
    [[nodiscard]] XElementPtr customGeometry(const model::ShapeDefinition& definition);
    // A long path's element read from the markup it is written as, its commands
    // left unbuilt; null when a value does not fit that form.
    [[nodiscard]] XElementPtr pathAsText(const XElement::AttributeList& attributes,
                                         const model::ShapePathDef& path);
    // The preset a connector is written as: its kind's connector preset with
    // at most three adjust values.
    [[nodiscard]] static std::shared_ptr<const model::PresetGeometry>
    connectorGeometry(const model::ConnectorObject& connector);
    // "straightConnector1", "bentConnector3" to "bentConnector5" or
    // "curvedConnector3" to "curvedConnector5" by the number of adjust values.
    [[nodiscard]] static QString connectorPresetName(model::ConnectorKind kind,
                                                     const std::vector<int64_t>& adjusts);
    // The p:ext of the presentation part that carries its ruler guides.
    [[nodiscard]] static XElementPtr guideListExtension(PptxNames& names,
                                                        const std::vector<model::SlideGuide>& guides);
    // p15:sldGuideLst; named with fixed prefixes, declaring p15 itself.
    [[nodiscard]] static XElementPtr slideGuideList(const std::vector<model::SlideGuide>& guides);

    // (end of geometry)

    // --- Number texts ---

    // A fraction as DrawingML percentage text: × 100000, rounded halves away
    // from zero ("35000" for 0.35). Held to the 32-bit range every DrawingML
    // percentage has; "0" for NaN.
    [[nodiscard]] static QString percent(double fraction);
    // The low 24 bits as six upper-case hex digits ("00FF80"); higher bits are
    // ignored.
    [[nodiscard]] static QString hexColor(int64_t rgb);

private:
    PptxNames& m_names;
    PptxWriteRefs& m_refs;
};

} // namespace pellavo::formats
