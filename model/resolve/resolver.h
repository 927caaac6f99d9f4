// Property resolution: every inherited property of a slide object settled.
//
// In the stored document almost every property is optional; an unset one comes,
// in this order, from the object's own value, its named-style chain (nearest
// first, at most 65 styles, a cycle ends it), its placeholder on the layout and
// then on the master (each with its own named styles), the master's text styles
// for the text role, the document defaults, the format defaults of the document
// root, and fixed standard values. At every step only unset fields are filled.
//
// A Resolver reads one revision; make a new one for every revision. What carries
// over is the ResolveCache: each entry keeps its ResolvedObject with the list of
// entities read to make it, and is reused for a later revision while every one of
// them is the very same entity value there. So an unchanged object re-resolves to
// the very same ResolvedObject pointer, and an object whose own entity, slide,
// layout, master, theme, root or named styles changed is resolved afresh.
// Enclosing groups are read shallowly: renaming a group or adding a child to it
// keeps its children's entries; moving or resizing it does not.
//
// Pure computation on immutable values: no input or output, no threads, no locks.
// A cache is mutated on every miss and must be used by one thread at a time.
#pragma once

#include "model/base/ref.h"
#include "model/document/presentation.h"
#include "model/resolve/object_resolution.h"
#include "model/resolve/resolve_tracker.h"
#include "model/resolve/resolved_object.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace pellavo::model {

struct ResolvedBody;

// Resolved objects by object id, kept across revisions by one consumer (the editor,
// the missing-fonts watch). No bound and no eviction: an entry is replaced when its
// object is resolved again; the owner decides when to clear or prune.
class ResolveCache {
public:
    ResolveCache() = default;
    ResolveCache(const ResolveCache&) = delete;
    ResolveCache& operator=(const ResolveCache&) = delete;

    [[nodiscard]] size_t size() const { return m_entries.size(); }
    [[nodiscard]] bool contains(const QString& objectId) const { return m_entries.count(objectId) != 0; }
    void clear() { m_entries.clear(); }
    // Drops the entries whose ids name nothing in presentation.
    void removeMissing(const Presentation& presentation);
    // Drops the entry of one object, if any.
    void remove(const QString& objectId) { m_entries.erase(objectId); }

private:
    friend class Resolver;
    struct Entry {
        Ref<ResolvedObject> resolved;
        detail::ResolveRecord record;
    };
    std::unordered_map<QString, Entry> m_entries;
};

class Resolver {
public:
    // Reads presentation; keeps its results in cache, or in a cache of its own when
    // none is given. Never fails.
    explicit Resolver(Presentation presentation, std::shared_ptr<ResolveCache> cache = nullptr);

    [[nodiscard]] const Presentation& presentation() const { return m_presentation; }
    [[nodiscard]] const std::shared_ptr<ResolveCache>& cache() const { return m_cache; }

    // The resolved slide object under id: the cached one while every entity it was
    // made from is unchanged (the very same pointer), else resolved afresh and
    // cached. A hit costs one lookup and one pointer compare per entity read.
    // Throws std::logic_error "não há objeto com o identificador <id>" when id names
    // no slide object (nothing is cached then), and when the document has no root.
    [[nodiscard]] Ref<ResolvedObject> resolveObject(const QString& objectId);

    // The context of a slide (or layout or master), looked up directly, with a
    // fresh tracker; for text that is not an object (notes) and for the writers. An
    // id naming none of them gives a context without slide, layout, master or theme
    // (built-in colours, standard colour map). Throws when the document has no root.
    [[nodiscard]] ObjectResolution resolutionForSlide(const QString& slideId) const;

    // The slide's speaker notes resolved with the notes text styles; null for a
    // missing slide or a slide without notes.
    [[nodiscard]] Ref<ResolvedBody> resolveNotes(const QString& slideId) const;

    // The placeholders object inherits from, nearest first (zero, one or two): on a
    // slide the layout's matched by index, then the master's matched by role (by the
    // layout placeholder's link when there was one); on a layout the master's by
    // role; none on a master, without a container or without a placeholder link.
    [[nodiscard]] static std::vector<Ref<SlideObject>> placeholderChain(const SlideObject& object,
                                                                        const ObjectResolution& context);

private:
    [[nodiscard]] Ref<ResolvedObject> resolveFresh(const QString& objectId,
                                                   const std::shared_ptr<detail::ResolveTracker>& tracker,
                                                   ResolveCache::Entry* stale);

    Presentation m_presentation;
    std::shared_ptr<ResolveCache> m_cache;
};

} // namespace pellavo::model
