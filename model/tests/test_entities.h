// Small stand-in entities for the document core's tests: any kind, one text per
// value facet, and an explicit reference list, so that a test can build the shape
// of a deck (root, slides, layouts, masters, objects) without the real kinds.
#pragma once

#include "model/document/presentation.h"
#include "model/entity/entity.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

namespace pellavo::model::testing {

class Probe : public Entity {
public:
    Probe(QString id, EntityKind kind) : Entity(std::move(id)), m_kind(kind) {}

    static bool matches(EntityKind) { return true; }
    static EntityFilter filter() { return EntityFilter::anyEntity(); }

    EntityKind kind() const override { return m_kind; }
    bool facetEquals(Facet facet, const Entity& other) const override
    {
        return facets[size_t(facet)] == static_cast<const Probe&>(other).facets[size_t(facet)];
    }
    void forEachRef(const RefVisitor& visit) const override
    {
        for (const auto& [id, kind] : refs)
            visit(id, kind);
    }

    std::array<QString, kValueFacetCount> facets;
    std::vector<std::pair<QString, RefKind>> refs;

private:
    EntityKind m_kind;
};

inline Ref<Probe> probe(const QString& id, EntityKind kind, std::vector<std::pair<QString, RefKind>> refs = {})
{
    auto p = std::make_shared<Probe>(id, kind);
    p->refs = std::move(refs);
    return p;
}

// A copy of e (a Probe) with one facet's value replaced.
inline Ref<Probe> with(const EntityRef& e, Facet facet, const QString& value)
{
    auto p = std::make_shared<Probe>(static_cast<const Probe&>(*e));
    p->facets[size_t(facet)] = value;
    return p;
}

// The same entity content under another object (equal, not identical).
inline Ref<Probe> twin(const EntityRef& e)
{
    return std::make_shared<Probe>(static_cast<const Probe&>(*e));
}

// The root under "doc" with its slide order (children facet) and master order.
inline Ref<Probe> root(const QStringList& slides, const QStringList& masters = {})
{
    std::vector<std::pair<QString, RefKind>> refs;
    for (const QString& s : slides)
        refs.emplace_back(s, RefKind::slide);
    for (const QString& m : masters)
        refs.emplace_back(m, RefKind::masterOfRoot);
    auto p = probe(QStringLiteral("doc"), EntityKind::documentRoot, std::move(refs));
    auto q = std::make_shared<Probe>(*p);
    q->facets[size_t(Facet::children)] = slides.join(u',') + u'|' + masters.join(u',');
    return q;
}

inline Ref<Probe> slide(const QString& id, const QString& layout, const QStringList& children = {})
{
    std::vector<std::pair<QString, RefKind>> refs{{layout, RefKind::layout}};
    for (const QString& c : children)
        refs.emplace_back(c, RefKind::child);
    auto p = probe(id, EntityKind::slide, std::move(refs));
    auto q = std::make_shared<Probe>(*p);
    q->facets[size_t(Facet::children)] = children.join(u',');
    q->facets[size_t(Facet::links)] = layout;
    return q;
}

inline Ref<Probe> layout(const QString& id, const QString& master)
{
    auto p = probe(id, EntityKind::layout, {{master, RefKind::master}});
    return with(p, Facet::links, master);
}

inline Ref<Probe> master(const QString& id, const QStringList& layouts = {})
{
    std::vector<std::pair<QString, RefKind>> refs;
    for (const QString& l : layouts)
        refs.emplace_back(l, RefKind::layoutOfMaster);
    return probe(id, EntityKind::master, std::move(refs));
}

inline Ref<Probe> object(const QString& id, const QString& parent, EntityKind kind = EntityKind::shapeObject,
                         const QStringList& children = {})
{
    std::vector<std::pair<QString, RefKind>> refs{{parent, RefKind::parent}};
    for (const QString& c : children)
        refs.emplace_back(c, RefKind::child);
    auto p = probe(id, kind, std::move(refs));
    return with(p, Facet::links, parent);
}

} // namespace pellavo::model::testing
