/*
 * Passes lists of paths from one process to another through files in a shared inbox directory. The
 * sender writes a request named after a fresh id, then polls for an answer file with the same id
 * until it appears or the wait runs out. The receiver scans the directory at start and on a timer,
 * takes each request by reading and deleting it, writes the answer and passes the paths on. The id
 * in the file name is all that ties an answer to its request.
 */
#include "core/instance/instance_inbox.h"

#include "formats/package/durable_io.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace pellavo::core {

namespace inbox_file {

QString okFile(const AppDataDirs& dirs, const QString& id)
{
    return dirs.inboxDir() + u'/' + id + QStringLiteral(".ok");
}

// The request as the sender wrote it: pretty-printed with a one-space indent.
QByteArray requestJson(const QStringList& paths)
{
    // Written out because the general form below would put a line break between the brackets.
    if (paths.isEmpty())
        return QByteArrayLiteral("{\n \"caminhos\": []\n}\n");
    QByteArray out = QByteArrayLiteral("{\n \"caminhos\": [\n");
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // A one-item array's compact form is ["<escaped>"]: keep the string.
        const QByteArray item = QJsonDocument(QJsonArray{paths[i]}).toJson(QJsonDocument::Compact);
        // For the path a the compact form is ["a"], 5 bytes; taking 3 from position 1 leaves "a"
        // with its quotes and escapes.
        out += "  " + item.mid(1, item.size() - 2) + (i + 1 < paths.size() ? ",\n" : "\n");
    }
    out += " ]\n}\n";
    return out;
}

// Reads a regular file that is not a link, of at most `limit` bytes; nullopt
// for anything else.
std::optional<QByteArray> readSmallRegularFile(const QString& path, qint64 limit)
{
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps a named pipe without a writer
    // from blocking it. The type and size are then checked on the open descriptor, so they belong
    // to the file that is read, even if the name is replaced meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<QByteArray> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= limit) {
        // One byte more than the limit, so a file that grew shows itself: with a limit of 10,
        // reading 11 bytes means too long and gives nullopt.
        QByteArray bytes(limit + 1, Qt::Uninitialized);
        qint64 got = 0;
        while (got <= limit) {
            const ssize_t n = ::read(fd, bytes.data() + got, static_cast<size_t>(limit + 1 - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        // It may have grown since fstat.
        if (got <= limit) {
            bytes.truncate(got);
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

QStringList pathsOf(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of being held for a next
    // call. Storing the result as a QString runs the decoding, which must happen before hasError
    // is asked.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonValue list = doc.object().value(QStringLiteral("caminhos"));
    if (!list.isArray())
        return {};
    QStringList paths;
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isString())
            continue;
        const QString path = item.toString();
        // Counts code points, not UTF-16 units, so an emoji stored as a surrogate pair counts as
        // 1. An item of the wrong type or length is skipped and the rest still count.
        const qsizetype length = path.toUcs4().size();
        if (length < 1 || length > InstanceInbox::kMaxPathLength)
            continue;
        paths << path;
        // The cap is on accepted paths; skipped items do not use it up.
        if (paths.size() == InstanceInbox::kMaxPaths)
            break;
    }
    return paths;
}

} // namespace inbox_file

InstanceInbox::InstanceInbox(AppDataDirs dirs) : m_dirs(std::move(dirs)) {}

InstanceInbox::~InstanceInbox() = default;

QString InstanceInbox::newRequestId()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // The time comes first so that sorted ids follow the order of sending, and the random tail
    // separates ids made in the same millisecond. The result must match the pattern in
    // requestIdOf, or check would pass the request over.
    QString id = QStringLiteral("r") + base36Micros(QDateTime::currentMSecsSinceEpoch() * 1000);
    for (int i = 0; i < 6; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    return id;
}

QString InstanceInbox::requestIdOf(const QString& fileName)
{
    // "rabc123.open" gives "rabc123"; "rab12.open" has only 4 characters after the r and gives an
    // empty string, as does an answer file's name.
    static const QRegularExpression pattern(QStringLiteral("^(r[a-z0-9]{6,40})\\.open$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool InstanceInbox::send(const AppDataDirs& dirs, const QStringList& paths)
{
    if (!QDir().mkpath(dirs.inboxDir()))
        throw formats::FileSystemError(QStringLiteral("a pasta não foi criada"), dirs.inboxDir(), errno);
    const QString id = newRequestId();
    const QString request = dirs.inboxDir() + u'/' + id + QStringLiteral(".open");
    const QString ok = inbox_file::okFile(dirs, id);
    // The request has to appear whole under its final name, because check reads it once and
    // deletes it even when it cannot be parsed.
    formats::writeFileAtomically(request, inbox_file::requestJson(paths));
    QElapsedTimer clock;
    clock.start();
    const QByteArray okNative = QFile::encodeName(ok);
    for (;;) {
        if (::access(okNative.constData(), F_OK) == 0) {
            formats::deleteQuietly(ok);
            return true;
        }
        // Tested after looking for the answer, so one that arrives during the last sleep is still
        // found.
        if (clock.elapsed() >= kSendTimeoutMs)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kSendPollMs));
    }
    // Withdraws the request, so an instance that scans the inbox later does not find it.
    formats::deleteQuietly(request);
    return false;
}

QList<QStringList> InstanceInbox::check() const
{
    QList<QStringList> result;
    const QString inbox = m_dirs.inboxDir();
    DIR* dir = ::opendir(QFile::encodeName(inbox).constData());
    // An inbox that does not exist yet or cannot be opened counts as holding no requests.
    if (!dir)
        return result;
    QList<QString> ids;
    while (const dirent* entry = ::readdir(dir)) {
        const QString id = requestIdOf(QFile::decodeName(entry->d_name));
        if (id.isEmpty())
            continue;
        // Without following links: a link named like a request is left alone.
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ids << id;
    }
    ::closedir(dir);
    // The ids start with the time they were made: oldest first.
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        const QString request = inbox + u'/' + id + QStringLiteral(".open");
        const std::optional<QByteArray> bytes = inbox_file::readSmallRegularFile(request, kMaxRequestBytes);
        // A request that is too long, unreadable or malformed becomes an empty list. It is still
        // deleted, answered and returned, so the sender stops waiting and open must accept an
        // empty list.
        const QStringList paths = bytes ? inbox_file::pathsOf(*bytes) : QStringList();
        // Deleted before the answer is written, so the next scan does not deliver the same request
        // again.
        formats::deleteQuietly(request);
        try {
            formats::writeFileAtomically(inbox_file::okFile(m_dirs, id), QByteArray());
        } catch (const std::system_error&) {
            // The sender then gives up after its wait; the paths still open here.
        }
        result << paths;
    }
    return result;
}

void InstanceInbox::start(std::function<void(const QStringList&)> open)
{
    // Drops the timer of an earlier start first, so that only one goes on scanning.
    m_timer.reset();
    auto deliver = [this, open] {
        for (const QStringList& paths : check())
            open(paths);
    };
    // Delivers requests already waiting at once, before the first interval has passed and before
    // start returns.
    deliver();
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(kIntervalMs);
    // The slot captures this, which holds because the inbox owns the timer and the connection ends
    // with it. Ticks arrive on the thread that called start, which needs a running event loop.
    QObject::connect(m_timer.get(), &QTimer::timeout, deliver);
    m_timer->start();
}

} // namespace pellavo::core
