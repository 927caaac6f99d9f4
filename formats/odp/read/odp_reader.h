// Reading an ODF presentation package into the document model.
//
// One OdpReader serves one read, on one thread: it parses content.xml and the
// optional styles.xml and meta.xml, decides masters and layouts, reads every
// draw:page into a slide with its objects, text and notes, and fills the
// anchors that tie model ids back to the elements they came from, so that a
// later save can patch the package in place. Every id comes from one source
// seeded with a fixed number, so the same package always gives the same ids.
//
// The readers of the different kinds are members of OdpReader spread over
// several source files (pages, text, objects, geometry); they share the state
// below. Reading never fails on formatting: what cannot be read falls back or
// is kept whole as a preserved object with a compatibility item.
#pragma once

#include "formats/inventory/compat_inventory.h"
#include "formats/odp/odp_anchors.h"
#include "model/base/ref.h"
#include "model/document/presentation.h"
#include "model/entity/entity.h"
#include "model/entity/ids.h"
#include "model/entity/link_action.h"
#include "model/geometry/emu_frame.h"
#include "model/geometry/path_data.h"
#include "model/objects/object_base.h"
#include "model/objects/placeholder.h"
#include "model/shapes/shape_geometry.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pellavo::model {
struct EntityOp;
class SlideObject;
class PreservedObject;
class ColorMap;
class ThemeColors;
class DeckTheme;
class Fill;
struct TextBody;
struct ImageCrop;
struct TablePartStyle;
struct TableCellData;
class TableModel;
class TableStyleDef;
struct TextLevelStyle;
struct DocumentMetadata;
struct SlideSize;
struct RunProps;
template <class R>
struct TextRunOf;
} // namespace pellavo::model

namespace pellavo::formats {

class Package;
class XElement;
class XmlPart;

// The result of a read.
struct OdpDocument {
    model::Presentation presentation;
    std::shared_ptr<OdpAnchors> anchors;
};

struct OdpPageContext;
struct OdpTextContext;
struct OdpParagraphStyle;
struct OdpMasterPage;
struct OdpObjectInput;
struct OdpTableAnchor;
struct OdpTableGrid;
// Which element a shape's text belongs to; the order decides the wrap rule.
enum class OdpTextKind : uint8_t { custom, legacy, frame };
struct OdfStyle;
struct OdfStyleContext;
struct OdfListLevel;
struct DiagramAnnotation;

class OdpReader {
public:
    using CancelCheck = std::function<bool()>;

    // Text limits of one body.
    static constexpr int kMaxParagraphs = 5000;
    static constexpr qsizetype kMaxCharacters = 200000;
    // Object texts and link targets, in UTF-16 code units.
    static constexpr qsizetype kMaxNameLength = 255;
    static constexpr qsizetype kMaxAltTextLength = 5000;
    static constexpr qsizetype kMaxLinkLength = 2000;
    static constexpr uint64_t kIdSeed = 217;
    // Groups nested this deep are kept whole, not read.
    static constexpr int kMaxGroupDepth = 30;

    // The whole read. Throws PackageRejected (corrupted without content.xml or
    // for a document that fails its integrity check, notPresentation without
    // office:body/office:presentation, the XML problems of the parts read) and
    // ActorFailure(cancelled) when `cancelled` answers true before a page.
    [[nodiscard]] static OdpDocument read(Package& package, CancelCheck cancelled = {});

    // --- pure helpers, shared with ODP writing and patching ---

    // The geometry of a plain or custom shape by its local name; enhanced is
    // the draw:enhanced-geometry of a custom shape, or null.
    [[nodiscard]] static model::ShapeGeometryRef geometry(const XElement& element, QStringView localName,
                                                          const XElement* enhanced);
    struct ParsedPath {
        model::PathData path;
        bool closed = false;
    };
    // SVG path data in view-box units with the origin subtracted; arcs become
    // lines, T a line, Q its exact cubic. Never fails.
    [[nodiscard]] static ParsedPath parsePath(QStringView text, double originX, double originY);
    // min x, min y, width, height; 0 0 21600 21600 unless four finite numbers
    // with a positive width and height.
    [[nodiscard]] static std::array<double, 4> viewBox(const std::optional<QString>& text);

