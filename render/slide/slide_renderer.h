// Slides, layout and master pages, single objects and speaker notes as draw lists.
//
// The renderer decides which objects are drawn, in which order and with which field
// texts; the object builders decide what each looks like. Two caches make a redraw
// cheap: ops per object, valid while the resolver hands out the very same resolved
// object (and, for text with fields, the same field texts and layout context), and
// whole draw lists per page, valid while every object list and the background are
// the same. An unchanged slide therefore yields the very same DrawList. One renderer
// per drawing component; interface thread only.
#pragma once

#include "model/base/identity_token.h"
#include "model/base/ref.h"
#include "model/document/document_root.h"
#include "model/geometry/box.h"
#include "model/geometry/vec2.h"
#include "model/objects/placeholder.h"
#include "render/build/slide_fields.h"
#include "render/drawlist/draw_list.h"
#include "render/text/text_layout_context.h"

#include <QString>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pellavo::model {
class Fill;
class Presentation;
class ResolveCache;
class Resolver;
class SlideObject;
struct ResolvedObject;
} // namespace pellavo::model

namespace pellavo::render {

class SlideTextLayouter;

using OpList = std::shared_ptr<const std::vector<DrawOpRef>>;
using DrawListRef = std::shared_ptr<const DrawList>;
using ExcludedIds = std::set<QString>;

struct NotesDrawing {
    std::vector<DrawOpRef> ops;
    bool overflow = false;
};

class SlidePainter {
public:
    virtual ~SlidePainter() = default;
    [[nodiscard]] virtual DrawListRef renderSlide(const model::Presentation& document, const QString& id,
                                                  const ExcludedIds& excluding = {}) = 0;
    [[nodiscard]] virtual DrawListRef drawObject(const model::Presentation& document, const QString& objectId) = 0;
    [[nodiscard]] virtual NotesDrawing renderNotes(const model::Presentation& document, const QString& slideId,
                                                   const model::Box& frame) = 0;

    // What caches keyed by this painter's identity hold instead of its address.
    [[nodiscard]] const std::shared_ptr<const int>& identity() const { return m_identity.held(); }

private:
    model::IdentityToken m_identity;
};

class SlideRenderer final : public SlidePainter {
public:
    static constexpr size_t kSlideCacheCapacity = 512;

    SlideRenderer(FieldValues fieldValues, SlideTextLayouter& layouter);
    ~SlideRenderer() override;
    SlideRenderer(const SlideRenderer&) = delete;
    SlideRenderer& operator=(const SlideRenderer&) = delete;

    // A slide with its layout's and master's objects, footers and background, or a
    // layout or master page. Throws std::logic_error for an id naming nothing or
    // another kind of entity.
    [[nodiscard]] DrawListRef renderSlide(const model::Presentation& document, const QString& id,
                                          const ExcludedIds& excluding = {}) override;
    // One object on the page box, without background; the slide cache is not used.
    [[nodiscard]] DrawListRef drawObject(const model::Presentation& document, const QString& objectId) override;
    // The speaker notes of a slide laid out in `frame`, clipped to it.
    [[nodiscard]] NotesDrawing renderNotes(const model::Presentation& document, const QString& slideId,
                                           const model::Box& frame) override;

    // Lets go of what was kept for one slide alone: its pages, its objects' ops and
    // resolutions, and its field texts' drawing of master and layout objects. The
    // masters' and layouts' own drawing stays. For callers that draw each slide
    // once (exports), so that what they keep does not grow with the deck.
    void forgetSlide(const model::Presentation& document, const QString& slideId);

    // The ops of one object (a container's children grouped), from the object cache
    // while still valid.
    [[nodiscard]] OpList objectOps(const model::Presentation& document, model::Resolver& resolver,
                                   const model::SlideObject& object, const SlideFields* fields,
                                   const ExcludedIds& excluding, const TextLayoutContext& context,
                                   std::optional<model::PlaceholderFamily> footerOf = std::nullopt);

    // The resolved background of a slide or page: its own, else its layout's, else
    // its master's, else opaque white; theme colours settled.
    [[nodiscard]] static model::Ref<model::Fill> backgroundFillOf(model::Resolver& resolver, const QString& id);

