// Small decks for the export tests: slides s1..sN on one layout, some hidden,
// some with notes too long for any page.
#pragma once

#include "model/document/presentation.h"
#include "model/document/slide.h"
#include "model/tests/real_deck.h"
#include "formats/package/safe_write.h"

#include <functional>

#include <set>
#include <vector>

namespace pellavo::desktop::exporttest {

// The slide ids s1..sN, and the root, theme, master and layout l1 they sit on.
inline QStringList slideIdsOf(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("s%1").arg(i + 1);
    return ids;
}

inline std::vector<model::EntityRef> oneLayoutFrame(const QStringList& ids)
{
    namespace real = model::testing::real;
    return {real::root(ids, {"m1"}), real::theme("t1"), real::master("m1", "t1", {"l1"}), real::layout("l1", "m1")};
}

inline model::Presentation deck(int count, const std::set<int>& hidden = {}, const std::set<int>& longNotes = {})
{
    namespace real = model::testing::real;
    const QStringList ids = slideIdsOf(count);
    std::vector<model::EntityRef> entities = oneLayoutFrame(ids);
    for (int i = 0; i < count; ++i) {
        model::Ref<model::TextBody> notes;
        if (longNotes.count(i + 1)) {
            QStringList lines;
            for (int n = 0; n < 400; ++n)
                lines << QStringLiteral("Line %1 of notes that go on and on").arg(n);
            notes = real::textOfParagraphs(lines);
        }
        entities.push_back(model::makeRef<model::Slide>(ids[i], "l1", QString(), hidden.count(i + 1) != 0, nullptr,
                                                        std::nullopt, true, QStringList{}, notes));
    }
    return real::unchecked(entities);
}

inline std::vector<QString> idsOf(int count)
{
    std::vector<QString> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(QStringLiteral("s%1").arg(i + 1));
    return ids;
}

// The disk's own way to put files in place, but for steps of the test's taken as
// each written part is flushed and as each one is moved onto its name.
struct StepAtReplace final : formats::SafeWritePlatform {
    const formats::SafeWritePlatform& disk = formats::PosixSafeWritePlatform::instance;
    std::function<void()> atFlush;
    std::function<void()> step;
    QString partPathFor(const QString& destination) const override { return disk.partPathFor(destination); }
    void flush(const QString& path) const override
    {
        if (atFlush)
            atFlush();
        disk.flush(path);
    }
    void copyMetadata(const QString& from, const QString& to) const override { disk.copyMetadata(from, to); }
    void replace(const QString& temporary, const QString& destination) const override
    {
        if (step)
            step();
        disk.replace(temporary, destination);
    }
    void replaceUnsynced(const QString& temporary, const QString& destination) const override
    {
        if (step)
            step();
        disk.replaceUnsynced(temporary, destination);
    }
    void syncFolder(const QString& folder) const override { disk.syncFolder(folder); }
    bool replaceKeepsFile() const override { return disk.replaceKeepsFile(); }
};

} // namespace pellavo::desktop::exporttest
