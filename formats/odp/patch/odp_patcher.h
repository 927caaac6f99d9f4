// Saving an ODP document back into the package it was read from.
//
// The anchors of the read (or of the last save) are never edited: the patch
// reads content.xml, styles.xml and meta.xml afresh, carries every anchor over
// to the fresh trees, and edits those. An edit of objects on a few slides
// parses only those slides' pages of content.xml and copies the others as
// they are (odp_patch_pages.cpp); whatever that path cannot do exactly, it
// leaves to the whole one. Each change of the diff goes to the
// step of its entity kind and facet; only the elements, styles and entries an
// edit touched change, and only parts whose tree changed are written back, in
// their own encoding. A change without an exact in-place form throws
// OdpPatchUnsupported at the first problem; nothing of the patch is written
// then, and the caller saves the whole package anew instead.
//
// A patcher serves one save on the document worker's thread: construct it,
// call patch() once, then take anchors() for the next save into the same file.
//
// The steps live in one source file per area: the walk and the write-back
// (odp_patcher.cpp), fresh trees, scopes and their callbacks
// (odp_patch_scopes.cpp), automatic styles (odp_patch_styles.cpp), object
// styles (odp_patch_object_style.cpp), geometry and element kinds
// (odp_patch_geometry.cpp), order, insertion and anchors (odp_patch_order.cpp),
// package entries and the manifest (odp_patch_entries.cpp), text
// (odp_patch_text.cpp), connectors (odp_patch_connectors.cpp), slide pages
// (odp_patch_slides.cpp), placeholders (odp_patch_placeholders.cpp), removal,
// notes and page timing (odp_patch_removal.cpp), master objects on layouts
// (odp_patch_master_copies.cpp), tables (odp_patch_tables.cpp), media,
// pictures and charts (odp_patch_media.cpp), themes and masters
// (odp_patch_theme.cpp), named styles, defaults, settings and metadata
// (odp_patch_document.cpp), page-local patches (odp_patch_pages.cpp).
#pragma once

#include "formats/codec/document_codec.h"
#include "formats/odp/odp_anchors.h"
#include "formats/odp/odp_xml.h"
#include "formats/xml/xml_tree.h"
#include "model/base/ref.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellavo::model {
class ChartObject;
class ColorMap;
class ConnectorObject;
class DeckTheme;
class DiagramObject;
class DocumentRoot;
class EmuFrame;
class Entity;
class Fill;
class ImageObject;
class Layout;
class Master;
class MediaItem;
class MediaObject;
class NamedStyle;
class PreservedObject;
class ShapeObject;
class Slide;
class SlideObject;
class TableObject;
class ThemeColors;
struct AppearanceProps;
struct ConnectorEnd;
struct DocumentDefaults;
struct DocumentMetadata;
struct FormatDefaults;
struct ResolvedBody;
struct SlideGuide;
struct SlideSize;
struct TextBody;
} // namespace pellavo::model

