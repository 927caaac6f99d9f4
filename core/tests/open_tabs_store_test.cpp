/*
 * Checks how the open tabs are written to a JSON file and read back. One test feeds hand-written
 * files, or none at all, to a store in a fresh temporary folder and compares the paths and active
 * index it returns. The other saves through the store, then checks both the value read back and
 * the exact bytes on disk.
 */
#include "core/tests/session_support.h"

#include "core/app/workspace/open_tabs_store.h"

namespace open_tabs_store_test {

using namespace pellavo::core;
using namespace pellavo::core::testing;

TEST(OpenTabsStore, ReadsStringPathsAndAnIntegerIndexAndNothingFromADamagedFile)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file; // none: no file
        QStringList paths;
        int active;
    };
    const QStringList ab{QStringLiteral("/d/a.odp"), QStringLiteral("/d/b.pptx")};
    // Unusable entries are dropped one by one, so 7 and the empty string vanish while both real
    // paths stay. An index that is not a whole number falls back to 0, but 5 with a single path is
    // kept, so a caller has to check the range itself.
    const std::vector<Case> cases = {
        {"mixed list", R"({"abas": ["/d/a.odp", 7, "", "/d/b.pptx"], "ativa": 1})", ab, 1},
        {"index as text", R"({"abas": ["/d/a.odp", "/d/b.pptx"], "ativa": "1"})", ab, 0},
        {"fractional index", R"({"abas": ["/d/a.odp", "/d/b.pptx"], "ativa": 1.5})", ab, 0},
        {"no index", R"({"formato": "other", "versao": 9, "abas": ["/d/a.odp", "/d/b.pptx"]})", ab, 0},
        {"index kept beyond the list", R"({"abas": ["/d/a.odp"], "ativa": 5})", {QStringLiteral("/d/a.odp")}, 5},
        {"tabs not a list", R"({"abas": "/d/a.odp", "ativa": 0})", {}, 0},
        {"not an object", R"(["/d/a.odp"])", {}, 0},
        {"not JSON", "{\"abas\": [", {}, 0},
        {"no file", std::nullopt, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const OpenTabsStore store(AppDataDirs{dir.path(), dir.filePath(QStringLiteral("cache"))});
        if (c.file)
            writeFile(store.file(), *c.file);
        const OpenTabs read = store.read();
        EXPECT_EQ(read.paths, c.paths);
        EXPECT_EQ(read.active, c.active);
    }
}

TEST(OpenTabsStore, SavesTheFileItReadsBack)
{
    QTemporaryDir dir;
    const OpenTabsStore store(AppDataDirs{dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache"))});
    EXPECT_TRUE(store.file().endsWith(QStringLiteral("/data/session.json")));
    const QStringList paths{QStringLiteral("/d/a.odp"), QStringLiteral("/d/é b.pptx")};
    store.save(paths, 1);
    EXPECT_EQ(store.read(), (OpenTabs{paths, 1}));
    // Pins the key order, the one-space indent, the unescaped é and the missing final newline.
    EXPECT_EQ(fileBytes(store.file()),
              QStringLiteral("{\n \"formato\": \"pellavo-sessao\",\n \"versao\": 1,\n \"abas\": [\n  \"/d/a.odp\",\n"
                             "  \"/d/é b.pptx\"\n ],\n \"ativa\": 1\n}")
                  .toUtf8());
    // A damaged file is simply replaced.
    writeFile(store.file(), "garbage");
    store.save({}, 0);
    EXPECT_EQ(store.read(), OpenTabs{});
}

} // namespace open_tabs_store_test
