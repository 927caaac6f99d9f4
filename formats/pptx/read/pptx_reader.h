// Reading a PPTX package into the document model.
//
// One PptxReader serves one read: it walks the presentation part (slide size,
// masters with their layouts and themes, slides, notes, properties, guides),
// hands each shape tree, text body, fill and table to the readers of those
// kinds, and fills the anchors that tie every model id back to the element it
// came from, so that a later save can patch the package in place.
//
// The readers of the different kinds are members of PptxReader spread over
// several source files (masters, shape tree, shapes and pictures, connectors
// and preserved objects); they share the state below.
#pragma once
#include "formats/inventory/compat_inventory.h"
#include "formats/package/opc_package.h"
#include "formats/package/part_read_ahead.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_appearance.h"
#include "formats/pptx/pptx_legacy_preview.h"
#include "formats/pptx/pptx_text.h"
#include "model/base/ref.h"
#include "model/document/document_root.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/entity/entity.h"
#include "model/entity/ids.h"
#include "model/entity/link_action.h"
#include "model/geometry/emu_frame.h"
#include "model/objects/layout.h"
#include "model/objects/object_base.h"
#include "model/objects/placeholder.h"
#include "model/shapes/shape_geometry.h"
#include "model/style/color_map.h"
#include "model/style/fill.h"
#include "model/text/text_levels.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellavo::model {
struct ChartModel;
class SlideObject;
struct TextBody;
struct TableCellData;
class TableStyleDef;
} // namespace pellavo::model

namespace pellavo::formats {

class Package;
class PptxReader;
class PartReadAhead;
class PptxPictureImporter;
class PptxShapeStyles;
struct PptxLoadedDrawing;
class XElement;

// What a read-ahead helper works out of a slide, layout or master beside its
// parse: the geometry of each custom shape's p:spPr in its shape tree (and
// its groups) and what the markup alone gives of each shape's text body, by
// element. Works only on the tree given.
struct PptxPreparedShapes final : PreparedPart {
    std::unordered_map<const XElement*, model::ShapeGeometryRef> geometries;
    std::unordered_map<const XElement*, PptxPreparedText> texts;

    // Ends early, with what it has, once `enough` turns true.
    [[nodiscard]] static std::unique_ptr<PreparedPart> of(const XmlPart& xml, const std::function<bool()>& enough);
};

// One XML part being read: its tree and its relationships by id.
class PptxPart final : public PptxPictureSource, public PptxLinkReader {
public:
    PptxPart(PptxReader& reader, QString name, std::shared_ptr<const XmlPart> xml,
             std::unique_ptr<PreparedPart> prepared = nullptr);

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const XmlPart& xml() const { return *m_xml; }
    [[nodiscard]] XElement* root() const { return m_xml->root(); }
    [[nodiscard]] PptxReader& reader() const { return m_reader; }

    // By relationship Id, in the order of the relationships part; a repeated
    // Id replaces the earlier relationship and takes its place. Read once.
    [[nodiscard]] const OrderedTextMap<OpcRelationship>& relationships() const;
    // Whether test holds for one of relationships(), tried in their order.
    [[nodiscard]] bool anyRelationship(const std::function<bool(const OpcRelationship&)>& test) const;
    [[nodiscard]] const OpcRelationship* relationship(std::optional<QStringView> id) const;
    // The first relationship of exactly this type, external ones included.
    [[nodiscard]] const OpcRelationship* relationshipOfType(QStringView type) const;

    // The click action of a hyperlink element (a:hlinkClick and the like).
    [[nodiscard]] std::optional<model::LinkAction> linkOf(const XElement& hyperlink) const override;

    // Pictures of this part's relationships (one media item per target entry).
    [[nodiscard]] std::optional<QString> pictureFor(std::optional<QStringView> relationshipId) override;
    [[nodiscard]] bool isExternalTarget(std::optional<QStringView> relationshipId) const override;
    void recordExternalLink() override;