namespace pellavo::formats {

class AutoStylePool;
class OdfNames;
class OdpEmbeddedSink;
class OdpNamedDefs;
class OdpPartWriter;
class OdpStyleWriter;
class OdpTargetIndex;
class Package;
class StyleSpec;
class XmlPart;
struct ImageProbeInfo;
struct OdpTableAnchor;
struct OdpWriteScope;

// The refusal of a change the patch cannot make in place: the id of the
// entity ("doc" for document-wide parts, a package path for entries) and a
// short reason (a facet name, an object type name, or a code such as
// "anchor", "styles.xml", "preserved.retired").
class OdpPatchUnsupported : public std::exception {
public:
    OdpPatchUnsupported(QString entityId, QString reason);
    [[nodiscard]] const QString& entityId() const { return m_entityId; }
    [[nodiscard]] const QString& reason() const { return m_reason; }
    // "OdpPatchUnsupported(<reason>)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_entityId;
    QString m_reason;
    QByteArray m_what;
};

// What one patch wrote: the XML parts written back and the entries retired.
struct OdpPatchReport {
    std::set<QString> written;
    std::set<QString> retired;
};

// The id of the first theme, master or layout that the diff adds or removes;
// "doc" when there is none.
[[nodiscard]] QString structuralChangeId(const model::PresentationDiff& diff);

// Whether the diff adds or removes a theme, master or layout, or changes the
// master order: changes that no patch makes in place.
[[nodiscard]] bool needsRegeneration(const model::PresentationDiff& diff);

// Package paths an element's subtree refers to through xlink:href (fragments,
// URLs, absolute and parent paths excluded; "./" and one trailing "/" cut;
// percent-decoded), each once, in the order first met.
[[nodiscard]] std::vector<QString> packageRefsOf(const XElement* root);

// Whether refs hold the path or one of its folder names (the text before a "/").
[[nodiscard]] bool isReferencedPath(const QString& path, const std::set<QString>& refs);

// How a patch may go about its work. Every save uses the defaults; tests and
// benchmarks turn the page-local path off to compare it with the whole path.
struct OdpPatchOptions {
    // An edit of objects on a few slides parses only those slides' pages of
    // content.xml (with everything outside the pages) and copies the other
    // pages as they are. Whatever it cannot do exactly goes the whole way.
    bool pageLocal = true;
    // A content.xml smaller than this is parsed whole: it costs little.
    int64_t pageLocalMinBytes = 256 * 1024;
};

class OdpPatcher {
public:
    // Reads nothing until patch(); null anchors are std::invalid_argument.
    OdpPatcher(Package& package, std::shared_ptr<const OdpAnchors> sourceAnchors, model::Presentation baseline,
               model::Presentation edited, model::PresentationDiff diff, MediaBytes mediaBytes,
               OdpPatchOptions options = {});
    ~OdpPatcher();
    OdpPatcher(const OdpPatcher&) = delete;
    OdpPatcher& operator=(const OdpPatcher&) = delete;

    // Runs the whole patch once and returns the package edit; a second call
    // throws std::logic_error. Throws OdpPatchUnsupported for a change without
    // an in-place form, XmlStateError "as âncoras não são deste pacote" for
    // anchors of another package, PackageRejected for unreadable entries.
    PackageEdit patch();

    [[nodiscard]] Package& package() const { return m_package; }
    [[nodiscard]] const OdpAnchors& sourceAnchors() const { return *m_sourceAnchors; }
    [[nodiscard]] const model::Presentation& baseline() const { return m_baseline; }
    [[nodiscard]] const model::Presentation& edited() const { return m_edited; }
    [[nodiscard]] const model::PresentationDiff& diff() const { return m_diff; }
    [[nodiscard]] const OdpPatchReport& report() const { return m_report; }
    // Whether the patch parsed only the pages it edited.
    [[nodiscard]] bool wentPageLocal() const { return m_wentPageLocal; }
    // The anchors for the next save: null until patch() returned; the source
    // anchors themselves after an empty diff.
    [[nodiscard]] std::shared_ptr<const OdpAnchors> anchors() const { return m_anchors; }

    // Fresh trees of the package's parts with every source anchor carried
    // over, a new style sheet over them, and media paths, master page names
    // and retired entries copied.
    [[nodiscard]] std::shared_ptr<OdpAnchors> rereadAnchors() const;
    // The office:automatic-styles child of a part root, made in schema order when missing.
    static XElement& automaticStyles(XElement& root, OdfNames& names);

private:
    using ObjectDiffs = std::vector<const model::EntityDiff*>;
    struct PageLocalRun;
    // Thrown inside a page-local patch at a step that would need the pages it
    // did not parse; the patch then runs again the whole way.
    struct PageLocalDeclined {};

    // The whole patch on the trees setUp() makes.
    PackageEdit run();

    // --- Page-local patches (odp_patch_pages.cpp)
    // Whether the diff only edits objects on slides whose pages can be cut
    // out of content.xml; fills m_local when so.
    bool planPageLocal();
    // rereadAnchors() for content.xml without the untouched pages.
    std::shared_ptr<OdpAnchors> rereadTouchedPages() const;
    // Writes content.xml with the untouched pages put back and sets the
    // page table of the new anchors.
    void writeBackPages();
    // Writes content.xml of a whole patch back and sets the page table of
    // the new anchors, so that the next save may go page-local again.
    void writeBackContent();
    [[noreturn]] static void declinePageLocal();
    // Calls visit for each element of the source content.xml the patch
    // parsed anew (everything but the untouched pages).
    void forEachSourceElement(const std::function<void(const XElement&)>& visit) const;
    // The element lies in a part this patch works on (not in an untouched page).
    bool inWorkingTrees(const XElement& element) const;

