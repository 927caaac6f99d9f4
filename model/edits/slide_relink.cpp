/*
 * Works out the entity steps that move a slide from its current layout to another while keeping
 * its content. It pairs the slide's placeholder objects with the new layout's placeholders,
 * settles what happens to those left over on either side, and returns before/after pairs without
 * applying them. Frames are compared with what the object inherits through the old layout and its
 * master, so the slide passed in must still name the old layout. SlideOps supplies the new objects
 * for unfilled placeholders.
 */
#include "model/edits/slide_relink.h"

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/edits/slide_ops.h"
#include "model/entity/ids.h"
#include "model/objects/layout.h"
#include "model/objects/master.h"
#include "model/objects/placeholder.h"
#include "model/objects/shape_object.h"
#include "model/text/text_body.h"

#include <QSet>

namespace pellavo::model {

namespace {

// Positions in the result equal positions in the input, so a matched index can be used on either
// list. Every object passed in must carry a placeholder link, since it is dereferenced unchecked.
std::vector<PlaceholderLink> linksOf(const std::vector<Ref<SlideObject>>& placeholders)
{
    std::vector<PlaceholderLink> links;
    links.reserve(placeholders.size());
    for (const auto& object : placeholders)
        links.push_back(*object->base().placeholder);
    return links;
}

// The first free candidate of the same role and index, else of the same role,
// else of the same family.
std::optional<size_t> matchFree(const PlaceholderLink& link, const std::vector<PlaceholderLink>& candidates,
                                const std::vector<bool>& used)
{
    // Weaker matches are only remembered, because an exact one may still follow. For role body,
    // index 2 against body/1, title/0, body/2, position 0 is remembered but 2 is returned; with 2
    // already used, the answer is 0.
    std::optional<size_t> sameRole;
    std::optional<size_t> sameFamily;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (used[i])
            continue;
        const PlaceholderLink& c = candidates[i];
        if (c.role == link.role && c.index == link.index)
            return i;
        if (!sameRole && c.role == link.role)
            sameRole = i;
        if (!sameFamily && c.family() == link.family())
            sameFamily = i;
    }
    return sameRole ? sameRole : sameFamily;
}

// Picture, table, chart, media and object placeholders stay what they are on a
// body placeholder of the new layout.
bool keepsOwnRole(PlaceholderRole role)
{
    return placeholderFamilyOf(role) == PlaceholderFamily::body && role != PlaceholderRole::body
        && role != PlaceholderRole::subtitle;
}

// A shape with no text body counts as empty just like one with blank text. Objects of other kinds
// never do, so an unmatched picture or table is not deleted.
bool isEmptyShape(const SlideObject& object)
{
    const auto* shape = dynamic_cast<const ShapeObject*>(&object);
    return shape && (!shape->text() || shape->text()->isBlank());
}

} // namespace

std::vector<Ref<SlideObject>> SlideRelink::inheritedPlaceholders(const Presentation& presentation,
                                                                 const SlideObject& object, const Slide& slide)
{
    const auto& link = object.base().placeholder;
    const auto layout = presentation.find<Layout>(slide.layoutId());
    if (!link || !layout)
        return {};
    std::vector<Ref<SlideObject>> out;
    // The master is searched with the layout placeholder's link when one matched; the object's own
    // link is only the fallback.
    PlaceholderLink masterLink = *link;
    const std::vector<Ref<SlideObject>> layoutPlaceholders = presentation.placeholderObjects(*layout);
    if (const auto at = link->matchIndex(linksOf(layoutPlaceholders))) {
        out.push_back(layoutPlaceholders[*at]);
        masterLink = *layoutPlaceholders[*at]->base().placeholder;
    }
    if (const auto master = presentation.find<Master>(layout->masterId())) {
        const std::vector<Ref<SlideObject>> masterPlaceholders = presentation.placeholderObjects(*master);
        if (const auto at = masterLink.matchRole(linksOf(masterPlaceholders)))
            out.push_back(masterPlaceholders[*at]);
    }
    return out;
}

