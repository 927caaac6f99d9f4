// Revision diffs: what differs between two revisions, entity by entity and facet
// by facet. Saving in place rewrites only what a diff touches, and the document
// worker replays a diff (as a change named "save") on its copy of the saved
// revision. The same facet comparison decides which slides must be redrawn.
#pragma once

#include "model/entity/entity.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pellavo::model {

class Change;

// A set of facets, iterated in facet order.
class FacetSet {
public:
    FacetSet() = default;
    FacetSet(std::initializer_list<Facet> facets);

    [[nodiscard]] bool contains(Facet f) const { return m_bits & bit(f); }
    [[nodiscard]] bool containsAny(FacetSet other) const { return m_bits & other.m_bits; }
    [[nodiscard]] bool isEmpty() const { return m_bits == 0; }
    [[nodiscard]] int size() const;
    void insert(Facet f) { m_bits |= bit(f); }
    [[nodiscard]] std::vector<Facet> toList() const;

    bool operator==(const FacetSet&) const = default;
    [[nodiscard]] size_t hash() const { return m_bits; }
    // The facet names joined by single spaces ("geometry appearance").
    [[nodiscard]] QString toString() const;

private:
    static uint16_t bit(Facet f) { return uint16_t(1u << unsigned(f)); }
    uint16_t m_bits = 0;
};

// The value facets in which two entities of one concrete kind differ, in facet
// order; empty for the same object.
[[nodiscard]] FacetSet changedFacets(const Entity& a, const Entity& b);

// The facets in which two possibly absent entities differ: {existence} when one
// side is absent or the kinds differ, the changed value facets otherwise.
[[nodiscard]] FacetSet facetsBetween(const EntityRef& before, const EntityRef& after);

// One entity that differs between two revisions.
struct EntityDiff {
    QString id;
    EntityRef before; // null: did not exist
    EntityRef after;  // null: no longer exists
    FacetSet facets;  // never empty

    // None (nullopt) when before and after are the same object or equal in every facet.
    [[nodiscard]] static std::optional<EntityDiff> of(const QString& id, const EntityRef& before,
                                                      const EntityRef& after);
    // Whether the entry touches the facet; a created, deleted or re-kinded entity touches all.
    [[nodiscard]] bool touches(Facet facet) const
    {
        return facets.contains(facet) || facets.contains(Facet::existence);
    }
    // "EntityDiff(id, geometry appearance)"
    [[nodiscard]] QString toString() const;
};

// What differs between a baseline and a newer revision: one entry per entity, in
// the order the entries were added.
class PresentationDiff {
public:
    PresentationDiff() = default;
    // Entries keyed by their id; a later entry for an id replaces the earlier one in its place.
    explicit PresentationDiff(std::vector<EntityDiff> entries);

    [[nodiscard]] const std::vector<EntityDiff>& entries() const { return m_entries; }
    [[nodiscard]] const EntityDiff* find(const QString& id) const;
    [[nodiscard]] bool isEmpty() const { return m_entries.empty(); }
    [[nodiscard]] size_t size() const { return m_entries.size(); }

    // One word for a failure report: the id of the first created entity, else of
    // the first entry, else "citações" for an empty diff.
    [[nodiscard]] QString summary() const;

    // The change that brings the older revision up to the newer one: one operation
    // per entry, in entry order, named "save".
    [[nodiscard]] Change replayChange() const;

    // "PresentationDiff(3 entidades)"
    [[nodiscard]] QString toString() const;

private:
    std::vector<EntityDiff> m_entries;
    QHash<QString, size_t> m_index;
};

} // namespace pellavo::model
