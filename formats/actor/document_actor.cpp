#include "formats/actor/document_actor.h"

#include "formats/actor/planned_package.h"
#include "formats/actor/save_check.h"
#include "formats/codec/destination_kind.h"
#include "formats/package/package.h"
#include "formats/package/package_edit.h"
#include "formats/zip/byte_source.h"
#include "model/base/worker_pool.h"

#include <any>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pellavo::formats {

namespace {

// Hands back to the system the pages of the large new entries a save just
// let go of, before the check reads the written file into pages of its own:
// the allocator would otherwise keep them with the thread that made them.
void returnPagesOfWrittenEntries(int64_t bytes)
{
#if defined(__GLIBC__)
    if (bytes >= int64_t(8) << 20)
        malloc_trim(0);
#else
    (void)bytes;
#endif
}

} // namespace

StagedEntry StagedEntry::of(const PlannedEntry& entry)
{
    if (const NewEntry* fresh = entry.asNew())
        return StagedEntry{fresh->name, fresh->bytes, std::nullopt, int64_t(fresh->bytes.size()), fresh->store};
    const CopiedEntry& copied = *entry.asCopied();
    return StagedEntry{copied.entry.name, std::nullopt, copied.entry.crc32, copied.entry.uncompressedSize,
                       copied.entry.method == 0};
}

// What crosses between the client and the worker. Named rather than unnamed:
// DocumentActor::Impl, a class of the header, holds these in its queue.
namespace document_requests {

// Request kinds in the order the worker dispatches on.
enum class Kind { open, readEntry, save, convert, create, stage, rewrite, close };

struct SavePayload {
    std::optional<QString> destination;
    CodecSaveRequest request;
    std::optional<SaveFault> fault;
    std::optional<FileIdentity> expected;
};
struct ConvertPayload {
    QString destination;
    CodecConvertRequest request;
    std::optional<SaveFault> fault;
};
struct CreatePayload {
    QString destination;
    CodecCreateRequest request;
    std::optional<SaveFault> fault;
};
struct RewritePayload {
    CodecConvertRequest request;
    bool acceptLosses = false;
    std::optional<QString> destination;
    std::optional<FileIdentity> expected;
    std::optional<SaveFault> fault;
};
struct StagePayload {
    std::optional<CodecSaveRequest> changes;
    std::optional<CodecCreateRequest> create;
    std::optional<CodecConvertRequest> convert;
};
using Payload =
    std::variant<std::monostate, QString, SavePayload, ConvertPayload, CreatePayload, StagePayload, RewritePayload>;

struct Request {
    int id = 0;
    Kind kind = Kind::close;
    Payload payload;
};

struct Reply {
    int id = 0;
    std::any value;
    std::optional<ActorFailure> failure;
};

} // namespace document_requests

namespace {

using document_requests::ConvertPayload;
using document_requests::CreatePayload;
using document_requests::Kind;
using document_requests::Payload;
using document_requests::Reply;
using document_requests::Request;
using document_requests::RewritePayload;
using document_requests::SavePayload;
using document_requests::StagePayload;

// The worker's side: runs on the "pellavo.document" thread only.
class Worker {
public:
    Worker(DocumentActor::HandlerFactory handlerFactory, DocumentActor::EnvironmentFactory environmentFactory,
           FormatLimits limits)
        : m_limits(limits)
    {
        try {
            if (!handlerFactory)
                throw std::invalid_argument("no codec handler factory");
            m_handler = handlerFactory();
            if (!m_handler)
                throw std::invalid_argument("the codec handler factory gave nothing");
            if (environmentFactory)
                m_environment = environmentFactory();
        } catch (...) {
            m_startFailure = ActorFailure::from(std::current_exception());
        }
    }

    ~Worker()
    {
        dropAnnouncedSave();
        closePackage();
        if (m_letGo)
            m_letGo->close();
        m_letGo.reset();
        waitForRetired();
    }

    // What a reply need not wait for, done once it is sent and before the
    // next request: the entries a save's new package holds, the document the
    // save replaced, and the release of the package the request let go of.
    void afterReply() noexcept
    {
        if (std::exchange(m_holdAfterReply, false) && m_package) {
            try {
                m_package->holdEntries();
            } catch (...) {
                // Nothing held (no memory, a read that failed): the package
                // reads its entries from the file, as one opened in place does.
            }
        }
        if (m_handler)
            m_handler->letGo();
        if (m_letGo)
            retire(std::move(m_letGo));
    }

    // A save was announced: its journal record is begun now, while the
    // request is still being made, so that the save finds it in place. Only
    // with a package open (a first save creates the file) and once.
    void saveAnnounced(const std::optional<QString>& destination) noexcept
    {
        if (!m_package || !m_path || m_announced.started())
            return;
        try {
            m_announced = SaveHeadStart(destination.value_or(*m_path), options(m_environment.journal.get()));
        } catch (...) {
            m_announced = SaveHeadStart(); // the save begins its record itself
        }
    }

    // Takes back the record of a save announced that did not come (nothing
    // came, or another request did, which may use the journal itself).
    void dropAnnouncedSave() noexcept { m_announced = SaveHeadStart(); }

