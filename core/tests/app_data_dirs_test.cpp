/*
 * Checks how a data root and a cache root turn into the app's paths, how the folders behind them
 * are made on disk, and how the roots are found from the environment. The path checks compare
 * plain strings and need no disk; the folder checks work inside a QTemporaryDir. The locate test
 * changes process-wide state, two environment variables and the application name, and writes the
 * earlier values back before its first expectation, so a failed check cannot carry them into later
 * tests.
 */
#include "core/documents/app_data_dirs.h"
#include "formats/package/durable_io.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

namespace app_data_dirs_test {

using namespace pellavo::core;

TEST(AppDataDirs, PathsLieUnderTheirFolders)
{
    const AppDataDirs dirs{QStringLiteral("/d"), QStringLiteral("/c")};
    EXPECT_EQ(dirs.journalFile(QStringLiteral("sabc123")), QStringLiteral("/d/saves/sabc123.json"));
    EXPECT_EQ(dirs.copyJournalFile(QStringLiteral("sabc123")), QStringLiteral("/d/saves/sabc123.copia.json"));
    // The optional second argument goes in front of ".json", so copies of one session made under
    // different tags keep separate journals.
    EXPECT_EQ(dirs.copyJournalFile(QStringLiteral("sabc123"), QStringLiteral("modelok2")),
              QStringLiteral("/d/saves/sabc123.copia.modelok2.json"));
    EXPECT_EQ(dirs.recoveryDir(), QStringLiteral("/d/recovery"));
    EXPECT_EQ(dirs.inboxDir(), QStringLiteral("/d/inbox"));
    EXPECT_EQ(dirs.lockFile(), QStringLiteral("/d/instance.lock"));
    EXPECT_EQ(dirs.stageDir(), QStringLiteral("/c/stage"));
    EXPECT_EQ(dirs.savePauseFile(), QStringLiteral("/c/save-pause.txt"));
    // 36 * 36 + 35 is 1331, which is 1 * 1296 + 0 * 36 + 35: the digits 1, 0 and a lower-case z,
    // with the zero in the middle kept.
    EXPECT_EQ(base36Micros(36 * 36 + 35), QStringLiteral("10z"));
}

TEST(AppDataDirs, EnsureAllCreatesSixPrivateFoldersOnceAndLeavesThemAfter)
{
    QTemporaryDir tmp;
    const AppDataDirs dirs{tmp.filePath(QStringLiteral("a/data")), tmp.filePath(QStringLiteral("b/cache"))};
    dirs.ensureAll();
    for (const QString& folder : {dirs.dataDir, dirs.cacheDir, dirs.inboxDir(), dirs.recoveryDir(), dirs.savesDir(),
                                  dirs.stageDir()}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask drops the file type that st_mode also carries. 0700 gives the owner full access
        // and everybody else none.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder.toStdString();
    }
    // This file must survive the second ensureAll(). Below it also plays the file that stands
    // where a folder should go.
    const QString marker = dirs.savesDir() + QStringLiteral("/keep.json");
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    dirs.ensureAll();
    EXPECT_TRUE(QFileInfo::exists(marker));

    // A file where a folder must go is an error, not a silent success.
    const AppDataDirs blocked{marker, tmp.filePath(QStringLiteral("c"))};
    EXPECT_THROW(blocked.ensureAll(), std::system_error);
    // One folder alone too (the preferences' folder): the file itself is named.
    try {
        makePrivateFolder(marker);
        ADD_FAILURE() << "a file where the folder must go was taken for the folder";
    } catch (const pellavo::formats::FileSystemError& error) {
        EXPECT_EQ(error.path(), marker);
        EXPECT_EQ(error.code().value(), ENOTDIR);
    }
}

TEST(AppDataDirs, LocateFollowsTheXdgFolders)
{
    QTemporaryDir tmp;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("xd"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("xc"))));
    const QString oldName = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("pellavo"));
    const AppDataDirs dirs = AppDataDirs::locate();
    QCoreApplication::setApplicationName(oldName);
    qputenv("XDG_DATA_HOME", oldData);
    qputenv("XDG_CACHE_HOME", oldCache);
    EXPECT_TRUE(dirs.dataDir.startsWith(tmp.filePath(QStringLiteral("xd/")))) << dirs.dataDir.toStdString();
    EXPECT_TRUE(dirs.cacheDir.startsWith(tmp.filePath(QStringLiteral("xc/")))) << dirs.cacheDir.toStdString();
    // The application name must be the last part of the path; the prefix checks above leave room
    // for other parts before it.
    EXPECT_TRUE(dirs.dataDir.endsWith(QStringLiteral("/pellavo")));
    EXPECT_TRUE(dirs.cacheDir.endsWith(QStringLiteral("/pellavo")));
}

} // namespace app_data_dirs_test
