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
#pragma once

#include "model/document/entity.h"
#include "model/document/persistent_map.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pellavo::model {

class Change;
class EntityRange;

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
        return std::static_pointer_cast<const T>(require(T::filter(), id));
    }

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

} // namespace pellavo::model