    // Runs one request; never throws.
    Reply run(const Request& request, const CancelToken& token) noexcept
    {
        Reply reply;
        reply.id = request.id;
        if (request.kind != Kind::save && request.kind != Kind::rewrite)
            dropAnnouncedSave();
        try {
            if (m_startFailure)
                throw *m_startFailure;
            token.check();
            reply.value = dispatch(request, token);
        } catch (...) {
            reply.failure = ActorFailure::from(std::current_exception());
            reply.value.reset();
        }
        dropAnnouncedSave(); // a save that failed before it took the record, a rewrite that wrote nothing
        return reply;
    }

private:
    std::any dispatch(const Request& request, const CancelToken& token)
    {
        switch (request.kind) {
        case Kind::open:
            return open(std::get<QString>(request.payload), token);
        case Kind::readEntry:
            return readEntry(std::get<QString>(request.payload));
        case Kind::save:
            return save(std::get<SavePayload>(request.payload), token);
        case Kind::convert:
            return convert(std::get<ConvertPayload>(request.payload), token);
        case Kind::create:
            return create(std::get<CreatePayload>(request.payload), token);
        case Kind::stage:
            return stage(std::get<StagePayload>(request.payload), token);
        case Kind::rewrite:
            return rewrite(std::get<RewritePayload>(request.payload), token);
        case Kind::close:
            closePackage();
            return std::monostate();
        }
        throw std::logic_error("unknown request kind");
    }

    void closePackage()
    {
        if (m_package)
            m_package->close();
        m_package.reset();
        m_path.reset();
        m_base.reset();
    }

    // Opens the package of a file and holds what a later save copies of it,
    // before anything else reads it: a program that writes over the file in
    // place leaves the document saveable elsewhere.
    std::unique_ptr<Package> openFile(const QString& path) const
    {
        std::unique_ptr<Package> package;
        try {
            package = std::make_unique<Package>(openPackageFile(path, m_limits));
        } catch (const PackageRejected& rejected) {
            // A flat presentation (one XML file) is no damaged package: it is
            // a kind of file not read here, and says so.
            if (rejected.problem() == PackageProblem::notZip && isFlatPresentation(path))
                throw ActorFailure(ActorErrorCode::unsupported);
            throw;
        }
        try {
            package->holdEntries();
        } catch (...) {
            package->close();
            throw;
        }
        return package;
    }

    static bool isFlatPresentation(const QString& path)
    {
        try {
            const std::shared_ptr<FileByteSource> source = FileByteSource::open(path);
            const bool flat = isFlatOdfPresentation(*source);
            source->close();
            return flat;
        } catch (const std::exception&) {
            return false;
        }
    }

    // Whether the open file is no longer at its path as it was read: changed,
    // replaced or gone. When its very bytes were written over, the package
    // reads only what it holds from then on.
    bool fileChanged(Package& package) const
    {
        if (!m_path || FileIdentity::matchesFile(*m_path, package.identity(), m_limits))
            return false;
        (void)package.noticeWrittenOver();
        return true;
    }

    // Opens the file and reads it through the handler; the package is closed
    // again when reading fails.
    std::pair<std::unique_ptr<Package>, model::Presentation> openAndRead(const QString& path,
                                                                          const CancelToken& token)
    {
        std::unique_ptr<Package> package = openFile(path);
        try {
            model::Presentation presentation = m_handler->read(*package, token);
            return {std::move(package), std::move(presentation)};
        } catch (...) {
            package->close();
            throw;
        }
    }

    // Makes `package` the worker's; the one it replaces is closed after the reply.
    void adopt(std::unique_ptr<Package> package, const QString& path)
    {
        std::unique_ptr<Package> old = std::move(m_package);
        m_package = std::move(package);
        m_path = path;
        if (!old || old.get() == m_package.get())
            return;
        if (m_letGo)
            retire(std::move(m_letGo));
        waitForRetired(); // one replaced file open at a time
        m_letGo = std::move(old);
    }

    // Closes and frees a package the worker let go of on a helper thread: the
    // last close of a file a save replaced frees all its blocks, which is no
    // part of making the new file durable and need not hold up the reply.
    // One at a time, so a run of saves never piles up open files.
    void retire(std::unique_ptr<Package> old) noexcept
    {
        waitForRetired();
        Package* const package = old.release();
        const auto release = [package] {
            package->close();
            delete package;
        };
        try {
            m_retired = m_helpers.task(release);
        } catch (...) {
            release(); // no thread to be had
        }
    }

    void waitForRetired() noexcept
    {
        if (m_retired.valid())
            m_retired.wait();
    }

    Package& requirePackage() const
    {
        if (!m_package)
            throw ActorFailure(ActorErrorCode::notOpen);
        return *m_package;
    }

    OpenResult open(const QString& path, const CancelToken& token)
    {
        auto [package, presentation] = openAndRead(path, token);
        adopt(std::move(package), path);
        m_base = std::make_unique<const model::Presentation>(presentation);
        return OpenResult{PackageSummary::of(path, *m_package), presentation, m_handler->inventory(), std::nullopt,
                          m_package->issues()};
    }

    QByteArray readEntry(const QString& name) const { return requirePackage().readBytes(name); }

    SafeWriteOptions options(SaveJournal* journal) const
    {
        SafeWriteOptions options;
        options.limits = m_limits;
        options.platform = m_environment.platform;
        options.journal = journal;
        return options;
    }

    // How a save of the open document writes: with the session's journal, and
    // over the file it replaces only as it was read (or as the caller expects).
    SafeWriteOptions saveOptions(const Package& package, const std::optional<QString>& destination,
                                 const std::optional<FileIdentity>& expected,
                                 const std::optional<SaveFault>& fault) const
    {
        SafeWriteOptions write = options(m_environment.journal.get());
        if (expected)
            write.expected = expected;
        else if (!destination)
            write.expected = package.identity();
        if (fault)
            write.fault = saveFaultHook(*fault, m_environment.pause);
        return write;
    }

