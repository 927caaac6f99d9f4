// Saving a PPTX document back into the package it was read from.
//
// The one idea: the anchors of the read (or of the last save) are never
// edited. Every part the patch touches is read afresh from the package once,
// its anchored elements are paired with the fresh tree element by element,
// and all edits go to those working copies. A slide the changes lie on is
// opened first and its tree as opened let go before the working tree is
// built: its anchors are then found by their places in the text both trees
// came from (see releaseEarly). Only parts whose tree changed are
// written again, and an untouched element keeps its source text, so what the
// editor does not model survives byte for byte. A change with no in-place form
// throws PptxPatchUnsupported; nothing of the patch is then written, the
// anchors stay usable, and the caller generates the whole package instead.
//
// A patcher serves one save on the document worker's thread: construct it,
// call patch() once, then take anchors() for the next save into the same file.
#pragma once

#include "formats/codec/document_codec.h"
#include "formats/pptx/pptx_anchors.h"
#include "formats/pptx/pptx_write_refs.h"
#include "formats/xml/xml_tree.h"
#include "model/chart/chart_enums.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pellavo::model {
struct AnimationTimeline;
struct ChartModel;
class ChartObject;
class Fill;
class MediaObject;
class PictureFill;
class ConnectorObject;
class DiagramObject;
class DocumentRoot;
class PreservedObject;
class TableObject;
class TableModel;
class TableOwners;
struct TableCellData;
struct ExtraItem;
class Layout;
class Master;
class DeckTheme;
struct DocumentMetadata;
struct SlideGuide;
class EmuFrame;
class Entity;
class ImageObject;
class Resolver;
class ShapeObject;
class SlideObject;
class Slide;
struct EmuRect;
struct ParagraphAttrs;
struct ParagraphProps;
struct RunProps;
struct StrokeProps;
struct TextBody;
struct TextLevels;
template <class R, class P>
struct ParagraphOf;
using Paragraph = ParagraphOf<RunProps, ParagraphAttrs>;
} // namespace pellavo::model

namespace pellavo::formats {

class Package;
class PptxNames;
class PptxPartWriter;
class PptxWrite;
class PptxTableWriter;

// The c:grouping of a chart group: "percentStacked", "stacked", and for
// clustered "clustered" (column, bar) or "standard" (the other types).
[[nodiscard]] QString chartGroupingName(model::ChartGrouping grouping, model::ChartType type);

// The refusal of a change the patch cannot make in place: the id of the
// entity ("doc" for the document root) and a short reason (a facet name, a
// facet with a detail after a dot, the name of a missing element ...).
class PptxPatchUnsupported : public std::exception {
public:
    PptxPatchUnsupported(QString entityId, QString reason);
    [[nodiscard]] const QString& entityId() const { return m_entityId; }
    [[nodiscard]] const QString& reason() const { return m_reason; }
    // "PptxPatchUnsupported(<reason>)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_entityId;
    QString m_reason;
    QByteArray m_what;
};

// What one patch did to the package. While the patch runs, `added` also counts
// as names in use: a new part never takes one of them.
struct PptxPatchReport {
    std::set<QString> replaced;
    std::set<QString> added;
    std::set<QString> removed;
    // Removed because no live part referred to them any more (also in removed).
    std::set<QString> collected;
    int relationshipsRemoved = 0;
};

class PptxPatcher {
public:
    // The relationships of one part while it is patched: the Relationships
    // root of its relationships part (the source one, or a new one).
    class Rels {
    public:
        // keep: a handle for a root made by the patch (an opened part owns its own).
        explicit Rels(XElement* root, XElementPtr keep = {}) : m_root(root), m_keep(std::move(keep)) {}
        [[nodiscard]] XElement* root() const { return m_root; }
        // The id of the relationship of that type, target and external state;
        // a new one ("rId" + one above the highest number in use) appended
        // when none matches. Existing relationships are never changed.
        QString ensure(const QString& type, const QString& target, bool external = false);
        // The Relationship with that Id, or null.
        [[nodiscard]] XElement* find(const std::optional<QString>& id) const;
        // The Relationship children in document order.
        [[nodiscard]] std::vector<XElement*> relationships() const;

    private:
        XElement* m_root;
        XElementPtr m_keep;
    };

    // The patch's relationship ids for writers of one part: every id handed
    // out goes into that part's one Rels, so two writers of a part share ids.
    // A chart gets new parts of its own. Media without bytes answer nothing:
    // a writer leaves such an object out and its caller must refuse rather
    // than save without it.
    class PatchRefs final : public PptxWriteRefs {
    public:
        PatchRefs(PptxPatcher& patcher, QString part) : m_patcher(patcher), m_part(std::move(part)) {}
        [[nodiscard]] const QString& part() const { return m_part; }