    // --- The walk and its checks (odp_patcher.cpp)
    void patchObject(const model::EntityDiff& diff, std::vector<QString>& moved);
    void patchObjectFacets(const model::EntityDiff& diff, XElement* element, OdpPartWriter& writer,
                           std::vector<QString>& moved);
    void patchEntity(const model::EntityDiff& diff);
    void patchLayout(const model::EntityDiff& diff);
    void patchDocumentRoot(const model::EntityDiff& diff);
    void checkDetached();
    // Refuses with the first loss a writer recorded while writing for the patch.
    void refuseLosses(const QString& entityId);
    void writeBack();
    // The working element of an entity; refuses "anchor" when there is none.
    XElement* elementOf(const QString& entityId);
    // The working element of an entity, or null.
    [[nodiscard]] XElement* findElement(const QString& entityId) const;
    // An id not used as draw:id, xml:id or text:id in content.xml or styles.xml.
    QString freshId(const QString& base);
    bool foreignFile();
    [[noreturn]] static void unsupported(const QString& entityId, const QString& reason);
    // Adds the id once, keeping the order of first entry.
    static void addMoved(std::vector<QString>& moved, const QString& id);
    // Sets an attribute of the own namespace with the part's prefix for it.
    void setOwnAttr(XElement& element, QStringView localName, const std::optional<QString>& value);

    // --- Fresh trees, scopes and their callbacks (odp_patch_scopes.cpp)
    void setUp();
    // Anchors over fresh parts: the source's maps with every element passed
    // through carry, a style sheet of the fresh parts, the rest copied. With
    // `touched` (by page), the entries of pages it leaves out are passed on
    // as they are and stay grouped by page.
    std::shared_ptr<OdpAnchors> carriedAnchors(std::shared_ptr<const XmlPart> content,
                                               std::shared_ptr<const XmlPart> meta,
                                               std::shared_ptr<const XmlPart> styles,
                                               const std::function<const XElement*(const XElement*)>& carry,
                                               const std::vector<bool>* touched = nullptr) const;
    std::unique_ptr<OdpWriteScope> partScope(OdfNames& names, AutoStylePool& pool, XElement& root,
                                             const QString& layer, OdpStyleWriter& styles);
    // The scope of an entity's part: styles.xml for objects of layouts and
    // masters (refused "styles.xml" without it), content.xml otherwise.
    OdpWriteScope& scopeFor(const QString& entityId);
    std::optional<std::pair<QString, QString>> namedStyle(const QString& styleId) const;
    // The presentation style and class of a slide placeholder, from its own role where
    // no layout or master placeholder on the master page gives them: the one road for
    // a placeholder added to a page and for one already there (odp_patch_placeholders.cpp).
    std::optional<QString> classStyle(const model::SlideObject& object);
    QString presentationClass(const model::SlideObject& object);
    std::optional<QString> slideHref(const QString& slideId) const;
    QString xmlIdOf(const QString& modelId);
    bool hasTableTemplate(const QString& name) const;
    // An object written into a foreign package as that package means it: what
    // it would otherwise take from defaults another program may not share
    // spelled out (spellDefaults), and a mirrored shape's gradient as the file
    // runs it (appearanceAsWritten). Null (write the object itself) when the
    // package is this program's own or neither applies.
    model::Ref<model::SlideObject> spell(const model::SlideObject& object);
    // Its look, and for a shape with text its frame settings and a list style
    // of nine levels. Null when the package is this program's own, or the object
    // has a named style or a placeholder link, is a picture, a group or kept
    // markup, or is a chart with no look of its own (its frame then shows
    // neither fill nor line).
    model::Ref<model::SlideObject> spellDefaults(const model::SlideObject& object);
    // The look of a shape as this package holds it placed so: in another
    // program's file its gradient mirrored and turned back (odfGradientAsWritten),
    // set on the shape itself where it is inherited; the object's own look in
    // our own files, for other objects and neither mirrored nor turned.
    model::Ref<model::AppearanceProps> appearanceAsWritten(const model::SlideObject& object, const OdfPlacement& at);
    // The theme context of an entity's master (none: the office colours).
    void useColorsOf(const model::Entity* entity);
    // The style:name of the master page of a slide, layout or master.
    std::optional<QString> masterPageOf(const model::Entity& entity) const;
    XmlPart& manifestPart();
    XmlPart* settingsPart();
    const std::set<QString>& mediaRefs();

