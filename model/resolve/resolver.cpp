/*
 * Settles a slide object in one pass and remembers the result with the entities it was made from.
 * resolveObject answers from the cache while that record holds for the current revision; otherwise
 * resolveFresh does the work, reading through one tracker whose record is stored beside the
 * result. resolveFresh first finds the container, which decides the placeholder ancestors, and
 * then settles frame, appearance, text and special content from nearest source to farthest.
 * Anything read past the tracker would be absent from the record, and a later change to it would
 * go unnoticed.
 */
#include "model/resolve/resolver.h"

#include "model/objects/image_object.h"
#include "model/objects/shape_object.h"
#include "model/resolve/content_resolvers.h"
#include "model/resolve/resolved_body.h"
#include "model/resolve/text_resolution.h"

#include <stdexcept>

namespace pellavo::model {

namespace {

// What a linked shape without text of its own is resolved with: standard body
// properties, an empty list style and no paragraphs. Shared, so that text reuse
// recognises it by identity.
const Ref<TextBody>& emptyPlaceholderBody()
{
    static const Ref<TextBody> body = makeRef<TextBody>(TextBody{});
    return body;
}

// The body text resolution works on: the object's own, or for a placeholder shape
// without one, the shared empty body. Null for objects without text.
Ref<TextBody> bodyToResolve(const SlideObject& object)
{
    // Text of its own wins even when it is blank; only an absent body falls through to the
    // placeholder rule.
    if (Ref<TextBody> own = object.text())
        return own;
    if (object.is<ShapeObject>() && object.base().placeholder)
        return emptyPlaceholderBody();
    return nullptr;
}

Ref<ShapeGeometry> geometryOf(const SlideObject& object)
{
    if (object.is<ShapeObject>())
        return object.as<ShapeObject>().geometry();
    if (object.is<ImageObject>())
        return object.as<ImageObject>().geometry();
    return nullptr;
}

// Returns the candidate whose link matches, or null. Every candidate must carry a placeholder
// link, since it is dereferenced unchecked. The links are copied in candidate order, so the
// position found among them is also the position in candidates.
Ref<SlideObject> matched(const std::vector<Ref<SlideObject>>& candidates, const PlaceholderLink& link, bool byIndex)
{
    std::vector<PlaceholderLink> links;
    links.reserve(candidates.size());
    for (const auto& c : candidates)
        links.push_back(*c->base().placeholder);
    const auto at = byIndex ? link.matchIndex(links) : link.matchRole(links);
    return at ? candidates[*at] : nullptr;
}

[[noreturn]] void throwNoObject(const QString& id)
{
    throw std::logic_error(("não há objeto com o identificador " + id).toStdString());
}

} // namespace

void ResolveCache::removeMissing(const Presentation& presentation)
{
    // Erasing invalidates the iterator, so the loop steps either by increment or by the iterator
    // erase returns, never both.
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (presentation.contains(it->first))
            ++it;
        else
            it = m_entries.erase(it);
    }
}

Resolver::Resolver(Presentation presentation, std::shared_ptr<ResolveCache> cache)
    : m_presentation(std::move(presentation)),
      m_cache(cache ? std::move(cache) : std::make_shared<ResolveCache>())
{
}

Ref<ResolvedObject> Resolver::resolveObject(const QString& objectId)
{
    // Points into the cache map at an entry that no longer holds, so that resolveFresh can reuse
    // its text. It stays valid because nothing touches the map until the new entry is stored.
    ResolveCache::Entry* stale = nullptr;
    if (auto it = m_cache->m_entries.find(objectId); it != m_cache->m_entries.end()) {
        if (it->second.record.holdsFor(m_presentation))
            return it->second.resolved;
        stale = &it->second;
    }

    auto tracker = std::make_shared<detail::ResolveTracker>(m_presentation);
    Ref<ResolvedObject> resolved = resolveFresh(objectId, tracker, stale);
    // The record is taken only after resolving, when all reads are in it. If resolveFresh throws,
    // this is not reached and an older entry stays as it was.
    m_cache->m_entries.insert_or_assign(objectId, ResolveCache::Entry{resolved, tracker->takeRecord()});
    return resolved;
}

