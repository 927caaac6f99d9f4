// Operations over several objects of a revision at once: copies with fresh ids
// (duplicate, paste, slide duplication, diagram conversion), the collection steps
// of removal, and the change that deletes objects and repairs what depended on
// them. Pure: they read a revision and return new values.
#pragma once

#include "model/document/change.h"
#include "model/document/presentation.h"
#include "model/entity/ids.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace pellavo::model {

class RandomIdSource;
class SlideObject;

struct ObjectCopy {
    // Each top-level copy followed by its nested copies, depth first.
    std::vector<Ref<SlideObject>> objects;
    // Old object id to new object id, for every copied object.
    QHash<QString, QString> idMap;
};

struct ObjectOps {
    // Copies the objects (and everything nested in them) with new object ids drawn
    // from ids, an id being taken when the revision holds it. Top-level copies get
    // containerId as parent, nested ones the new id of their parent; child lists
    // and connector ends glued inside the copy follow the new ids, ends glued
    // outside it are detached. With keepMatchKeys each copy keeps its source's
    // match key (the source's id when it had none) so that morph pairs them;
    // without, copies have none. An id that is not an object throws as
    // Presentation::require does. The caller inserts the top-level copies. taken,
    // when given, replaces the revision's ids as the ids a copy may not take (the
    // copies go into another revision).
    [[nodiscard]] static ObjectCopy copy(const Presentation& presentation, const QStringList& ids,
                                         const QString& containerId, RandomIdSource& idSource,
                                         bool keepMatchKeys = false, const IdTakenTest& taken = {});

    // The objects of ids without nested repeats, each followed by everything nested
    // in it, depth first (parents before children).
    [[nodiscard]] static std::vector<Ref<SlideObject>> collect(const Presentation& presentation, const QStringList& ids);

    // Adds id and, for a container, everything nested in it to removed (in visiting
    // order to order when given). Ids that are not objects, and ids already in the
    // set, are skipped. Iterative; a child cycle ends.
    static void collectForRemoval(const Presentation& presentation, const QString& id, QSet<QString>& removed,
                                  QStringList* order = nullptr);

    // Whether the object's parent is itself among the removed ids.
    [[nodiscard]] static bool parentRemoved(const Presentation& presentation, const QString& id,
                                            const QSet<QString>& removed);

    // The change that deletes the objects and their nested objects, taking their
    // ids out of their containers, the effects that target them out of the slide's
    // timeline, and detaching connector ends glued to them (the connector keeps its
    // frame). Ids that name no slide object are ignored. Replacements come first,
    // then the deletions in collection order. Named `name` (delete or cut) with the
    // number of top-level deleted objects as count.
    [[nodiscard]] static Change delete_(const Presentation& presentation, const QStringList& ids, EditName name);
};

} // namespace pellavo::model
