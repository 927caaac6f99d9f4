// Presentation: one immutable revision of a document.
//
// A revision is nothing but a persistent map from entity id to Entity. Entities
// refer to each other by id, so replacing one entity copies a handful of trie
// nodes and shares everything else with the revision it came from. The only ways
// to a new revision are Presentation::apply (a Change) and fromEntities.
//
// Presentation is a cheap handle: copying shares the revision. sameAs tells
// whether two handles are the very same revision; operations that change nothing
// hand back the receiver (sameAs is true), and later stages rely on that. ==
// compares contents and costs time in proportion to what the two do not share.
//
// The store has no meaningful order (it follows the id hashes); ordered
// enumerations of slides, masters, layouts and objects read the explicit id lists
// of the root and the containers.
//
// Lookups come in two flavours: find, operator[], contains, placeholderObjects,
// ownerOf, groupChainOf and objectsUnder never throw; require and everything built
// on it (the typed accessors, slides, masters, layoutsOf, objectsOf) throw
// std::logic_error when an id is missing or names another kind.
#pragma once

#include "model/document/persistent_map.h"
#include "model/entity/entity.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pellavo::model {

class Change;
class ColorMap;
class EntityRange;
class ObjectRange;
class DeckTheme;
class DocumentRoot;
class Layout;
class Master;
class MediaItem;
class NamedStyle;
class Slide;
class SlideObject;

// What a typed lookup asks for: one concrete kind, any slide object, or any entity.
class EntityFilter {
public:
    constexpr EntityFilter(EntityKind kind) : m_kind(kind), m_mode(Mode::kind) {} // NOLINT: implicit on purpose
    [[nodiscard]] static constexpr EntityFilter slideObject() { return EntityFilter(Mode::slideObject); }
    [[nodiscard]] static constexpr EntityFilter anyEntity() { return EntityFilter(Mode::any); }

    [[nodiscard]] constexpr bool matches(EntityKind kind) const
    {
        switch (m_mode) {
        case Mode::kind: return kind == m_kind;
        case Mode::slideObject: return isSlideObjectKind(kind);
        case Mode::any: return true;
        }
        return false;
    }
    // The class name used in lookup errors: "Slide", "SlideObject", "Entity", ...
    [[nodiscard]] QString name() const;

private:
    enum class Mode : uint8_t { kind, slideObject, any };
    constexpr explicit EntityFilter(Mode mode) : m_kind(EntityKind::documentRoot), m_mode(mode) {}
    EntityKind m_kind;
    Mode m_mode;
};

// The filter of a typed lookup: T::filter() when the class offers one, the kind of
// one of the nine object classes, or the specialisation below.
template <class T>
struct EntityFilterFor;
template <>
struct EntityFilterFor<SlideObject> {
    static constexpr EntityFilter value = EntityFilter::slideObject();
};
template <>
struct EntityFilterFor<Master> {
    static constexpr EntityFilter value{EntityKind::master};
};
template <>
struct EntityFilterFor<Layout> {
    static constexpr EntityFilter value{EntityKind::layout};
};
template <>
struct EntityFilterFor<DeckTheme> {
    static constexpr EntityFilter value{EntityKind::deckTheme};
};
template <>
struct EntityFilterFor<MediaItem> {
    static constexpr EntityFilter value{EntityKind::mediaItem};
};
template <>
struct EntityFilterFor<Entity> {
    static constexpr EntityFilter value = EntityFilter::anyEntity();
};

template <class T>
[[nodiscard]] constexpr EntityFilter entityFilterOf()
{
    if constexpr (requires { T::filter(); })
        return EntityFilter(T::filter());
    else if constexpr (requires { T::kKind; })
        return EntityFilter(T::kKind);
    else
        return EntityFilterFor<T>::value;
}

// The structural links of any entity, read from the concrete class where there is
// one and from the references the entity reports otherwise, so that they hold for
// every kind (and for stand-in entities in tests).
// The ordered child ids of a container (slide, layout, master, group, diagram);
// empty for every other entity. Shares the stored list; no copy of the ids.
[[nodiscard]] QStringList childIdsOf(const Entity& entity);
// The parent id of a slide object; none for every other entity.
[[nodiscard]] std::optional<QString> parentIdOf(const Entity& entity);
// The slide object behind an entity of one of the nine object kinds; null for other
// kinds and for stand-ins that report an object kind without being one. An exact
// type test, no search of the class hierarchy.
[[nodiscard]] const SlideObject* slideObjectOf(const Entity& entity);

class Presentation {
public:
    using Store = PersistentMap<QString, EntityRef>;

    // The id of the document root.
    [[nodiscard]] static const QString& rootId();

    // The empty revision (no entities, not even a root).
    Presentation();
    explicit Presentation(Store store);

