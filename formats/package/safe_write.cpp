#include "formats/package/safe_write.h"

#include "formats/digest/sha256_sink.h"
#include "formats/zip/byte_source.h"
#include "formats/package/durable_io.h"
#include "formats/zip/package_problem.h"
#include "formats/package/save_journal.h"
#include "formats/zip/zip_index.h"
#include "formats/zip/byte_sink.h"

#include "model/base/enum_names.h"
#include "model/base/worker_pool.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <libdeflate.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellavo::formats {

namespace {

constexpr std::array<const char*, 9> kStepNames{
    "prepare", "journal", "writeTemporary", "flush", "verifyTemporary",
    "metadata", "swap", "verifyInPlace", "finish",
};
static_assert(kStepNames.size() == size_t(SaveStep::finish) + 1);

constexpr std::array<const char*, 10> kReasonNames{
    "readOnly", "noTemporaryPlace", "changedOnDisk", "writeFailed", "verifyFailed",
    "swapFailed", "verifyInPlaceFailed", "tooLarge", "injected", "diskFull",
};
static_assert(kReasonNames.size() == size_t(SaveFailureReason::diskFull) + 1);

bool isNoSpace(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

constexpr std::array<const char*, 4> kFaultKindNames{"throwError", "kill", "pause", "diskFull"};
static_assert(kFaultKindNames.size() == size_t(SaveFaultKind::diskFull) + 1);

QByteArray nativeOf(const QString& path)
{
    return QFile::encodeName(path);
}

// Splits a path into its folder and its last non-empty segment.
std::pair<QString, QString> folderAndName(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0)
        return {QStringLiteral("."), trimmed};
    QString name = trimmed.mid(slash + 1);
    QString folder = trimmed.left(slash);
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    return {folder, name};
}

QString randomHex8()
{
    uint8_t bytes[4];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw FileSystemError(QStringLiteral("sem números aleatórios"), QString(), errno);
        }
        got += size_t(n);
    }
    static const char* hex = "0123456789abcdef";
    QString out;
    for (const uint8_t b : bytes) {
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 15]);
    }
    return out;
}