    SaveResult save(const SavePayload& payload, const CancelToken& token)
    {
        Package& package = requirePackage();
        const QString destination = payload.destination.value_or(*m_path);
        SafeWriteOptions write = saveOptions(package, payload.destination, payload.expected, payload.fault);
        // The journal's first record is written while this thread patches and
        // plans, begun when the save was announced or else now; a save that
        // fails before it writes takes it back.
        SaveHeadStart head = announcedOr(destination, write);
        // Someone else's change is not overwritten, and says so before the
        // patch would read parts that are no longer there.
        if (fileChanged(package) && !payload.destination)
            throw SaveFailure(SaveStep::prepare, SaveFailureReason::changedOnDisk);
        PackageEdit edit = patchOf(package, payload.request, token);
        token.check();
        const DestinationAdaptation adaptation = DestinationKind::adapt(edit, destination);
        if (!adaptation.brokenCitations.isEmpty())
            throw ActorFailure::withDetail(ActorErrorCode::unsupported, adaptation.brokenCitations.first());
        std::optional<model::Presentation> expected;
        if (m_base)
            expected = applyDiff(*m_base, payload.request.diff);
        const bool inPlace = destination == *m_path;
        std::vector<PlannedEntry> planned = edit.plan();

        // The package the check read: the very file that replaces the
        // destination (a rename keeps it), so the worker goes on with it.
        std::unique_ptr<Package> checked;
        // What this save wrote is read back; slides it copied unchanged from
        // the package just opened or checked are trusted as read then. Telling
        // which those are reads only that package and the two revisions, and
        // is not needed before the temporary file is written: it runs meanwhile.
        // Declared after all it reads, so that it ends before they go.
        UnchangedSlides unchanged;
        Meanwhile<QSet<QString>> copiedAhead;
        // The check of what is written, on the plan's bytes, while they are.
        Meanwhile<std::shared_ptr<CheckAhead>> ahead;
        if (expected) {
            unchanged = unchangedSlides(package, *expected, edit);
            copiedAhead = copiedNames(planned);
            ahead = checkAhead(package, *expected, planned, unchanged, copiedAhead);
            write.verify = [this, expected, &unchanged, &copiedAhead, &ahead, &checked, &edit, &planned, &package](const WrittenFile& temporary) {
                // What the helper found, once it ends; when it has not begun,
                // the check is this thread's, on the file, as it comes.
                const std::shared_ptr<CheckAhead> early = ahead.takeIfBegun().value_or(nullptr);
                const std::set<QString> trusted = early ? early->trusted : unchanged.take();
                // The new bytes are in the temporary file and the writer reads
                // its entries no more: they need not wait through the read-back.
                // A save that fails from here patches anew when it is retried.
                int64_t newBytes = 0;
                for (const PlannedEntry& entry : planned) {
                    if (const NewEntry* fresh = entry.asNew())
                        newBytes += fresh->bytes.size();
                }
                const QSet<QString> copied = early ? early->copied : copiedAhead.take();
                edit = PackageEdit(package);
                std::vector<PlannedEntry>().swap(planned);
                returnPagesOfWrittenEntries(newBytes);
                // What was read of the parts copied unchanged need not be read again,
                // by this check nor by the next save's.
                auto written = std::make_unique<Package>(
                    Package::open(temporary.source, temporary.index, m_limits, package, copied));
                // What the check reads stays as the anchors of the next save
                // beside the document it held all along: its large parts cost
                // it half as much kept narrow, which the reading of a whole
                // file, with no document beside it yet, need not pay for.
                written->decodeNarrowFrom(Package::kKeepDeflatedFrom);
                try {
                    // The trees the check reads of what was written carry the
                    // anchors of the next save.
                    std::shared_ptr<const CodecAnchors> read;
                    if (early && early->package && !SaveCheck::exempts(*written)
                        && early->confirmedBy(*written)) {
                        // The file holds the very bytes the helper read: its
                        // verdict is the file's.
                        m_handler->release();
                        read = early->back->anchors;
                        early->passIssuesTo(*written);
                        if (!early->mismatches.isEmpty())
                            throw SaveCheckMismatch(early->mismatches);
                    } else {
                        const SaveCheck::PartialReadBack readBack = [&](Package& p) {
                            // The trees of the parts rewritten, as opened, can be
                            // read again from the open package should this fail.
                            m_handler->release();
                            CodecReadBack back = m_handler->readBack(p, ReadBackTrust{trusted, &package, copied, &*expected});
                            read = std::move(back.anchors);
                            return back;
                        };
                        SaveCheck::run(*written, *expected, readBack);
                    }
                    written->decodeNarrowFrom(std::nullopt);
                    m_handler->settle(*written, read);
                } catch (...) {
                    written->close();
                    throw;
                }
                checked = std::move(written);
            };
        }

        SaveOutcome outcome;
        try {
            outcome = SafePackageWriter::write(destination, std::move(head), planned, write);
        } catch (const SaveFailure& failure) {
            if (checked)
                checked->close();
            ahead.wait(); // it reads the handler's document recoverAfter replaces
            unchanged.wait(); // it reads the package recoverAfter may let go
            recoverAfter(failure, destination, inPlace, expected);
            throw;
        }

        if (expected)
            m_base = std::make_unique<const model::Presentation>(*expected);
        // The check read the very bytes the file holds now: what a later save
        // copies of it is held once the answer is sent.
        m_holdAfterReply = checked != nullptr;
        adopt(checked ? std::move(checked) : openFile(outcome.path), outcome.path);
        m_handler->settle(*m_package, nullptr);
        m_handler->saved();
        SaveResult result{outcome.path, PackageSummary::of(outcome.path, *m_package), std::nullopt};
        if (adaptation.has(DestinationChange::macrosRemoved))
            result.losses = adaptation.losses();
        return result;
    }