    [[nodiscard]] const Store& store() const { return m_data->store; }
    [[nodiscard]] size_t size() const { return m_data->store.size(); }
    [[nodiscard]] bool sameAs(const Presentation& other) const { return m_data == other.m_data; }
    // Lives as long as this revision or a copy of it: caches of derived facts hold it
    // weakly, so their entries go with the revision.
    [[nodiscard]] std::weak_ptr<const void> revisionHandle() const { return m_data; }

    // Plain lookup: the entity, or null. Never throws.
    [[nodiscard]] EntityRef operator[](const QString& id) const { return m_data->store[id]; }
    [[nodiscard]] bool contains(const QString& id) const { return m_data->store.containsKey(id); }
    // The entity when it matches the filter; null when missing or of another kind.
    [[nodiscard]] EntityRef find(EntityFilter filter, const QString& id) const;
    // The entity when it matches the filter; otherwise throws std::logic_error with
    // "não há entidade com o identificador <id>" (missing) or
    // "a entidade <id> não é um <kind name>" (another kind). Never null.
    [[nodiscard]] EntityRef require(EntityFilter filter, const QString& id) const;

    // Typed forms for concrete entity classes (T::matches(kind) and T::filter()).
    template <class T>
    [[nodiscard]] Ref<T> find(const QString& id) const
    {
        return entityCast<T>((*this)[id]);
    }
    template <class T>
    [[nodiscard]] Ref<T> require(const QString& id) const
    {
        return std::static_pointer_cast<const T>(require(entityFilterOf<T>(), id));
    }

    // require with the kind of the accessor. Throw as require does.
    [[nodiscard]] Ref<DeckTheme> theme(const QString& id) const;
    // The theme named by the master's themeId.
    [[nodiscard]] Ref<DeckTheme> themeOf(const Master& master) const;
    [[nodiscard]] Ref<MediaItem> mediaItem(const QString& id) const;
    [[nodiscard]] Ref<Slide> slide(const QString& id) const;
    [[nodiscard]] Ref<Master> master(const QString& id) const;
    [[nodiscard]] Ref<Layout> layout(const QString& id) const;
    [[nodiscard]] Ref<SlideObject> object(const QString& id) const;
    // The layout a slide is built on, and the master a layout belongs to; throw as
    // require does when the id is dangling.
    [[nodiscard]] Ref<Layout> layoutOf(const Slide& slide) const;
    [[nodiscard]] Ref<Master> masterOf(const Layout& layout) const;
    // The master that governs an entity: a slide's layout's master, a layout's
    // master, a master itself; null for every other entity. Throws as require does
    // when a layout or master id on the way is dangling.
    [[nodiscard]] Ref<Master> masterFor(const Entity& entity) const;
    // The colour map in force for a slide, layout or master: the nearest override
    // on the way to the master's map; the standard map for any other entity.
    // Throws as require does when a layout or master id on the way is dangling.
    [[nodiscard]] ColorMap colorMapFor(const Entity& entity) const;

    // The slides in deck order (the root's slideIds, each through require); throws
    // when there is no root under rootId() or an id does not name a slide.
    [[nodiscard]] std::vector<Ref<Slide>> slides() const;
    // The masters in the root's order, each through require.
    [[nodiscard]] std::vector<Ref<Master>> masters() const;
    // The master's layoutIds in order, each through require.
    [[nodiscard]] std::vector<Ref<Layout>> layoutsOf(const Master& master) const;
    // The container's children in order, each through require as a slide object.
    // An entity that is not a container has none.
    [[nodiscard]] std::vector<Ref<SlideObject>> objectsOf(const Entity& container) const;
    // The container's children in order that name a slide object linked to a
    // placeholder; other ids (missing ones included) are skipped. Never throws.
    [[nodiscard]] std::vector<Ref<SlideObject>> placeholderObjects(const Entity& container) const;

    // The slide, layout or master that ultimately holds the entity: parent ids are
    // followed from a slide object for at most 33 steps (so an object inside 32
    // nested groups has an owner, one inside 33 has none, and a parent cycle gives
    // null). An id that names no slide object gives that entity itself; a missing
    // id or a missing parent gives null.
    [[nodiscard]] EntityRef ownerOf(const QString& id) const;
    // The slide objects that contain the object, innermost first, at most 33: the
    // parent ids followed while they name slide objects. Empty for an id that names
    // no slide object and for an object directly on a slide, layout or master.
    [[nodiscard]] std::vector<Ref<SlideObject>> groupChainOf(const QString& objectId) const;
    // The ids of groupChainOf, without building the list of objects.
    [[nodiscard]] QStringList groupChainIdsOf(const QString& objectId) const;
    // The outermost objects of a selection: each id once (its first occurrence),
    // dropping every id enclosed by another id of the selection; input order kept.
    [[nodiscard]] QStringList withoutNested(const QStringList& ids) const;
    // Every slide object inside the container, nested ones included, lazily in
    // pre-order (a group's objects follow the group at once). Ids that name no
    // slide object are skipped. The range keeps the revision alive.
    [[nodiscard]] ObjectRange objectsUnder(const Entity& container) const;