// A symbolic link is saved through: its final target is replaced, not the link.
QString resolveLinks(const QString& path)
{
    struct stat st;
    if (::lstat(nativeOf(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    if (char* real = ::realpath(nativeOf(path).constData(), nullptr)) {
        const QString resolved = QFile::decodeName(real);
        std::free(real);
        return resolved;
    }
    // A dangling link: follow it by hand to the name that will be created.
    QString current = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            break;
        current = info.symLinkTarget();
    }
    return current;
}

bool isRegularOrOther(const QString& path)
{
    struct stat st;
    return ::stat(nativeOf(path).constData(), &st) == 0;
}

// The process's file-creation mask, read without changing it (umask() can
// only be read by setting it, which races with other threads creating files).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    return 077; // unknown: stay private
}

// How much is written before the device is asked to start on it.
constexpr int64_t kWritebackStep = 4 * 1024 * 1024;

// The most a save packs of its new entries ahead of its write.
constexpr int64_t kPackAheadBytes = 16 * 1024 * 1024;

// How long a save waits awake for what its helpers do on its way (the first
// record, the temporary's flush and its digest's record) before it sleeps.
constexpr std::chrono::microseconds kAwakeWait{3000};

// Waits for `task` awake for a while, then returns whether it is done. A
// thread asleep on a future is woken a quarter of a millisecond or more after
// the helper ends on a machine of many busy threads: time a save would spend
// on its path for nothing, as the helpers run in its shadow.
template <class T>
bool awaitAwake(const std::future<T>& task, std::chrono::microseconds within = kAwakeWait)
{
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
        if (task.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
}

uint32_t crcUpdate(uint32_t crc, QByteArrayView bytes)
{
    return libdeflate_crc32(crc, bytes.data(), size_t(bytes.size()));
}

// The file at `path`, open and scanned, when it holds exactly the entries
// written into it: every entry's records, and the data of the entries this
// save made. An entry copied byte for byte from a package that was checked
// when it was read or saved is trusted for its data; its records, CRC and
// sizes still have to match. `directory` is what was written from the
// central directory on: found there byte for byte, its records are not
// decoded again. Nothing (and the file closed) otherwise.
std::optional<WrittenFile> readBack(const QString& path, const std::vector<WrittenEntry>& written,
                                    const WrittenDirectory& directory, const FormatLimits& limits)
{
    std::shared_ptr<FileByteSource> source;
    try {
        source = FileByteSource::open(path);
        ZipIndex index = ZipIndex::scan(source, limits, directory);
        const std::vector<ZipEntry>& found = index.entries();
        bool same = found.size() == written.size();
        for (size_t i = 0; same && i < written.size(); ++i) {
            const ZipEntry& e = found[i];
            const WrittenEntry& w = written[i];
            if (e.name != w.name || e.method != w.method || e.crc32 != w.crc32
                || e.compressedSize != w.compressedSize || e.uncompressedSize != w.uncompressedSize) {
                same = false;
                break;
            }
            if (!w.sha256)
                continue;
            uint32_t crc = 0;
            index.streamRaw(e, [&](QByteArrayView chunk) { crc = crcUpdate(crc, chunk); });
            if (crc != w.storedCrc32) {
                same = false;
                break;
            }
            // Digested as it is inflated, with the same checks as a whole read:
            // the bytes written may still be held, and a large part's twice is
            // more than the save needs at any time.
            auto sha = newSha256();
            QByteArray stored;
            index.readEntryInPieces(e, FormatLimits::relaxed, std::nullopt, stored,
                                    [&sha](QByteArrayView piece) { sha->add(piece); });
            same = sha->hexDigest() == *w.sha256;
        }
        if (same)
            return WrittenFile{path, std::move(source), std::move(index)};
    } catch (const std::exception&) {
        // A file that no longer opens, scans or inflates (rejected, unreadable,
        // no memory) is not the file written: the check fails below.
    }
    if (source)
        source->close();
    return std::nullopt;
}

// Whether `path` is the very file `written` describes, still `size` bytes
// long: after a rename the destination is the temporary file read back, and
// its bytes need not be read again.
bool isFile(const QString& path, const struct stat& written, int64_t size)
{
    struct stat st;
    return ::stat(nativeOf(path).constData(), &st) == 0 && st.st_dev == written.st_dev && st.st_ino == written.st_ino
        && int64_t(st.st_size) == size;
}

[[noreturn]] void failAt(SaveStep step, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SaveFailure&) {
        throw;
    } catch (...) {
        // Any other failure is told as the failure of the step it stopped.
        throw SaveFailure(step, SafePackageWriter::failureReasonFor(step, error));
    }
}

// Tidying after a failed save: whatever the tidying throws (a journal that
// cannot be rewritten) gives way to the save's own failure, the one reported.
template <class F>
void tidyAfterFailure(F&& tidy) noexcept
{
    try {
        tidy();
    } catch (const std::exception&) {
    }
}

} // namespace

QString valueName(SaveStep v) { return model::detail::enumName(kStepNames, v); }
QString enumText(SaveStep v) { return model::detail::enumText("SaveStep", kStepNames, v); }
QString valueName(SaveFailureReason v) { return model::detail::enumName(kReasonNames, v); }
QString enumText(SaveFailureReason v) { return model::detail::enumText("SaveFailureReason", kReasonNames, v); }
QString valueName(SaveFaultKind v) { return model::detail::enumName(kFaultKindNames, v); }
QString enumText(SaveFaultKind v) { return model::detail::enumText("SaveFaultKind", kFaultKindNames, v); }

SaveFailure::SaveFailure(SaveStep step, SaveFailureReason reason, std::optional<QString> keptCopy)
    : m_step(step), m_reason(reason), m_keptCopy(std::move(keptCopy)), m_what(toString().toStdString())
{
}

