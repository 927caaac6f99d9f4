// Removed objects and pages, notes pages, page fills and page timing.
#include "formats/odp/patch/odp_patcher.h"

#include "formats/odp/auto_style_pool.h"
#include "formats/odp/odf_namespaces.h"
#include "formats/odp/odf_style_sheet.h"
#include "formats/odp/odp_media_timing.h"
#include "formats/odp/odp_xml.h"
#include "formats/odp/patch/odp_page_edits.h"
#include "formats/odp/odp_tables.h"
#include "formats/odp/write/odp_part_writer.h"
#include "formats/odp/write/odp_style_writer.h"
#include "formats/timing/odp_timing.h"
#include "formats/timing/odp_timing_writer.h"
#include "formats/xml/xml_part.h"
#include "model/animation/animation_timeline.h"
#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/objects/media_object.h"
#include "model/resolve/object_resolution.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/resolver.h"
#include "model/text/text_body.h"

#include <unordered_map>
#include <unordered_set>

namespace pellavo::formats {

namespace {

// The loop below also runs for step 33, giving 34 lookups: up to 33 nested objects and then the
// slide. The bound also ends the walk if parent ids form a loop.
constexpr int kRemovalMaxGroupSteps = 33;

// The element ids (xml:id, draw:id) of an element and everything below it.
std::set<QString> removalIdsIn(const XElement& element)
{
    std::set<QString> ids;
    const auto collect = [&ids](const XElement& e) {
        // The in-memory attribute is consulted only when the first lookup finds no xml:id. The
        // draw:id is collected independently, and the set merges the two when they are equal.
        if (auto id = e.odfAttr(kXmlNamespace, u"id"))
            ids.insert(*id);
        else if (const XAttribute* a = e.findMemoryAttribute(kXmlNamespace, u"id", u"xml"))
            ids.insert(a->currentValue().toString());
        if (auto id = e.odfAttr(kOdfDrawNs, u"id"))
            ids.insert(*id);
    };
    collect(element);
    for (const XElement* inner : element.descendants())
        collect(*inner);
    return ids;
}

// The slide holding an object, following parents up through groups.
std::optional<QString> removalSlideOf(const model::Presentation& presentation, const QString& objectId)
{
    QString id = objectId;
    for (int step = 0; step <= kRemovalMaxGroupSteps; ++step) {
        const model::Ref<model::SlideObject> object = presentation.find<model::SlideObject>(id);
        // The first id that isn't a slide object ends the walk. For a picture in a group on slide
        // s1 the lookups are picture, group, s1; if the top is something other than a slide, the
        // result is nullopt.
        if (!object)
            return presentation.find<model::Slide>(id) ? std::optional<QString>(id) : std::nullopt;
        id = object->base().parentId;
    }
    return std::nullopt;
}

} // namespace

// Takes an entity's element out of the tree along with the anchors and effects that refer to it.
// The steps depend on their order: survivors leave first, ids and page are read while the element
// is attached, and anchors are dropped before the element can be freed.
void OdpPatcher::removeElement(const QString& entityId)
{
    const auto* anchored = m_anchors->elements.find(entityId);
    XElement* element = anchored ? const_cast<XElement*>(*anchored) : nullptr;
    m_anchors->elements.erase(entityId);
    if (!element || !element->parent())
        return;
    // This reference keeps the element alive after its parent lets go, as it is still read below.
    XElementPtr keep(element);
    // Must come before the ids are collected; otherwise effects on objects that live on elsewhere
    // would be dropped with the container.
    rescueSurvivors(*element);
    const std::set<QString> ids = removalIdsIn(*element);
    XElement* page = nullptr;
    // The page has to be found now, because the path upwards is gone once the element is detached.
    for (XParent* up = element->parent(); up && !page; up = up->parent()) {
        XElement* candidate = up->tryAs<XElement>();
        if (!candidate)
            break;
        if (candidate->isNamed(kOdfDrawNs, u"page"))
            page = candidate;
    }
    releaseTree(*element, poolOf(*element));
    (void)element->parent()->remove(*element);
    m_anchors->textContainers.erase(entityId);
    m_anchors->paragraphs.erase(entityId);
    // Entities inside the subtree have anchors too, and those pointers would dangle once the
    // element is freed.
    forgetAnchorsIn(*element);
    if (page && !ids.empty())
        dropEffectsOn(*page, ids);
}

void OdpPatcher::dropEffectsOn(XElement& page, const std::set<QString>& elementIds)
{
    odpDropEffectsOn(page, elementIds);
}

// Clears each anchor map of entries pointing at the element or below it. Matching is by pointer,
// so it also works on a detached subtree. Keys are gathered first and erased afterwards, so no map
// changes while it is being iterated.
void OdpPatcher::forgetAnchorsIn(const XElement& element)
{
    std::unordered_set<const XElement*> inside{&element};
    for (const XElement* inner : element.descendants())
        inside.insert(inner);
    std::vector<QString> drop;
    for (const auto& [id, anchored] : m_anchors->elements)
        if (inside.count(anchored))
            drop.push_back(id);
    for (const QString& id : drop)
        m_anchors->elements.erase(id);
    drop.clear();
    for (const auto& [id, container] : m_anchors->textContainers)
        if (inside.count(container))
            drop.push_back(id);
    for (const QString& id : drop)
        m_anchors->textContainers.erase(id);
    drop.clear();
    for (const auto& [id, map] : m_anchors->paragraphs)
        for (const auto& [key, paragraph] : map)
            if (inside.count(paragraph)) {
                drop.push_back(id);
                // One paragraph inside is enough to drop the entity's whole paragraph map, and
                // stopping here lists the id once.
                break;
            }
    for (const QString& id : drop)
        m_anchors->paragraphs.erase(id);
    drop.clear();
    for (const auto& [id, table] : m_anchors->tables)
        if (table && inside.count(table->table))
            drop.push_back(id);
    for (const QString& id : drop)
        m_anchors->tables.erase(id);
}

// Detaches elements below the given one whose objects still exist in the edited model, for
// instance a shape that outlives its deleted group.
void OdpPatcher::rescueSurvivors(XElement& element)
{
    std::unordered_map<const XElement*, QString> living;
    // Turns the anchor map round, from element to id, so the walk can test each child with one
    // lookup.
    for (const auto& [id, anchored] : m_anchors->elements)
        if (m_edited.find<model::SlideObject>(id))
            living.emplace(anchored, id);
    if (living.empty())
        return;
    // The elements are gathered before any is detached, so the child lists stay unchanged during
    // the walk.
    std::vector<XElementPtr> rescued;
    std::vector<const XElement*> stack{&element};
    while (!stack.empty()) {
        const XElement* current = stack.back();
        stack.pop_back();
        const XNodeList& children = current->childNodes();
        for (size_t i = children.size(); i-- > 0;) {
            XElement* child = children[i]->tryAs<XElement>();
            if (!child)
                continue;
            // A surviving child isn't searched further: whatever it contains moves with it.
            // Siblings are listed last first, so of three survivors the third is detached first.
            if (living.count(child))
                rescued.emplace_back(child);
            else
                stack.push_back(child);
        }
    }
    // The ordering step puts them under their new container.
    for (const XElementPtr& child : rescued) {
        // Stored before the removal so that a reference outlasts this method, when the old parent
        // no longer holds the child.
        m_written.push_back(child);
        (void)child->parent()->remove(*child);
    }
}

// Updates the text of a slide's notes, building the notes frame first if there is none. The text
// box is registered under a key made from the slide id, apart from the slide's own anchors.
void OdpPatcher::patchNotes(const model::Slide& slide, const model::TextBody* oldNotes)
{
    const QString key = QStringLiteral("notes:") + slide.id();
    XElement& page = *elementOf(slide.id());
    XElement* container = nullptr;
    if (const auto* known = m_anchors->textContainers.find(key))
        container = const_cast<XElement*>(*known);
    OdfNames& names = *m_cn;
    if (!container) {
        // With neither a text box nor notes there is nothing to write. If a box exists but the
        // notes are gone, the method goes on and patches towards an empty body.
        if (!slide.notes())
            return;
        XElement* notes = page.element(kOdfPresentationNs, u"notes");
        if (!notes) {
            XElementPtr made = names.element(kOdfPresentationNs, u"notes");
            notes = made.get();
            page.append(std::move(made));
        }
        const std::optional<QString> masterPage = masterPageOf(slide);
        OdfNames::Attributes attributes;
        if (masterPage) {
            const QString styleName = *masterPage + QStringLiteral("-notes");
            // The style is referenced only if the sheet has it, so the new frame doesn't name a
            // style that isn't there.
            if (m_anchors->sheet->style(u"presentation", styleName))
                attributes.emplace_back(names.presentationName(u"style-name"), styleName);
        }
        attributes.emplace_back(names.drawName(u"layer"), QStringLiteral("layout"));
        // The master page's notes frame gives the geometry (the last master
        // page of that name decides).
        const XElement* masterFrame = nullptr;
        const XElement* stylesRoot = m_anchors->styles ? m_anchors->styles->root() : nullptr;
        const XElement* masterStyles = stylesRoot ? stylesRoot->element(kOdfOfficeNs, u"master-styles") : nullptr;
        if (masterStyles && masterPage)
            for (const XElement* master : masterStyles->elements(kOdfStyleNs, u"master-page")) {
                if (master->odfAttr(kOdfStyleNs, u"name") != *masterPage)
                    continue;
                // Reset for each master page of that name, so a later one without a notes frame
                // cancels the frame found in an earlier one.
                masterFrame = nullptr;
                if (const XElement* masterNotes = master->element(kOdfPresentationNs, u"notes"))
                    for (const XElement* frame : masterNotes->elements(kOdfDrawNs, u"frame"))
                        if (frame->odfAttr(kOdfPresentationNs, u"class") == u"notes") {
                            masterFrame = frame;
                            break;
                        }
            }
        const std::pair<QStringView, QString> geometry[] = {{u"width", QStringLiteral("16.8cm")},
                                                            {u"height", QStringLiteral("12.6cm")},
                                                            {u"x", QStringLiteral("2.1cm")},
                                                            {u"y", QStringLiteral("14.1cm")}};
        for (const auto& [name, fallback] : geometry) {
            // Each value falls back separately: a master frame with only a width supplies that
            // width, while height, x and y come from the table.
            const auto own = masterFrame ? masterFrame->odfAttr(kOdfSvgNs, name) : std::nullopt;
            attributes.emplace_back(names.svgName(name), own.value_or(fallback));
        }
        attributes.emplace_back(names.presentationName(u"class"), QStringLiteral("notes"));
        XElementPtr box = names.element(kOdfDrawNs, u"text-box");
        // The pointer is taken before the box is moved into the frame, and still refers to the
        // same element afterwards.
        container = box.get();
        notes->append(names.element(kOdfDrawNs, u"frame", std::move(attributes), {std::move(box)}));
        // Lets later calls for this slide find the box instead of building a second frame.
        m_anchors->textContainers.put(key, container);
    }
    const model::Ref<model::TextBody> body = slide.notes() ? slide.notes() : model::TextBody::empty();
    // The placeholder mark is removed only once there is real text; blank notes keep it.
    if (XElement* frame = container->parent() ? container->parent()->tryAs<XElement>() : nullptr;
        frame && frame->odfAttr(kOdfPresentationNs, u"placeholder") == u"true" && !body->isBlank())
        frame->removeAttribute(kOdfPresentationNs, u"placeholder");
    model::Resolver& resolver = *m_contentScope->resolver;
    model::Ref<model::ResolvedBody> resolved = resolver.resolveNotes(slide.id());
    // If the resolver has no notes for the slide, the body chosen above is resolved with the notes
    // text role, so patchParagraphs gets a resolved body either way.
    if (!resolved)
        resolved = resolver.resolutionForSlide(slide.id()).resolveTextBody(body, model::TextStyleRole::notes);
    patchParagraphs(key, *container, oldNotes, *body, *resolved, *m_contentWriter, *m_contentPool);
}

void OdpPatcher::patchPageFill(XElement& page, const model::Ref<model::Fill>& fill, AutoStylePool& pool,
                               OdfNames& names, OdpPartWriter& writer)
{
    // Read before the change because setPageStyle needs the name the page had. Only the fill in
    // the page properties group is written; the rest of the spec is carried over.
    const std::optional<QString> current = page.odfAttr(kOdfDrawNs, u"style-name");
    StyleSpec spec = pageStyleSpec(page, !m_anchors->isInStyles(page));
    StyleGroup& group = spec.group(u"drawing-page-properties", names);
    writer.scope().styles->fill(group, fill);
    setPageStyle(page, spec, pool, current);
}

void OdpPatcher::patchPageTiming(const model::Slide& before, const model::Slide& after, XElement& page)
{
    if (m_local)
        declinePageLocal();
    const auto refuse = [&after] { unsupported(after.id(), model::facetName(model::Facet::animation)); };
    const auto fresh = [this](const QString& base) { return freshId(base); };
    // Both slides must have a timeline, as both are dereferenced. The patch runs inside
    // keepMediaCalls, and refuse reports the animation facet of the edited slide as unsupported.
    OdpTimingWriter::keepMediaCalls(page, *m_cn, [&] {
        OdpTimingHooks::patch(page, *before.timeline(), *after.timeline(), *m_anchors, *m_cn, refuse, m_edited, fresh,
                              m_fileTargets.get());
    });
}

void OdpPatcher::dropLinksTo(const std::set<QString>& pageNames)
{
    // This test comes before the page-local one, so an empty set has no effect at all.
    if (pageNames.empty())
        return;
    if (m_local)
        declinePageLocal();
    odpDropLinksTo(*m_anchors->content->root(), pageNames);
    if (m_anchors->styles)
        odpDropLinksTo(*m_anchors->styles->root(), pageNames);
}

// Brings media timing up to date on each slide where a media object was added, changed or removed.
// Slides are collected first, so one with several changed objects is synced once.
void OdpPatcher::rewriteMediaTiming(const ObjectDiffs& objectDiffs)
{
    std::vector<QString> slides;
    const auto note = [&slides](const std::optional<QString>& id) {
        if (id && std::find(slides.begin(), slides.end(), *id) == slides.end())
            slides.push_back(*id);
    };
    for (const model::EntityDiff* entry : objectDiffs) {
        // Either state may be the media object, so additions and removals both count.
        const bool media = (entry->before && entry->before->is<model::MediaObject>())
            || (entry->after && entry->after->is<model::MediaObject>());
        if (!media)
            continue;
        if (entry->after)
            note(removalSlideOf(m_edited, entry->id));
        // The old position is looked up in the baseline. An object moved from slide A to slide B
        // therefore marks both.
        if (entry->before)
            note(removalSlideOf(m_baseline, entry->id));
    }
    for (const QString& slideId : slides) {
        // A slide known only from the baseline is no longer in the edited model and is skipped.
        const model::Ref<model::Slide> slide = m_edited.find<model::Slide>(slideId);
        XElement* page = slide ? findElement(slideId) : nullptr;
        if (!page)
            continue;
        std::vector<std::pair<const model::MediaObject*, XElement*>> media;
        // Lists all media under the slide that have an element, not just the changed ones. The
        // list may be empty, as when the last one was removed, and sync still runs.
        for (const auto& object : m_edited.objectsUnder(*slide))
            if (object->is<model::MediaObject>())
                if (XElement* element = findElement(object->id()))
                    media.emplace_back(&object->as<model::MediaObject>(), element);
        OdpMediaTiming::sync(*page, *m_cn, media);
    }
}

} // namespace pellavo::formats
