// Model edits the tests of saving in place share: the diff between two
// revisions, and a revision with entities replaced or dropped by id.
#pragma once

#include "formats/package/package.h"
#include "formats/pptx/patch/pptx_patcher.h"
#include "formats/pptx/read/pptx_reader.h"
#include "formats/tests/pptx_package_fixture.h"
#include "formats/zip/byte_sink.h"
#include "model/document/presentation.h"
#include "model/document/presentation_diff.h"

#include <QString>

#include <set>
#include <vector>

namespace pellavo::formats::testing {

inline model::PresentationDiff diffOf(const model::Presentation& before, const model::Presentation& after)
{
    std::vector<model::EntityDiff> entries;
    before.forEachChangedEntity(after, [&](const QString& id, const model::EntityRef& here,
                                           const model::EntityRef& there) {
        if (auto diff = model::EntityDiff::of(id, here, there))
            entries.push_back(std::move(*diff));
    });
    return model::PresentationDiff(std::move(entries));
}

// The presentation with entities replaced (by id) and ids dropped.
inline model::Presentation edited(const model::Presentation& presentation,
                                  const std::vector<model::EntityRef>& replaced, const std::set<QString>& dropped = {})
{
    std::vector<model::EntityRef> entities;
    for (const model::EntityRef& entity : presentation.entities()) {
        if (dropped.count(entity->id()))
            continue;
        model::EntityRef kept = entity;
        for (const model::EntityRef& replacement : replaced) {
            if (replacement->id() == entity->id())
                kept = replacement;
        }
        entities.push_back(kept);
    }
    return model::Presentation::fromEntities(entities);
}

// A package opened and read, as the worker holds it, with patchers over it.
struct PptxOpenedDeck {
    Package package;
    PptxDocument document;

    explicit PptxOpenedDeck(const QByteArray& bytes) : package(openPackage(bytes)), document(PptxReader::read(package))
    {
    }
    [[nodiscard]] const model::Presentation& presentation() const { return document.presentation; }
    [[nodiscard]] PptxPatcher patcher(const model::Presentation& current)
    {
        return PptxPatcher(package, document.anchors, document.presentation, current,
                           diffOf(document.presentation, current), {});
    }
};

// The bytes of the package an edit makes.
inline QByteArray committedPackage(const PackageEdit& edit)
{
    MemoryByteSink sink;
    edit.commit().writeTo(sink);
    return sink.takeBytes();
}

} // namespace pellavo::formats::testing