QString SaveFailure::toString() const
{
    return QStringLiteral("SaveFailure(") + valueName(m_step) + QStringLiteral(", ") + valueName(m_reason) + u')';
}

QString SavePoint::toString() const
{
    return QStringLiteral("SavePoint(") + valueName(step) + (midway ? QStringLiteral(", midway)") : QStringLiteral(")"));
}

std::optional<SaveFault> SaveFault::parse(const QString& setting)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d|2\\.5):(throw|kill|pause|diskfull)$"));
    const QRegularExpressionMatch m = pattern.match(setting);
    if (!m.hasMatch())
        return std::nullopt;
    SavePoint point;
    const QString where = m.captured(1);
    if (where == QLatin1StringView("2.5")) {
        point = SavePoint{SaveStep::writeTemporary, true};
    } else {
        const int position = where.toInt();
        if (position < 1 || position > int(SaveStep::finish))
            return std::nullopt; // prepare has no fault point
        point = SavePoint{SaveStep(position), false};
    }
    const QString action = m.captured(2);
    const SaveFaultKind kind = action == QLatin1StringView("throw") ? SaveFaultKind::throwError
        : action == QLatin1StringView("kill")                        ? SaveFaultKind::kill
        : action == QLatin1StringView("pause")                       ? SaveFaultKind::pause
                                                                     : SaveFaultKind::diskFull;
    return SaveFault{point, kind};
}

std::optional<SaveFault> SaveFault::fromEnvironment()
{
    return parse(qEnvironmentVariable("PELLAVO_SAVE_FAULT"));
}

SaveFaultError::SaveFaultError(SavePoint point)
    : m_point(point), m_what(toString().toStdString())
{
}

QString SaveFaultError::toString() const
{
    return QStringLiteral("SaveFaultError(") + m_point.toString() + u')';
}

SaveFaultCallback saveFaultHook(SaveFault fault, SaveFaultCallback pause)
{
    return [fault, pause = std::move(pause)](const SavePoint& point) {
        if (point != fault.point)
            return;
        switch (fault.kind) {
        case SaveFaultKind::throwError:
            throw SaveFaultError(point);
        case SaveFaultKind::kill:
            ::kill(::getpid(), SIGKILL);
            ::sleep(5);
            return;
        case SaveFaultKind::pause:
            if (pause)
                pause(point);
            for (;;)
                ::sleep(1);
        case SaveFaultKind::diskFull:
            throw FileSystemError(QStringLiteral("sem espaço no disco"), QString(), ENOSPC);
        }
    };
}

const PosixSafeWritePlatform PosixSafeWritePlatform::instance;

QString PosixSafeWritePlatform::partPathFor(const QString& destination) const
{
    auto [folder, name] = folderAndName(destination);
    if (name.isEmpty())
        name = QStringLiteral("sem-nome");
    return (folder == QLatin1StringView("/") ? QString() : folder) + QStringLiteral("/.~") + name + u'.'
        + randomHex8() + QStringLiteral(".pellavo-part");
}

void PosixSafeWritePlatform::flush(const QString& path) const
{
    durableFlush(path);
}

void PosixSafeWritePlatform::copyMetadata(const QString& from, const QString& to) const
{
    copyPermissions(from, to);
}

void PosixSafeWritePlatform::replace(const QString& temporary, const QString& destination) const
{
    replaceUnsynced(temporary, destination);
    // The rename is only durable once the folder's entries are.
    syncFolder(folderAndName(destination).first);
}

void PosixSafeWritePlatform::replaceUnsynced(const QString& temporary, const QString& destination) const
{
    if (::rename(nativeOf(temporary).constData(), nativeOf(destination).constData()) != 0)
        throw FileSystemError(QStringLiteral("não foi renomeado"), destination, errno);
}

void PosixSafeWritePlatform::syncFolder(const QString& folder) const
{
    syncDirectory(folder);
}