Ref<ResolvedObject> Resolver::resolveFresh(const QString& objectId,
                                           const std::shared_ptr<detail::ResolveTracker>& tracker,
                                           ResolveCache::Entry* stale)
{
    Ref<SlideObject> object = tracker->readAs<SlideObject>(objectId);
    if (!object)
        throwNoObject(objectId);
    const ObjectBase& base = object->base();

    // The container: the first entity up the parent chain that is not a slide
    // object; after too many reads, the slide object reached stands in for it.
    EntityRef container;
    {
        // The walk starts at the object itself, so an object in a group on a slide takes two
        // reads: the group, then the slide, which ends it. A missing parent ends it with a null
        // container, and the read limit ends a parent cycle.
        EntityRef current = object;
        int reads = 0;
        while (current && isSlideObjectKind(current->kind()) && reads < kMaxParentReads) {
            current = tracker->readParent(static_cast<const SlideObject&>(*current).base().parentId);
            ++reads;
        }
        container = std::move(current);
    }

    const ObjectResolution context(tracker, container);
    const std::vector<Ref<SlideObject>> ancestors = placeholderChain(*object, context);

    const NamedStyleChain ownStyles = context.styleChain(base.styleId);
    std::vector<NamedStyleChain> ancestorStyles;
    ancestorStyles.reserve(ancestors.size());
    for (const auto& a : ancestors)
        ancestorStyles.push_back(context.styleChain(a->base().styleId));

    auto out = std::make_shared<ResolvedObject>();
    out->object = object;

    // A frame is taken whole from the first source that has one; position and size are never mixed
    // from two placeholders. Named styles have no say in it.
    out->frame = EmuFrame::zero;
    if (base.frame) {
        out->frame = *base.frame;
    } else {
        for (const auto& a : ancestors) {
            if (a->base().frame) {
                out->frame = *a->base().frame;
                break;
            }
        }
    }

    // Each step fills only what is still unset, so the order of the calls is the order of
    // precedence. With a layout and a master placeholder it runs: own values, own styles, layout
    // placeholder, its styles, master placeholder, its styles.
    Ref<AppearanceProps> appearance = base.appearance;
    for (const auto& s : ownStyles)
        appearance = AppearanceProps::inherit(appearance, s->appearance());
    for (size_t i = 0; i < ancestors.size(); ++i) {
        appearance = AppearanceProps::inherit(appearance, ancestors[i]->base().appearance);
        for (const auto& s : ancestorStyles[i])
            appearance = AppearanceProps::inherit(appearance, s->appearance());
    }
    out->appearance = context.resolveAppearance(appearance);

    const Ref<TextBody> body = bodyToResolve(*object);
    if (body) {
        std::vector<TextSource> sources;
        sources.reserve(ancestors.size());
        // An ancestor without text is still listed, because its named styles can contribute on
        // their own.
        for (size_t i = 0; i < ancestors.size(); ++i)
            sources.push_back(TextSource{ancestors[i]->text(), ancestorStyles[i]});

        // Paragraph reuse while typing: everything but the object itself unchanged,
        // and the same frame properties, list style, style and placeholder link.
        Ref<ResolvedBody> previous;
        if (stale && stale->resolved->body) {
            const SlideObject& before = *stale->resolved->object;
            const Ref<TextBody> beforeBody = bodyToResolve(before);
            // The old body is offered for reuse only if the object's other text inputs are equal
            // and the old record holds with this object left out of the check; the object itself
            // has changed in the usual case of typing.
            if (beforeBody && beforeBody->props == body->props && beforeBody->listStyle == body->listStyle
                && before.base().styleId == base.styleId && before.base().placeholder == base.placeholder
                && stale->record.holdsFor(m_presentation, &objectId))
                previous = stale->resolved->body;
        }
        out->body = TextResolution::resolveBody(context, body, sources, ownStyles,
                                                textStyleRoleOf(base.placeholder), previous);
    }

    out->geometry = geometryOf(*object);
    out->inheritsFrom = ancestors;
    // The context has a slide only for objects on one, so the same shape on a layout or master is
    // not flagged.
    out->emptyPlaceholder = base.placeholder && context.slide() && object->is<ShapeObject>() && body
        && body->isBlank();
    if (ContentResolver resolveContent = contentResolverOf(object->objectType()))
        out->content = resolveContent(context, *object);
    return out;
}

ObjectResolution Resolver::resolutionForSlide(const QString& slideId) const
{
    EntityRef container = m_presentation[slideId];
    // An id that names something else, such as a slide object, is treated like an unknown id: the
    // context gets no container.
    if (container && container->kind() != EntityKind::slide && container->kind() != EntityKind::layout
        && container->kind() != EntityKind::master)
        container = nullptr;
    return ObjectResolution(std::make_shared<detail::ResolveTracker>(m_presentation), std::move(container));
}

Ref<ResolvedBody> Resolver::resolveNotes(const QString& slideId) const
{
    auto slide = m_presentation.find<Slide>(slideId);
    if (!slide || !slide->notes())
        return nullptr;
    return resolutionForSlide(slideId).resolveTextBody(slide->notes(), TextStyleRole::notes);
}

std::vector<Ref<SlideObject>> Resolver::placeholderChain(const SlideObject& object, const ObjectResolution& context)
{
    std::vector<Ref<SlideObject>> chain;
    const auto& link = object.base().placeholder;
    const EntityRef& container = context.container();
    // A master is the last level, so its own placeholders inherit from no other.
    if (!link || !container || container->kind() == EntityKind::master)
        return chain;
    if (container->kind() == EntityKind::slide) {
        Ref<SlideObject> onLayout = matched(context.placeholders(context.layout()), *link, true);
        // The layout's placeholder speaks for the object from here on: if the index match led to
        // one with a different role than the slide's link, the master is searched for the layout's
        // role. Without a layout match the object's own link is used, so the master can still be
        // the only ancestor.
        const PlaceholderLink& masterLink = onLayout ? *onLayout->base().placeholder : *link;
        Ref<SlideObject> onMaster = matched(context.placeholders(context.master()), masterLink, false);
        // Pushed only after the master lookup, which reads the layout placeholder's link; moving
        // the pointer earlier would leave it null there.
        if (onLayout)
            chain.push_back(std::move(onLayout));
        if (onMaster)
            chain.push_back(std::move(onMaster));
        return chain;
    }
    // Containers other than a slide or master end up here, normally a layout, and get one ancestor
    // at most.
    if (Ref<SlideObject> onMaster = matched(context.placeholders(context.master()), *link, false))
        chain.push_back(std::move(onMaster));
    return chain;
}

} // namespace pellavo::model