    // Every entity matching the filter, lazily, in store order. The range keeps the
    // revision alive while it is iterated.
    [[nodiscard]] EntityRange whereType(EntityFilter filter = EntityFilter::anyEntity()) const;
    // Every entity, in store order.
    [[nodiscard]] EntityRange entities() const;

    // Each media id referenced by any entity (its forEachRef reports RefKind::media),
    // once, in first-reference order over the store.
    [[nodiscard]] std::vector<QString> referencedMediaIds() const;

    // Calls f(id, here, there) for every id whose entities differ between this
    // revision and other (unequal, or missing on one side: null). Entities that are
    // equal but distinct objects are not reported. Skips shared structure.
    void forEachChangedEntity(const Presentation& other,
                              const std::function<void(const QString& id, const EntityRef& here,
                                                       const EntityRef& there)>& f) const;

    // The next revision: checks every operation against this revision, stores the
    // afters, then runs the change integrity check. Returns a presentation sameAs
    // this one for an empty change (no check runs). Throws ChangeConflictException
    // or ChangeIntegrityException; this revision is never modified.
    [[nodiscard]] Presentation apply(const Change& change) const;

    // A revision of the given entities, stored in list order. Throws
    // ChangeIntegrityException: duplicateId (count 1) at the first repeated id, else
    // the first issue of the whole-document check with the number of issues.
    [[nodiscard]] static Presentation fromEntities(const std::vector<EntityRef>& entities);

    // The same revision, or the same number of entities all equal by id.
    [[nodiscard]] bool operator==(const Presentation& other) const;
    // The number of entities and the number of slide ids of the root only.
    [[nodiscard]] size_t hash() const;
    // "Presentation(3 slides, 12 entidades)"
    [[nodiscard]] QString toString() const;

    // The number of ids in the root's slide order (slide references of the entity
    // under rootId()); 0 without a root.
    [[nodiscard]] size_t slideIdCount() const;

private:
    struct Data {
        Store store;
    };
    explicit Presentation(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}
    std::shared_ptr<const Data> m_data;
};

// The objects of groupChainOf, as a free function.
[[nodiscard]] std::vector<Ref<SlideObject>> groupChainOf(const Presentation& document, const QString& objectId);

// A lazy, filtered walk over a revision's entities in store order. It holds the
// revision, so the entities stay alive while it is iterated.
class EntityRange {
public:
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = EntityRef;
        using difference_type = std::ptrdiff_t;
        using pointer = const EntityRef*;
        using reference = const EntityRef&;
        iterator() = default;
        iterator(Presentation::Store::const_iterator it, EntityFilter filter);
        reference operator*() const { return m_it->value; }
        pointer operator->() const { return &m_it->value; }
        iterator& operator++();
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return m_it == other.m_it; }

    private:
        void skip();
        Presentation::Store::const_iterator m_it;
        EntityFilter m_filter = EntityFilter::anyEntity();
    };
    EntityRange(Presentation p, EntityFilter filter) : m_presentation(std::move(p)), m_filter(filter) {}
    [[nodiscard]] iterator begin() const;
    [[nodiscard]] iterator end() const;

private:
    Presentation m_presentation;
    EntityFilter m_filter;
};

// A lazy pre-order walk over the slide objects inside one container (see
// Presentation::objectsUnder). Each step costs one lookup; a group's child list is
// shared, not copied. The walk descends at most 34 containers deep, which no sound
// revision reaches, so that a broken store with a child cycle still ends.
class ObjectRange {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Ref<SlideObject>;
        using difference_type = std::ptrdiff_t;
        using pointer = const Ref<SlideObject>*;
        using reference = const Ref<SlideObject>&;
        iterator() = default;
        iterator(const Presentation* presentation, QStringList children);
        reference operator*() const { return m_current; }
        pointer operator->() const { return &m_current; }
        iterator& operator++();
        void operator++(int) { ++*this; }
        // Iterators compare equal when both have ended, or stand on the same object
        // at the same place of the walk.
        bool operator==(const iterator& other) const;

    private:
        void advance();
        const Presentation* m_presentation = nullptr;
        std::vector<std::pair<QStringList, qsizetype>> m_stack;
        Ref<SlideObject> m_current;
    };
    ObjectRange(Presentation p, QStringList children) : m_presentation(std::move(p)), m_children(std::move(children))
    {
    }
    [[nodiscard]] iterator begin() const { return iterator(&m_presentation, m_children); }
    [[nodiscard]] iterator end() const { return iterator(); }

private:
    Presentation m_presentation;
    QStringList m_children;
};

} // namespace pellavo::model