    // --- Copies of kept objects (odp_patch_kept_copies.cpp)
    // The element of a new copy of a kept object of this document's slides, at
    // the copy's frame, with its embedded objects copied; null when it has no
    // original among the saved slides' objects or its markup cannot be placed.
    XElementPtr keptCopy(const model::PreservedObject& copy, OdpPartWriter& writer);
    // The media type the manifest gives a path, if it lists it.
    std::optional<QString> manifestTypeOf(const QString& path);

    // --- Automatic styles (odp_patch_styles.cpp)
    AutoStylePool& poolOf(const XElement& element);
    std::set<QString> preservedStyleNames() const;
    void pruneReleased(AutoStylePool& pool, XElement& root, const std::set<QString>& kept);
    void dropOrphanFillImages();
    static void releaseStyle(AutoStylePool& pool, const QString& family, const std::optional<QString>& name);
    // The automatic styles an element's own attributes name, released into the pool.
    static void release(const XElement& element, AutoStylePool& pool);
    static void releaseTree(const XElement& element, AutoStylePool& pool);

    // --- Object styles (odp_patch_object_style.cpp)
    // was: the mirrors the element had before this save.
    void restyleObject(XElement& element, const model::SlideObject& before, const model::SlideObject& after,
                       OdpPartWriter& writer, const OdfPlacement& was);
    void patchCornerRadius(XElement& element, const model::SlideObject& after);
    void dropTextStyleFill(XElement& element, OdpPartWriter& writer);

    // --- Geometry and element kinds (odp_patch_geometry.cpp)
    bool needsRewrite(const model::SlideObject& before, const model::SlideObject& after, const XElement& element,
                      OdpPartWriter& writer);
    bool rewriteObject(const model::SlideObject& object, XElement& element, OdpPartWriter& writer);
    bool keepsCustomShape(const model::ShapeObject& shape, const XElement& element) const;
    bool rewritable(const XElement& element, const model::ShapeObject& shape);
    void patchGeometry(const model::SlideObject& after, XElement& element, const model::SlideObject& before);
    void patchShape(const model::SlideObject& before, const model::SlideObject& after, XElement& element,
                    OdpPartWriter& writer);
    void rewriteImage(const model::ImageObject& picture, XElement& element, OdpPartWriter& writer);
    void checkFlip(const model::SlideObject& object, const XElement& element, const model::EmuFrame& frame);
    XElementPtr enhancedGeometryFor(OdpPartWriter& writer, const model::ShapeObject& shape);
    void setDescription(XElement& element, const QString& text, OdfNames& names);
    bool inStyles(const QString& entityId) const;

    // --- Order, insertion and anchors (odp_patch_order.cpp)
    OdpPartWriter& writerFor(const QString& entityId);
    void anchorWritten(const model::SlideObject& object, XElement& element, std::vector<QString>* moved);
    void orderChildren(const QString& containerId);
    void restylePreserved(const model::SlideObject& object, OdpPartWriter& writer);
    std::optional<ImageProbeInfo> imageInfo(const QString& mediaId);
    std::optional<QString> mediaIdOf(const QString& path) const;

    // --- Package entries and the manifest (odp_patch_entries.cpp)
    void restoreRetired();
    void retireUnreferenced();
    void dropUnreferencedAdditions();
    // The names the edited package will hold: the package's entries the edit
    // keeps, plus those it adds.
    std::set<QString> presentNames() const;
    std::set<QString> currentRefs() const;