SaveFailureReason SafePackageWriter::failureReasonFor(SaveStep step, std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const SaveFaultError&) {
        return SaveFailureReason::injected;
    } catch (const SourceChangedOnDisk&) {
        // An entry copied from a file another program wrote over meanwhile.
        return SaveFailureReason::changedOnDisk;
    } catch (const PackageRejected& r) {
        if (r.problem() == PackageProblem::tooLarge)
            return SaveFailureReason::tooLarge;
    } catch (const std::system_error& e) {
        // Freeing space fixes it, wherever it ran out; once the new file is in
        // place the save is only to be checked again.
        if (isNoSpace(e.code().value()) && step != SaveStep::verifyInPlace && step != SaveStep::finish)
            return SaveFailureReason::diskFull;
    } catch (...) {
        // Any other failure: the step's own reason.
    }
    switch (step) {
    case SaveStep::prepare:
    case SaveStep::journal:
        return SaveFailureReason::noTemporaryPlace;
    case SaveStep::writeTemporary:
    case SaveStep::flush:
        return SaveFailureReason::writeFailed;
    case SaveStep::verifyTemporary:
        return SaveFailureReason::verifyFailed;
    case SaveStep::metadata:
        return SaveFailureReason::writeFailed;
    case SaveStep::swap:
        return SaveFailureReason::swapFailed;
    case SaveStep::verifyInPlace:
    case SaveStep::finish:
        break;
    }
    return SaveFailureReason::verifyInPlaceFailed;
}

namespace {

// The helpers of a save (see saveHelpers).
model::WorkerPool& flushers()
{
    return saveHelpers();
}

} // namespace

