// Copying and deleting slide objects, with everything nested in them.
//
// Both are pure functions of one revision: copy builds new objects (not yet in
// any document) and delete_ builds the Change that removes objects and repairs
// what depended on them (animation effects, glued connector ends). Nothing here
// applies a change.
#pragma once

#include "model/base/ref.h"
#include "model/document/change.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace pellavo::model {

class Presentation;
class RandomIdSource;
class SlideObject;

// The copies of some objects: pre-order (a container before what it holds), and
// which source id became which copy id.
struct ObjectCopy {
    std::vector<Ref<SlideObject>> objects;
    QHash<QString, QString> idMap; // source object id -> copy id
};

class ObjectOps {
public:
    // Copies of the objects (nested ids dropped first, Presentation::withoutNested)
    // and of everything nested in them, in pre-order. Each copy gets a fresh object
    // id (taken test: the presentation's contains). A top-level copy gets parentId;
    // a nested copy its copied parent. Containers get their children remapped; a
    // connector end glued to a copied object is glued to its copy, one glued
    // elsewhere is detached. With keepMatchKeys each copy carries the source's
    // match key, or the source's id when it had none; otherwise no key.
    // Throws std::logic_error when an id names no slide object.
    [[nodiscard]] static ObjectCopy copy(const Presentation& presentation, const QStringList& ids,
                                         const QString& parentId, RandomIdSource& idSource,
                                         bool keepMatchKeys = false);

    // The change that deletes the objects and their nested objects, taking their
    // ids out of their containers, the effects that target them out of the slide's
    // timeline, and detaching connector ends glued to them (the connector keeps its
    // frame). Ids that name no slide object are ignored. Replacements come first,
    // then the deletions in collection order. Named `name` (delete or cut) with the
    // number of top-level deleted objects as count.
    [[nodiscard]] static Change delete_(const Presentation& presentation, const QStringList& ids, EditName name);
};

} // namespace pellavo::model
