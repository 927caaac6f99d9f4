/*
 * Takes a snapshot of chosen slides at copy time. It picks the slides from the deck, walks them
 * and their objects to gather the media and styles they reach, and then asks the reader for the
 * media bytes. Layout roles and some resolved frames are noted too, because the deck pasted into
 * may lack the layout that supplied them. Everything is read from a single revision, which the
 * fragment keeps.
 */
#include "core/slides/slide_clipboard.h"

#include "model/document/document_state.h"
#include "model/document/slide.h"
#include "model/media/media_item.h"
#include "model/objects/slide_object.h"
#include "model/resolve/resolved_object.h"
#include "model/resolve/resolver.h"
#include "model/theme/named_style.h"

#include <QSet>

#include <stdexcept>

namespace pellavo::core {

using namespace model;

std::shared_ptr<const SlideFragment> SlideFragment::capture(const DocumentState& state, const QStringList& slideIds,
                                                            const MediaReader& reader,
                                                            std::shared_ptr<const void> owner)
{
    const Presentation& revision = state.current();
    const QSet<QString> wanted(slideIds.begin(), slideIds.end());
    auto fragment = std::make_shared<SlideFragment>();
    for (const Ref<Slide>& slide : revision.slides())
        if (wanted.contains(slide->id()) && !fragment->layoutRoles.contains(slide->id())) {
            // layoutRoles doubles as the set of slides already taken, so a slide is captured once.
            // The role `other` remains if its layout is not found below.
            fragment->slides.push_back(slide);
            fragment->layoutRoles.insert(slide->id(), LayoutRole::other);
        }
    if (fragment->slides.empty())
        return nullptr;
    fragment->source = &state;
    fragment->owner = std::move(owner);
    fragment->revision = revision;

    QSet<QString> mediaSeen;
    QSet<QString> stylesSeen;
    // Styles refer to styles (their parents): visit iteratively, each once.
    const auto visit = [&](const Entity& entity) {
        // The work list is local to one visit, while the two seen sets span the whole copy, so a
        // style shared by two slides is gathered once.
        std::vector<EntityRef> pending{};
        const auto onRef = [&](const QString& id, RefKind kind) {
            if (kind == RefKind::media && !mediaSeen.contains(id)) {
                // An id is marked as seen only when it resolves; a dangling reference is passed
                // over.
                if (const auto item = revision.find<MediaItem>(id)) {
                    mediaSeen.insert(id);
                    fragment->media.push_back(item);
                }
            } else if (kind == RefKind::style && !stylesSeen.contains(id)) {
                if (const auto style = revision.find<NamedStyle>(id)) {
                    stylesSeen.insert(id);
                    fragment->styles.push_back(style);
                    pending.push_back(style);
                }
            }
        };
        entity.forEachRef(onRef);
        while (!pending.empty()) {
            // Taken out before the walk, because onRef may push parents onto pending and move its
            // storage.
            const EntityRef next = pending.back();
            pending.pop_back();
            next->forEachRef(onRef);
        }
    };

    Resolver resolver(revision);
    for (const Ref<Slide>& slide : fragment->slides) {
        if (const auto layout = revision.find<Layout>(slide->layoutId()))
            fragment->layoutRoles.insert(slide->id(), layout->role());
        visit(*slide);
        // Creates the entry even for a slide without objects, which then has an empty list.
        auto& objects = fragment->objects[slide->id()];
        for (const Ref<SlideObject>& object : revision.objectsUnder(*slide)) {
            objects.push_back(object);
            visit(*object);
            const ObjectBase& base = object->base();
            if (!base.placeholder || base.frame || base.parentId != slide->id())
                continue;
            try {
                fragment->frames.insert(object->id(), resolver.resolveObject(object->id())->frame);
            } catch (const std::logic_error&) {
                // An object that cannot be resolved keeps no place of its own.
            }
        }
    }

    // Without a reader an item still gets an entry: a finished future holding no bytes.
    for (const Ref<MediaItem>& item : fragment->media)
        fragment->mediaBytes.insert(item->id(),
                                    reader ? reader(*item) : MediaBytes::ready(std::optional<QByteArray>()));
    return fragment;
}

} // namespace pellavo::core