        std::optional<QString> slide(const QString& slideId) override;
        std::optional<QString> image(const QString& mediaId) override;
        std::optional<QString> hyperlink(const QString& address) override;
        std::optional<PptxMediaIds> media(const QString& mediaId, bool video) override;
        std::optional<QString> chart(const model::ChartObject& chart) override;
        std::optional<QString> poster(bool audio) override;

    private:
        PptxPatcher& m_patcher;
        QString m_part;
    };

    // The bytes of a media item, or none.
    using MediaBytesFn = MediaBytes;

    // Reads nothing until a lookup or patch() needs it; null anchors are
    // std::invalid_argument.
    PptxPatcher(Package& package, std::shared_ptr<const PptxAnchors> baselineAnchors, model::Presentation baseline,
                model::Presentation current, model::PresentationDiff diff, MediaBytesFn mediaBytes);
    ~PptxPatcher();
    PptxPatcher(const PptxPatcher&) = delete;
    PptxPatcher& operator=(const PptxPatcher&) = delete;

    // Runs the whole patch once and returns the package edit; a second call
    // throws std::logic_error. Throws PptxPatchUnsupported for a change without
    // an in-place form; XmlStateError / std::logic_error for broken state
    // (anchors of another package: "as âncoras não são deste pacote");
    // PackageRejected for entries that cannot be read. After it returns,
    // anchors() holds the anchors for the next save.
    PackageEdit patch();

    [[nodiscard]] Package& package() const { return m_package; }
    [[nodiscard]] const PptxAnchors& baselineAnchors() const { return *m_baselineAnchors; }
    [[nodiscard]] const model::Presentation& baseline() const { return m_baseline; }
    [[nodiscard]] const model::Presentation& current() const { return m_current; }
    [[nodiscard]] const model::PresentationDiff& diff() const { return m_diff; }
    [[nodiscard]] const MediaBytesFn& mediaBytes() const { return m_mediaBytes; }
    [[nodiscard]] const PptxPatchReport& report() const { return m_report; }
    [[nodiscard]] PptxPatchReport& report() { return m_report; }
    // The anchors for the next save; null until patch() returned. With an
    // empty diff they are the baseline anchors themselves (same pointer).
    [[nodiscard]] const std::shared_ptr<const PptxAnchors>& anchors() const { return m_anchors; }

    // --- Lookups shared by the patch steps ---

    // The working copy of a package entry, read and paired with its anchored
    // part once per patch. PackageRejected when the entry cannot be read.
    XmlPart& openPart(const QString& entryName);
    // The working counterpart of an anchored element; an element made in
    // memory outside every anchored part is its own counterpart. Throws
    // std::logic_error "as âncoras não são deste pacote" otherwise.
    XElement* working(const XElement* element);
    // The working counterpart of an element of an opened anchored part, or
    // null (not opened, or no counterpart). A part read from the anchored
    // tree's own text pairs the rest of its tree only as it is asked for,
    // one level at a time, by the elements' places in that text.
    XElement* pairedOf(const XElement* element);
    // The counterpart's element child that starts at `start` of the old
    // element `level` (paired already), as those children stood when the
    // level was first reached; null for none.
    XElement* pairedChildAt(const XElement* level, int64_t start);
    // The working element an anchor of a part let go early stood for: the
    // entity's element, text body or style (by key); null when the key is of
    // no such part.
    XElement* earlyAnchored(PptxAnchors::WrittenAnchor::Map map, const QString& key);
    // The live element of an entity: none once removed, the one written by
    // this patch, else the anchored one's working counterpart.
    XElement* elementOf(const QString& entityId);
    // elementOf, refusing with "anchor" when there is none.
    XElement* requireElement(const QString& entityId);
    // The part that holds an entity (slide, layout, master, theme), made by
    // this patch or anchored.
    [[nodiscard]] std::optional<QString> partOf(const QString& entityId) const;
    // The root element of a part: new, restored or opened.
    XElement* partRoot(const QString& entryName);
    // The namespace prefixes for elements built into a part (cached per part).
    PptxNames& namesFor(const QString& entryName);
    // The cNvPr id of an object in a part: its element's own id, else the one
    // handed out earlier in this patch, else one above the highest in the part.
    int shapeIdFor(const QString& entryName, const QString& entityId);
    // The root of the working presentation part.
    XElement* presentationRoot();
    // Throws PptxPatchUnsupported(entityId, facet).
    [[noreturn]] static void refuse(const QString& entityId, const QString& facet);

