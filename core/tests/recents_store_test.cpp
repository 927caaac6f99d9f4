// The recent-documents list: refreshing an entry, the cut to 30 with pinned
// entries first, and a file with damaged entries.
#include "core/documents/recents_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace recents_store_test {

using pellavo::core::AppDataDirs;
using pellavo::core::RecentDocument;
using pellavo::core::RecentsStore;

namespace {

// A temporary data folder and a clock that moves on by a minute at each reading, so entries
// remembered one after the other get distinct, rising times. The stores made here call back into
// the fixture for the time and so must not outlive it.
struct Fixture {
    QTemporaryDir tmp;
    AppDataDirs dirs{tmp.filePath("data"), tmp.filePath("cache")};
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).toLocalTime();
    // The clock returns the time it has just moved to, so now is always the last time handed out.
    RecentsStore store() { return RecentsStore(dirs, [this] { return now = now.addSecs(60); }); }

    void writeRecents(const QByteArray& bytes)
    {
        // QFile creates a file but not its folders, and a fresh fixture has no data folder yet.
        QDir().mkpath(dirs.dataDir);
        QFile f(dirs.recentsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened, such as one not yet written, reads as empty bytes.
    QByteArray readRecents() const
    {
        QFile f(dirs.recentsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

QStringList pathsOf(const QList<RecentDocument>& list)
{
    QStringList out;
    for (const RecentDocument& e : list)
        out << e.path;
    return out;
}

} // namespace

TEST(RecentsStore, RememberingAListedPathRefreshesItAndKeepsItsPinAndBookmark)
{
    Fixture f;
    RecentsStore store = f.store();
    EXPECT_TRUE(store.entries().isEmpty()); // no file yet
    store.remember("/d/a.pptx", QByteArray("mark-a"), "pptx");
    store.remember("/d/b.odp", std::nullopt, "odp");
    store.setPinned("/d/a.pptx", true);
    store.remember("/d/c.pptx", std::nullopt, "pptx");
    // Pinned entries come first whatever their time, then the others from latest to oldest: c.pptx
    // was remembered after b.odp.
    EXPECT_EQ(pathsOf(store.entries()), (QStringList{"/d/a.pptx", "/d/c.pptx", "/d/b.odp"}));

    // No bookmark is passed here, which must keep mark-a rather than clear it, while the format
    // does change from pptx to odp.
    store.remember("/d/a.pptx", std::nullopt, "odp");
    store.remember("/d/b.odp", QByteArray("mark-b"), "odp");
    // A second store over the same folder shows what reached the disk, not what the first one
    // holds in memory.
    RecentsStore reread = f.store();
    const QList<RecentDocument>& list = reread.entries();
    ASSERT_EQ(pathsOf(list), (QStringList{"/d/a.pptx", "/d/b.odp", "/d/c.pptx"}));
    EXPECT_TRUE(list[0].pinned);
    EXPECT_EQ(list[0].bookmark, QByteArray("mark-a"));
    EXPECT_EQ(list[0].format, "odp");
    // a.pptx took one clock reading and b.odp the next, so a.pptx lies 60 seconds behind now. A
    // clock reading while the list is loaded would break this.
    EXPECT_EQ(list[0].opened, f.now.addSecs(-60));
    EXPECT_EQ(list[1].bookmark, QByteArray("mark-b"));
    EXPECT_FALSE(list[2].bookmark);
    EXPECT_EQ(list, store.entries());

    reread.remove("/d/b.odp");
    reread.setPinned("/d/a.pptx", false);
    EXPECT_EQ(pathsOf(f.store().entries()), (QStringList{"/d/a.pptx", "/d/c.pptx"}));
    EXPECT_FALSE(f.store().entries()[0].pinned);

    // The raw text is compared because key order and the one-space indent belong to the file's
    // form, which a parsed comparison would not notice.
    const QByteArray text = f.readRecents();
    EXPECT_TRUE(text.startsWith("{\n \"formato\": \"pellavo-recentes\",\n \"versao\": 1,\n \"recentes\": [\n  {\n"
                                "   \"caminho\": \"/d/a.pptx\",\n   \"formato\": \"odp\",\n   \"aberto\": \""))
        << text.toStdString();
    // Bookmarks are raw bytes, so they are written as base64; this is mark-a.
    EXPECT_TRUE(text.contains("\"bookmark\": \"bWFyay1h\"")) << text.toStdString();
}

TEST(RecentsStore, ThirtyFivePinnedEntriesKeepTheLatestThirtyPinnedAndNoUnpinned)
{
    Fixture f;
    QList<RecentDocument> list;
    // Times rise with the number, so p34 is the latest pinned entry. The list goes to save oldest
    // first, which also shows that the order kept is not the order given.
    for (int i = 0; i < 35; ++i)
        list << RecentDocument{QString("/d/p%1.pptx").arg(i), "pptx", f.now.addSecs(i), true, std::nullopt};
    // These are newer than all the pinned entries, yet none may stay: 35 pinned ones already fill
    // the 30 places, and p34 down to p5 are kept.
    for (int i = 0; i < 5; ++i)
        list << RecentDocument{QString("/d/u%1.pptx").arg(i), "pptx", f.now.addSecs(100 + i), false, std::nullopt};
    f.store().save(list);
    const QList<RecentDocument> kept = f.store().entries();
    ASSERT_EQ(kept.size(), 30);
    EXPECT_EQ(kept.front().path, "/d/p34.pptx");
    EXPECT_EQ(kept.back().path, "/d/p5.pptx");
    for (const RecentDocument& e : kept)
        EXPECT_TRUE(e.pinned) << e.path.toStdString();
}

TEST(RecentsStore, DamagedEntriesAreDroppedAndTheRestSurvive)
{
    Fixture f;
    // The header's odd format and version do not stop the list from being read. An entry falls for
    // a pin given as text, an empty path, an unreadable time, a missing format or for not being an
    // object; a bad or null bookmark costs only the bookmark.
    f.writeRecents(R"({"formato": "outro", "versao": 7, "recentes": [
      {"caminho": "/d/ok.pptx", "formato": "pptx", "aberto": "2026-01-02T03:04:05.123Z", "fixado": false},
      {"caminho": "/d/text-pin.pptx", "formato": "pptx", "aberto": "2026-01-02T03:04:05.123Z", "fixado": "true"},
      {"caminho": "", "formato": "pptx", "aberto": "2026-01-02T03:04:05.123Z", "fixado": false},
      {"caminho": "/d/bad-time.pptx", "formato": "pptx", "aberto": "ontem", "fixado": false},
      {"caminho": "/d/no-format.pptx", "aberto": "2026-01-02T03:04:05.123Z", "fixado": false},
      {"caminho": "/d/micro.odp", "formato": "odp", "aberto": "2026-01-02T03:04:06.123456Z", "fixado": true,
       "bookmark": null},
      {"caminho": "/d/bad-mark.pptx", "formato": "pptx", "aberto": "2026-01-02T03:04:04.000Z", "fixado": false,
       "bookmark": "%%%"},
      {"caminho": "/d/mark.pptx", "formato": "pptx", "aberto": "2026-01-02T03:04:03.000Z", "fixado": false,
       "bookmark": "bWFyaw=="},
      7
    ]})");
    RecentsStore store = f.store();
    const QList<RecentDocument>& list = store.entries();
    ASSERT_EQ(pathsOf(list), (QStringList{"/d/micro.odp", "/d/ok.pptx", "/d/bad-mark.pptx", "/d/mark.pptx"}));
    // Times keep milliseconds only, so .123456 reads as 123. The comparison is between instants,
    // hence the separate check that the time is held as local.
    EXPECT_EQ(list[0].opened, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6, 123), Qt::UTC));
    EXPECT_EQ(list[0].opened.timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(list[0].bookmark);
    EXPECT_FALSE(list[2].bookmark);
    EXPECT_EQ(list[3].bookmark, QByteArray("mark"));

    // A list that is an object, a root that is an array, a cut-off text and a path that is not
    // valid UTF-8: each makes the whole list empty.
    for (const QByteArray& broken : {QByteArray("{\"recentes\": {}}"), QByteArray("[1]"), QByteArray("{\"rec"),
                                     QByteArray("{\"recentes\": [{\"caminho\": \"/d/\xff\"}]}")}) {
        f.writeRecents(broken);
        EXPECT_TRUE(f.store().entries().isEmpty()) << broken.toStdString();
    }
    // The last broken file is still on disk, so remembering must start from an empty list and
    // replace it.
    RecentsStore fresh = f.store();
    fresh.remember("/d/new.pptx", std::nullopt, "pptx");
    EXPECT_EQ(pathsOf(f.store().entries()), QStringList{"/d/new.pptx"});
}

} // namespace recents_store_test
