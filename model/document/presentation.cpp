#include "model/document/presentation.h"

#include "model/base/hash.h"
#include "model/base/text_form.h"
#include "model/document/change.h"
#include "model/document/integrity.h"

#include <QSet>

#include <stdexcept>

namespace pellavo::model {

QString EntityFilter::name() const
{
    switch (m_mode) {
    case Mode::kind: return entityKindName(m_kind);
    case Mode::slideObject: return QStringLiteral("SlideObject");
    case Mode::any: return QStringLiteral("Entity");
    }
    return {};
}

const QString& Presentation::rootId()
{
    static const QString id = QStringLiteral("doc");
    return id;
}

Presentation::Presentation()
{
    // One shared empty revision, so that default-constructed presentations are sameAs each other.
    static const auto empty = std::make_shared<const Data>();
    m_data = empty;
}

Presentation::Presentation(Store store) : m_data(std::make_shared<const Data>(Data{std::move(store)})) {}

EntityRef Presentation::find(EntityFilter filter, const QString& id) const
{
    EntityRef e = m_data->store[id];
    return e && filter.matches(e->kind()) ? e : nullptr;
}

EntityRef Presentation::require(EntityFilter filter, const QString& id) const
{
    EntityRef e = m_data->store[id];
    if (!e)
        throw std::logic_error((QStringLiteral("não há entidade com o identificador ") + id).toStdString());
    if (!filter.matches(e->kind()))
        throw std::logic_error(
            (QStringLiteral("a entidade ") + id + QStringLiteral(" não é um ") + filter.name()).toStdString());
    return e;
}

EntityRange Presentation::whereType(EntityFilter filter) const
{
    return EntityRange(*this, filter);
}

EntityRange Presentation::entities() const
{
    return whereType();
}

std::vector<QString> Presentation::referencedMediaIds() const
{
    std::vector<QString> out;
    QSet<QString> seen;
    for (const auto& entry : m_data->store) {
        entry.value->forEachRef([&](const QString& id, RefKind kind) {
            if (kind == RefKind::media && !seen.contains(id)) {
                seen.insert(id);
                out.push_back(id);
            }
        });
    }
    return out;
}

void Presentation::forEachChangedEntity(
    const Presentation& other,
    const std::function<void(const QString&, const EntityRef&, const EntityRef&)>& f) const
{
    static const EntityRef none;
    m_data->store.diff(other.m_data->store, [&](const QString& id, const EntityRef* here, const EntityRef* there) {
        const EntityRef& a = here ? *here : none;
        const EntityRef& b = there ? *there : none;
        if (!entityEquals(a, b))
            f(id, a, b);
    });
}

Presentation Presentation::apply(const Change& change) const
{
    if (change.isEmpty())
        return *this;

    QSet<QString> seen;
    seen.reserve(qsizetype(change.ops().size()));
    for (const EntityOp& op : change.ops()) {
        if (seen.contains(op.id))
            throw ChangeConflictException(op.id, conflictTwoOpsForOneEntity());
        seen.insert(op.id);
        if (!entityEquals(m_data->store[op.id], op.before))
            throw ChangeConflictException(op.id, conflictBeforeIsNotCurrent());
        if (op.after && op.after->id() != op.id)
            throw ChangeConflictException(op.id, conflictIdMismatch());
    }

    Store store = m_data->store;
    for (const EntityOp& op : change.ops())
        store = op.after ? store.put(op.id, op.after) : store.remove(op.id);
    Presentation next(std::move(store));

    if (auto issue = checkChangeIntegrity(*this, next, change))
        throw ChangeIntegrityException(std::move(*issue), 1);
    return next;
}

Presentation Presentation::fromEntities(const std::vector<EntityRef>& entities)
{
    Store store;
    for (const EntityRef& e : entities) {
        if (store.containsKey(e->id()))
            throw ChangeIntegrityException(
                IntegrityIssue{e->id(), QStringLiteral("duplicateId"), QStringLiteral("o identificador aparece duas vezes")},
                1);
        store = store.put(e->id(), e);
    }
    Presentation p(std::move(store));
    std::vector<IntegrityIssue> issues = checkIntegrity(p);
    if (!issues.empty())
        throw ChangeIntegrityException(issues.front(), int(issues.size()));
    return p;
}

bool Presentation::operator==(const Presentation& other) const
{
    if (sameAs(other))
        return true;
    if (size() != other.size())
        return false;
    bool differs = false;
    forEachChangedEntity(other, [&](const QString&, const EntityRef&, const EntityRef&) { differs = true; });
    return !differs;
}

size_t Presentation::slideIdCount() const
{
    const EntityRef root = m_data->store[rootId()];
    if (!root || root->kind() != EntityKind::documentRoot)
        return 0;
    size_t n = 0;
    root->forEachRef([&](const QString&, RefKind kind) {
        if (kind == RefKind::slide)
            ++n;
    });
    return n;
}

size_t Presentation::hash() const
{
    return hashAll(size(), slideIdCount());
}

QString Presentation::toString() const
{
    return QStringLiteral("Presentation(") + intText(int64_t(slideIdCount())) + QStringLiteral(" slides, ")
        + intText(int64_t(size())) + QStringLiteral(" entidades)");
}

EntityRange::iterator::iterator(Presentation::Store::const_iterator it, EntityFilter filter)
    : m_it(it), m_filter(filter)
{
    skip();
}

EntityRange::iterator& EntityRange::iterator::operator++()
{
    ++m_it;
    skip();
    return *this;
}

void EntityRange::iterator::skip()
{
    const Presentation::Store::const_iterator end;
    while (m_it != end && !m_filter.matches(m_it->value->kind()))
        ++m_it;
}

EntityRange::iterator EntityRange::begin() const
{
    return iterator(m_presentation.store().begin(), m_filter);
}

EntityRange::iterator EntityRange::end() const
{
    return iterator(m_presentation.store().end(), m_filter);
}

} // namespace pellavo::model