    // shapeGeometryOf(spPr), as a helper worked it out ahead where it did.
    [[nodiscard]] model::ShapeGeometryRef geometryOf(const XElement* spPr) const;
    // The text body's markup as a helper worked it out ahead; none if it did not.
    [[nodiscard]] const PptxPreparedText* preparedText(const XElement& txBody) const;

private:
    PptxReader& m_reader;
    QString m_name;
    std::shared_ptr<const XmlPart> m_xml;
    std::unique_ptr<PptxPreparedShapes> m_prepared;
    // The part's relationships as the package lists them, and whether that
    // list serves as it is (no id twice); else the map. A short list is looked
    // through, a longer one through the place of each id in it.
    [[nodiscard]] const OpcRelationships& relationshipList() const;
    static constexpr size_t kShortRelationshipList = 16;
    mutable const OpcRelationships* m_list = nullptr;
    mutable bool m_listServes = false;
    mutable QHash<QString, uint32_t> m_placeOfId; // the last place of each id, in a longer list
    mutable std::optional<OrderedTextMap<OpcRelationship>> m_relationships;
};

// What the readers of one slide, layout, master or diagram drawing share.
struct PptxReadContext {
    PptxPart* part = nullptr;                    // relationship ids resolve against it
    QString ownerId;                             // slide, layout or master whose tree is read
    std::optional<QString> slideId;              // slides only
    const PptxStyleLists* themeFormat = nullptr; // the master's theme format, or none
    QString themePart;                           // the master's theme part, "" when none
    std::optional<QString> layoutId;             // slides only
    std::optional<QString> masterId;             // slides and layouts
    int64_t objectCount = 0;                     // objects read for the owner so far
};

// A connector whose ends are attached once every part has been read.
struct PptxPendingConnector {
    QString connectorId;
    QString partName;
    std::optional<QString> startShape;
    int64_t startSite = 0;
    std::optional<QString> endShape;
    int64_t endSite = 0;
};

// The result of a read.
struct PptxDocument {
    model::Presentation presentation;
    std::shared_ptr<PptxAnchors> anchors;
    // Positions in the slide list of the slides left out (see leaveOut).
    std::vector<size_t> slidesLeftOut{};
    // Positions in the master list of the masters taken as read (see takeMastersAsRead).
    std::vector<size_t> mastersLeftOut{};
};

// What a kind reader hands to PptxReader::objectBase besides the element.
struct PptxBaseInput {
    std::optional<model::EmuFrame> frame{};
    model::Ref<model::AppearanceProps> appearance = nullptr; // none: the empty appearance
    QStringList effects{};                                   // unsupported effect names
    std::optional<model::PlaceholderLink> link{};
    std::optional<QString> styleId{};
};

class PptxReader {
public:
    using CancelCheck = std::function<bool()>;

    // The most slides and the most objects of one slide, layout or master read.
    static constexpr int kMaxSlides = 5000;
    static constexpr int64_t kMaxObjects = 5000;
    // Groups nested this deep are kept, not read.
    static constexpr int kMaxGroupDepth = 30;

    explicit PptxReader(Package& package, CancelCheck cancelled = {});
    ~PptxReader();
    PptxReader(const PptxReader&) = delete;
    PptxReader& operator=(const PptxReader&) = delete;

    // The whole read. Throws PackageRejected; other failures of a part read
    // pass on unchanged.
    [[nodiscard]] PptxDocument read();
    [[nodiscard]] static PptxDocument read(Package& package, CancelCheck cancelled = {});
    // Slides of these parts (stored names) keep their place in the slide
    // list but are neither parsed nor read: a check of a save passes over
    // slides it knows are unchanged. One takes an id only once a slide read
    // links to it. Set before read().
    void leaveOut(const std::set<QString>& slideParts);
    // Preserved objects are read without a copy of their markup (their
    // "element" item is empty): a check of a save compares their kind and
    // place, never their markup, and the open document already holds it, a
    // table too large to read as a table taking as much as its slide's text.
    // Set before read().
    void leaveOutPreservedMarkup() { m_preservedMarkup = false; }
    // Layouts of these parts (stored names) that no slide read names are
    // taken as parts, their bytes read whole, but not read into the document:
    // a check of a save compares no layout, and passes over those it copied
    // from a file read before; a slide it reads still reads its own. Set
    // before read().
    void passOverLayouts(QSet<QString> layoutParts)
    {
        m_layoutsAsRead = layoutParts;
        m_passedOver = std::move(layoutParts);
    }
    // Masters of these parts (stored names) are taken as parts, their bytes
    // and their theme's read whole, but only their names, theme, colour map
    // and layouts are read into the document; of their layouts, one among
    // those passOverLayouts names that a slide read names is read the same
    // way. A check of a save trusts a master it copied from a file read
    // before, the open document unchanged there, as it trusts a slide left
    // out. Their places in the master list come back in mastersLeftOut. Set
    // before read().
    void takeMastersAsRead(QSet<QString> masterParts) { m_mastersAsRead = std::move(masterParts); }
    // Reads every part on the calling thread, asking no helper for any. Set
    // before read().
    void readAlone() { m_alone = true; }
    // After a read with parts read ahead (never on a single core): the parts,
    // and the parts whose relationships, it came to unqueued and read on its
    // own thread, in the order it came to them.
    [[nodiscard]] const QStringList& unqueuedXml() const { return m_unqueuedXml; }
    [[nodiscard]] const QStringList& unqueuedRelationships() const { return m_unqueuedRelationships; }
    // Whether the last read had parts read ahead: only one that parses at
    // least kReadAheadFrom parts itself, on more than one core.
    [[nodiscard]] bool readAhead() const { return m_readAheadUsed; }