    // The record begun for the save announced when this is that save; else
    // that one taken back and a record begun for this one.
    SaveHeadStart announcedOr(const QString& destination, const SafeWriteOptions& write)
    {
        SaveHeadStart announced = std::exchange(m_announced, SaveHeadStart());
        if (announced.fits(destination, write))
            return announced;
        announced = SaveHeadStart();
        return SaveHeadStart(destination, write);
    }

    // What a save works out on a helper thread while it writes (the slides
    // it keeps as they were, the names of the entries it copies); the check
    // takes it itself when it comes to it before the helper began (a busy
    // machine gives the helper no core in time), and when no helper can be
    // had. It ends before what it reads goes.
    template <class T>
    class Meanwhile {
    public:
        Meanwhile() = default;
        Meanwhile(model::PoolJobs& helpers, std::function<T()> find)
            : m_find(std::move(find)), m_taken(std::make_shared<std::atomic<bool>>(false))
        {
            using Found = std::optional<T>;
            auto search = std::make_shared<std::packaged_task<Found()>>([find = m_find, taken = m_taken] {
                return taken->exchange(true) ? Found() : Found(find());
            });
            m_helper = search->get_future();
            try {
                (void)helpers.start([search] { (*search)(); });
            } catch (const std::system_error&) {
                // No thread to be had: take() finds it.
            }
        }
        Meanwhile(Meanwhile&&) noexcept = default;
        Meanwhile& operator=(Meanwhile&& other) noexcept
        {
            wait();
            m_find = std::move(other.m_find);
            m_taken = std::move(other.m_taken);
            m_helper = std::move(other.m_helper);
            return *this;
        }
        ~Meanwhile() { wait(); }
        // What was found, by the helper (waiting for it once it began) or here.
        T take()
        {
            if (!m_taken->exchange(true))
                return m_find();
            std::optional<T> found = m_helper.get();
            return found ? std::move(*found) : T();
        }
        // What the helper found once it ends, when it has begun; nothing, and
        // no search from then on, when it has not.
        std::optional<T> takeIfBegun()
        {
            if (!m_taken->exchange(true))
                return std::nullopt;
            return m_helper.get();
        }
        // Returns once the helper no longer reads what it finds its answer from.
        void wait() noexcept
        {
            if (m_helper.valid())
                m_helper.wait();
        }

    private:
        std::function<T()> m_find;
        std::shared_ptr<std::atomic<bool>> m_taken;
        std::future<std::optional<T>> m_helper;
    };
    using UnchangedSlides = Meanwhile<std::set<QString>>;

    // The names of the entries `planned` copies from the package it was made
    // of, gathered on a helper while they are written.
    Meanwhile<QSet<QString>> copiedNames(const std::vector<PlannedEntry>& planned)
    {
        return Meanwhile<QSet<QString>>(m_compare, [&planned] {
            QSet<QString> copied;
            copied.reserve(qsizetype(planned.size()));
            for (const PlannedEntry& entry : planned)
                if (!entry.asNew())
                    copied.insert(entry.name());
            return copied;
        });
    }

    // The check read back on the plan's own bytes, made while they are
    // written; what the file must show for its verdict to stand.
    struct CheckAhead {
        std::set<QString> trusted;
        QSet<QString> copied;
        // The package as planned and what was read of it; none when it could
        // not be made or read.
        std::optional<Package> package;
        std::optional<CodecReadBack> back;
        QStringList mismatches;
        QSet<QString> read; // the entries the read took
        std::map<QString, QByteArray> fresh; // the new entries' bytes, by stored name

        ~CheckAhead()
        {
            if (package)
                package->close();
        }

        // Whether every entry the read took, and every new one, reads back
        // whole from `written` (inflated, size and CRC-32 checked) with the
        // same method, CRC-32 and size as read here, a new one with the
        // very bytes planned.
        bool confirmedBy(const Package& written) const
        {
            return readsAsPlanned(written, *package, read, fresh);
        }

        // The issues the read showed, as the file's read would have recorded them.
        void passIssuesTo(Package& written) const
        {
            for (const PackageIssue& issue : package->issues()) {
                auto& issues = written.issues();
                if (std::find(issues.begin(), issues.end(), issue) == issues.end())
                    issues.push_back(issue);
            }
        }
    };

    // New bytes up to which a save checks ahead: beyond, holding them and a
    // second read of them through the write costs more than it saves.
    static constexpr int64_t kCheckAheadBytes = int64_t(8) << 20;