    // --- Relationships, content types and part names ---

    // The relationships of a part (the empty name: of the package), made on
    // first request and shared by every later step of the patch.
    Rels& relsOf(const QString& partName);
    // The entry name of an internal relationship's target, or none.
    std::optional<QString> relationshipTarget(const QString& partName, const std::optional<QString>& id);
    // The Types root of the working "[Content_Types].xml".
    XElement* contentTypesRoot();
    // A local name qualified with the prefix of the Types element.
    QString typesName(QStringView localName);
    void setOverride(const QString& partName, const QString& contentType);
    void removeOverride(const QString& partName);
    // Inserts a Default for the extension when none exists (after the last
    // Default, else first).
    void ensureDefault(const QString& extension, const QString& contentType);
    bool hasRelsDefault();
    // Forgets a part made by this patch, or removes a package part (with its
    // relationships part and their Overrides).
    void removePart(const QString& partName);
    // Registers a new XML part: its root, content type and Override.
    void addXmlPart(const QString& partName, XElementPtr root, const QString& contentType);
    // prefix + n + suffix for the smallest n from 1 whose name is not taken.
    // Reserves nothing: register the name before asking for the next one.
    QString freshName(const QString& prefix, const QString& suffix);
    bool nameTaken(const QString& name);
    // Removes the DrawingML children with one of the local names and inserts
    // the new element (if any) at its schema place.
    static void replaceDrawingChildren(XElement& element, std::initializer_list<QStringView> localNames,
                                       XElementPtr newElement, XOrder order);
    // Writers bound to a part: their relationship ids land in that part's
    // relationships, their shape ids come from shapeIdFor.
    PptxWrite writeFor(const QString& partName);
    std::unique_ptr<PptxPartWriter> partWriterFor(const QString& partName);
    PatchRefs& refsFor(const QString& partName);
    // The package entry that holds a media item's bytes: one stored by this
    // patch, else the anchored entry, else the item's own package entry, as
    // long as the patch does not remove it, else a new stored entry of the
    // item's bytes; none without bytes or a known clip format.
    std::optional<QString> mediaEntryOf(const QString& mediaId);
    // Keeps the newest retired slides within 64 MiB all together: walking
    // from the last entered, every one at which the total goes over is dropped.
    static void trimRetiredSlides(OrderedTextMap<PptxRetiredSlide>& slides);
    // Takes the unsettled anchors of a save over to the parts as the written
    // package holds them: the part of that name in `read` (the trees a check
    // read back from it), else the part read from `written`. An anchor with no
    // element of the same name at its place is dropped: its entity is then
    // written anew when it next changes.
    static void settle(PptxAnchors& anchors, Package& written,
                       const OrderedTextMap<std::shared_ptr<const XmlPart>>* read);
    // Lets go of the trees `opened` holds of the parts that `next` (the
    // anchors a patch from them gave) waits to settle: their anchors wait as
    // places in the text the package held, to be settled over that package
    // again should a save start from `opened` once more.
    static void release(PptxAnchors& opened, PptxAnchors& next);
    // Relationships of removed OLE objects and controls' VML drawings.
    void dropLegacyDrawings();
    // Schedules the drawing relationship of a diagram frame for removal.
    void releaseDiagramDrawing(const XElement& element, const QString& partName);
    // Relationships nothing refers to, and the parts nothing reaches.
    void dropUnreferenced();
    [[nodiscard]] bool mayHaveLostRelationship(const QString& name, const XmlPart& part);
    [[nodiscard]] std::map<QString, std::vector<QString>> relationshipTargets();
    void eraseKeptRelationships(const QString& part, std::set<QString>& ids) const;
    [[nodiscard]] QString entryNameOf(const QString& name) const;

    // Style resolution over the current and the baseline presentation, made
    // on first use.
    model::Resolver& currentResolver();
    model::Resolver& baselineResolver();

    // --- object facets (changed objects, shapes, transforms, opacity, text bodies and runs)
    // One changed slide object patched in place (a step of the walk): each
    // changed facet goes to its edit of the object's source element. Refuses
    // with the object's id and a short reason for a change without an
    // in-place form.
    void patchObject(const model::EntityDiff& diff);
    // The part of an entity or, for a slide object, of its container, in
    // presentation; none when the patch knows no part for it.
    [[nodiscard]] std::optional<QString> partOfContainer(const QString& entityId,
                                                         const model::Presentation& presentation) const;
    // The part of an object's container in the current document, else in the
    // baseline; refuses with "part".
    QString partOfObject(const QString& objectId);
    // A fresh element for an object as the part writer writes it (named style
    // resolved, opacity folded), recorded as the object's live element with
    // its text registered. The children of a group or diagram follow: all of
    // them with `all`, else only those new in this save.
    XElementPtr writeObject(const model::SlideObject& object, const QString& partName, bool all = false);
    // Containers whose children are put in model order at the end (no repeats).
    void reorderLater(const QString& containerId);

