/*
 * Turns one slide, layout or master page, or a single object, into an ordered list of drawing ops.
 * A page render checks fonts and document revision, gathers one op list per object from back to
 * front, and joins them into a page list. Reuse rests on pointer identity: an untouched object
 * gives back the same op list, and a page whose lists are the same pointers gives back its earlier
 * result. The font and revision checks must come before a cached page is looked up, because that
 * lookup compares only the revision serial and the field texts. Notes and export previews sit on
 * top of the same layouter and renderer.
 */
#include "render/slide/slide_renderer.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/resolve/placeholder_text.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/style/color.h"
#include "model/style/fill.h"
#include "model/text/text_body.h"
#include "render/build/object_build.h"
#include "render/drawlist/draw_path.h"
#include "render/drawlist/draw_text.h"
#include "render/fonts/font_registry.h"
#include "render/text/slide_text_layouter.h"

#include <algorithm>
#include <iterator>
#include <array>
#include <functional>
#include <stdexcept>

namespace pellavo::render {

namespace {

// Bounds the walks up and down the object tree, so that a parent or child cycle in a document ends
// instead of recursing forever. The downward walks start at depth 0 and still visit depth 34; the
// upward walk in drawObject takes at most 34 steps.
constexpr int kMaxRendererParentSteps = 34;

// One shared instance for the whole program, because op lists are compared by pointer. A fresh
// empty vector for each excluded object would look like a change and force the group or page
// around it to be rebuilt.
const OpList& emptyOpList()
{
    static const OpList empty = std::make_shared<const std::vector<DrawOpRef>>();
    return empty;
}

// For these types objectOps recurses into the children and wraps their ops in a group; other types
// go to an object builder.
bool drawsOwnChildren(const model::SlideObject& object)
{
    const model::ObjectType type = object.type();
    return type == model::ObjectType::group || type == model::ObjectType::diagram;
}

// Tests each id before looking it up, so an excluded id counts even if the document holds no
// entity for it. Stops at the first hit.
bool anyDescendantExcluded(const model::Presentation& document, const model::Entity& container,
                     const ExcludedIds& excluding, int depth = 0)
{
    if (depth > kMaxRendererParentSteps)
        return false;
    for (const QString& childId : model::childIdsOf(container)) {
        if (excluding.count(childId))
            return true;
        const model::EntityRef child = document[childId];
        if (child && anyDescendantExcluded(document, *child, excluding, depth + 1))
            return true;
    }
    return false;
}

// Calls forget with the id of every object under container, however deep.
void forEachDescendant(const model::Presentation& document, const model::Entity& container,
                       const std::function<void(const QString&)>& forget, int depth = 0)
{
    // Same depth limit as above; forget has by then been called for the ids down to that level.
    if (depth > kMaxRendererParentSteps)
        return;
    for (const QString& childId : model::childIdsOf(container)) {
        forget(childId);
        if (const model::EntityRef child = document[childId])
            forEachDescendant(document, *child, forget, depth + 1);
    }
}

// The slide object under id, drawable (a slide object, not hidden); else null.
const model::SlideObject* visibleSlideObject(const model::Presentation& document, const QString& id,
                                        model::EntityRef& holder)
{
    // The reference goes into the caller's variable so that it outlasts this call while the
    // returned raw pointer is in use. The next call with the same holder replaces it.
    holder = document[id];
    if (!holder)
        return nullptr;
    const model::SlideObject* object = model::slideObjectOf(*holder);
    if (!object || object->base().hidden)
        return nullptr;
    return object;
}

// The first child of container whose placeholder role belongs to family.
model::EntityRef footerPlaceholderOf(const model::Presentation& document, const model::Entity& container,
                               model::PlaceholderFamily family)
{
    for (const QString& childId : model::childIdsOf(container)) {
        const model::EntityRef child = document[childId];
        const model::SlideObject* object = child ? model::slideObjectOf(*child) : nullptr;
        // Hidden placeholders are returned too; renderSlide makes that check, so a hidden one
        // still counts as the match.
        if (object && object->base().placeholder && object->base().placeholder->family() == family)
            return child;
    }
    return nullptr;
}

// Corners run from (x, y) around the box: 0, 0, 960, 540 gives (0,0), (960,0), (960,540), (0,540).
model::PathData pageRectPath(const model::Box& box)
{
    return model::PathData::polygon({{box.x, box.y},
                                     {box.x + box.width, box.y},
                                     {box.x + box.width, box.y + box.height},
                                     {box.x, box.y + box.height}});
}

// Either argb alone is the background and op is null, or op paints the fill over opaque white.
struct PageBackground {
    uint32_t argb = 0xFFFFFFFF;
    DrawOpRef op;
};

// A missing fill, a NoFill and a fill that solidFillFor can't turn into a drawable one all end as
// plain white. A fixed colour needs no op, since the draw list carries it as its background value;
// anything else becomes a rectangle the size of the page.
PageBackground pageBackgroundOps(const model::Ref<model::Fill>& fill, const model::Box& box)
{
    if (!fill || fill->is<model::NoFill>())
        return {};
    if (fill->is<model::ColorFill>()) {
        const auto& color = fill->as<model::ColorFill>().color;
        if (color && color->isFixed())
            return {color->as<model::FixedColor>().toArgb(), nullptr};
    }
    model::Ref<DrawFill> drawFill = solidFillFor(fill, FillSpace{box, model::Affine::identity});
    if (!drawFill)
        return {};
    return {0xFFFFFFFF, DrawPath::make(QString(), pageRectPath(box), std::move(drawFill))};
}

QString slidePageKey(const QString& id, const ExcludedIds& excluding)
{
    if (excluding.empty())
        return id;
    // The set is sorted, so the same exclusions give the same key in whatever order they were
    // added: page "s1" without "b" and "a" is "s1|a,b".
    QStringList ids(excluding.begin(), excluding.end());
    return id + QLatin1Char('|') + ids.join(QLatin1Char(','));
}

} // namespace

// The resolve cache is shared with the resolver made for each render, which is how resolved
// objects keep their identity from one draw to the next.
SlideRenderer::SlideRenderer(FieldValues fieldValues, SlideTextLayouter& layouter)
    : m_fieldValues(std::move(fieldValues)), m_layouter(layouter),
      m_resolveCache(std::make_shared<model::ResolveCache>())
{
}

SlideRenderer::~SlideRenderer() = default;

// Cached ops contain text laid out with the fonts known at the time, so a new registry revision
// empties both caches. The page list and its index go together because the index holds iterators
// into the list. Resolutions stay.
void SlideRenderer::fontCheck()
{
    const int64_t revision = m_layouter.registry().revision();
    if (revision == m_fontRevision)
        return;
    // -1 means no revision has been noted yet; the first check only records it.
    if (m_fontRevision != -1) {
        m_objectCache.clear();
        m_slideOrder.clear();
        m_slideIndex.clear();
    }
    m_fontRevision = revision;
}

void SlideRenderer::documentCheck(const model::Presentation& document)
{
    if (m_document && m_document->sameAs(document))
        return;
    // Read before m_document is replaced, since forgetRemoved needs the previous size to see that
    // the document shrank.
    const size_t entitiesBefore = m_document ? m_document->size() : 0;
    m_document = std::make_unique<model::Presentation>(document);
    // The first document gets serial 1, so the 0 a new SlideEntry starts with matches no revision.
    ++m_documentSerial;
    forgetRemoved(document, entitiesBefore);
}

void SlideRenderer::forgetRemoved(const model::Presentation& document, size_t entitiesBefore)
{
    // The three caches count together, and the threshold is reset after a sweep to twice what
    // survived, but at least 1024: 300 left gives 1024, 900 left gives 1800. This keeps the cost
    // of sweeping small against the growth between sweeps.
    const auto held = [this] { return m_objectCache.size() + m_slideOrder.size() + m_resolveCache->size(); };
    if (document.size() >= entitiesBefore && held() < m_sweepAt)
        return;
    // An object key is "id" or "id@slide"; a page key "id" or "id|excluded,ids".
    const auto present = [&document](const QString& key, QChar separator) {
        const qsizetype at = key.indexOf(separator);
        if (at < 0)
            return document.contains(key);
        // For '@' both halves must exist, so "m1@s3" goes when either m1 or s3 is gone. What
        // follows '|' is a list of ids and not one id, so only the page before it is checked.
        return document.contains(key.left(at)) && (separator != QLatin1Char('@') || document.contains(key.mid(at + 1)));
    };
    std::erase_if(m_objectCache, [&](const auto& entry) { return !present(entry.first, QLatin1Char('@')); });
    for (auto it = m_slideOrder.begin(); it != m_slideOrder.end();) {
        if (present(it->first, QLatin1Char('|'))) {
            ++it;
            continue;
        }
        // The index entry goes first, because its key is read from the list node that the next
        // line destroys.
        m_slideIndex.erase(it->first);
        it = m_slideOrder.erase(it);
    }
    m_resolveCache->removeMissing(document);
    m_sweepAt = std::max(kFirstSweep, 2 * held());
}

void SlideRenderer::forgetSlide(const model::Presentation& document, const QString& slideId)
{
    // The separator belongs to the prefix: forgetting "s1" must drop "s1|a" but keep "s10|a".
    const QString excludedPages = slideId + QLatin1Char('|');
    for (auto it = m_slideOrder.begin(); it != m_slideOrder.end();) {
        if (it->first != slideId && !it->first.startsWith(excludedPages)) {
            ++it;
            continue;
        }
        m_slideIndex.erase(it->first);
        it = m_slideOrder.erase(it);
    }
    const model::Ref<model::Slide> slide = document.find<model::Slide>(slideId);
    if (!slide)
        return;
    // Removes the entries under the plain object id. Objects inside a group may be stored under
    // "id@slide" instead, which the suffix pass below catches.
    forEachDescendant(document, *slide, [this](const QString& id) {
        m_objectCache.erase(id);
        m_resolveCache->remove(id);
    });
    // The master's and layout's objects drawn with this slide's field texts.
    const QString boundTo = QLatin1Char('@') + slideId;
    std::erase_if(m_objectCache, [&boundTo](const auto& entry) { return entry.first.endsWith(boundTo); });
}

// A hit needs the current serial and equal field texts, as those texts can change while the
// document stays the same. It skips gathering objects altogether, whereas finishPage can only
// reuse a page after each object list has been fetched.
DrawListRef SlideRenderer::drawnInThisRevision(const QString& key, const QString& fieldsKey)
{
    const auto it = m_slideIndex.find(key);
    if (it == m_slideIndex.end())
        return nullptr;
    const SlideEntry& entry = it->second->second;
    if (entry.drawnIn != m_documentSerial || entry.fieldsKey != fieldsKey)
        return nullptr;
    // Marks the page as most recently used. Splicing moves the node without invalidating
    // iterators, so m_slideIndex needs no update.
    m_slideOrder.splice(m_slideOrder.end(), m_slideOrder, it->second);
    return entry.drawList;
}

SlideFields SlideRenderer::fieldsFor(const model::Presentation& document, const model::Slide& slide) const
{
    return SlideFields::of(document, slide, m_fieldValues);
}

DrawListRef SlideRenderer::renderSlide(const model::Presentation& document, const QString& id,
                                       const ExcludedIds& excluding)
{
    fontCheck();
    documentCheck(document);
    model::Resolver resolver(document, m_resolveCache);
    // Layouts and masters have no slide to take field texts from, so they go a separate way before
    // a slide is required.
    if (document.find<model::Layout>(id) || document.find<model::Master>(id))
        return renderPage(document, resolver, id, excluding);
    const model::Ref<model::Slide> slide = document.require<model::Slide>(id);
    const SlideFields fields = fieldsFor(document, *slide);
    if (DrawListRef unchanged = drawnInThisRevision(slidePageKey(id, excluding), fields.key))
        return unchanged;
    const TextLayoutContext context = TextLayoutContext::forContainer(document, slide.get());
    std::vector<OpList> lists;
    // The date, footer and number the person switched on stand above the slide's
    // own objects, as the PPTX writer stores them: a full-page picture (a deck
    // made from a PDF) would hide them otherwise.
    std::vector<OpList> footers;
    model::EntityRef holder;

    // When the slide switches master objects off, it loses the layout's shapes and the inherited
    // footers as well, not only the master's shapes.
    if (slide->showMasterObjects()) {
        const model::Ref<model::Layout> layout = document.find<model::Layout>(slide->layoutId());
        const model::Ref<model::Master> master = layout ? document.find<model::Master>(layout->masterId()) : nullptr;
        std::vector<const model::Entity*> containers;
        // The layout's own flag hides just the master's shapes. The master is pushed first so that
        // the layout is painted over it.
        if (master && layout->showMasterObjects())
            containers.push_back(master.get());
        if (layout)
            containers.push_back(layout.get());
        for (const model::Entity* container : containers) {
            for (const QString& childId : model::childIdsOf(*container)) {
                const model::SlideObject* child = visibleSlideObject(document, childId, holder);
                // Placeholders of the master and layout are not drawn as shapes here; date, footer
                // and number can still come in through the footer pass below.
                if (!child || child->base().placeholder)
                    continue;
                // A page number or date typed into a plain master shape shows this slide's value.
                lists.push_back(objectOps(document, resolver, *child, &fields, excluding, context));
            }
        }
        // A slide's own placeholder replaces the inherited one of the same family. Hidden ones
        // count too, so a hidden date on the slide also keeps the layout's date away.
        std::set<model::PlaceholderFamily> ownFamilies;
        for (const QString& childId : slide->children()) {
            const model::EntityRef child = document[childId];
            const model::SlideObject* object = child ? model::slideObjectOf(*child) : nullptr;
            if (object && object->base().placeholder)
                ownFamilies.insert(object->base().placeholder->family());
        }
        const model::SlideFooter& footer = slide->footer();
        const std::array<std::pair<model::PlaceholderFamily, bool>, 3> footerFamilies{{
            {model::PlaceholderFamily::date, footer.showDate},
            {model::PlaceholderFamily::footer, footer.showFooter},
            {model::PlaceholderFamily::slideNumber, footer.showSlideNumber},
        }};
        for (const auto& [family, shown] : footerFamilies) {
            if (!shown || ownFamilies.count(family))
                continue;
            // The layout's placeholder wins over the master's.
            model::EntityRef placeholder = layout ? footerPlaceholderOf(document, *layout, family) : nullptr;
            if (!placeholder && master)
                placeholder = footerPlaceholderOf(document, *master, family);
            if (!placeholder)
                continue;
            const model::SlideObject* object = model::slideObjectOf(*placeholder);
            // A hidden layout placeholder ends the search: the master's is not tried in its place.
            if (object->base().hidden)
                continue;
            footers.push_back(objectOps(document, resolver, *object, &fields, excluding, context, family));
        }
    }
    for (const QString& childId : slide->children()) {
        const model::SlideObject* child = visibleSlideObject(document, childId, holder);
        if (!child)
            continue;
        lists.push_back(objectOps(document, resolver, *child, &fields, excluding, context));
    }
    std::move(footers.begin(), footers.end(), std::back_inserter(lists));
    return finishPage(document, id, std::move(lists), backgroundFillOf(resolver, id), excluding, fields.key);
}

// Expects an id already known to be a layout or master, since page is used without a null check. A
// layout is painted over its master's non-placeholder shapes, while the page's own placeholders
// are drawn like its other objects. The null fields and empty key mean that no slide's texts are
// involved.
DrawListRef SlideRenderer::renderPage(const model::Presentation& document, model::Resolver& resolver,
                                      const QString& id, const ExcludedIds& excluding)
{
    if (DrawListRef unchanged = drawnInThisRevision(slidePageKey(id, excluding), QString()))
        return unchanged;
    const model::EntityRef page = document[id];
    const TextLayoutContext context = TextLayoutContext::forContainer(document, page.get());
    std::vector<OpList> lists;
    model::EntityRef holder;
    if (page->kind() == model::EntityKind::layout) {
        const auto& layout = page->as<model::Layout>();
        if (layout.showMasterObjects()) {
            if (const auto master = document.find<model::Master>(layout.masterId())) {
                for (const QString& childId : master->children()) {
                    const model::SlideObject* child = visibleSlideObject(document, childId, holder);
                    if (!child || child->base().placeholder)
                        continue;
                    lists.push_back(objectOps(document, resolver, *child, nullptr, excluding, context));
                }
            }
        }
    }
    for (const QString& childId : model::childIdsOf(*page)) {
        const model::SlideObject* child = visibleSlideObject(document, childId, holder);
        if (!child)
            continue;
        lists.push_back(objectOps(document, resolver, *child, nullptr, excluding, context));
    }
    return finishPage(document, id, std::move(lists), backgroundFillOf(resolver, id), excluding, QString());
}

// Looks up or builds the ops for one object, recursing for containers. A caller that passes
// footerOf must pass fields as well, because the key then reads fields->slideId. The object's own
// hidden flag is not looked at here; callers filter with visibleSlideObject or check it
// themselves.
OpList SlideRenderer::objectOps(const model::Presentation& document, model::Resolver& resolver,
                                const model::SlideObject& object, const SlideFields* fields,
                                const ExcludedIds& excluding, const TextLayoutContext& context,
                                std::optional<model::PlaceholderFamily> footerOf)
{
    const QString& id = object.id();
    if (excluding.count(id))
        return emptyOpList();
    const model::Ref<model::ResolvedObject> resolved = resolver.resolveObject(id);
    const bool hasFieldRuns = resolved->body && resolved->body->hasFields();
    // Objects whose text depends on the slide but whose parent isn't the slide get one entry per
    // slide. A master shape "m5" with a page number is kept as "m5@s2" for slide s2; without field
    // runs it stays "m5" and all slides share one drawing.
    const bool slideBound = footerOf || (fields && object.base().parentId != fields->slideId && hasFieldRuns);
    const QString key = slideBound ? id + QLatin1Char('@') + fields->slideId : id;
    // Left empty for text without fields, so that a change in the field texts doesn't discard
    // drawings that don't show them.
    const QString fieldsKey = fields && (hasFieldRuns || footerOf) ? fields->key : QString();

    if (drawsOwnChildren(object)) {
        std::vector<OpList> childLists;
        model::EntityRef holder;
        // Children are fetched even when the container itself is unchanged, because a child can
        // change without its container's resolution changing.
        for (const QString& childId : model::childIdsOf(object)) {
            const model::SlideObject* child = visibleSlideObject(document, childId, holder);
            if (!child)
                continue;
            childLists.push_back(objectOps(document, resolver, *child, fields, excluding, context));
        }
        // Field texts and context aren't compared here: a change in either reaches the container
        // as a different child list pointer.
        if (const auto it = m_objectCache.find(key);
            it != m_objectCache.end() && it->second.resolved == resolved && it->second.childLists == childLists)
            return it->second.ops;
        std::vector<DrawOpRef> children;
        for (const OpList& list : childLists)
            children.insert(children.end(), list->begin(), list->end());
        // A container with nothing to draw yields the shared empty list, not a group around
        // nothing.
        OpList ops = emptyOpList();
        if (!children.empty())
            ops = std::make_shared<const std::vector<DrawOpRef>>(std::vector<DrawOpRef>{
                DrawGroup::make(id, std::move(children), std::nullopt, resolved->appearance.opacity, std::nullopt,
                                shadowOf(resolved->appearance))});
        // A group drawn with some descendant left out is returned but not stored, so the entry for
        // the full group survives, for instance while one child is excluded for a few draws.
        if (!excluding.empty() && anyDescendantExcluded(document, object, excluding))
            return ops;
        m_objectCache[key] = ObjectEntry{resolved, fieldsKey, context, ops, std::move(childLists)};
        return ops;
    }

    // Here the context is compared too, since the builder lays text out with it.
    if (const auto it = m_objectCache.find(key); it != m_objectCache.end() && it->second.resolved == resolved
                                                 && it->second.fieldsKey == fieldsKey && it->second.context == context)
        return it->second.ops;
    ++m_buildCount;
    model::Ref<model::ResolvedObject> toBuild = resolved;
    // Puts the slide's footer text in place of the placeholder's. The entry below still stores
    // resolved, not toBuild, because the lookup above compares with what the resolver hands out.
    if (footerOf && fields)
        toBuild = model::withPlaceholderText(resolved, *footerOf, fields->context);
    std::vector<DrawOpRef> ops;
    // The builder adds its ops to the local vector, which is then frozen into a shared list.
    // Without fields the lookup is an empty std::function.
    ObjectBuild build{document,
                      toBuild,
                      Placement::of(document, *toBuild),
                      m_layouter,
                      fields ? fields->lookup : std::function<QString(model::FieldKind)>(),
                      ops,
                      context};
    ObjectBuilders::builderFor(object.type())(build);
    OpList list = std::make_shared<const std::vector<DrawOpRef>>(std::move(ops));
    m_objectCache[key] = ObjectEntry{resolved, fieldsKey, context, list, {}};
    return list;
}

// Takes the page's former entry out of the cache, then either puts it back unchanged or stores a
// newly joined list. Lists are compared by pointer, so the check costs one comparison per object
// and not per op.
DrawListRef SlideRenderer::finishPage(const model::Presentation& document, const QString& id,
                                      std::vector<OpList> lists, const model::Ref<model::Fill>& fill,
                                      const ExcludedIds& excluding, const QString& fieldsKey)
{
    const QString key = slidePageKey(id, excluding);
    const model::SlideSize slideSize = document.require<model::DocumentRoot>(model::Presentation::rootId())->slideSize();
    std::optional<SlideEntry> previous;
    if (const auto it = m_slideIndex.find(key); it != m_slideIndex.end()) {
        previous = std::move(it->second->second);
        m_slideOrder.erase(it->second);
        m_slideIndex.erase(it);
    }
    // The page size is part of this test because the background rectangle is cut to it; a resized
    // deck therefore gets a new background and a new draw list.
    const bool sameBackground =
        previous && model::fillEquals(previous->backgroundFill, fill) && previous->slideSize == slideSize;
    // Stamps the current serial and field texts, so the next request in this revision is answered
    // by drawnInThisRevision. The entry goes to the newest end, and the draw list is copied out
    // before the entry is moved from.
    const auto store = [&](SlideEntry entry) {
        entry.drawnIn = m_documentSerial;
        entry.fieldsKey = fieldsKey;
        DrawListRef list = entry.drawList;
        m_slideOrder.emplace_back(key, std::move(entry));
        m_slideIndex[key] = std::prev(m_slideOrder.end());
        // Evicts from the oldest end. The page just stored is at the back and so survives: storing
        // page 513 drops the one used longest ago.
        while (m_slideOrder.size() > kSlideCacheCapacity) {
            m_slideIndex.erase(m_slideOrder.front().first);
            m_slideOrder.pop_front();
        }
        return list;
    };
    if (sameBackground && previous->lists == lists)
        return store(std::move(*previous));

    const model::Box box = slideSize.pointBox();
    PageBackground background;
    // Reuses the very same background op even though some object list has changed.
    if (sameBackground)
        background = {previous->background, previous->backgroundOp};
    else
        background = pageBackgroundOps(fill, box);
    size_t count = background.op ? 1 : 0;
    for (const OpList& list : lists)
        count += list->size();
    std::vector<DrawOpRef> ops;
    ops.reserve(count);
    if (background.op)
        ops.push_back(background.op);
    for (const OpList& list : lists)
        ops.insert(ops.end(), list->begin(), list->end());
    auto drawList = std::make_shared<const DrawList>(box, std::move(ops), background.argb, id);
    // The trailing 0 and empty string are overwritten by store.
    return store(SlideEntry{std::move(lists), fill, background.op, background.argb, slideSize, std::move(drawList),
                            0, QString()});
}

// Collects the candidate fills from nearest to farthest and settles the first that isn't null. A
// slide id gives slide, layout, master; a layout id gives layout, master; a master id gives only
// the master.
model::Ref<model::Fill> SlideRenderer::backgroundFillOf(model::Resolver& resolver, const QString& id)
{
    const model::Presentation& document = resolver.presentation();
    std::vector<model::Ref<model::Fill>> chain;
    model::Ref<model::Layout> layout;
    model::Ref<model::Master> master = document.find<model::Master>(id);
    if (const auto slide = document.find<model::Slide>(id)) {
        chain.push_back(slide->background());
        layout = document.find<model::Layout>(slide->layoutId());
    } else {
        layout = document.find<model::Layout>(id);
    }
    if (layout) {
        chain.push_back(layout->background());
        master = document.find<model::Master>(layout->masterId());
    }
    if (master)
        chain.push_back(master->background());
    // A NoFill is not null, so it ends the search instead of letting the layout or master show
    // through.
    for (const model::Ref<model::Fill>& fill : chain)
        if (fill)
            return resolver.resolutionForSlide(id).settleFill(fill);
    return model::ColorFill::make(model::FixedColor::make(0xFFFFFF));
}

// Shares the object cache with page renders, so an object already drawn on its slide can be reused
// here when its key, field texts and context match.
DrawListRef SlideRenderer::drawObject(const model::Presentation& document, const QString& objectId)
{
    fontCheck();
    model::Resolver resolver(document, m_resolveCache);
    const model::EntityRef entity = document[objectId];
    const model::SlideObject* object = entity ? model::slideObjectOf(*entity) : nullptr;
    if (!object) {
        (void)document.require(model::EntityFilter::slideObject(), objectId);
        // Guards the code below, which dereferences object, should require return.
        throw std::logic_error("não há objeto com o identificador " + objectId.toStdString());
    }
    // Climbs to the topmost entity that can be found, because a grouped object reaches its slide
    // only through its parents. A missing parent leaves top at the last one found.
    model::EntityRef top = entity;
    for (int step = 0; step < kMaxRendererParentSteps && top; ++step) {
        const std::optional<QString> parent = model::parentIdOf(*top);
        if (!parent)
            break;
        const model::EntityRef next = document[*parent];
        if (!next)
            break;
        top = next;
    }
    std::optional<SlideFields> fields;
    if (top && top->kind() == model::EntityKind::slide)
        fields = fieldsFor(document, top->as<model::Slide>());
    // Where no parent was found, top is the object itself, which isn't a container to lay text out
    // for.
    const bool containerAbove = top && top != entity;
    const TextLayoutContext context = TextLayoutContext::forContainer(document, containerAbove ? top.get() : nullptr);
    const OpList ops = objectOps(document, resolver, *object, fields ? &*fields : nullptr, {}, context);
    const model::Box box = document.require<model::DocumentRoot>(model::Presentation::rootId())->slideSize().pointBox();
    // Background 0 has zero alpha, so the object stands on transparency and not on a white page.
    return std::make_shared<const DrawList>(box, *ops, 0, objectId);
}

NotesDrawing SlideRenderer::renderNotes(const model::Presentation& document, const QString& slideId,
                                        const model::Box& frame)
{
    // This resolver doesn't get the shared resolve cache, and the drawing isn't kept: each call
    // resolves and lays out the notes again. Missing or blank notes give no ops and no overflow.
    model::Resolver resolver(document);
    const model::Ref<model::ResolvedBody> body = resolver.resolveNotes(slideId);
    const model::Ref<model::Slide> slide = document.find<model::Slide>(slideId);
    if (!body || !slide || !slide->notes() || slide->notes()->plainText().trimmed().isEmpty())
        return {};
    const BodyLayoutRef layout =
        m_layouter.layoutBody(*body, frame.width, frame.height, TextLayoutContext::forPage(document, slideId));
    NotesDrawing drawing;
    // Half a unit of tolerance keeps rounding from being reported as overflow: in a frame 300
    // high, content of 300.4 fits and 300.6 does not.
    drawing.overflow = layout->contentHeight() > frame.height + 0.5;
    // The runs are laid out from the origin, so the translation moves them to the frame's corner.
    // The clip path on the group below is already in page coordinates.
    const DrawOpRef text =
        DrawText::make(std::nullopt, layout->runs(), model::Affine::translation(frame.x, frame.y));
    drawing.ops.push_back(DrawGroup::make(std::nullopt, std::vector<DrawOpRef>{text}, std::nullopt, 1.0,
                                          pageRectPath(frame)));
    return drawing;
}

std::vector<DrawOpRef> noteRules(const std::vector<std::pair<model::Vec2, model::Vec2>>& segments)
{
    const DrawStroke rule{0.5, 0xFFC8C8C8, std::nullopt, DrawCap::butt, DrawJoin::miter, DrawStrokeAlign::center};
    std::vector<DrawOpRef> ops;
    ops.reserve(segments.size());
    // Lines have no area, so the fill is null and the stroke alone makes them visible.
    for (const auto& [from, to] : segments)
        ops.push_back(DrawPath::make(QString(), model::PathData::line(from.x, from.y, to.x, to.y), nullptr, rule));
    return ops;
}

// Holds its own copy of the document, so previews keep showing the deck as it was at construction.
// The renderer is held by reference and must outlive this object.
ExportPreviewModel::ExportPreviewModel(SlideRenderer& renderer, model::Presentation document, QStringList slideIds)
    : m_renderer(renderer), m_document(std::make_unique<model::Presentation>(std::move(document))),
      m_slideIds(std::move(slideIds))
{
}

ExportPreviewModel::~ExportPreviewModel() = default;

// The index must be within the slide ids, as QStringList::at requires. Lists kept here are shared
// pointers, so they stay valid after the renderer evicts the page, and nothing is dropped until
// the model goes. If renderSlide throws, nothing is stored and the next request tries again.
DrawListRef ExportPreviewModel::listAt(int index)
{
    if (const auto it = m_lists.find(index); it != m_lists.end())
        return it->second;
    DrawListRef list = m_renderer.renderSlide(*m_document, m_slideIds.at(index));
    m_lists.emplace(index, list);
    return list;
}

} // namespace pellavo::render