    // An href that leaves the package: a scheme, an absolute or parent path, a
    // drive letter.
    [[nodiscard]] static bool isExternalHref(QStringView href);
    // An href that cannot name a package entry safely, before or after
    // percent-decoding.
    [[nodiscard]] static bool isUnsafeEntryPath(const QString& href);
    // The entry a plug-in's href names (leading "./" removed), or nothing.
    [[nodiscard]] static std::optional<QString> mediaEntryName(const QString& href);
    // A plug-in's volume in 0..1 from its VolumeDB and Mute parameters and the
    // exact volume the program writes beside them.
    [[nodiscard]] static double mediaVolume(const std::optional<QString>& volumeDb, const std::optional<QString>& mute,
                                            const std::optional<QString>& exact);
    // Whether the media of the frame with this id starts on entering the page
    // (true) or on a click, by the page's animation timing.
    [[nodiscard]] static bool mediaStartsOnEnter(const XElement* page, const std::optional<QString>& frameId);

    // A link the program may follow: "http:", "https:" or "mailto:" in any
    // case after leading white space.
    [[nodiscard]] static bool isFollowableHref(const QString& href);

    // Style names with "_hh_" escapes decoded.
    [[nodiscard]] static QString decodeStyleName(const QString& name);
    // style:display-name, else the decoded style:name.
    [[nodiscard]] static QString masterDisplayName(const XElement& masterPage);
    // TextOps::clean of the text, cut to n UTF-16 code units.
    [[nodiscard]] static QString limitText(const std::optional<QString>& text, qsizetype n);

    ~OdpReader();
    OdpReader(const OdpReader&) = delete;
    OdpReader& operator=(const OdpReader&) = delete;

private:
    OdpReader(Package& package, CancelCheck cancelled);
    [[nodiscard]] OdpDocument run();

    [[nodiscard]] QString nextId(model::IdKind kind);
    void record(CompatLevel level, const QString& feature, std::optional<QString> slideId = std::nullopt,
                std::optional<QString> entityId = std::nullopt);
    [[nodiscard]] std::shared_ptr<const XmlPart> optionalPart(const QString& name);
    [[nodiscard]] bool pellavoFile();

    // Masters, layouts and themes.
    [[nodiscard]] QStringList readMasters(const XElement* masterStyles, const std::set<QString>& usedNames);
    [[nodiscard]] nlohmann::ordered_json mastersAnnotation() const;
    void linkLayouts(const nlohmann::ordered_json& annotation);
    [[nodiscard]] static std::optional<model::ColorMap> colorMapOf(const nlohmann::ordered_json& value);
    [[nodiscard]] QString readMaster(OdpMasterPage& master, const nlohmann::ordered_json& annotation,
                                     const std::set<QString>& usedNames);
    [[nodiscard]] QString readLayout(OdpMasterPage& layout, const OdpMasterPage& master, OdfStyleContext context);
    void dropMasterCopies(const QStringList& ids);
    [[nodiscard]] std::vector<model::Ref<model::SlideObject>> placeholdersOf(const QStringList& ids) const;
    [[nodiscard]] QString defaultMaster();
    [[nodiscard]] static std::optional<model::ThemeColors> readThemeColors(const XElement* theme);
    [[nodiscard]] QString defaultFont() const;
    [[nodiscard]] model::Ref<model::DeckTheme> defaultTheme(const QString& id) const;
    [[nodiscard]] model::SlideSize slideSize(const std::vector<const XElement*>& masterPages);
    void readNamedStyles();
    // The theme colours and colour map of the document as a whole.
    [[nodiscard]] OdfStyleContext documentStyleContext() const;

    // Pages.
    using FooterDeclarations = std::map<QString, std::pair<QString, QString>>;
    [[nodiscard]] FooterDeclarations footerDeclarations(const XElement& presentation) const;
    void readPage(const XElement& page, const QString& slideId, const FooterDeclarations& footers);
    [[nodiscard]] model::Ref<model::TextBody> notesOf(const XElement& page, const QString& slideId,
                                                      OdpPageContext& context);
    // The fill of a page's own drawing-page style, or null.
    [[nodiscard]] model::Ref<model::Fill> pageFill(const XElement& page, const OdfStyleContext& context,
                                                   bool inContent) const;
    [[nodiscard]] OdfStyleContext pageStyleContext(const OdpMasterPage* pageMaster,
                                                   const OdpMasterPage* themeMaster) const;
    [[nodiscard]] OdpTextContext notesTextContext(const OdpPageContext& page);

