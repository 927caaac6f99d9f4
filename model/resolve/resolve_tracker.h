// What one resolution read, for deciding later whether its result still holds.
//
// Internal to the resolver and to the code that resolves inside an
// ObjectResolution (text, tables, charts): every entity those read goes through
// the tracker, once per id in the order of first reading. A cached result stays
// valid for a later revision while every recorded entity is the very same value
// there (identity, so an unchanged entity costs one lookup and one pointer compare).
// Groups and diagrams on the way from an object up to its slide are read shallowly:
// for them only kind, parent, frame and child extent matter.
#pragma once

#include "model/document/presentation.h"
#include "model/entity/entity.h"

#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

namespace pellavo::model::detail {

// The three parallel lists of one resolution's reads.
struct ResolveRecord {
    std::vector<QString> ids;
    std::vector<EntityRef> entities; // null where the id named nothing
    std::vector<bool> shallow;

    // Whether the result recorded here holds for presentation: each recorded entity
    // is the very same one there, or a shallow read whose slide object kept its kind,
    // parent, frame and child extent (its slot is then updated to the new entity, so
    // that the next check is an identity check again). skipId's positions are not
    // looked at (text reuse asks whether everything but the object itself held).
    [[nodiscard]] bool holdsFor(const Presentation& presentation, const QString* skipId = nullptr);
};

class ResolveTracker {
public:
    explicit ResolveTracker(Presentation presentation) : m_presentation(std::move(presentation))
    {
        // An object on a slide reads itself, its parent, the root, layout, master and
        // theme: room for those and a few styles or placeholders without regrowing.
        m_record.ids.reserve(kScannedReads / 2);
        m_record.entities.reserve(kScannedReads / 2);
        m_record.shallow.reserve(kScannedReads / 2);
    }

    [[nodiscard]] const Presentation& presentation() const { return m_presentation; }

    // The entity under id in this revision (null when none), recorded. A full read
    // of an id read shallowly before makes it full; a shallow read never makes a
    // full one shallow.
    EntityRef read(const QString& id, bool shallow = false);

    // A full read that gives the entity only when it is a T.
    template <class T>
    Ref<T> readAs(const QString& id)
    {
        return entityCast<T>(read(id));
    }

    // A read of a parent: shallow when the parent is itself a slide object (a group
    // or diagram on the way up), full otherwise (the slide, layout or master).
    EntityRef readParent(const QString& id);

    [[nodiscard]] const ResolveRecord& record() const { return m_record; }
    // Hands the record over (the tracker is spent afterwards).
    [[nodiscard]] ResolveRecord takeRecord() { return std::move(m_record); }

private:
    static constexpr size_t kScannedReads = 16;

    EntityRef record(const QString& id, EntityRef entity, bool shallow);
    // Where id was recorded before; none when it is read for the first time.
    std::optional<size_t> positionOf(const QString& id);

    Presentation m_presentation;
    ResolveRecord m_record;
    std::unordered_map<QString, size_t> m_positions;
};

} // namespace pellavo::model::detail
