/*
 * Queues writes on a BackgroundFileWriter and uses the future from idle() to learn when they have
 * ended, then compares the bytes on disk.
 */
#include "core/tests/session_support.h"

#include "core/app/workspace/background_file_writer.h"

namespace background_file_writer_test {

using namespace pellavo::core;
using namespace pellavo::core::testing;

TEST(BackgroundFileWriter, WritesTheNewestContentOfEachFileAndGoesOnAfterAFailure)
{
    ensureApp();
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("blocker")), "a file, not a folder");
    BackgroundFileWriter writer;
    await(writer.idle()); // nothing asked: done at once
    for (int round = 0; round < 50; ++round) {
        writer.write(dir.filePath(QStringLiteral("a.json")), QByteArray::number(round));
        // "blocker" is a plain file, so nothing can be created below it. Each round puts this
        // failure between two good writes, which must still reach the disk.
        writer.write(dir.filePath(QStringLiteral("blocker/b.json")), "cannot be written");
        writer.write(dir.filePath(QStringLiteral("c.json")), "c" + QByteArray::number(round));
    }
    await(writer.idle());
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("a.json"))), "49");
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("c.json"))), "c49");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("blocker/b.json"))));

    // A writer dropped with writes pending still writes them.
    auto dropped = std::make_unique<BackgroundFileWriter>();
    dropped->write(dir.filePath(QStringLiteral("late.json")), "late");
    const auto idle = dropped->idle();
    // The future is taken before the writer goes, since nobody can ask for it afterwards; it must
    // still complete.
    dropped.reset();
    await(idle);
    EXPECT_EQ(fileBytes(dir.filePath(QStringLiteral("late.json"))), "late");
}

} // namespace background_file_writer_test