    // --- services shared by every kind reader ---
    [[nodiscard]] Package& package() const { return m_package; }
    [[nodiscard]] PptxAnchors& anchors() const { return *m_anchors; }
    // The part of that name read once and cached; none for a missing or
    // non-XML entry. Parse failures throw PackageRejected.
    [[nodiscard]] PptxPart* part(const std::optional<QString>& name);
    // The relationships of a part, read once for the package (their problems
    // recorded in its issues).
    [[nodiscard]] const OpcRelationships& relationshipsOf(const QString& part);
    [[nodiscard]] QString newId(model::IdKind kind);
    // The id of the slide of that part in the slide list, once listed; none
    // for a part the list does not name.
    [[nodiscard]] std::optional<QString> slideOfPart(const QString& entryName);
    // Records a use of a feature, against the current slide and object unless
    // given, under the master or layout being read when there is one.
    void noteCompat(CompatLevel level, const QString& feature, std::optional<QString> slideId = std::nullopt,
                    std::optional<QString> entityId = std::nullopt);
    [[nodiscard]] CompatNotes& compat() { return m_compat; }

    // --- masters, layouts and themes ---
    // An outline only holds no objects, background or text styles.
    [[nodiscard]] QString readMaster(PptxPart& part, const model::Ref<model::TextLevels>& notesLevels,
                                     bool outlineOnly = false);
    [[nodiscard]] QString readLayout(PptxPart& part, const QString& masterId, const PptxStyleLists* themeFormat,
                                     const QString& themePart, bool outlineOnly = false);
    [[nodiscard]] std::pair<QString, const PptxStyleLists*> readTheme(PptxPart& part);
    [[nodiscard]] QString addDefaultMaster();
    [[nodiscard]] static const std::map<model::LayoutRole, QString>& layoutTypes();

    // --- fills, appearance, styles and pictures of a part ---
    [[nodiscard]] model::Ref<model::Fill> readBackground(const XElement* bg, const PptxReadContext& ctx);
    [[nodiscard]] model::Ref<model::AppearanceProps> readAppearance(const XElement* spPr, const PptxReadContext& ctx,
                                                                    const model::Ref<model::Fill>& groupFill = nullptr,
                                                                    std::optional<double> opacity = std::nullopt);
    [[nodiscard]] std::optional<QString> readShapeStyle(const XElement* style, const PptxReadContext& ctx);
    [[nodiscard]] std::optional<QString> importPicture(const OpcRelationship* relationship);

    // --- text ---
    // Reads a txBody; anchors it (and its paragraphs) under ownerKey when it
    // was read whole.
    [[nodiscard]] model::Ref<model::TextBody> readTextBody(const XElement& txBody, const QString& ownerKey,
                                                           PptxPart& part);
    void noteTextDetail(const XElement* element);

    // --- shape trees and the object base ---
    [[nodiscard]] QStringList shapeTree(const XElement* container, const QString& ownerId, PptxReadContext& ctx,
                                        int depth, const model::Ref<model::Fill>& groupFill = nullptr);
    [[nodiscard]] model::Ref<model::SlideObject> shapeChild(const XElement& element, const QString& parentId,
                                                            PptxReadContext& ctx, int depth,
                                                            const model::Ref<model::Fill>& groupFill);
    [[nodiscard]] model::ObjectBase objectBase(const XElement& element, const QString& id, const QString& parentId,
                                               const PptxReadContext& ctx, PptxBaseInput input);
    [[nodiscard]] model::Ref<model::SlideObject> graphicFrame(const XElement& element, const QString& id,
                                                              const QString& parentId, PptxReadContext& ctx,
                                                              int depth);
    [[nodiscard]] model::ShapeGeometryRef placeholderGeometry(const model::PlaceholderLink& link,
                                                              const PptxReadContext& ctx);
    [[nodiscard]] QString fallbackLayout();
    // For the top-level objects of a SmartArt drawing (and the members of their
    // groups): drops their anchors, which stand for no element of the slide, and
    // moves the text of each shape into the drawing's own text box (txXfrm).
    void loose(const QStringList& objectIds);