    Meanwhile<std::shared_ptr<CheckAhead>> checkAhead(const Package& package, const model::Presentation& expected,
                                                      const std::vector<PlannedEntry>& planned,
                                                      UnchangedSlides& unchanged, Meanwhile<QSet<QString>>& copiedAhead)
    {
        return Meanwhile<std::shared_ptr<CheckAhead>>(m_compare, [this, &package, &expected, &planned, &unchanged,
                                                                  &copiedAhead] {
            auto out = std::make_shared<CheckAhead>();
            out->copied = copiedAhead.take();
            try {
                int64_t newBytes = 0;
                for (const PlannedEntry& entry : planned)
                    if (const NewEntry* fresh = entry.asNew()) {
                        newBytes += fresh->bytes.size();
                        out->fresh.emplace(fresh->name, fresh->bytes);
                    }
                if (newBytes <= kCheckAheadBytes)
                    out->package = plannedPackage(planned, package, out->copied, m_limits);
            } catch (const std::exception&) {
                out->package.reset(); // the check reads the file
            }
            out->trusted = unchanged.take();
            if (!out->package)
                return out;
            try {
                out->package->decodeNarrowFrom(Package::kKeepDeflatedFrom);
                auto log = std::make_shared<Package::ReadLog>();
                out->package->logReads(log);
                out->back = m_handler->readBack(*out->package,
                                                ReadBackTrust{out->trusted, &package, out->copied, &expected});
                out->package->logReads(nullptr);
                out->read = log->names();
                out->mismatches = SaveCheck::compare(expected, out->back->presentation, out->back->slidesLeftOut,
                                                     out->back->mastersLeftOut);
            } catch (const std::exception&) {
                out->back.reset();
                out->package->close();
                out->package.reset();
            }
            return out;
        });
    }

    // The slides of `package` that `expected` keeps as they were. Any failure
    // trusts no slide: the check then reads back the whole file.
    UnchangedSlides unchangedSlides(const Package& package, const model::Presentation& expected,
                                    const PackageEdit& edit)
    {
        return UnchangedSlides(m_compare, [this, &package, &expected, &edit] {
            try {
                return m_handler->unchangedSlides(package, *m_base, expected, edit);
            } catch (const std::exception&) {
                return std::set<QString>(); // a part that does not read, or no memory
            }
        });
    }

    // Leaves the worker with a usable package after a failed save. The old
    // package's file stays open across the rename, so it still reads the
    // bytes it was opened on; only when the new file already replaced the
    // destination of an in-place save does the worker move on to it.
    void recoverAfter(const SaveFailure& failure, const QString& destination, bool inPlace,
                      const std::optional<model::Presentation>& expected) noexcept
    {
        const bool changedOnDisk =
            failure.step() == SaveStep::verifyInPlace && failure.reason() == SaveFailureReason::changedOnDisk;
        const bool replaced = failure.step() == SaveStep::verifyInPlace || failure.step() == SaveStep::finish;
        if (changedOnDisk || !inPlace || !replaced)
            return;
        try {
            adopt(openFile(destination), destination);
            m_handler->settle(*m_package, nullptr);
            m_handler->saved();
            if (expected)
                m_base = std::make_unique<const model::Presentation>(*expected);
        } catch (...) {
            // Whatever reopening throws (the file unreadable, no memory): keep the
            // old package; the request fails with the save failure anyway.
        }
    }

    SaveResult convert(const ConvertPayload& payload, const CancelToken& token)
    {
        Package& package = requirePackage();
        const GeneratedPackage generated = m_handler->convert(package, payload.request, token);
        token.check();
        SaveJournal* journal =
            m_environment.copyJournal ? m_environment.copyJournal.get() : m_environment.journal.get();
        SafeWriteOptions write = options(journal);
        if (payload.fault)
            write.fault = saveFaultHook(*payload.fault, m_environment.pause);
        const SaveOutcome outcome = SafePackageWriter::write(payload.destination, generated.entries, write);
        Package written = openPackageFile(outcome.path, m_limits);
        const PackageSummary summary = PackageSummary::of(outcome.path, written);
        written.close();
        return SaveResult{outcome.path, summary, generated.losses};
    }

    OpenResult create(const CreatePayload& payload, const CancelToken& token)
    {
        const GeneratedPackage generated = m_handler->create(payload.request, token);
        token.check();
        SafeWriteOptions write = options(m_environment.journal.get());
        if (payload.fault)
            write.fault = saveFaultHook(*payload.fault, m_environment.pause);
        const SaveOutcome outcome = SafePackageWriter::write(payload.destination, generated.entries, write);
        closePackage();
        auto [package, presentation] = openAndRead(outcome.path, token);
        adopt(std::move(package), outcome.path);
        m_base = std::make_unique<const model::Presentation>(presentation);
        return OpenResult{PackageSummary::of(outcome.path, *m_package), presentation, m_handler->inventory(),
                          generated.losses, m_package->issues()};
    }

    RewriteResult rewrite(const RewritePayload& payload, const CancelToken& token)
    {
        Package& package = requirePackage();
        if (fileChanged(package) && !payload.destination)
            throw SaveFailure(SaveStep::prepare, SaveFailureReason::changedOnDisk);
        GeneratedPackage generated = m_handler->convert(package, payload.request, token);
        token.check();
        const QString& format = payload.request.format;
        const model::Presentation presentation =
            m_base ? applyDiff(*m_base, payload.request.diff) : model::Presentation();
        // What the patch would have kept and a whole package cannot: the
        // generator's losses and what the reader kept of the file unmodelled.
        RewriteResult result{
            ConversionReport::build(format, m_handler->inventory(), generated.losses, presentation, format),
            std::nullopt};
        if (!result.report.losses().empty() && !payload.acceptLosses)
            return result;

        const QString destination = payload.destination.value_or(*m_path);
        const bool inPlace = destination == *m_path;
        SafeWriteOptions write = saveOptions(package, payload.destination, payload.expected, payload.fault);
        SaveOutcome outcome;
        try {
            outcome = SafePackageWriter::write(destination, announcedOr(destination, write), generated.entries, write);
        } catch (const SaveFailure& failure) {
            const bool replaced = failure.step() == SaveStep::verifyInPlace || failure.step() == SaveStep::finish;
            const bool changedOnDisk =
                failure.step() == SaveStep::verifyInPlace && failure.reason() == SaveFailureReason::changedOnDisk;
            // The new file stands at the destination: the worker goes on with it.
            if (inPlace && replaced && !changedOnDisk) {
                try {
                    (void)adoptWritten(destination);
                } catch (...) {
                    // Whatever reopening throws gives way to the save failure, the one
                    // reported; the worker keeps the old package.
                }
            }
            throw;
        }
        result.opened = adoptWritten(outcome.path);
        result.opened->losses = std::move(generated.losses);
        return result;
    }