std::vector<EntityOp> SlideRelink::relinkSlide(const Presentation& presentation, const Ref<Slide>& slide,
                                               const Layout& layout,
                                               const std::vector<Ref<SlideObject>>& newPlaceholders,
                                               RandomIdSource& idSource)
{
    const std::vector<PlaceholderLink> newLinks = linksOf(newPlaceholders);
    std::vector<bool> used(newPlaceholders.size(), false);
    std::vector<EntityOp> objectOps;
    QSet<QString> removed;
    QStringList children;
    // Child order decides who picks first. With children title, picture, blank body and new
    // placeholders title, body, the title takes 0, the picture takes 1 by family and keeps its
    // role, and the blank body finds nothing free and is deleted.
    for (const QString& childId : slide->children()) {
        const Ref<SlideObject> object = presentation.find<SlideObject>(childId);
        // Added before any check, so children without a link, or whose object is not found, keep
        // their place in the order.
        children.push_back(childId);
        if (!object || !object->base().placeholder)
            continue;
        const PlaceholderLink link = *object->base().placeholder;
        // The layout placeholder comes before the master's, so its frame wins; the master's counts
        // only when the layout gives none.
        std::optional<EmuFrame> inherited;
        for (const auto& placeholder : inheritedPlaceholders(presentation, *object, *slide))
            if (placeholder->base().frame) {
                inherited = placeholder->base().frame;
                break;
            }

        Ref<SlideObject> next = object;
        if (const auto at = matchFree(link, newLinks, used)) {
            used[*at] = true;
            // The index always comes from the new placeholder, even when the object keeps its own
            // role.
            PlaceholderLink newLink = newLinks[*at];
            if (keepsOwnRole(link.role) && newLink.family() == PlaceholderFamily::body)
                newLink.role = link.role;
            std::optional<EmuFrame> frame = object->base().frame;
            if (frame && inherited && *frame == *inherited)
                frame = std::nullopt;
            // If neither link nor frame changes, next remains the same object and no step is
            // emitted for it below.
            if (newLink != link || frame != object->base().frame)
                next = object->withBase(object->base().copyWithPlacement({.frame = frame, .placeholder = newLink}));
        } else if (isEmptyShape(*object)) {
            removed.insert(childId);
            children.pop_back();
            // A null after-state marks a deletion; the creations at the end use a null
            // before-state.
            objectOps.push_back(EntityOp{childId, object, nullptr});
            continue;
        } else if (!object->base().frame && inherited) {
            // Without a match the object would lose the position it inherited from the old layout,
            // so that frame becomes its own.
            next = object->withFrame(inherited);
        }
        if (next != object)
            objectOps.push_back(EntityOp{childId, object, next});
    }

    std::vector<Ref<SlideObject>> missing;
    for (size_t i = 0; i < newPlaceholders.size(); ++i)
        if (!used[i])
            missing.push_back(newPlaceholders[i]);
    // May return fewer objects than it is given, as only title and body families are created;
    // later code therefore counts and links the created ones.
    const auto created = SlideOps::placeholdersFrom(
        slide->id(), missing, idSource, [&presentation](const QString& id) { return presentation.contains(id); });
    for (const auto& placeholder : created)
        children.push_back(placeholder->id());

    std::vector<EntityOp> ops;
    ops.reserve(1 + objectOps.size() + created.size());
    // Effects on deleted shapes must go in the same slide step that drops them from the children.
    // With nothing removed the timeline is passed on as it is.
    const auto timeline = removed.isEmpty() ? slide->timeline()
                                            : AnimationTimeline::withoutTargets(slide->timeline(), removed);
    // Moving to a layout with the same id can leave the slide itself unchanged; the result then
    // holds object steps only, or nothing.
    if (children != slide->children() || layout.id() != slide->layoutId() || timeline != slide->timeline())
        ops.push_back(EntityOp{slide->id(), slide,
                               slide->copyWith({.children = children, .layoutId = layout.id(), .timeline = timeline})});
    ops.insert(ops.end(), objectOps.begin(), objectOps.end());
    for (const auto& placeholder : created)
        ops.push_back(EntityOp{placeholder->id(), nullptr, placeholder});
    return ops;
}

} // namespace pellavo::model