    // --- shapes and pictures ---
    [[nodiscard]] model::Ref<model::SlideObject> shape(const XElement& sp, const QString& id, const QString& parentId,
                                                       PptxReadContext& ctx, const model::Ref<model::Fill>& groupFill);
    [[nodiscard]] model::Ref<model::SlideObject> picture(const XElement& pic, const QString& id,
                                                         const QString& parentId, PptxReadContext& ctx,
                                                         const model::Ref<model::Fill>& groupFill);

    // --- connectors and preserved objects ---
    [[nodiscard]] model::Ref<model::SlideObject> connector(const XElement& cxnSp, const QString& id,
                                                           const QString& parentId, PptxReadContext& ctx);
    // Keeps an element the model cannot represent, with its XML and part, and
    // records its compatibility item (level by preview when none is given).
    [[nodiscard]] model::Ref<model::SlideObject> preserved(const XElement& element, const QString& id,
                                                           const QString& parentId, const PptxReadContext& ctx,
                                                           const QString& kind, const QString& feature,
                                                           std::optional<model::EmuFrame> frame,
                                                           std::optional<QString> fallback = std::nullopt,
                                                           std::optional<CompatLevel> level = std::nullopt);
    // The preserving half of graphicFrame: a frame no reader took.
    [[nodiscard]] model::Ref<model::SlideObject> preservedGraphicFrame(const XElement& element, const QString& id,
                                                                       const QString& parentId,
                                                                       const PptxReadContext& ctx);
    [[nodiscard]] model::Ref<model::SlideObject> alternateContent(const XElement& element, const QString& id,
                                                                  const QString& parentId, PptxReadContext& ctx);
    [[nodiscard]] std::optional<QString> previewImage(const XElement& element, const PptxReadContext& ctx);

    // --- tables and table styles (pptx_table_reader.cpp, pptx_table_styles.cpp) ---
    // A table frame as a TableObject; none when it holds no a:tbl, no grid
    // column or no row, or more than 100 grid columns or 500 rows (the caller
    // then keeps the frame as it is).
    [[nodiscard]] model::Ref<model::SlideObject> readTable(const XElement& frame, const QString& id,
                                                           const QString& parentId, PptxReadContext& ctx);
    // One a:tc. inherited: the items of its row, then of its grid column.
    // columnsLeft and rowsLeft count from this cell to the end of the grid, this
    // one included. sawEffect hears of what the model cannot show.
    [[nodiscard]] model::TableCellData readTableCell(const XElement& tc, const QString& cellKey,
                                                     const PptxReadContext& ctx,
                                                     const std::vector<model::ExtraItem>& inherited,
                                                     int64_t columnsLeft, int64_t rowsLeft,
                                                     const std::function<void()>& sawEffect);
    // The table-style cache of this read, made on first use.
    struct TableState;
    [[nodiscard]] TableState& tableState();
    // styleId to a:tblStyle of the package's table-styles part (the first of an
    // id wins); built once.
    [[nodiscard]] const std::map<QString, const XElement*>& tableStyleElements();
    // The style of an id as seen under the context's theme, or null when the
    // package defines no such style (the built-in medium accent 1 style stands
    // in for its own id). Resolved once per theme part and id.
    [[nodiscard]] model::Ref<model::TableStyleDef> tableStyleById(const QString& styleId,
                                                                  const PptxReadContext& ctx);

    // --- charts (pptx_chart.cpp) ---
    // A chart frame whose chart part the model can hold; none otherwise.
    [[nodiscard]] model::Ref<model::SlideObject> chartFrame(const XElement& element, const QString& id,
                                                            const QString& parentId, PptxReadContext& ctx);

    // --- SmartArt drawings and diagrams (pptx_smartart.cpp) ---
    // A SmartArt frame shown through the shapes of its drawing part; none
    // when the drawing cannot be used.
    [[nodiscard]] model::Ref<model::SlideObject> readSmartArtDrawing(const XElement& frame, const QString& id,
                                                                     const QString& parentId, PptxReadContext& ctx,
                                                                     int depth);
    [[nodiscard]] std::shared_ptr<const PptxLoadedDrawing> loadDrawing(const QString& name);