    // Transforms. patchFrame writes the object's frame into its a:xfrm (or
    // moves and scales every transform of a graphic frame, chart or kept
    // object); refuses "geometry" without shape or group properties.
    void patchFrame(const model::SlideObject& before, const model::SlideObject& after, XElement& element,
                    const QString& partName);
    // One frame into an existing a:xfrm or p:xfrm; the child space of a group
    // when given. Other attributes and children stay.
    void patchXfrm(XElement& xfrm, const model::EmuFrame& frame, const QString& partName,
                   const model::EmuRect* childSpace);
    void patchFrameTransforms(XElement& element, const std::optional<model::EmuFrame>& before,
                              const model::EmuFrame& after, const QString& partName);
    // The element's transforms in document order (both branches of an
    // mc:AlternateContent).
    [[nodiscard]] static std::vector<XElement*> transformsOf(XElement& element);

    // Shape properties and content.
    void patchShapeGeometry(const model::SlideObject& object, XElement* properties, const QString& partName);
    void patchAppearance(XElement& properties, const model::SlideObject& before, const model::SlideObject& after,
                         XElement& element, const QString& partName);
    void patchLine(XElement& properties, const model::StrokeProps& before, const model::StrokeProps& after,
                   const QString& partName, const QString& objectId);
    // Also the borders of table cells, with the table's id as owner.
    void patchLineElement(XElement& line, const model::StrokeProps& before, const model::StrokeProps& after,
                          const QString& partName, const QString& ownerId);
    void patchContent(const model::SlideObject& before, const model::SlideObject& after, XElement& element,
                      const QString& partName);
    void patchConnectorEnds(const model::ConnectorObject& before, const model::ConnectorObject& after,
                            XElement& element, const QString& partName);
    void patchPicture(const model::ImageObject& before, const model::ImageObject& after, XElement& element,
                      const QString& partName);
    void patchDiagramAnnotation(XElement& group, const model::DiagramObject& diagram, PptxNames& names);

    // Non-visual properties.
    void patchBehavior(const model::SlideObject& before, const model::SlideObject& after, XElement& element,
                       const QString& partName);
    // noMove and noResize of the object's lock element (made when needed).
    void patchLocks(XElement& element, const model::SlideObject& object, const QString& partName);
    // Puts, replaces or (extension null) removes the a:ext of that uri in the
    // a:extLst of a p:cNvPr.
    void setExtension(XElement& cNvPr, const QString& uri, XElementPtr extension, const QString& partName);
    void patchPlaceholder(XElement& element, const model::SlideObject& after, const QString& partName);
    // The anchored p:style of the object's named style copied in, or removed.
    void patchStyle(XElement& element, const model::SlideObject& after);

    // Text. A text id is the object id, "notes:" + slide id, or a cell key.
    void patchShapeText(const model::SlideObject& before, const model::ShapeObject& after, XElement& element,
                        const QString& partName);
    // Writes `after` into a text body element holding `before` (null: none),
    // keeping what the model does not describe; subject names refusals.
    void patchTextBody(const QString& textId, XElement& body, const model::TextBody* before,
                       const model::TextBody& after, const QString& partName, const QString& subject);
    void patchParagraphs(const QString& textId, XElement& body, const model::TextBody* before,
                         const model::TextBody& after, const QString& partName, const QString& subject);
    // Paragraph key to live a:p: written by this patch, else anchored.
    std::vector<std::pair<int, XElement*>> sourceParagraphs(const QString& textId);
    // The live text body of a text id; none once dropped.
    XElement* liveTextBody(const QString& textId);
    // Records a body written by this patch, pairing its a:p with the
    // paragraphs of text by position.
    void registerText(const QString& textId, XElement& body, const model::TextBody& text);
    // The text id's source text is gone (body removed).
    void dropText(const QString& textId);
    void patchListStyle(XElement& listStyle, const model::TextLevels& before, const model::TextLevels& after,
                        const QString& partName);
    void patchParagraphProps(XElement& element, const model::ParagraphProps& before,
                             const model::ParagraphProps& after, const QString& partName);
    void patchRunProps(XElement& element, const model::RunProps& before, const model::RunProps& after,
                       const QString& partName, bool withLink = true);
    // Refuses ("text.footerField") a footer field the file cannot keep.
    void checkFooterFields(const QString& subject, const model::TextBody* body,
                           const model::SlideObject* object = nullptr);
    // One changed paragraph edited in its source a:p.
    void patchParagraph(XElement& p, const model::Paragraph& before, const model::Paragraph& after,
                        const QString& partName, const QString& subject);
    // (end of object facets)

