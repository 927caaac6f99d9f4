/*
 * Checks how sandbox replacement folders are recognised, listed and removed, and how the Mac
 * writer behaves where the Foundation bridge cannot be loaded. The folder helpers work on real
 * files in temporary folders, steered by environment variables. Without the bridge, writers get
 * the POSIX platform, and the Mac one refuses whatever needs the system's exchange but still
 * performs a plain rename.
 */
#include "core/documents/platform/mac_safe_write_platform.h"

#include "formats/package/durable_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mac_safe_write_platform_test {

using namespace pellavo;
using namespace pellavo::core;

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(MacSafeWritePlatform, ItemReplacementFoldersAreKnownByTheirLastSegment)
{
    EXPECT_TRUE(isSandboxTemp(QStringLiteral("/T/TemporaryItems/NSIRD_pellavo_x1")));
    // Trailing slashes are ignored when the last segment is taken. A file inside such a folder
    // does not count, and the prefix is case-sensitive.
    EXPECT_TRUE(isSandboxTemp(QStringLiteral("/T/TemporaryItems/NSIRD_pellavo_x1//")));
    EXPECT_FALSE(isSandboxTemp(QStringLiteral("/T/NSIRD_pellavo_x1/deck.pptx")));
    EXPECT_FALSE(isSandboxTemp(QStringLiteral("/T/nsird_lower")));
}

TEST(MacSafeWritePlatform, RemovesOnlyTheItemReplacementFolderOfATemporary)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("NSIRD_pellavo_a"));
    touch(folder + QStringLiteral("/.~deck.pptx.pellavo-part"));
    touch(tmp.filePath(QStringLiteral("plain/.~deck.pptx.pellavo-part")));
    // True here means nothing is left to do, not that something was removed: a temporary in an
    // ordinary folder stays where it is.
    EXPECT_TRUE(removeSandboxTempOf(tmp.filePath(QStringLiteral("plain/.~deck.pptx.pellavo-part"))));
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(QStringLiteral("plain/.~deck.pptx.pellavo-part"))));
    EXPECT_TRUE(removeSandboxTempOf(folder + QStringLiteral("/.~deck.pptx.pellavo-part")));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(removeSandboxTempOf(folder + QStringLiteral("/.~deck.pptx.pellavo-part"))); // gone already
}

TEST(MacSafeWritePlatform, LeftoversAreListedOnlyInsideTheSandbox)
{
    QTemporaryDir tmp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    touch(tmp.filePath(QStringLiteral("TemporaryItems/NSIRD_pellavo_1/.~a.pptx.pellavo-part")));
    // A neighbour without the prefix, which must not be listed.
    touch(tmp.filePath(QStringLiteral("TemporaryItems/other/file")));
    // This variable marks a sandboxed process. Without it both lists stay empty although a
    // matching folder exists.
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_TRUE(sandboxLeftovers().isEmpty());
    EXPECT_TRUE(sandboxReplacementFolders().isEmpty());
    qputenv("APP_SANDBOX_CONTAINER_ID", "pellavo");
    const QStringList leftovers = sandboxLeftovers();
    // The environment belongs to the whole process, so it is put back before the ASSERT below can
    // leave the test.
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    qputenv("TMPDIR", oldTemp);
    ASSERT_EQ(leftovers.size(), 1);
    EXPECT_TRUE(leftovers[0].endsWith(QStringLiteral("/TemporaryItems/NSIRD_pellavo_1")));
}

TEST(MacSafeWritePlatform, WithoutTheBridgeWritersUsePosixAndItsOperationsRefuse)
{
    ASSERT_FALSE(foundationBridgeLoads()); // no Foundation on this system
    // The addresses are compared: it must be the POSIX instance itself.
    EXPECT_EQ(&safeWritePlatform(false), &formats::PosixSafeWritePlatform::instance);
    QTemporaryDir tmp;
    const QString dest = tmp.filePath(QStringLiteral("deck.pptx"));
    try {
        (void)MacSafeWritePlatform::instance.partPathFor(dest);
        FAIL() << "a temporary path without the bridge";
    } catch (const formats::FileSystemError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("a troca do sistema não está disponível"));
        // The failure concerns the system and no particular file, so the error carries no path.
        EXPECT_TRUE(e.path().isEmpty());
    }
    touch(dest);
    touch(tmp.filePath(QStringLiteral("part")));
    try {
        // The destination exists, so this needs the bridge. The refusal must leave the part file
        // in place, as the rename below still uses it.
        MacSafeWritePlatform::instance.replace(tmp.filePath(QStringLiteral("part")), dest);
        FAIL() << "an existing destination replaced without the bridge";
    } catch (const formats::FileSystemError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("a troca do sistema não está disponível"));
    }
    // A destination that does not exist yet is a plain rename, bridge or not.
    const QString fresh = tmp.filePath(QStringLiteral("new.pptx"));
    MacSafeWritePlatform::instance.replace(tmp.filePath(QStringLiteral("part")), fresh);
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("part"))));
}

} // namespace mac_safe_write_platform_test