    // --- audio and video (pptx_media.cpp) ---
    // A p:pic that plays audio or video; its own play command is not kept as
    // a click action.
    [[nodiscard]] model::Ref<model::SlideObject> mediaPicture(const XElement& pic, const QString& id,
                                                              const QString& parentId, PptxReadContext& ctx,
                                                              const XElement& nvPr);
    [[nodiscard]] model::Ref<model::SlideObject> media(const XElement& pic, const QString& id,
                                                       const QString& parentId, PptxReadContext& ctx,
                                                       const XElement& nvPr);
    // The media item of an entry, probed once per read; none when it holds
    // no clip.
    [[nodiscard]] std::optional<QString> mediaItemForEntry(const QString& entryName);

    // --- reading state, shared by the kind readers ---
    // Entities in creation order (themes, layouts, masters, slides); objects,
    // media items and named styles are added when the read ends.
    std::vector<model::EntityRef> entities;
    // Every slide object of every slide, layout and master, in reading order.
    OrderedTextMap<model::Ref<model::SlideObject>> objects;
    OrderedTextMap<QStringList> childrenOf;
    // part name + "#" + cNvPr id to the first object read under that key.
    OrderedTextMap<QString> objectsByShapeKey;
    std::vector<PptxPendingConnector> pendingConnectors;
    std::map<QString, std::pair<QString, std::unique_ptr<PptxStyleLists>>> themesByPart;
    std::map<QString, QString> layoutsByPart;
    std::map<QString, QString> masterOfLayout;
    std::map<QString, const PptxStyleLists*> themeFormatOfMaster;
    std::map<QString, QString> themePartOfMaster;
    std::map<QString, QString> slidesByPart;
    std::optional<QString> currentSlideId;
    std::optional<QString> currentEntityId;
    std::optional<QString> fallbackLayoutId;

    // The key of the shape-id table.
    [[nodiscard]] static QString shapeKey(QStringView partName, QStringView shapeId);

    // --- state of the table, chart, diagram and media readers ---
    std::map<QString, std::optional<QString>> mediaByEntry;
    std::map<QString, model::Ref<model::ChartModel>> chartsByEntry;                // none: not a usable chart
    std::map<QString, std::vector<QString>> chartDetailsByEntry; // what the chart model leaves out
    std::map<QString, std::shared_ptr<const PptxLoadedDrawing>> drawingsByEntry; // none: not usable
    std::shared_ptr<TableState> tableStates; // see tableState()
    // The legacy VML drawings looked into, each scanned once.
    PptxVmlDrawings vmlDrawings;

private:
    // One entry of the slide list: the relationship its id names (none for
    // an id that names nothing) and whether its slide is left out.
    struct ListedSlide {
        const OpcRelationship* relationship = nullptr;
        bool leftOut = false;
    };
    // The slide list as the presentation gives it, resolved once for the
    // read: every walk over it (the parts read ahead, the layouts kept, the
    // slides listed) goes through this.
    [[nodiscard]] const std::vector<ListedSlide>& listedSlides(PptxPart& presentation, const XElement& root);
    [[nodiscard]] bool isLeftOut(const QString& part) const { return m_leftOut.contains(part); }
    struct SlideList {
        std::vector<std::pair<QString, PptxPart*>> listed; // the slides to read
        // Every slide in list order, with no part for one left out.
        std::vector<std::pair<QString, PptxPart*>> order;
        int64_t cut = 0; // past the limit
    };
    [[nodiscard]] QStringList readMasters(PptxPart& presentation, const XElement& root);
    [[nodiscard]] SlideList listSlides(PptxPart& presentation, const XElement& root);
    // Takes out of the layouts passed over those a slide to be read names.
    void keepLayoutsOfSlidesRead(PptxPart& presentation, const XElement& root);
    void noteUsedOwners();
    void readSlide(PptxPart& part, const QString& slideId);
    void resolveConnectors();
    [[nodiscard]] model::DocumentMetadata readMetadata();
    [[nodiscard]] std::vector<model::SlideGuide> readGuides(PptxPart& presentation, const XElement& root,
                                                            const model::SlideSize& size);
    void notePresentationFeatures(const XElement& root);
    // Queues the parts the read will come to, with their relationships, on
    // helper threads.
    void readPartsAhead(PptxPart& presentation, const XElement& root);
    // Queues on helpers the chart parts the slides to be read name, as far as
    // their relationships were read ahead by now; the rest are read in place.
    void readChartsAhead(const std::vector<std::pair<QString, PptxPart*>>& slides);
    // The relationships of a part (none: of the package) from the package's
    // cache, else read anew into `read` without recording their problems: the
    // reader's own read records them when it comes to the part.
    [[nodiscard]] const OpcRelationships& knownRelationships(const std::optional<QString>& part,
                                                             OpcRelationships& read) const;
    static constexpr int kReadAheadHelpers = 3;
    // The fewest XML parts to parse for which helpers are asked for.
    static constexpr int kReadAheadFrom = 4;
    // The text reader of the current slide and object; part reads hyperlinks.
    [[nodiscard]] PptxTextReader textReader(PptxPart* part, const PptxPreparedText* prepared = nullptr);