    // --- additions (slides, objects, media, backgrounds)
    // A slide without a part in the package: a retired one put back byte for
    // byte when nothing changed it, else a fresh part written from the model;
    // either way listed in the presentation's slide list.
    void addSlide(const model::EntityDiff& diff);
    [[nodiscard]] bool canRestore(const PptxRetiredSlide& retired, const model::Slide& slide);
    void restoreSlide(const PptxRetiredSlide& retired, const model::Slide& slide);
    // Whether a retired object carries content only its source XML holds.
    [[nodiscard]] static bool holdsPreserved(const PptxRetiredSlide& retired);
    // The presentation relationship and a p:sldId (one above the highest in use).
    void listSlide(const QString& slideId, const QString& slidePart);
    // Kept foreign diagrams whose change needs them written anew as groups.
    std::set<QString> diagramsToRewrite(const std::vector<const model::EntityDiff*>& objectDiffs);
    [[nodiscard]] bool isRewritableDiagram(const QString& diagramId);
    void rewriteDiagram(const QString& diagramId);
    // An object new in this save, written into the part of its container
    // unless its new container brings it along.
    void addObject(const model::EntityDiff& diff);
    // A slide's, layout's or master's background (none: the theme's) written
    // into the p:cSld of root; a picture fill over a picture fill is edited in place.
    void patchBackground(XElement& root, const model::Fill* fill, const QString& partName, const QString& subject,
                         const model::Fill* was = nullptr);
    // Picture, opacity, crop and mode of a source a:blipFill; the rest stays.
    void patchPictureFill(XElement& blipFill, const model::PictureFill& before, const model::PictureFill& after,
                          const QString& partName, const QString& subject);
    // The "video"/"audio" and media relationship ids of a clip; none without an entry.
    std::optional<PptxMediaIds> mediaRelationships(const QString& partName, const QString& mediaId, bool video);
    // An image relationship to the placeholder poster of the kind, stored once per patch.
    QString posterPlaceholder(const QString& partName, bool audio);
    // The media and poster references of a source p:pic of a clip.
    void patchMedia(const model::MediaObject& before, const model::MediaObject& after, XElement& element,
                    const QString& partName);
    // (end of additions)

    // --- charts
    // A changed chart edited in its own part (found through the frame's chart
    // relationship); its workbook is replaced, kept or added as its data
    // demands. A part without the shape the edit needs refuses with the reason.
    void patchChart(const model::ChartObject& before, const model::ChartObject& after, XElement& frame,
                    const QString& slidePart);
    // The parts of a chart new to the package (chart part and workbook, first
    // free numbers) and the id of the chart relationship from sourcePart.
    QString addChartParts(const QString& sourcePart, const model::ChartObject& chart);
    // Whether a save keeps the workbook: the sheet holds the categories (or X
    // values), the series names and the values, nothing else.
    [[nodiscard]] static bool sameChartData(const model::ChartModel& a, const model::ChartModel& b);
    // A binary entry new in this save (an .xlsx gets its Default content type).
    void addEntry(const QString& name, QByteArray bytes);
    // New bytes for a package entry.
    void replaceEntry(const QString& name, QByteArray bytes);
    // A relationship of an edited part that stays though nothing in the part
    // names it any more.
    void keepRelationship(const QString& partName, const QString& relationshipId);
    // (end of charts)