    // --- Text (odp_patch_text.cpp)
    void patchText(const model::SlideObject& before, const model::SlideObject& after, XElement& element,
                   OdpPartWriter& writer);
    class ParagraphPatch;
    // relist: paragraph keys whose list placement is recomputed though unchanged.
    void patchParagraphs(const QString& objectId, XElement& container, const model::TextBody* before,
                         const model::TextBody& after, const model::ResolvedBody& resolved, OdpPartWriter& writer,
                         AutoStylePool& pool, const std::set<int>& relist = {});
    void relistInherited(const model::Slide& slide);
    void anchorParagraphs(const QString& objectId, XElement& container, const model::TextBody& body);
    void refusePictureBullets(const model::SlideObject& object);

    // --- Connectors (odp_patch_connectors.cpp)
    void patchConnectorKind(const model::ConnectorObject& before, const model::ConnectorObject& after,
                            XElement& element, OdpPartWriter& writer);
    void patchConnectorEnds(const model::ConnectorObject& before, const model::ConnectorObject& after,
                            XElement& element, OdpPartWriter& writer);
    void syncGluePoints();

    // --- Slide pages (odp_patch_slides.cpp)
    void patchSlide(const model::EntityDiff& diff, std::vector<QString>& moved);
    void insertSlide(const model::Slide& slide);
    void orderPages();
    void patchTransition(XElement& page, const model::Slide& slide);
    QString pageIdOf(XElement& page, const QString& slideId);
    StyleSpec pageStyleSpec(const XElement& page, bool automatic);
    void setPageStyle(XElement& page, StyleSpec& spec, AutoStylePool& pool, const std::optional<QString>& oldName);
    StyleSpec copySpec(const StyleSpec& spec);
    void useFooterDecls(XElement& presentation, XElement& page, const model::Slide& slide);

    // --- Placeholders (odp_patch_placeholders.cpp)
    void syncInheritedFrames();
    void fixPlaceholderClasses();
    // (presentation style name, presentation class) of the matching layout or master placeholder.
    std::optional<std::pair<QString, QString>> inheritedClass(const model::SlideObject& object);

    // --- Removal, notes and page timing (odp_patch_removal.cpp)
    void removeElement(const QString& entityId);
    void dropEffectsOn(XElement& page, const std::set<QString>& elementIds);
    void forgetAnchorsIn(const XElement& element);
    void rescueSurvivors(XElement& element);
    void patchNotes(const model::Slide& slide, const model::TextBody* oldNotes);
    void patchPageFill(XElement& page, const model::Ref<model::Fill>& fill, AutoStylePool& pool, OdfNames& names,
                       OdpPartWriter& writer);
    void patchPageTiming(const model::Slide& before, const model::Slide& after, XElement& page);
    void dropLinksTo(const std::set<QString>& pageNames);
    void rewriteMediaTiming(const ObjectDiffs& objectDiffs);

    // --- Master objects on layout pages (odp_patch_master_copies.cpp)
    void syncMasterCopies(const ObjectDiffs& objectDiffs, const ObjectDiffs& otherDiffs);

    // --- Tables (odp_patch_tables.cpp)
    void patchTable(const model::TableObject& before, const model::TableObject& after, XElement& frame,
                    OdpPartWriter& writer);
    void rewriteTable(const model::TableObject& after, XElement& frame, const OdpTableAnchor& anchor,
                      OdpPartWriter& writer);
    void anchorTable(const QString& tableId, XElement& frame);
    void dropCellAnchors(const QString& tableId);
    void dropFallbackImages(XElement& frame, AutoStylePool& pool);

    // --- Media, pictures and charts (odp_patch_media.cpp)
    void patchContent(const model::SlideObject& before, const model::SlideObject& after, XElement& element,
                      OdpPartWriter& writer);
    void patchAction(const model::SlideObject& after, XElement& element, OdpPartWriter& writer);
    void patchMedia(const model::MediaObject& before, const model::MediaObject& after, XElement& frame,
                    OdpPartWriter& writer);
    void patchChart(const model::ChartObject& before, const model::ChartObject& after, XElement& frame);
    // The diagram annotation of a diagram's element set to its frame.
    void patchDiagramFrame(XElement& element, const model::DiagramObject& diagram, const model::EmuFrame& frame,
                           OdfNames& names);
    // The package entry of a media item: the one it has, else a new one.
    std::optional<QString> addMediaItem(const model::MediaItem& item);
    QString addMediaEntry(const model::MediaItem& item, const QByteArray& bytes);

