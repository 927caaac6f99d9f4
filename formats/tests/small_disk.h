// A full disk for real: a test runs again, alone, inside a small file system
// only it sees (a tmpfs in a user and mount namespace of its own), and fills
// it up. No fault is planted: the system's own ENOSPC comes where it would.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace pellavo::testing {

// The folder of the small file system this test runs in when runOnASmallDisk
// started it, or nothing.
inline std::optional<QString> smallDiskOfItsOwn()
{
    const QByteArray where = qgetenv("PELLAVO_FULL_DISK_DIR");
    if (where.isEmpty())
        return std::nullopt;
    return QString::fromLocal8Bit(where);
}

// What the test run inside a small file system said; `mounted` is false where
// none can be mounted here (no user namespaces).
struct SmallDiskRun {
    bool mounted = false;
    int exitCode = -1;
    QByteArray output;

    [[nodiscard]] bool passed() const { return exitCode == 0 && output.contains("[  PASSED  ] 1 test"); }
};

// Runs the test `name` of this executable again inside a tmpfs of `size`
// ("1m") only it sees; it finds the folder with smallDiskOfItsOwn().
inline SmallDiskRun runOnASmallDisk(const QString& name, const QString& size)
{
    QTemporaryDir dir;
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QDir().mkpath(disk);
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString mount = QStringLiteral("mount -t tmpfs -o size=") + size + QStringLiteral(" tmpfs '") + disk + u'\'';
    const auto unshare = [&](QProcess& process, const QString& script) {
        process.start(QStringLiteral("unshare"), {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("sh"),
                                                  QStringLiteral("-c"), script});
    };
    SmallDiskRun run;
    QProcess probe;
    unshare(probe, mount);
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return run;
    run.mounted = true;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELLAVO_FULL_DISK_DIR"), disk);
    // The child runs its one test whole: a shard's share passed on would
    // leave its filter nothing to run.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    unshare(child, mount + QStringLiteral(" && exec '") + exe + QStringLiteral("' --gtest_filter=") + name);
    if (!child.waitForFinished(180000))
        child.kill();
    child.waitForFinished();
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = child.readAll();
    return run;
}

// Fills the file system of `filler` with it until it refuses with ENOSPC,
// then gives back `leave` bytes (whole pages of a tmpfs for multiples of
// 4096). False when it never filled up.
inline bool fillUp(const QString& filler, int64_t leave = 0)
{
    const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    int64_t written = 0;
    bool full = false;
    for (int i = 0; i < 1 << 20; ++i) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n < 0 && errno == ENOSPC) {
            full = true;
            break;
        }
        if (n <= 0)
            break;
        written += n;
    }
    const bool shrunk = ::ftruncate(fd, off_t(std::max<int64_t>(0, written - leave))) == 0;
    ::close(fd);
    return full && shrunk;
}

} // namespace pellavo::testing
