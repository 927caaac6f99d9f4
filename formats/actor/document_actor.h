// The document worker: every open, save, conversion and package read of one
// document runs on its own thread, "pellavo.document", for as long as it is
// open: one of the process's spare threads (model::PoolJobs), taken at spawn
// and given back at close.
//
// The interface side holds a DocumentActor. Each call becomes a numbered
// request queued to the worker and comes back as an ActorCall: the request's
// id (to cancel it) and a future that completes with the reply value or fails
// with an ActorFailure, the only error a caller sees. The worker owns the open
// package, the codec handler and the save environment; it runs the requests
// one at a time in arrival order, and whatever escapes a request fails that
// request alone (ActorFailure::from) while the next one runs as usual.
// Requests and replies are values: presentations are immutable revisions,
// bytes are implicitly shared QByteArrays handed over without copying.
#pragma once

#include "formats/codec/actor_failure.h"
#include "formats/actor/codec_handler.h"
#include "formats/codec/codec_loss.h"
#include "formats/convert/conversion.h"
#include "formats/inventory/compat_inventory.h"
#include "formats/zip/format_limits.h"
#include "formats/zip/package_problem.h"
#include "formats/package/package_summary.h"
#include "formats/package/safe_write.h"
#include "formats/zip/zip_writer.h"
#include "model/base/future.h"

#include <chrono>
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::formats {

class SaveJournal;

// What saves need from the application.
struct SaveEnvironment {
    // PosixSafeWritePlatform::instance when null; must outlive the worker.
    const SafeWritePlatform* platform = nullptr;
    // Used by saves and creates.
    std::shared_ptr<SaveJournal> journal;
    // Used by converts; the journal when null.
    std::shared_ptr<SaveJournal> copyJournal;
    // Called at the point of a pause fault.
    SaveFaultCallback pause;
};

struct OpenResult {
    PackageSummary summary;
    model::Presentation presentation; // as read from the file
    std::optional<CompatInventory> inventory;
    std::optional<std::vector<CodecLoss>> losses; // a create's generator losses; none for an open
    std::vector<PackageIssue> issues;             // the package's tolerated anomalies, as the read left them
};

struct SaveResult {
    QString path; // the file actually written
    PackageSummary summary;
    std::optional<std::vector<CodecLoss>> losses;
};

// A whole package written where a patch could not carry a change.
struct RewriteResult {
    // What the whole package leaves out, of the document and of what the file
    // it replaces held beside it (the format converted to itself).
    ConversionReport report;
    // The file written and read again; none when the report lists anything
    // and losing it was not accepted: then nothing was written.
    std::optional<OpenResult> opened;
};

struct StagedEntry {
    QString name;
    std::optional<QByteArray> bytes; // none: copy unchanged from the source path
    std::optional<uint32_t> crc;     // CRC-32 in the source's central directory (copied entries)
    int64_t size = 0;                // uncompressed
    bool stored = false;

    [[nodiscard]] static StagedEntry of(const PlannedEntry& entry);
    bool operator==(const StagedEntry&) const = default;
};

struct StagedPackage {
    std::optional<QString> sourcePath; // where copied entries come from
    std::vector<StagedEntry> entries;
    // What a generated package (a create or a convert) leaves out of the
    // document; a patch keeps everything and has none.
    std::vector<CodecLoss> losses;
};

// A sent request. `result` is for callers that may block (drivers, tests);
// the interface thread uses `reply`, whose continuations run on their context
// (reply.then(context, ...)) and which fails with the same ActorFailure.
template <class T>
struct ActorCall {
    int id = -1; // -1 when nothing was sent
    std::future<T> result;
    model::Future<T> reply;
};

class DocumentActor {
public:
    using EnvironmentFactory = std::function<SaveEnvironment()>;
    using HandlerFactory = std::function<std::unique_ptr<DocumentHandler>()>;

    // Starts the worker thread; both factories run on it, before the first
    // request. A factory that throws makes every request fail with internal.
    [[nodiscard]] static std::unique_ptr<DocumentActor> spawn(EnvironmentFactory environment = {},
                                                              HandlerFactory handler = pellavoCodecHandler,
                                                              FormatLimits limits = FormatLimits::defaults);

    ~DocumentActor(); // close()
    DocumentActor(const DocumentActor&) = delete;
    DocumentActor& operator=(const DocumentActor&) = delete;

    // Opens the package file and reads it; the worker keeps it open.
    ActorCall<OpenResult> open(const QString& path);
    // The inflated bytes of an entry of the open package.
    ActorCall<QByteArray> readEntry(const QString& name);
    // Patches the open package with the request's changes and writes it
    // safely to `destination` (none: in place), then keeps the written file
    // open. In place and without `expected`, the open file's identity guards
    // against someone else's change.
    ActorCall<SaveResult> save(CodecSaveRequest request, std::optional<QString> destination = std::nullopt,
                               std::optional<FileIdentity> expected = std::nullopt,
                               std::optional<SaveFault> fault = std::nullopt);
    // Writes the current document in another format; the worker stays bound
    // to the file it had open.
    ActorCall<SaveResult> convert(const QString& destination, CodecConvertRequest request,
                                  std::optional<SaveFault> fault = std::nullopt);
    // Writes the whole package of the open document, the request's changes
    // applied, to `destination` (none: in place, guarded as a save is), then
    // opens what it wrote: a save of a change the patch cannot make in place.
    // Unless `acceptLosses`, a package that would leave anything out is not
    // written, and the reply says what.
    ActorCall<RewriteResult> rewrite(CodecConvertRequest request, bool acceptLosses,
                                     std::optional<QString> destination = std::nullopt,
                                     std::optional<FileIdentity> expected = std::nullopt,
                                     std::optional<SaveFault> fault = std::nullopt);
    // Writes a new package of the request's presentation and opens it.
    ActorCall<OpenResult> create(const QString& destination, CodecCreateRequest request,
                                 std::optional<SaveFault> fault = std::nullopt);
    // The entries a save would write, without writing anything: a convert when
    // there is a convert request and an open package, a patch with the changes
    // when there is an open package, else a create.
    ActorCall<StagedPackage> stage(std::optional<CodecSaveRequest> changes,
                                   std::optional<CodecCreateRequest> create = std::nullopt,
                                   std::optional<CodecConvertRequest> convert = std::nullopt);
    // A request is about to be sent (the person asked for a save and the window
    // is making it): an idle worker wakes now and waits for it awake, for
    // `within` at most, then sleeps again. Nothing else changes.
    void expect(std::chrono::microseconds within = std::chrono::microseconds(2000));
    // expect() for a save of the open document to `destination` (none: in
    // place): the worker also begins the save's journal record while it waits,
    // which the save takes when it comes as announced. Anything else that
    // comes, or nothing, takes the record back first.
    void expectSave(std::optional<QString> destination = std::nullopt,
                    std::chrono::microseconds within = std::chrono::microseconds(2000));
    // Times the worker woke for an announced request, and took one while awake.
    [[nodiscard]] int awakeWaits() const;
    [[nodiscard]] int takenAwake() const;
    // Marks the token of a queued or running request: a queued one fails with
    // cancelled, a running one at its next test. Unknown ids are ignored.
    void cancel(int id);
    // Waits for the requests already sent and closes the package, then stops
    // the worker; calls pending after that fail with notOpen. Later calls fail
    // with notOpen without being sent. Closing twice does nothing.
    void close();
    [[nodiscard]] bool isClosed() const;
    // Requests sent so far.
    [[nodiscard]] int sentCount() const;

private:
    struct Impl;
    explicit DocumentActor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace pellavo::formats