    // Opens and reads a file just written whole, and goes on with it as the
    // document's package: the next save patches what it holds.
    OpenResult adoptWritten(const QString& path)
    {
        const CancelToken never; // the file is written: a cancel comes too late
        auto [package, presentation] = openAndRead(path, never);
        adopt(std::move(package), path);
        m_base = std::make_unique<const model::Presentation>(presentation);
        return OpenResult{PackageSummary::of(path, *m_package), presentation, m_handler->inventory(), std::nullopt,
                          m_package->issues()};
    }

    StagedPackage stage(const StagePayload& payload, const CancelToken& token)
    {
        StagedPackage staged;
        if (m_package && !payload.convert) {
            // A file changed, replaced or gone at its path cannot give the
            // unchanged entries to whoever copies them from there: they come
            // with the package, from what the worker read of it.
            const bool carried = fileChanged(*m_package);
            const PackageEdit edit =
                patchOf(*m_package, payload.changes.value_or(CodecSaveRequest{}), token);
            token.check();
            if (!carried)
                staged.sourcePath = m_path;
            for (const PlannedEntry& entry : edit.plan()) {
                StagedEntry out = StagedEntry::of(entry);
                if (carried && !out.bytes)
                    out.bytes = readCopied(*m_package, *entry.asCopied());
                staged.entries.push_back(std::move(out));
            }
            return staged;
        }
        GeneratedPackage generated;
        if (m_package) {
            generated = m_handler->convert(*m_package, *payload.convert, token);
        } else {
            if (!payload.create)
                throw ActorFailure(ActorErrorCode::unsupported);
            generated = m_handler->create(*payload.create, token);
        }
        token.check();
        for (const PlannedEntry& entry : generated.entries)
            staged.entries.push_back(StagedEntry::of(entry));
        staged.losses = std::move(generated.losses);
        return staged;
    }

    // The handler's patch; a part it needs that was neither read nor held
    // before another program wrote over the file is that program's change.
    PackageEdit patchOf(Package& package, const CodecSaveRequest& request, const CancelToken& token)
    {
        try {
            return m_handler->patch(package, request, token);
        } catch (const SourceChangedOnDisk&) {
            throw SaveFailure(SaveStep::prepare, SaveFailureReason::changedOnDisk);
        }
    }

    // The inflated bytes of an entry copied unchanged, checked against the
    // size and CRC-32 its package lists.
    static QByteArray readCopied(const Package& package, const CopiedEntry& copied)
    {
        try {
            QByteArray bytes = copied.source.readEntry(copied.entry, package.limits());
            if (bytes.size() != copied.entry.uncompressedSize)
                throw SaveFailure(SaveStep::prepare, SaveFailureReason::changedOnDisk);
            return bytes;
        } catch (const SourceChangedOnDisk&) {
            throw SaveFailure(SaveStep::prepare, SaveFailureReason::changedOnDisk);
        }
    }

    FormatLimits m_limits;
    std::unique_ptr<DocumentHandler> m_handler;
    SaveEnvironment m_environment;
    std::optional<ActorFailure> m_startFailure;
    std::unique_ptr<Package> m_package;
    std::optional<QString> m_path;
    // Held by pointer: an optional Presentation here trips GCC 12's maybe-uninitialized warning.
    std::unique_ptr<const model::Presentation> m_base;
    std::unique_ptr<Package> m_letGo; // replaced during the request now answered
    // The journal record of a save announced and not yet come; goes before
    // the environment whose journal it writes.
    SaveHeadStart m_announced;
    bool m_holdAfterReply = false; // the package a save adopted holds its entries after the answer
    std::future<void> m_retired; // the release of the last package let go
    // The search for unchanged slides, on the process's spare threads: a save
    // wakes one that waits rather than makes one, which the system may start late.
    model::PoolJobs m_compare{model::spareThreads(), QStringLiteral("pellavo.compare")};
    // A replaced package's release.
    model::WorkerPool m_helpers{QStringLiteral("pellavo.release")}; // last: joined first
};

ActorFailure notOpen()
{
    return ActorFailure(ActorErrorCode::notOpen);
}

} // namespace

struct DocumentActor::Impl {
    // Shared by both sides; everything else of the worker lives on its thread.
    std::mutex queueMutex;
    std::condition_variable wake;
    std::deque<Request> queue;
    std::map<int, std::shared_ptr<CancelToken>> tokens; // queued or running
    bool stopping = false;
    bool processEnding = false;
    bool loopEnded = false; // a request sent now fails
    // A request announced: the worker wakes ahead of it and waits awake until it
    // comes or the time is up, so that the request does not also wait for the
    // system to wake an idle thread (a tenth of a millisecond here).
    bool expecting = false;
    std::chrono::steady_clock::time_point expectedBy;
    // The announced request is a save, to this destination (none: in place).
    bool expectingSave = false;
    std::optional<QString> expectedSaveTo;
    std::atomic<bool> hasQueued{false}; // the queue is not empty: seen without the lock
    std::atomic<int> awakeWaits{0};
    std::atomic<int> takenAwake{0};