    // --- Themes and masters (odp_patch_theme.cpp)
    void patchTheme(const model::DeckTheme& before, const model::DeckTheme& after, const model::FacetSet& facets);
    void addThemeElements(const model::DeckTheme& theme, XElement& stylesRoot);
    void patchMaster(const model::Master& before, const model::Master& after, const model::FacetSet& facets);
    void patchMasterTextStyles(const model::Master& before, const model::Master& after);
    void replaceStyleProperties(XElement& style, StyleSpec& spec);
    bool writeThemeFonts(const model::DeckTheme& after, const model::DeckTheme& before);

    // --- Named styles, defaults, settings and metadata (odp_patch_document.cpp)
    void patchNamedStyle(const model::NamedStyle& before, const model::NamedStyle& after,
                         const model::FacetSet& facets);
    void patchDefaults(const model::DocumentRoot& before, const model::DocumentRoot& after, const QString& id);
    void patchSettings(const std::vector<model::SlideGuide>& guides);
    void patchPageSize(const model::SlideSize& size);
    void patchMetadata(const model::DocumentMetadata& before, const model::DocumentMetadata& after);

    // Inputs.
    OdpPatchOptions m_options;
    Package& m_package;
    std::shared_ptr<const OdpAnchors> m_sourceAnchors;
    model::Presentation m_baseline;
    model::Presentation m_edited;
    model::PresentationDiff m_diff;
    MediaBytes m_mediaBytes;
    OdpPatchReport m_report;

    std::unique_ptr<PageLocalRun> m_local; // set for a page-local patch
    bool m_wentPageLocal = false;

    // Working state, set once by patch().
    std::shared_ptr<OdpAnchors> m_anchors;
    std::optional<PackageEdit> m_edit;
    std::unique_ptr<OdpTargetIndex> m_fileTargets;
    std::unique_ptr<OdfNames> m_cn;
    std::unique_ptr<OdfNames> m_ownSn; // null without styles.xml
    OdfNames* m_sn = nullptr;          // m_ownSn, else m_cn
    std::unique_ptr<OdpNamedDefs> m_defs;
    std::unique_ptr<OdpStyleWriter> m_styleWriter;       // content.xml
    std::unique_ptr<OdpStyleWriter> m_stylesStyleWriter; // styles.xml
    std::unique_ptr<AutoStylePool> m_contentPool;
    std::unique_ptr<AutoStylePool> m_stylesPool; // null without styles.xml
    std::unique_ptr<OdpWriteScope> m_contentScope;
    std::unique_ptr<OdpWriteScope> m_stylesScope;
    std::unique_ptr<OdpPartWriter> m_contentWriter;
    std::unique_ptr<OdpPartWriter> m_stylesWriter;
    std::unique_ptr<OdpEmbeddedSink> m_charts;
    std::vector<CodecLoss> m_scopeLosses; // what the part writers could not write

    // Lazily filled state.
    std::shared_ptr<XmlPart> m_manifestPart;
    std::shared_ptr<XmlPart> m_settingsPart;
    bool m_settingsRead = false;
    std::optional<std::set<QString>> m_mediaRefs;
    std::optional<std::set<QString>> m_takenIds;
    std::optional<bool> m_foreignFile;
    std::set<QString> m_rewritten;
    std::map<QString, QString> m_freshIds;   // model id -> fresh element id
    std::map<QString, QString> m_addedPages; // slide id -> draw:name of a page added here
    // The drawing-page style last written for a page in this patch.
    std::unordered_map<const XElement*, std::shared_ptr<StyleSpec>> m_pendingPageStyles;
    std::set<QString> m_removedPageNames;
    // Elements written by this patch, kept alive while they wait for their place.
    std::vector<XElementPtr> m_written;
    // The entity whose writing is under way: refusals raised from inside the
    // shared writers name it.
    QString m_current;

    // The theme context colours resolve through.
    model::Ref<model::DeckTheme> m_theme;
    std::unique_ptr<model::ThemeColors> m_themeColors;
    std::unique_ptr<model::ColorMap> m_colorMap;
};

} // namespace pellavo::formats