namespace {

// Creates the temporary file, private until the metadata step: a half-written
// document is nobody's to read. A descriptor, or -1 with errno set.
int createTemporary(const QString& path)
{
    int fd;
    do
        fd = ::open(nativeOf(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

struct SaveHeadStart::State {
    // The temporary file the helper created once the record was in place:
    // its descriptor, or the error of its create. Read once `record` ended.
    struct Created {
        int fd = -1;
        int error = 0;
    };

    QString destination; // as the caller named it
    QString path;        // symbolic links resolved
    SaveJournal* journal = nullptr;
    std::optional<QString> temporary;
    bool noTemporary = false;  // no temporary path could be chosen
    bool beginHere = false;    // no helper to be had: the save writes the record itself
    // The first record and the temporary's create, on a helper, which then
    // settles the record; `begun` is ready once the file is created.
    std::future<void> record;
    std::future<void> begun;
    std::shared_ptr<Created> created = std::make_shared<Created>();
    bool handedOver = false;   // the save took the record and the file over

    ~State()
    {
        if (!record.valid())
            return;
        try {
            record.get();
        } catch (...) {
            return; // no record was written, and no file made: nothing to take back
        }
        if (handedOver)
            return;
        // As a save that fails before the swap: the file goes, then the record.
        if (created->fd >= 0) {
            ::close(created->fd);
            deleteQuietly(*temporary);
        }
        tidyAfterFailure([&] { journal->abandon(); });
    }
};

SaveHeadStart::SaveHeadStart() = default;
SaveHeadStart::SaveHeadStart(SaveHeadStart&&) noexcept = default;
SaveHeadStart& SaveHeadStart::operator=(SaveHeadStart&&) noexcept = default;
SaveHeadStart::~SaveHeadStart() = default;

bool SaveHeadStart::fits(const QString& path, const SafeWriteOptions& options) const
{
    return m_state && m_state->destination == path && m_state->journal == options.journal && !options.fault;
}

SaveHeadStart::SaveHeadStart(const QString& path, const SafeWriteOptions& options)
{
    if (!options.journal || options.fault)
        return;
    auto state = std::make_unique<State>();
    state->destination = path;
    state->path = resolveLinks(path);
    state->journal = options.journal;
    const SafeWritePlatform& platform = options.platform ? *options.platform : PosixSafeWritePlatform::instance;
    try {
        state->temporary = platform.partPathFor(state->path);
    } catch (...) {
        state->noTemporary = true;
    }
    if (state->temporary) {
        try {
            // The file only once its record is in place: a kill between the
            // two leaves a record of a file that is not there, never a file
            // nothing names.
            auto begun = std::make_shared<std::promise<void>>();
            state->begun = begun->get_future();
            state->record = flushers().task([journal = state->journal, path = state->path,
                                             temporary = *state->temporary, created = state->created, begun] {
                try {
                    journal->begin(path, temporary);
                } catch (...) {
                    begun->set_exception(std::current_exception());
                    throw;
                }
                // Moved in from a spare where the journal has one: no inode
                // to find while the save waits for its file.
                created->fd = journal->takeSpareAs(temporary);
                if (created->fd < 0)
                    created->fd = createTemporary(temporary);
                if (created->fd < 0)
                    created->error = errno;
                begun->set_value();
                // While the save writes: only the digest's record waits for it.
                journal->settle();
            });
        } catch (const std::system_error&) {
            state->beginHere = true;
        }
    }
    m_state = std::move(state);
}

namespace {

// One save, step by step. It keeps what the tidying after a failure needs:
// the current step, the temporary path and whether it is this save's, whether
// the journal holds a record, the digest of the bytes written and a kept copy.
class SaveRun {
public:
    SaveRun(const QString& destination, const std::vector<PlannedEntry>& entries, const SafeWriteOptions& options,
            std::unique_ptr<SaveHeadStart::State> head = nullptr)
        : m_options(options),
          m_platform(options.platform ? *options.platform : PosixSafeWritePlatform::instance),
          m_journal(options.journal),
          m_entries(entries),
          m_path(head ? head->path : resolveLinks(destination)),
          m_head(std::move(head))
    {
    }

    ~SaveRun()
    {
        waitSettled();
        if (m_created && m_created->fd >= 0)
            ::close(m_created->fd); // a save that failed before it wrote: the tidying removed the file
    }

    SaveOutcome run()
    {
        try {
            prepare();
        } catch (...) {
            m_head.reset(); // a record begun ahead is taken back before the failure is told
            throw;
        }
        try {
            recordInJournal();
            writeTemporary();
            flushAndVerifyTemporary();
            copyMetadata();
            swap();
        } catch (...) {
            tidyBeforeReplace(std::current_exception());
        }
        // The new file is in place: from here nothing is deleted but a kept copy,
        // and a failure leaves the journal record for the next start.
        try {
            verifyInPlace();
            return finish();
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (m_kept)
                tidyAfterFailure([&] { discardTemp(*m_kept, m_journal); });
            failAt(m_step, error);
        }
    }

private:
    void at(SavePoint point)
    {
        m_step = point.step;
        if (m_options.fault)
            m_options.fault(point);
    }

    bool destinationAsExpected() const
    {
        return !m_options.expected || FileIdentity::matchesFile(m_path, *m_options.expected, m_options.limits);
    }

    // No fault point and nothing to tidy: the destination is writable and, when
    // the caller read it, still the file read.
    void prepare()
    {
        m_existed = isRegularOrOther(m_path);
        if (m_existed) {
            int fd;
            do
                fd = ::open(nativeOf(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            while (fd < 0 && errno == EINTR);
            if (fd < 0)
                throw SaveFailure(SaveStep::prepare, SaveFailureReason::readOnly);
            ::close(fd);
            if (!destinationAsExpected())
                throw SaveFailure(SaveStep::prepare, SaveFailureReason::changedOnDisk);
        } else if (m_options.expected) {
            throw SaveFailure(SaveStep::prepare, SaveFailureReason::changedOnDisk); // the file read is gone
        }
    }

    void recordInJournal()
    {
        at({SaveStep::journal, false});
        if (m_head) {
            takeHeadStart();
            return;
        }
        try {
            m_temporary = m_platform.partPathFor(m_path);
        } catch (...) {
            throw SaveFailure(SaveStep::journal, SaveFailureReason::noTemporaryPlace);
        }
        if (m_journal) {
            m_journal->begin(m_path, *m_temporary);
            m_journalBegun = true;
            settleBegun();
        }
    }

    // The first record is made durable on a helper while the file is written.
    void settleBegun()
    {
        try {
            m_settle = flushers().task([journal = m_journal] { journal->settle(); });
        } catch (const std::system_error&) {
            m_journal->settle(); // no helper to be had
        }
    }

    // Until the first record is settled the journal is not rewritten: the
    // digest's record, a kept copy or the journal's end wait for it.
    void waitSettled()
    {
        if (!m_settle.valid())
            return;
        try {
            m_settle.get();
        } catch (...) {
            // Only the create ahead could have failed, and the write reported that.
        }
    }

    // The record begun ahead ends here, before the temporary file is
    // created; its failure is this step's, as a record written here would be.
    void takeHeadStart()
    {
        const std::unique_ptr<SaveHeadStart::State> head = std::move(m_head);
        if (head->noTemporary)
            throw SaveFailure(SaveStep::journal, SaveFailureReason::noTemporaryPlace);
        m_temporary = head->temporary;
        if (head->beginHere) {
            m_journal->begin(m_path, *m_temporary);
            settleBegun();
        } else {
            packWhileWaiting(head->begun);
            (void)awaitAwake(head->begun);
            head->begun.get();
            m_settle = std::move(head->record);
            m_created = *head->created;
            m_temporaryIsOurs = m_created->fd >= 0;
        }
        head->handedOver = true;
        m_journalBegun = true;
    }

    // New entries packed while the record ahead is still being written, so
    // that the write does not pack them on its way, at most kPackAheadBytes
    // of them held. Entries that fail to pack are packed by the write, and
    // fail it as they would.
    void packWhileWaiting(const std::future<void>& record)
    {
        int64_t held = 0;
        for (size_t i = 0; i < m_entries.size() && held < kPackAheadBytes; ++i) {
            const NewEntry* entry = m_entries[i].asNew();
            if (!entry)
                continue;
            if (record.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                return;
            try {
                std::optional<PackedEntry> packed = ZipWriter::pack(*entry);
                if (!packed)
                    continue;
                held += packed->data.size();
                m_packed.resize(m_entries.size());
                m_packed[i] = std::move(packed);
            } catch (const std::exception&) {
                return;
            }
        }
    }

    void writeTemporary()
    {
        at({SaveStep::writeTemporary, false});
        // Created by the head start's helper, or here (moved in from the
        // journal's spare where it has one).
        int fd = -1;
        if (m_created)
            fd = std::exchange(m_created->fd, -1);
        else if (m_journal)
            fd = m_journal->takeSpareAs(*m_temporary);
        if (!m_created && fd < 0)
            fd = createTemporary(*m_temporary);
        if (fd < 0) {
            const int error = m_created ? m_created->error : errno;
            throw SaveFailure(SaveStep::writeTemporary, isNoSpace(error) ? SaveFailureReason::diskFull
                                                                         : SaveFailureReason::noTemporaryPlace);
        }
        m_temporaryIsOurs = true;
        m_sink = std::make_unique<FileByteSink>(fd, &flushers());
        FileByteSink& sink = *m_sink;
        const int half = int(m_entries.size() / 2);
        // The device starts on what is written while the rest is, so the
        // flush that makes it durable waits for less.
        int64_t writebackFrom = 0;
        try {
            m_written = ZipWriter::write(m_entries, sink, [&](int count) {
                if (count == half) {
                    sink.flush(); // the midway point finds the first half in the file
                    at({SaveStep::writeTemporary, true});
                }
                if (sink.position() - writebackFrom >= kWritebackStep) {
                    startWriteback(fd, writebackFrom, sink.position());
                    writebackFrom = sink.position();
                }
            }, &m_directory, &m_packed);
        } catch (...) {
            ::close(fd);
            throw;
        }
        std::vector<std::optional<PackedEntry>>().swap(m_packed);
        if (::close(fd) != 0)
            throw FileSystemError(QStringLiteral("não foi fechado"), *m_temporary, errno);
    }

    // The temporary file is made durable, and its digest finished and
    // recorded, on helpers while this thread reads it back: the read finds in
    // memory the very bytes the device is given, so it need not wait for the
    // device nor for the digest, and nothing goes on to the destination before
    // all three have ended. The record need not wait for the file: until the
    // destination holds that digest, the next start keeps the file it holds.
    // The save points come in their order, each when the disk is as it was
    // before: at verifyTemporary the file is durable and its digest recorded.
    void flushAndVerifyTemporary()
    {
        at({SaveStep::flush, false});
        m_writtenSize = m_sink->position();
        std::future<void> durable = flushers().task([this] { makeTemporaryDurable(); });
        std::future<void> recorded;
        std::exception_ptr notRecorded;
        try {
            recorded = flushers().task([this] { digestAndRecord(); });
        } catch (const std::system_error&) {
            // No second thread to be had: done here, the flush still under way.
            try {
                digestAndRecord();
            } catch (...) {
                notRecorded = std::current_exception();
            }
        }
        std::optional<WrittenFile> file;
        std::exception_ptr rejected;
        try {
            file = readBack(*m_temporary, m_written, m_directory, m_options.limits);
            if (file && m_options.verify)
                m_options.verify(*file);
            else if (file)
                file->source->close();
        } catch (...) {
            rejected = std::current_exception();
        }
        // A failure here is the flush's, whatever the check found; the
        // record's once the file is durable.
        const std::exception_ptr notDurable = failureOf(durable);
        if (recorded.valid())
            notRecorded = failureOf(recorded);
        if (notDurable)
            std::rethrow_exception(notDurable);
        if (notRecorded)
            std::rethrow_exception(notRecorded);
        at({SaveStep::verifyTemporary, false});
        if (rejected)
            std::rethrow_exception(rejected);
        if (!file)
            throw SaveFailure(SaveStep::verifyTemporary, SaveFailureReason::verifyFailed);
    }

    // The digest of what was written, once the sink's helper has taken in its
    // last blocks, and its record in the journal.
    void digestAndRecord()
    {
        m_digest = m_sink->digest();
        m_sink.reset(); // what it shared of the entries written is let go
        waitSettled();
        if (m_journal)
            m_journal->recordDigest(m_digest);
    }

    void makeTemporaryDurable()
    {
        m_platform.flush(*m_temporary);
        if (::stat(nativeOf(*m_temporary).constData(), &m_writtenFile) != 0)
            throw FileSystemError(QStringLiteral("não foi lido"), *m_temporary, errno);
    }

    // What the helper's task threw, once it ended; null when it threw nothing.
    static std::exception_ptr failureOf(std::future<void>& task)
    {
        (void)awaitAwake(task);
        try {
            task.get();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    }

    void copyMetadata()
    {
        at({SaveStep::metadata, false});
        if (m_existed) {
            m_platform.copyMetadata(m_path, *m_temporary);
        } else if (::chmod(nativeOf(*m_temporary).constData(), 0666 & ~currentUmask()) != 0) {
            // A new document gets the permissions any new file of the user would.
            throw FileSystemError(QStringLiteral("as permissões não foram dadas"), *m_temporary, errno);
        }
    }

    void swap()
    {
        at({SaveStep::swap, false});
        if (!destinationAsExpected())
            throw SaveFailure(SaveStep::swap, SaveFailureReason::changedOnDisk);
        if (m_options.keepOriginal && m_existed) {
            const QString copy = PosixSafeWritePlatform::instance.partPathFor(m_path);
            if (m_journal)
                m_journal->setCopy(copy);
            if (hardLink(m_path, copy))
                m_kept = copy;
            else if (m_journal)
                m_journal->setCopy(std::nullopt);
        }
        m_platform.replace(*m_temporary, m_path);
    }

    // A failure before the new file is in place: the temporary file goes and
    // the journal record is abandoned, unless the replace moved the file in.
    [[noreturn]] void tidyBeforeReplace(std::exception_ptr error)
    {
        waitSettled();
        if (m_kept)
            tidyAfterFailure([&] { discardTemp(*m_kept, m_journal); });
        // A replace that failed after all but moved the new file in: nothing
        // may be deleted, and the journal stays for the next start.
        if (m_step == SaveStep::swap && !m_digest.isEmpty() && digestOrNull(m_path) == m_digest)
            throw SaveFailure(SaveStep::verifyInPlace, SaveFailureReason::verifyInPlaceFailed);
        if (m_temporary && m_temporaryIsOurs)
            deleteQuietly(*m_temporary);
        if (m_journal && m_journalBegun)
            tidyAfterFailure([&] { m_journal->abandon(); });
        failAt(m_step, error);
    }

    void verifyInPlace()
    {
        at({SaveStep::verifyInPlace, false});
        const bool same = m_platform.replaceKeepsFile() ? isFile(m_path, m_writtenFile, m_writtenSize)
                                                        : sha256OfFile(m_path) == m_digest;
        if (!same) {
            std::optional<QString> handedOut = std::move(m_kept);
            m_kept.reset();
            throw SaveFailure(SaveStep::verifyInPlace, SaveFailureReason::changedOnDisk, handedOut);
        }
        if (m_kept) {
            discardTemp(*m_kept, m_journal);
            m_kept.reset();
        }
    }

    SaveOutcome finish()
    {
        at({SaveStep::finish, false});
        if (m_journal)
            m_journal->finish();
        struct stat st;
        if (::stat(nativeOf(m_path).constData(), &st) != 0)
            throw FileSystemError(QStringLiteral("não foi lido"), m_path, errno);
        return SaveOutcome{m_path, m_digest};
    }

    const SafeWriteOptions& m_options;
    const SafeWritePlatform& m_platform;
    SaveJournal* const m_journal;
    const std::vector<PlannedEntry>& m_entries;
    const QString m_path; // symbolic links resolved
    bool m_existed = false;

    SaveStep m_step = SaveStep::prepare;
    std::optional<QString> m_temporary;
    bool m_temporaryIsOurs = false;
    bool m_journalBegun = false;
    std::unique_ptr<FileByteSink> m_sink;
    std::vector<WrittenEntry> m_written;
    WrittenDirectory m_directory; // what the read-back expects to find from the directory on
    std::vector<std::optional<PackedEntry>> m_packed; // new entries packed ahead, by position
    QString m_digest;
    struct stat m_writtenFile {};
    int64_t m_writtenSize = 0;
    std::optional<QString> m_kept;
    std::unique_ptr<SaveHeadStart::State> m_head; // until the journal step takes it
    std::future<void> m_settle;                    // the first record made durable, on a helper
    // The temporary file the head start created, until the write takes it.
    std::optional<SaveHeadStart::State::Created> m_created;
};

} // namespace

SaveOutcome SafePackageWriter::write(const QString& destination, const std::vector<PlannedEntry>& entries,
                                     const SafeWriteOptions& options)
{
    return SaveRun(destination, entries, options).run();
}

SaveOutcome SafePackageWriter::write(const QString& destination, SaveHeadStart start,
                                     const std::vector<PlannedEntry>& entries, const SafeWriteOptions& options)
{
    const bool fits = start.fits(destination, options);
    std::unique_ptr<SaveHeadStart::State> head = std::move(start.m_state);
    // Begun for another save than this one: taken back, and this one starts afresh.
    if (!fits)
        head.reset();
    return SaveRun(destination, entries, options, std::move(head)).run();
}

} // namespace pellavo::formats