    // Client side.
    mutable std::mutex clientMutex;
    std::map<int, std::function<void(Reply&)>> pending;
    int nextId = 0;
    bool closed = false;
    bool closing = false;
    // The loop, on one of the process's spare threads (one made per deck, and
    // joined at its close, cost each open and close a thread's start): ended
    // and waited for on close.
    model::PoolJobs thread{model::spareThreads(), QStringLiteral("pellavo.document")};

    void workerLoop(HandlerFactory handlerFactory, EnvironmentFactory environmentFactory, FormatLimits limits)
    {
        // A worker still open as the process ends runs what is queued (a close
        // waited for among it) and then ends.
        const std::stop_callback ending(thread.stopToken(), [this] {
            {
                const std::lock_guard lock(queueMutex);
                processEnding = true;
            }
            wake.notify_all();
        });
        Worker worker(std::move(handlerFactory), std::move(environmentFactory), limits);
        for (;;) {
            Request request;
            std::shared_ptr<CancelToken> token;
            {
                std::unique_lock lock(queueMutex);
                wake.wait(lock, [&] { return stopping || processEnding || expecting || !queue.empty(); });
                if (expecting && queue.empty() && !stopping && !processEnding) {
                    expecting = false;
                    const auto until = expectedBy;
                    const bool save = std::exchange(expectingSave, false);
                    const std::optional<QString> saveTo = std::exchange(expectedSaveTo, std::nullopt);
                    lock.unlock();
                    awakeWaits.fetch_add(1, std::memory_order_relaxed);
                    if (save)
                        worker.saveAnnounced(saveTo);
                    bool came = false;
                    while (!(came = hasQueued.load(std::memory_order_acquire)) && std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();
                    lock.lock();
                    if (came && !queue.empty()) {
                        takenAwake.fetch_add(1, std::memory_order_relaxed);
                    }
                    if (queue.empty() && !stopping && !processEnding) {
                        lock.unlock();
                        worker.dropAnnouncedSave(); // what was announced did not come
                        continue;
                    }
                }
                expecting = false;
                expectingSave = false;
                expectedSaveTo.reset();
                if (stopping)
                    return;
                if (queue.empty())
                    return;
                request = std::move(queue.front());
                queue.pop_front();
                hasQueued.store(!queue.empty(), std::memory_order_release);
                token = tokens[request.id];
            }
            if (!token)
                token = std::make_shared<CancelToken>();
            Reply reply = worker.run(request, *token);
            {
                const std::lock_guard lock(queueMutex);
                tokens.erase(request.id);
            }
            onReply(reply);
            worker.afterReply();
        }
    }

    // Once the loop has ended, or its job was dropped before it began (the
    // process ending its pools): what is queued fails as to a closed worker,
    // and so does every request sent after.
    void endLoop() noexcept
    {
        std::deque<Request> left;
        {
            const std::lock_guard lock(queueMutex);
            loopEnded = true;
            left.swap(queue);
            tokens.clear();
        }
        for (const Request& request : left) {
            Reply reply;
            reply.id = request.id;
            reply.failure = notOpen();
            onReply(reply);
        }
    }

    void onReply(Reply& reply) noexcept
    {
        std::function<void(Reply&)> complete;
        {
            const std::lock_guard lock(clientMutex);
            auto it = pending.find(reply.id);
            if (it == pending.end())
                return;
            complete = std::move(it->second);
            pending.erase(it);
        }
        complete(reply);
    }

    template <class T>
    ActorCall<T> send(Kind kind, Payload payload)
    {
        auto promise = std::make_shared<std::promise<T>>();
        model::Promise<T> replyPromise;
        ActorCall<T> call{-1, promise->get_future(), replyPromise.future()};
        const std::lock_guard lock(clientMutex);
        if (closed) {
            promise->set_exception(std::make_exception_ptr(notOpen()));
            replyPromise.fail(notOpen());
            return call;
        }
        call.id = nextId++;
        pending[call.id] = [promise, replyPromise](Reply& reply) mutable {
            try {
                if (reply.failure) {
                    promise->set_exception(std::make_exception_ptr(*reply.failure));
                    replyPromise.fail(*reply.failure);
                } else {
                    T value = std::any_cast<T>(std::move(reply.value));
                    promise->set_value(value);
                    replyPromise.complete(std::move(value));
                }
            } catch (...) {
                try {
                    const ActorFailure failure = ActorFailure::from(std::current_exception());
                    promise->set_exception(std::make_exception_ptr(failure));
                    replyPromise.fail(failure);
                } catch (...) {
                    // Only a promise answered already (a value set, then a later
                    // step threw) or no memory to tell the failure: the caller has
                    // the first answer, and the worker's thread must not end here.
                }
            }
        };
        bool queued = false;
        {
            const std::lock_guard queueLock(queueMutex);
            if (!loopEnded) {
                tokens[call.id] = std::make_shared<CancelToken>();
                queue.push_back(Request{call.id, kind, std::move(payload)});
                hasQueued.store(true, std::memory_order_release);
                queued = true;
            }
        }
        if (!queued) {
            pending.erase(call.id);
            promise->set_exception(std::make_exception_ptr(notOpen()));
            replyPromise.fail(notOpen());
            return call;
        }
        wake.notify_one();
        return call;
    }
};

DocumentActor::DocumentActor(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

std::unique_ptr<DocumentActor> DocumentActor::spawn(EnvironmentFactory environment, HandlerFactory handler,
                                                    FormatLimits limits)
{
    auto impl = std::make_unique<Impl>();
    Impl* state = impl.get();
    const std::shared_ptr<void> ended(nullptr, [state](void*) { state->endLoop(); });
    state->thread.start([state, ended, handler = std::move(handler), environment = std::move(environment),
                         limits]() mutable {
        state->workerLoop(std::move(handler), std::move(environment), limits);
    });
    return std::unique_ptr<DocumentActor>(new DocumentActor(std::move(impl)));
}

DocumentActor::~DocumentActor()
{
    close();
}

ActorCall<OpenResult> DocumentActor::open(const QString& path)
{
    return m_impl->send<OpenResult>(Kind::open, path);
}

ActorCall<QByteArray> DocumentActor::readEntry(const QString& name)
{
    return m_impl->send<QByteArray>(Kind::readEntry, name);
}

ActorCall<SaveResult> DocumentActor::save(CodecSaveRequest request, std::optional<QString> destination,
                                          std::optional<FileIdentity> expected, std::optional<SaveFault> fault)
{
    return m_impl->send<SaveResult>(
        Kind::save, SavePayload{std::move(destination), std::move(request), fault, std::move(expected)});
}

ActorCall<SaveResult> DocumentActor::convert(const QString& destination, CodecConvertRequest request,
                                             std::optional<SaveFault> fault)
{
    return m_impl->send<SaveResult>(Kind::convert, ConvertPayload{destination, std::move(request), fault});
}

ActorCall<RewriteResult> DocumentActor::rewrite(CodecConvertRequest request, bool acceptLosses,
                                                std::optional<QString> destination,
                                                std::optional<FileIdentity> expected, std::optional<SaveFault> fault)
{
    return m_impl->send<RewriteResult>(Kind::rewrite, RewritePayload{std::move(request), acceptLosses,
                                                                     std::move(destination), std::move(expected), fault});
}

ActorCall<OpenResult> DocumentActor::create(const QString& destination, CodecCreateRequest request,
                                            std::optional<SaveFault> fault)
{
    return m_impl->send<OpenResult>(Kind::create, CreatePayload{destination, std::move(request), fault});
}

ActorCall<StagedPackage> DocumentActor::stage(std::optional<CodecSaveRequest> changes,
                                              std::optional<CodecCreateRequest> create,
                                              std::optional<CodecConvertRequest> convert)
{
    return m_impl->send<StagedPackage>(
        Kind::stage, StagePayload{std::move(changes), std::move(create), std::move(convert)});
}

void DocumentActor::expect(std::chrono::microseconds within)
{
    {
        const std::lock_guard lock(m_impl->queueMutex);
        if (m_impl->loopEnded || m_impl->stopping || !m_impl->queue.empty())
            return;
        m_impl->expecting = true;
        m_impl->expectedBy = std::chrono::steady_clock::now() + within;
    }
    m_impl->wake.notify_one();
}

void DocumentActor::expectSave(std::optional<QString> destination, std::chrono::microseconds within)
{
    {
        const std::lock_guard lock(m_impl->queueMutex);
        if (m_impl->loopEnded || m_impl->stopping || !m_impl->queue.empty())
            return;
        m_impl->expecting = true;
        m_impl->expectedBy = std::chrono::steady_clock::now() + within;
        m_impl->expectingSave = true;
        m_impl->expectedSaveTo = std::move(destination);
    }
    m_impl->wake.notify_one();
}

int DocumentActor::awakeWaits() const
{
    return m_impl->awakeWaits.load(std::memory_order_relaxed);
}

int DocumentActor::takenAwake() const
{
    return m_impl->takenAwake.load(std::memory_order_relaxed);
}

void DocumentActor::cancel(int id)
{
    const std::lock_guard lock(m_impl->queueMutex);
    if (auto it = m_impl->tokens.find(id); it != m_impl->tokens.end())
        it->second->cancel();
}

void DocumentActor::close()
{
    if (!m_impl)
        return;
    {
        const std::lock_guard lock(m_impl->clientMutex);
        if (m_impl->closed || m_impl->closing)
            return;
        m_impl->closing = true;
    }
    try {
        m_impl->send<std::monostate>(Kind::close, std::monostate()).result.get();
    } catch (const ActorFailure&) {
        // A worker that had ended already, or a close that failed: it is closed either way.
    }
    std::map<int, std::function<void(Reply&)>> left;
    {
        const std::lock_guard lock(m_impl->clientMutex);
        m_impl->closed = true;
        left.swap(m_impl->pending);
    }
    {
        const std::lock_guard lock(m_impl->queueMutex);
        m_impl->stopping = true;
    }
    m_impl->wake.notify_all();
    m_impl->thread.wait();
    for (auto& [id, complete] : left) {
        Reply reply;
        reply.id = id;
        reply.failure = notOpen();
        complete(reply);
    }
}

bool DocumentActor::isClosed() const
{
    const std::lock_guard lock(m_impl->clientMutex);
    return m_impl->closed;
}

int DocumentActor::sentCount() const
{
    const std::lock_guard lock(m_impl->clientMutex);
    return m_impl->nextId;
}

} // namespace pellavo::formats
