/*
 * Runs rebuildAsEdit on a small in-memory ODP package with hand-written generators, and checks how
 * the generated entries become replacements, additions and removals against that package. The
 * generator callback receives a media reader and a map of packaged media paths, and returns
 * entries, losses and its own media paths. One test covers a rebuild without losses, another a
 * rebuild whose reported loss must suppress the edit. A last test checks the summary made from an
 * opened package.
 */
#include "formats/odp/patch/odp_rebuild.h"
#include "formats/package/package_summary.h"
#include "formats/tests/package_builder.h"
#include "model/tests/real_deck.h"

#include <gtest/gtest.h>

namespace odp_rebuild_test {

using namespace pellavo::formats;
using namespace pellavo::formats::testing;
namespace real = pellavo::model::testing::real;

namespace {

// The three pictures and two object folders are there to meet different fates: what the generator
// repeats, changes or leaves out decides whether an entry is kept, replaced or removed.
FileSpecs odpWithMedia()
{
    FileSpecs files = odpDeck();
    // Inserting at end() - 1 keeps the deck's last entry last, and needs odpDeck() to be
    // non-empty.
    files.insert(files.end() - 1, {{QStringLiteral("Pictures/kept.png"), "kept", false},
                                   {QStringLiteral("Pictures/old.png"), "old", false},
                                   {QStringLiteral("Pictures/other.png"), "other", false},
                                   {QStringLiteral("Object 1/"), {}, false},
                                   {QStringLiteral("Object 1/content.xml"), "<o/>"},
                                   {QStringLiteral("Object 2/"), {}, false},
                                   {QStringLiteral("Object 2/content.xml"), "<o/>"}});
    return files;
}

NewEntry generated(const QString& name, const QByteArray& bytes, bool store = false)
{
    NewEntry e;
    e.name = name;
    e.bytes = bytes;
    e.store = store;
    return e;
}

} // namespace

TEST(OdpRebuild, GenerationBecomesAnEditThatKeepsPackagedMedia)
{
    const Package package = openPackage(odpWithMedia());
    // These outlive the callback, which fills them by reference, so the checks can run after the
    // rebuild has returned.
    std::map<QString, QString> seenMap;
    std::optional<QByteArray> keptBytes;
    std::optional<QByteArray> otherBytes;
    const auto generate = [&](const MediaBytes& media, const std::map<QString, QString>& mediaMap) {
        seenMap = mediaMap;
        keptBytes = media(*real::media(QStringLiteral("m1")));
        otherBytes = media(*real::media(QStringLiteral("m2")));
        OdpGeneration g;
        // The mimetype entry is generated too, yet it belongs in none of the replaced, added or
        // removed lists expected below.
        g.entries = {generated(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.presentation", true),
                     generated(QStringLiteral("content.xml"), "<new/>"),
                     generated(QStringLiteral("Pictures/kept.png"), "kept"),
                     generated(QStringLiteral("Pictures/new.png"), "new", true),
                     generated(QStringLiteral("Pictures/other.png"), "changed"),
                     generated(QStringLiteral("Object 2/content.xml"), "<o2/>"),
                     generated(QStringLiteral("META-INF/manifest.xml"), "<m/>")};
        g.mediaPaths = {{QStringLiteral("m1"), QStringLiteral("Pictures/kept.png")}};
        return g;
    };
    // The prefix marks where bytes came from: m1 must read as "kept" from the package, while m2,
    // which has no packaged path, must read as "session:m2".
    const auto fromSession = [](const pellavo::model::MediaItem& item) -> std::optional<QByteArray> {
        return QByteArray("session:") + item.id().toUtf8();
    };
    const RebuiltEdit result = rebuildAsEdit(package, fromSession,
                                             {{QStringLiteral("m1"), QStringLiteral("Pictures/kept.png")},
                                              {QStringLiteral("m3"), QStringLiteral("Pictures/missing.png")}},
                                             generate);
    // m3 points at Pictures/missing.png, which the package does not hold, so its mapping is
    // dropped before the generator sees it.
    EXPECT_EQ(seenMap, (std::map<QString, QString>{{"m1", "Pictures/kept.png"}}));
    EXPECT_EQ(keptBytes, QByteArray("kept"));
    EXPECT_EQ(otherBytes, QByteArray("session:m2"));

    ASSERT_TRUE(result.edit);
    EXPECT_TRUE(result.losses.empty());
    EXPECT_EQ(result.mediaPaths.at(QStringLiteral("m1")), QStringLiteral("Pictures/kept.png"));
    const PackageEdit& edit = *result.edit;
    // Identical pictures stay untouched; a picture path given other bytes takes them.
    EXPECT_EQ(edit.replacedNames(),
              (QStringList{"content.xml", "Pictures/other.png", "Object 2/content.xml", "META-INF/manifest.xml"}));
    EXPECT_EQ(edit.bytesOf(u"Pictures/other.png"), QByteArray("changed"));
    EXPECT_EQ(edit.addedNames(), QStringList{"Pictures/new.png"});
    EXPECT_TRUE(edit.added()[0].store);
    // Object 1 goes with its folder entry because nothing generated lies under it. The "Object 2/"
    // entry is not generated either, but stays because its content.xml is.
    EXPECT_EQ(edit.removedNames(),
              (std::set<QString>{"Pictures/old.png", "Object 1/", "Object 1/content.xml"}));
    EXPECT_EQ(edit.bytesOf(u"Pictures/kept.png"), QByteArray("kept"));
}

TEST(OdpRebuild, LossesGiveNoEdit)
{
    const Package package = openPackage(odpWithMedia());
    // This generator uses neither argument, so an empty media source and an empty map are enough.
    const RebuiltEdit result = rebuildAsEdit(package, {}, {}, [](const MediaBytes&, const std::map<QString, QString>&) {
        OdpGeneration g;
        g.entries = {generated(QStringLiteral("content.xml"), "<new/>")};
        g.losses = {CodecLoss{QStringLiteral("effect"), QStringLiteral("s1"), QStringLiteral("t1")}};
        g.mediaPaths = {{QStringLiteral("m"), QStringLiteral("Pictures/x.png")}};
        return g;
    });
    // One loss is enough to withhold the edit, although content.xml was generated; the media path
    // returned beside it is dropped too.
    EXPECT_FALSE(result.edit);
    ASSERT_EQ(result.losses.size(), 1u);
    EXPECT_EQ(result.losses[0].toString(), QStringLiteral("CodecLoss(effect, slide s1)"));
    EXPECT_TRUE(result.mediaPaths.empty());
}

TEST(PackageSummary, NamesTheFileItsKindSizeAndDigest)
{
    const QByteArray bytes = packageBytes(odpDeck());
    const Package package = openPackage(bytes);
    const PackageSummary summary = PackageSummary::of(QStringLiteral("/d/a.odp"), package);
    EXPECT_EQ(summary.kind, PackageKind::odf);
    // The package was opened from these bytes, so their count is the expected size; the path is
    // only reported back as given.
    EXPECT_EQ(summary.size, bytes.size());
    EXPECT_EQ(summary.centralDigest.size(), 64);
    EXPECT_EQ(summary.path, QStringLiteral("/d/a.odp"));
}

} // namespace odp_rebuild_test