    // --- slides (changed slides, child order, removed objects, transitions, notes, timing)
    // A changed slide patched facet by facet in its own part (a step of the walk).
    void patchSlide(const model::EntityDiff& diff);
    // Puts the child elements of a container back into the model's order;
    // elements the model does not know keep their places.
    void reorderChildren(const QString& containerId);
    // The element that holds a container's child elements: a group's own
    // p:grpSp, else the p:spTree of its p:cSld; null when there is none.
    XElement* childListOf(const QString& containerId);
    // Takes a removed object's element out of its part with its animations,
    // diagram drawing and legacy shapes.
    void removeObject(const model::EntityDiff& diff);
    // Removes the effects that aim at the shape, the time nodes left empty by
    // that and its build entries; the whole p:timing when nothing is left.
    // False when the slide has no p:timing.
    static bool removeAnimationsOf(XElement& root, const QString& shapeId);
    // A slide's timeline written into its existing p:timing, clip playback
    // kept across; refuses "animation" when the file's timing does not allow it.
    void patchTiming(const QString& slideId, const QString& partName, XElement& root,
                     const model::AnimationTimeline& baseline, const model::AnimationTimeline& timeline);
    // The speaker notes of a changed slide written into its notes part; old
    // notes are the baseline slide's (null for none).
    void patchNotes(const model::Slide& slide, const model::TextBody* oldNotes);
    // The package's notes master: made once per patch, with a theme of its
    // own and its entry in the presentation's list, when the package has none.
    QString notesMaster();
    // (end of slides)

private:
    // Steps of the walk, in order.
    void patchOther(const model::EntityDiff& diff);
    // The document root against its state before (null: the root of a new, empty deck).
    void patchDocumentRoot(const model::DocumentRoot* before, const model::DocumentRoot& after,
                           const std::vector<model::Facet>& facets);
    void patchSlideSize(const model::DocumentRoot& before, const model::DocumentRoot& after);
    // Colours, fonts and the name of a theme written into its part.
    void patchTheme(const model::DeckTheme& before, const model::DeckTheme& after,
                    const std::vector<model::Facet>& facets);
    // The core properties part: made with its package relationship when the
    // package has none, else each changed property set, replaced or removed.
    void patchCoreProperties(const model::DocumentMetadata& before, const model::DocumentMetadata& after);
    // One core property; a date is written in its W3CDTF form (none removes it).
    static void setCoreProperty(XElement& root, const QString& namespaceUri, QStringView prefix,
                                QStringView localName, const QString& before, const QString& after,
                                bool date = false);

public:
    // The guide extension of the presentation part: removed with no guides
    // (with the extension list once empty), else made or replaced.
    static void patchGuideExtension(XElement& presentation, PptxNames& names,
                                    const std::vector<model::SlideGuide>& guides);
    // The view properties' guide list replaced; false, and nothing changed,
    // when the part has none.
    static bool patchViewGuides(XElement& viewRoot, PptxNames& names, const std::vector<model::SlideGuide>& guides);

private:
    // Masters and layouts in their parts; an added layout gets a new part and a
    // deleted one loses its part; both relist their master's layouts.
    void patchLayout(const model::Layout& before, const model::Layout& after, const std::vector<model::Facet>& facets);
    void addLayout(const model::Layout& layout);
    void removeLayout(const model::Layout& layout);
    void patchMaster(const model::Master& before, const model::Master& after, const std::vector<model::Facet>& facets);
    // The master's p:sldLayoutIdLst rebuilt in model order: kept entries keep
    // their ids, new layouts take ids above every id in use.
    void relistLayouts(const QString& masterId);
    void relistLater(const QString& masterId);
    // The child of that DrawingML (a:) or PresentationML (p:) name, made and
    // put in its schema place when missing.
    static XElement& drawingChild(XElement& parent, QStringView name, PptxNames& names, XOrder order);
    static XElement& presentationChild(XElement& parent, QStringView name, PptxNames& names, XOrder order);

    // A kept foreign object's element for a target part, made from its kept
    // markup; refuses "preserved." + kind where it cannot be remade there.
    XElementPtr fragmentOf(const model::PreservedObject& object, const QString& targetPart);
    // A copy of a part (and, recursively, of the parts it refers to, media
    // shared) for a duplicated kept object; copies maps sources to copies.
    QString copyPart(const QString& source, std::map<QString, QString>& copies, const model::PreservedObject& object);
    [[nodiscard]] static bool isMediaRelationship(const QString& type);