    // Objects.
    [[nodiscard]] QStringList readChildren(const XElement& parent, const QString& parentId, OdpPageContext& context,
                                           int depth);
    [[nodiscard]] model::Ref<model::SlideObject> readObject(const XElement& element, const QString& parentId,
                                                            OdpPageContext& context, int depth);
    [[nodiscard]] model::Ref<model::TextBody> shapeText(const XElement& textElement, const OdpObjectInput& input,
                                                        const OdpPageContext& context, OdpTextKind kind);
    [[nodiscard]] model::Ref<model::SlideObject> readGroup(OdpObjectInput input, OdpPageContext& context, int depth);
    [[nodiscard]] std::optional<model::PlaceholderLink> placeholderLink(const XElement& element,
                                                                        OdpPageContext& context) const;
    [[nodiscard]] std::optional<model::LinkAction> clickAction(const XElement& element, const OdpPageContext& context,
                                                               const QString& objectId);
    [[nodiscard]] bool inheritsPlaceholderStyle(const std::optional<model::PlaceholderLink>& link,
                                                const OdfStyle* named, const OdpPageContext& context);
    [[nodiscard]] model::ObjectBase base(const OdpObjectInput& input, const OdpPageContext& context,
                                         std::optional<model::EmuFrame> frame, bool image = false);
    // The appearance of an automatic style, read once per style and page colours.
    [[nodiscard]] model::Ref<model::AppearanceProps> styleAppearance(const OdfStyle& style,
                                                                     const OdfStyleContext& context, bool image);
    [[nodiscard]] model::Ref<model::SlideObject> readShape(OdpObjectInput input, const OdpPageContext& context,
                                                           const QString& localName);
    [[nodiscard]] std::optional<model::EmuFrame> placeholderFrame(const XElement& element,
                                                                  const std::optional<model::PlaceholderLink>& link,
                                                                  const model::EmuFrame& frame,
                                                                  const OdpPageContext& context) const;
    // The fill an object's styles give it, wherever along their chain it is set.
    [[nodiscard]] model::Ref<model::Fill> inheritedFill(const OdpObjectInput& input,
                                                        const OdpPageContext& context) const;
    // A mirrored or turned shape's gradient as the model, which mirrors and
    // turns it with the shape, holds it: the file mirrors and turns the outline
    // alone (odfGradientAsRead).
    void keepPageGradient(model::ObjectBase& base, const OdpObjectInput& input, const OdpPageContext& context);
    // A shape whose text runs on its path: the text is what is drawn, on one line,
    // its glyphs in the shape's fill; the path only guides it and is not drawn.
    void readTextOnPath(model::ObjectBase& base, model::Ref<model::TextBody>& text, const OdpObjectInput& input,
                        const OdpPageContext& context) const;
    // What the object's look holds that the drawing only approximates (text on a path,
    // extrusion, a hatch fill), kept on it by name and recorded as one visible item.
    [[nodiscard]] model::ObjectBase effects(model::ObjectBase base, const XElement* enhanced,
                                            const OdpObjectInput& input, const OdpPageContext& context);

    // Lines and connectors: the frame their end points span, and glued ends
    // settled once every object exists and again once the document is built.
    struct PendingConnector;
    [[nodiscard]] static model::EmuFrame lineFrame(const XElement& element);
    [[nodiscard]] model::Ref<model::SlideObject> readLine(OdpObjectInput input, const OdpPageContext& context,
                                                          const QString& localName);
    [[nodiscard]] static PendingConnector pendingConnector(const QString& connectorId, const XElement& element);
    void attachConnectors();
    [[nodiscard]] model::Presentation resolveConnectors(const model::Presentation& presentation) const;
    // Paragraphs whose lines the file sets by the font size get that height as a
    // spacing relative to their face's own, which is how the deck's text is laid out.
    [[nodiscard]] model::Presentation keepFontIndependentLines(const model::Presentation& presentation) const;
    // The body key of the text of a table's cell.
    [[nodiscard]] static QString cellTextId(const QString& tableId, int row, int column);
    // The fixes made once the deck is built, as one step of its opening; a deck they
    // would break is kept as it was.
    [[nodiscard]] static model::Presentation appliedAtOpen(const model::Presentation& presentation,
                                                           std::vector<model::EntityOp> ops);

    // Frame contents, pictures and media.
    struct PictureLook {
        double brightness = 0.0;
        double contrast = 0.0;
        bool grayscale = false;
    };
    [[nodiscard]] model::Ref<model::SlideObject> readFrame(OdpObjectInput input, OdpPageContext& context);
    [[nodiscard]] model::ImageCrop imageCrop(const OdfStyle* automaticStyle, const QString& mediaId) const;
    [[nodiscard]] PictureLook pictureAdjustments(const OdfStyle* style) const;
    // The frame's first usable picture: of any kind, only SVG (true) or only
    // not SVG (false).
    [[nodiscard]] std::optional<QString> firstImage(const XElement& frame, std::optional<bool> vector);
    // The media item of a picture entry, registered once per entry.
    [[nodiscard]] std::optional<QString> mediaFor(const QString& href);
    [[nodiscard]] std::optional<QString> manifestType(const QString& path) const;
    [[nodiscard]] std::optional<QString> mediaEntry(const QString& entryName);
    [[nodiscard]] model::Ref<model::SlideObject> readPlugin(const OdpObjectInput& input, const XElement& content,
                                                            const model::EmuFrame& frame,
                                                            const std::optional<QString>& poster,
                                                            const OdpPageContext& context);

