/*
 * Compares entities facet by facet and gathers those that differ into a diff that can be searched
 * by id or turned into a change. EntityDiff::of relies on facetsBetween, which settles absent and
 * re-kinded entities itself and leaves the rest to changedFacets. PresentationDiff pairs the entry
 * vector with a hash from id to vector position, so code that reorders or removes entries must
 * update both.
 */
#include "model/document/presentation_diff.h"

#include "model/base/text_form.h"
#include "model/document/change.h"

#include <bit>

namespace pellavo::model {

FacetSet::FacetSet(std::initializer_list<Facet> facets)
{
    // Each facet is one bit of a 16-bit mask, so duplicates collapse and a facet numbered 16 or
    // above would vanish in the cast.
    for (Facet f : facets)
        insert(f);
}

int FacetSet::size() const
{
    return std::popcount(m_bits);
}

std::vector<Facet> FacetSet::toList() const
{
    std::vector<Facet> out;
    // Each round clears the lowest set bit: 0b1010 yields facet 1, becomes 0b1000, yields facet 3
    // and ends at zero.
    for (uint16_t bits = m_bits; bits; bits &= uint16_t(bits - 1))
        out.push_back(static_cast<Facet>(std::countr_zero(bits)));
    return out;
}

QString FacetSet::toString() const
{
    QString s;
    for (Facet f : toList()) {
        if (!s.isEmpty())
            s += u' ';
        s += facetName(f);
    }
    return s;
}

FacetSet changedFacets(const Entity& a, const Entity& b)
{
    FacetSet out;
    if (&a == &b)
        return out;
    for (int f = 0; f < kValueFacetCount; ++f)
        if (!a.facetEquals(static_cast<Facet>(f), b))
            out.insert(static_cast<Facet>(f));
    return out;
}

FacetSet facetsBetween(const EntityRef& before, const EntityRef& after)
{
    // Two absent sides are equal here, so the next test meets at most one null.
    if (before == after)
        return {};
    if (!before || !after || before->kind() != after->kind())
        return {Facet::existence};
    return changedFacets(*before, *after);
}

std::optional<EntityDiff> EntityDiff::of(const QString& id, const EntityRef& before, const EntityRef& after)
{
    FacetSet facets = facetsBetween(before, after);
    if (facets.isEmpty())
        return std::nullopt;
    return EntityDiff{id, before, after, facets};
}

QString EntityDiff::toString() const
{
    return QStringLiteral("EntityDiff(") + id + QStringLiteral(", ") + facets.toString() + u')';
}

PresentationDiff::PresentationDiff(std::vector<EntityDiff> entries)
{
    m_entries.reserve(entries.size());
    for (EntityDiff& e : entries) {
        auto it = m_index.constFind(e.id);
        if (it != m_index.constEnd()) {
            // The index stays valid because the position is kept: entries a, b, a' end as a', b.
            m_entries[*it] = std::move(e);
        } else {
            // The size before the push is the new entry's position, and the id must be copied
            // before e is moved from.
            m_index.insert(e.id, m_entries.size());
            m_entries.push_back(std::move(e));
        }
    }
}

const EntityDiff* PresentationDiff::find(const QString& id) const
{
    auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? nullptr : &m_entries[*it];
}

QString PresentationDiff::summary() const
{
    for (const EntityDiff& e : m_entries)
        if (!e.before && e.after)
            return e.id;
    if (m_entries.empty())
        return QStringLiteral("citações");
    return m_entries.front().id;
}

Change PresentationDiff::replayChange() const
{
    std::vector<EntityOp> ops;
    ops.reserve(m_entries.size());
    for (const EntityDiff& e : m_entries)
        ops.push_back(EntityOp{e.id, e.before, e.after});
    return Change(std::move(ops), ChangeName{EditName::save});
}

QString PresentationDiff::toString() const
{
    return QStringLiteral("PresentationDiff(") + intText(int64_t(m_entries.size())) + QStringLiteral(" entidades)");
}

} // namespace pellavo::model
