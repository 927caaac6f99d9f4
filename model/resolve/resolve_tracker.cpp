/*
 * Records which entities a resolution reads and later checks that record against another revision.
 * Both read methods look the id up in the one presentation held by the tracker and pass through
 * record(), which keeps a single slot per id in three lists that must grow together. holdsFor()
 * walks those lists by index, first by identity, then by placement for shallow slots.
 */
#include "model/resolve/resolve_tracker.h"

#include "model/objects/diagram_object.h"
#include "model/objects/group_object.h"
#include "model/objects/slide_object.h"

namespace pellavo::model::detail {

namespace {

std::optional<EmuRect> childExtentOf(const Entity& e)
{
    switch (e.kind()) {
    case EntityKind::groupObject: return static_cast<const GroupObject&>(e).childExtent();
    case EntityKind::diagramObject: return static_cast<const DiagramObject&>(e).childExtent();
    default: return std::nullopt;
    }
}

// A shallow read saw only where the object sits: kind, parent, frame and extent.
bool placedAlike(const EntityRef& before, const EntityRef& now)
{
    // A null on either side fails, so an id that starts or stops naming an entity ends the match.
    // The kind tests must precede the casts below.
    if (!before || !now || before->kind() != now->kind() || !isSlideObjectKind(now->kind()))
        return false;
    const auto& a = static_cast<const SlideObject&>(*before).base();
    const auto& b = static_cast<const SlideObject&>(*now).base();
    // For kinds other than groups and diagrams both extents are nullopt and compare equal.
    return a.parentId == b.parentId && a.frame == b.frame && childExtentOf(*before) == childExtentOf(*now);
}

} // namespace

bool ResolveRecord::holdsFor(const Presentation& presentation, const QString* skipId)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        if (skipId && ids[i] == *skipId)
            continue;
        EntityRef now = presentation[ids[i]];
        // Two nulls are equal as well: an id that named nothing and still names nothing keeps the
        // result valid.
        if (now == entities[i])
            continue;
        if (!shallow[i] || !placedAlike(entities[i], now))
            return false;
        // This update stays even when a later slot makes the check return false.
        entities[i] = std::move(now);
    }
    return true;
}

EntityRef ResolveTracker::read(const QString& id, bool shallow)
{
    return record(id, m_presentation[id], shallow);
}

EntityRef ResolveTracker::readParent(const QString& id)
{
    EntityRef e = m_presentation[id];
    // A missing parent counts as a full read.
    const bool shallow = e && isSlideObjectKind(e->kind());
    return record(id, std::move(e), shallow);
}

std::optional<size_t> ResolveTracker::positionOf(const QString& id)
{
    // Most resolutions read a handful of entities: a scan of the ids beats hashing
    // and a map node per read until the record grows.
    if (m_positions.empty()) {
        for (size_t i = 0; i < m_record.ids.size(); ++i)
            if (m_record.ids[i] == id)
                return i;
        // With 16 ids recorded, the next new id is scanned for once more, then the map is built
        // from those 16; record() adds the new one at position 16.
        if (m_record.ids.size() < kScannedReads)
            return std::nullopt;
        for (size_t i = 0; i < m_record.ids.size(); ++i)
            m_positions.emplace(m_record.ids[i], i);
        return std::nullopt;
    }
    if (const auto it = m_positions.find(id); it != m_positions.end())
        return it->second;
    return std::nullopt;
}

EntityRef ResolveTracker::record(const QString& id, EntityRef entity, bool shallow)
{
    if (const std::optional<size_t> at = positionOf(id)) {
        // The flag only goes from shallow to full, since one full reader is enough to make the
        // entity's whole content matter.
        if (!shallow)
            m_record.shallow[*at] = false;
        return entity;
    }
    // Must run before the push_backs, while size() is still the index the new id will get.
    if (!m_positions.empty())
        m_positions.emplace(id, m_record.ids.size());
    m_record.ids.push_back(id);
    m_record.entities.push_back(entity);
    m_record.shallow.push_back(shallow);
    return entity;
}

} // namespace pellavo::model::detail