    // --- tables: the frame follows the grid; rows, columns and cells that
    // still exist keep their elements. Cell keys are the table id, "#cell:",
    // row and column.
    struct CellAnchors {
        XElement* body = nullptr;
        std::vector<std::pair<int, XElement*>> paragraphs;
    };
    void patchTable(const model::TableObject& before, const model::TableObject& after, XElement& frameElement,
                    const QString& partName, bool geometryChanged);
    void patchTableContent(const QString& tableId, const model::TableModel& before, const model::TableModel& after,
                           XElement& frameElement, const QString& partName);
    void patchTableProperties(XElement& table, const model::TableModel& before, const model::TableModel& after,
                              PptxTableWriter& writer, const QString& tableId);
    void patchCell(const QString& tableId, const QString& key, XElement& cell, const model::TableModel& before,
                   int oldRow, int oldColumn, const model::TableModel& after, int row, int column,
                   const model::TableOwners& oldOwners, const model::TableOwners& newOwners,
                   const std::optional<CellAnchors>& anchors, PptxTableWriter& writer, const QString& partName);
    // Row or column markup re-applied when its items changed (the size
    // attribute and a row's cells stay).
    // False when a kept element no longer parses (nothing may be dropped silently).
    [[nodiscard]] static bool applyTableExtras(XElement& element, const std::vector<model::ExtraItem>& before,
                                 const std::vector<model::ExtraItem>& after, QStringView sizeAttribute,
                                 QStringView attributeKey, QStringView elementKey);
    // The cell's own kept items: every PPTX item but its row's and column's.
    [[nodiscard]] static std::vector<model::ExtraItem> cellExtras(const model::TableCellData& cell);
    void registerCellText(const QString& key, XElement& cell, const model::TextBody& body);
    void registerTableText(const QString& tableId, const model::TableModel& model, XElement& frameElement);
    std::optional<CellAnchors> cellAnchors(const QString& key);
    void registerAnchors(const QString& key, const CellAnchors& anchors);

public:
    // Puts the elements, as one block and in order, where the children that
    // pass the test stood (else before a:extLst, else at the end); nothing
    // changes when they already stand so.
    static void replaceMatching(XElement& parent, const std::function<bool(const XElement&)>& test,
                                std::vector<XElementPtr> elements);

private:
    // The part and root element of a slide, layout or master; refuses with
    // "part" or "anchor" when either is missing.
    std::pair<QString, XElement*> requirePartAndRoot(const QString& id);
    // A new slide, layout or master part: the root with the three namespace
    // declarations and the attributes, a p:cSld (named when the name is not
    // empty) holding an empty shape tree, registered for the entity.
    XElement& newSheetPart(const QString& id, const QString& part, QStringView rootName,
                           XElement::AttributeList attributes, const QString& name, const QString& contentType);
    // Level lists equal by content (the same object, or equal default level and entries).
    [[nodiscard]] static bool sameLevels(const model::Ref<model::TextLevels>& a,
                                         const model::Ref<model::TextLevels>& b);
    void retimeTextAnimations(const std::vector<const model::EntityDiff*>& objectDiffs);
    void removeSlide(const model::EntityDiff& diff);
    void reorderSlideList();
    void syncMediaTiming(const std::vector<const model::EntityDiff*>& objectDiffs);
    void patchAppProperties();
    // The end of a patch: the package edit and the next anchors, in the steps
    // below over the work they share.
    void finish();
    struct Finishing;
    void writeChangedParts(Finishing& work);
    void writeRemovedAndNewParts(Finishing& work);
    void carryPartsOver(Finishing& work);
    void carryAnchorsOver(Finishing& work);
    void moveAnchorsToWorking(Finishing& work, const PptxAnchors::WrittenPart& starts, const XmlPart& working);
    void settleWrittenPart(Finishing& work, const QString& name);
    void leaveEarlyPartsUnsettled(Finishing& work);
    // The element's working counterpart, or the element itself when it has none.
    const XElement* workingOrSelf(const XElement* element);
    // Points each anchor of `map` that `moves` picks at its element's working
    // counterpart, where that is another element.
    template <class Moves>
    void toWorkingCounterparts(OrderedTextMap<const XElement*>& map, const Moves& moves);
    // Lets the open document's tree of a part go before the part's new text
    // is written from its working tree (which shares the text both were read
    // from): the open document's anchors into it wait as places in that
    // text, to be settled over the package again should a save start from it
    // once more, and the same places are returned for the next anchors. None,
    // and nothing let go, when an anchor has no place in the text.
    std::optional<PptxAnchors::WrittenPart> releaseOpened(const QString& partName);
    // Lets the open document's tree of a slide part go as the part is opened,
    // before any of its working tree is built, so the two are never held at
    // once; what the patch reads of the tree as opened is kept first (see
    // EarlyPart). False, and nothing let go, when the part cannot be.
    bool releaseEarly(const QString& partName);
    // Opens the slide parts the changes lie on before any step of the patch
    // reads them, letting each one's tree as opened go (releaseEarly): no
    // element of those trees is handed out before they go.
    void releaseTouchedSlides();