    // Diagrams: a group carrying its diagram's source.
    [[nodiscard]] static std::optional<model::EmuFrame> diagramFrameText(const std::optional<QString>& text);
    [[nodiscard]] model::Ref<model::SlideObject> buildDiagram(const OdpObjectInput& input,
                                                              const OdpPageContext& context,
                                                              const model::EmuFrame& childrenFrame,
                                                              const QStringList& children,
                                                              const DiagramAnnotation& annotation);

    // Tables.
    [[nodiscard]] model::Ref<model::SlideObject> readTable(const XElement& table, const OdpObjectInput& input,
                                                           const OdpPageContext& context,
                                                           const model::EmuFrame& frame);
    void readTableCells(const OdpTableGrid& grid, const OdpObjectInput& input, const OdpPageContext& context,
                        const std::optional<model::TablePartStyle>& defaultPart, model::TableModel& tableModel,
                        OdpTableAnchor& anchor);
    [[nodiscard]] model::TableCellData readCell(const XElement& cell, const OdfStyle* style, const QString& tableId,
                                                int row, int column, const OdpPageContext& context);
    [[nodiscard]] model::TablePartStyle cellPartStyle(const OdfStyle& style, const OdfStyleContext& context,
                                                      bool inherit) const;
    [[nodiscard]] std::optional<QString> cellProperty(const OdfStyle* style, QStringView properties,
                                                      const QString& ns, QStringView name, bool inherit) const;
    [[nodiscard]] model::TablePartStyle defaultPartStyle(const OdfStyleContext& context) const;
    [[nodiscard]] model::Ref<model::TableStyleDef> tableTemplate(const QString& name,
                                                                 const OdfStyleContext& context) const;
    [[nodiscard]] model::Ref<model::TextLevelStyle> inheritedTextLevelStyle(const OdfStyle* style,
                                                                            const OdfStyleContext& context) const;

    [[nodiscard]] model::Ref<model::PreservedObject> preserved(OdpObjectInput input, const OdpPageContext& context,
                                                               const QString& kind, const QString& feature,
                                                               CompatLevel level, model::EmuFrame frame,
                                                               std::optional<QString> fallback = std::nullopt);

    // Text.
    struct TextWalk;
    struct RunWalk;
    // The paragraphs of a body; a body cut at its limits records one visible
    // "textLimit" item for the page's slide and `owner`.
    // independentByDefault: the shape's text style sets its lines by the font size.
    [[nodiscard]] model::Ref<model::TextBody> textBody(const XElement& container, const QString& bodyKey,
                                                       const OdpTextContext& text, const OdpPageContext& page,
                                                       const std::optional<QString>& owner,
                                                       bool independentByDefault = false);
    // Whether a paragraph or span of the container sets a colour behind its words.
    [[nodiscard]] bool highlights(const XElement& container, const OdpPageContext& page) const;
    // `cut` is set when the text did not fit the budget.
    [[nodiscard]] std::vector<model::Ref<model::TextRunOf<model::RunProps>>> runs(const XElement& paragraph,
                                                                                  const OdpPageContext& page,
                                                                                  qsizetype budget, bool& cut);
    [[nodiscard]] OdpParagraphStyle paragraphStyle(const XElement& paragraph, const OdpPageContext& page) const;
    [[nodiscard]] const XElement* listStyleElement(const QString& name, const OdpPageContext& page) const;
    [[nodiscard]] std::optional<OdfListLevel> listLevel(const XElement* listStyle, int level,
                                                        const OdpPageContext& page) const;
    [[nodiscard]] model::Ref<model::RunProps> spanProps(const XElement& span,
                                                        const model::Ref<model::RunProps>& enclosing,
                                                        const OdpPageContext& page) const;
    [[nodiscard]] model::Ref<model::RunProps> linkProps(const XElement& link, const model::Ref<model::RunProps>& enclosing,
                                                        const OdpPageContext& page);
    [[nodiscard]] model::Ref<model::RunProps> emptyParagraphDefaults(const XElement& paragraph,
                                                                     const OdpPageContext& page,
                                                                     const model::Ref<model::RunProps>& runDefaults) const;
    [[nodiscard]] std::optional<QString> namedStyleId(const OdfStyle* style) const;
    [[nodiscard]] const OdfStyle* parentOf(const OdfStyle* style) const;

    [[nodiscard]] model::DocumentMetadata metadata() const;

    struct State;
    std::unique_ptr<State> m;
};

} // namespace pellavo::formats