    Package& m_package;
    CancelCheck m_cancelled;
    std::unique_ptr<model::RandomIdSource> m_ids;
    CompatNotes m_compat;
    std::shared_ptr<PptxAnchors> m_anchors;
    std::map<QString, std::unique_ptr<PptxPart>> m_parts;
    std::unique_ptr<PptxPictureImporter> m_pictures;
    std::unique_ptr<PptxShapeStyles> m_styles;
    // The slides left out, with whether the slide list named each yet.
    QHash<QString, bool> m_leftOut;
    std::optional<std::vector<ListedSlide>> m_listedSlides;
    QSet<QString> m_passedOver; // as given (shared with the caller's set, never changed)
    QSet<QString> m_layoutsKept; // of those, the layouts a slide read names
    [[nodiscard]] bool passesOver(const QString& layout) const
    {
        return m_passedOver.contains(layout) && !m_layoutsKept.contains(layout);
    }
    QSet<QString> m_layoutsAsRead;
    QSet<QString> m_mastersAsRead;
    std::vector<size_t> m_mastersLeftOut;
    bool m_preservedMarkup = true;
    // The masters, layouts, themes and slides with their relationships, read
    // on helper threads while the parts before them are read.
    std::unique_ptr<PartReadAhead> m_readAhead;
    // The chart parts of the slides to be read, queued once the slides'
    // relationships the helpers read are at hand.
    std::unique_ptr<PartReadAhead> m_chartsAhead;
    QStringList m_unqueuedXml;
    QStringList m_unqueuedRelationships;
    bool m_readAheadUsed = false;
    bool m_alone = false;
};

// The longest names (of slides, layouts, masters, themes and objects) and
// descriptions and document properties kept, in UTF-16 code units.
inline constexpr qsizetype kPptxMaxNameLength = 255;
inline constexpr qsizetype kPptxMaxTextLength = 5000;

// The text cleaned for one line (line breaks become spaces) and cut to
// maxLength UTF-16 code units.
[[nodiscard]] QString clipOneLine(const std::optional<QString>& text, qsizetype maxLength);

// The style lists references resolve against: the theme's, or without a
// theme empty lists over the context's own part.
[[nodiscard]] PptxStyleLists styleListsOf(const PptxReadContext& ctx);
// The same without a copy of the theme's lists: those, or own filled in.
[[nodiscard]] const PptxStyleLists& styleListsOf(const PptxReadContext& ctx, PptxStyleLists& own);

// Whether the entry holds exactly one of the built-in poster pictures that
// saving stores for media without a poster.
[[nodiscard]] bool isPosterPlaceholder(const Package& package, QStringView entryName);

// Colour maps of p:clrMap (the empty map for none) and of p:clrMapOvr (none
// when it holds no a:overrideClrMapping).
[[nodiscard]] model::ColorMap readColorMap(const XElement* element);
[[nodiscard]] std::optional<model::ColorMap> readColorMapOverride(const XElement* element);

// --- free helpers of the shape readers ---
// The frame of an a:xfrm or p:xfrm; none when absent or unusable.
[[nodiscard]] std::optional<model::EmuFrame> frameOfXfrm(const XElement* xfrm);
// The first usable frame of the element or its descendants.
[[nodiscard]] std::optional<model::EmuFrame> firstFrameIn(const XElement& element);
[[nodiscard]] std::optional<model::PlaceholderLink> placeholderLinkOf(const XElement* ph);
[[nodiscard]] model::ShapeGeometryRef shapeGeometryOf(const XElement* spPr);

} // namespace pellavo::formats