    // What the patch needs of a part whose tree as opened went early: the
    // anchors by their places in the text both trees were read from, the
    // timing targets as the part was opened, and copies of its styles.
    struct EarlyPart {
        PptxAnchors::WrittenPart starts;
        XElement* root = nullptr; // of the working tree, once read
        std::unordered_map<QString, int64_t> elements, textBodies, styles;
        std::unordered_map<QString, std::vector<std::pair<int, int64_t>>> paragraphs;
        std::shared_ptr<std::unordered_map<QString, QString>> objectOfShape; // first anchored keeps the id
        std::shared_ptr<std::unordered_map<QString, std::vector<int>>> paragraphKeys;
        std::unordered_map<QString, XElementPtr> styleCopies;
        // Places already looked up, and the wide levels' children by start.
        std::unordered_map<int64_t, XElement*> found;
        std::unordered_map<const XElement*, std::vector<XElement*>> levels;
    };
    // The early part holding an anchor of that map and key, or null.
    EarlyPart* earlyPartOf(PptxAnchors::WrittenAnchor::Map map, const QString& key);
    // The working element starting at the place `at` of the early part's text; null for none.
    static XElement* earlyWorkingAt(EarlyPart& early, int64_t at);

    // The slide list: p:sldId elements of the working presentation part to slide ids.
    std::vector<std::pair<XElement*, QString>> slideListIds();
    std::optional<PptxRetiredSlide> retireSlide(const QString& slideId, const QString& slidePart,
                                                const std::optional<QString>& notesPart);
    bool isRemoved(const QString& name) const { return m_removedParts.count(name) != 0; }

    Package& m_package;
    std::shared_ptr<const PptxAnchors> m_baselineAnchors;
    model::Presentation m_baseline;
    model::Presentation m_current;
    model::PresentationDiff m_diff;
    MediaBytesFn m_mediaBytes;
    PptxPatchReport m_report;
    std::shared_ptr<const PptxAnchors> m_anchors;
    std::optional<PackageEdit> m_edit;
    OrderedTextMap<std::shared_ptr<XmlPart>> m_parts;
    PptxAnchors::ElementPairs m_working;
    // Roots of the anchored trees whose parts were read from their own text,
    // and, for each element of those trees whose children were reached, its
    // counterpart's element children by their starts in the text. A level of
    // a quarter of a million shapes costs a sorted list, not a pair per shape.
    std::unordered_set<const XElement*> m_lazyRoots;
    PptxAnchors::LevelStarts m_pairedLevels;
    std::map<QString, EarlyPart> m_early;
    bool m_releasingEarly = false;
    // A working tree read from the anchored tree's text leaves the children of
    // its deep elements unbuilt from this length on, and of any element that long.
    static constexpr int64_t kWorkingDeferLength = int64_t(64) << 10;
    OrderedTextMap<std::unique_ptr<Rels>> m_relsByPart;
    OrderedTextMap<XElementPtr> m_newParts;
    OrderedTextMap<QString> m_newContentTypes;
    std::unordered_map<QString, std::unique_ptr<PptxNames>> m_names;
    std::unordered_map<QString, int> m_maxShapeIds;
    std::unordered_map<QString, int> m_newShapeIds;
    std::set<QString> m_removedParts;
    OrderedTextMap<XElementPtr> m_newElements;
    OrderedTextMap<QString> m_newPartOf;
    std::set<QString> m_removedIds;
    OrderedTextMap<XElementPtr> m_newBodies;
    OrderedTextMap<std::vector<std::pair<int, XElementPtr>>> m_newParagraphs;
    std::set<QString> m_staleText;
    OrderedTextMap<QString> m_newMedia;
    OrderedTextMap<QString> m_newNotes;
    XmlPart* m_contentTypes = nullptr;
    std::vector<QString> m_reorder; // insertion order, no repeats
    std::optional<std::set<QString>> m_usedMediaPaths;
    std::optional<QString> m_newCoreProperties;
    std::optional<QString> m_newNotesMaster;
    std::unordered_map<const XElement*, QString> m_newSlideIds;
    OrderedTextMap<std::shared_ptr<XmlPart>> m_restoredParts;
    std::set<QString> m_restoredSlides;
    OrderedTextMap<std::pair<QString, std::optional<QString>>> m_removedSlides;
    std::vector<QString> m_relistMasters; // insertion order, no repeats
    std::vector<std::pair<QString, QString>> m_dropRelationships;
    OrderedTextMap<std::set<QString>> m_removedLegacyIds;
    // Part roots that removed objects found without a p:timing.
    std::unordered_set<const XElement*> m_rootsWithoutTiming;
    std::unordered_map<QString, std::unique_ptr<PatchRefs>> m_refs;
    std::set<std::pair<QString, QString>> m_keptRelationships;
    std::unique_ptr<model::Resolver> m_currentResolver;
    std::unique_ptr<model::Resolver> m_baselineResolver;
};

} // namespace pellavo::formats