    [[nodiscard]] SlideFields fieldsFor(const model::Presentation& document, const model::Slide& slide) const;

    [[nodiscard]] int64_t buildCount() const { return m_buildCount; }
    [[nodiscard]] size_t slideCacheSize() const { return m_slideOrder.size(); }
    [[nodiscard]] size_t objectCacheSize() const { return m_objectCache.size(); }
    // Whether a page key ("id", or "id|a,b" with exclusions) is in the slide cache.
    [[nodiscard]] bool hasPage(const QString& key) const { return m_slideIndex.count(key) != 0; }
    [[nodiscard]] SlideTextLayouter& layouter() const { return m_layouter; }
    [[nodiscard]] const FieldValues& fieldValues() const { return m_fieldValues; }

private:
    struct ObjectEntry {
        model::Ref<model::ResolvedObject> resolved;
        QString fieldsKey;
        TextLayoutContext context;
        OpList ops;
        std::vector<OpList> childLists;
    };
    struct SlideEntry {
        std::vector<OpList> lists;
        model::Ref<model::Fill> backgroundFill;
        DrawOpRef backgroundOp;
        uint32_t background = 0;
        model::SlideSize slideSize;
        DrawListRef drawList;
        // The document revision (by serial) the page was last drawn or found
        // unchanged in, and its field texts.
        uint64_t drawnIn = 0;
        QString fieldsKey;
    };
    using SlideOrder = std::list<std::pair<QString, SlideEntry>>;

    void fontCheck();
    // Notes the revision being drawn: a revision other than the last one gets a new
    // serial.
    void documentCheck(const model::Presentation& document);
    // Drops what the caches keep of objects and pages the document no longer holds,
    // when the revision has fewer entities than the last one, or the caches doubled
    // since the last look: a long session keeps what the deck it shows now needs.
    void forgetRemoved(const model::Presentation& document, size_t entitiesBefore);
    // The page under key when it was drawn in this very revision with the same field
    // texts (then nothing it is made of can differ); null otherwise.
    [[nodiscard]] DrawListRef drawnInThisRevision(const QString& key, const QString& fieldsKey);
    [[nodiscard]] DrawListRef renderPage(const model::Presentation& document, model::Resolver& resolver,
                                         const QString& id, const ExcludedIds& excluding);
    [[nodiscard]] DrawListRef finishPage(const model::Presentation& document, const QString& id,
                                         std::vector<OpList> lists, const model::Ref<model::Fill>& fill,
                                         const ExcludedIds& excluding, const QString& fieldsKey);

    FieldValues m_fieldValues;
    SlideTextLayouter& m_layouter;
    std::shared_ptr<model::ResolveCache> m_resolveCache;
    std::unordered_map<QString, ObjectEntry> m_objectCache;
    SlideOrder m_slideOrder; // oldest first
    std::unordered_map<QString, SlideOrder::iterator> m_slideIndex;
    int64_t m_buildCount = 0;
    int64_t m_fontRevision = -1;
    // The revision drawn last, held so that its identity is never taken by another.
    std::unique_ptr<model::Presentation> m_document;
    uint64_t m_documentSerial = 0;
    size_t m_sweepAt = kFirstSweep;
    static constexpr size_t kFirstSweep = 1024;
};

// One thin grey rule per segment, for notes pages.
[[nodiscard]] std::vector<DrawOpRef> noteRules(const std::vector<std::pair<model::Vec2, model::Vec2>>& segments);

// The export dialogs' previews: each slide's draw list, drawn on first request and
// kept by position.
class ExportPreviewModel {
public:
    ExportPreviewModel(SlideRenderer& renderer, model::Presentation document, QStringList slideIds);
    ~ExportPreviewModel();

    [[nodiscard]] DrawListRef listAt(int index);

private:
    SlideRenderer& m_renderer;
    std::unique_ptr<model::Presentation> m_document;
    QStringList m_slideIds;
    std::map<int, DrawListRef> m_lists;
};

} // namespace pellavo::render
