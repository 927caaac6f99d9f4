// Saving a package so that the destination always holds either the old file
// or the complete new one.
//
// The destination is never written in place. The archive goes into a
// temporary file beside it (created 0600, so nobody reads a half-saved
// document), which is synced and, while the device takes it, read back and
// compared entry by entry with what was written, given the destination's permissions and renamed onto the
// destination in one step; the folder is synced and the destination checked
// to be the file verified (hashed against the digest of the bytes written
// where the platform's replacement does not move that file). Each step has a
// name (SaveStep); any failure becomes a SaveFailure naming the step and a reason, after the
// temporary file and the journal record were cleaned up as far as that step
// requires. Test runs can make any step fail, kill the process or pause it
// ("PELLAVO_SAVE_FAULT", SaveFault).
#pragma once

#include "formats/zip/format_limits.h"
#include "formats/zip/zip_writer.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellavo::formats {

class FileByteSource;
class SaveJournal;

// The steps of a save, in order; the fault setting names them by position.
enum class SaveStep {
    prepare,         // resolve the destination, test that it is writable and unchanged
    journal,         // choose the temporary path, record the save in the journal
    writeTemporary,  // create the temporary file and write the archive
    flush,           // sync the temporary file, record its digest
    verifyTemporary, // read the temporary file back and compare
    metadata,        // copy the destination's permissions onto the temporary file
    swap,            // test the destination again, keep a copy if asked, replace it
    verifyInPlace,   // check that the destination is the file written
    finish,          // close the journal record, confirm the destination reads
};

enum class SaveFailureReason {
    readOnly,
    noTemporaryPlace,
    changedOnDisk,
    writeFailed,
    verifyFailed,
    swapFailed,
    verifyInPlaceFailed,
    tooLarge,
    injected,
    diskFull, // no space (or quota) left where the save writes
};

enum class SaveFaultKind { throwError, kill, pause, diskFull };

[[nodiscard]] QString valueName(SaveStep v);          // "verifyTemporary"
[[nodiscard]] QString enumText(SaveStep v);           // "SaveStep.verifyTemporary"
[[nodiscard]] QString valueName(SaveFailureReason v);
[[nodiscard]] QString enumText(SaveFailureReason v);
[[nodiscard]] QString valueName(SaveFaultKind v);
[[nodiscard]] QString enumText(SaveFaultKind v);

// Why a save failed. The destination holds the old file, except for the
// reasons at verifyInPlace (the new file reached it).
class SaveFailure : public std::exception {
public:
    SaveFailure(SaveStep step, SaveFailureReason reason, std::optional<QString> keptCopy = std::nullopt);

    [[nodiscard]] SaveStep step() const { return m_step; }
    [[nodiscard]] SaveFailureReason reason() const { return m_reason; }
    // A kept copy of the old destination, left on disk: only when the digest
    // of the destination differed after the swap.
    [[nodiscard]] const std::optional<QString>& keptCopy() const { return m_keptCopy; }
    // "SaveFailure(verifyTemporary, injected)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    SaveStep m_step;
    SaveFailureReason m_reason;
    std::optional<QString> m_keptCopy;
    std::string m_what;
};

// What a successful save wrote.
struct SaveOutcome {
    QString path;   // the destination, symbolic links resolved
    QString sha256; // of the bytes written, lowercase hexadecimal

    bool operator==(const SaveOutcome&) const = default;
};

// A place in a save where a fault may be injected: the start of a step, or
// (midway) the middle of writing the temporary file.
struct SavePoint {
    SaveStep step = SaveStep::prepare;
    bool midway = false;

    bool operator==(const SavePoint&) const = default;
    // "SavePoint(flush)", "SavePoint(writeTemporary, midway)"
    [[nodiscard]] QString toString() const;
};

struct SaveFault {
    SavePoint point;
    SaveFaultKind kind = SaveFaultKind::throwError;

    bool operator==(const SaveFault&) const = default;

    // Reads a fault setting "N:action": N a digit naming the step at that
    // position (1 to 8; 0 and 9 name no fault point) or "2.5" for the middle of
    // writeTemporary; action "throw", "kill", "pause" or "diskfull". Anything
    // else, and 0 or 9, give nothing.
    [[nodiscard]] static std::optional<SaveFault> parse(const QString& setting);
    // The fault of the environment setting "PELLAVO_SAVE_FAULT", if any.
    [[nodiscard]] static std::optional<SaveFault> fromEnvironment();
};

// Thrown by an injected throwError.
class SaveFaultError : public std::exception {
public:
    explicit SaveFaultError(SavePoint point);
    [[nodiscard]] const SavePoint& point() const { return m_point; }
    // "SaveFaultError(SavePoint(verifyTemporary))"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    SavePoint m_point;
    std::string m_what;
};

using SaveFaultCallback = std::function<void(const SavePoint&)>;

// The fault callback for `fault`: at its point, throwError throws a
// SaveFaultError; kill sends SIGKILL to this process; pause calls `pause` (if
// given) and then sleeps for ever; diskFull throws a FileSystemError "sem
// espaço no disco" with ENOSPC. Other points pass.
[[nodiscard]] SaveFaultCallback saveFaultHook(SaveFault fault, SaveFaultCallback pause = {});

// The platform's way to put a file in place.
class SafeWritePlatform {
public:
    virtual ~SafeWritePlatform() = default;
    // A new temporary path from which the destination can later be replaced
    // in one step.
    [[nodiscard]] virtual QString partPathFor(const QString& destination) const = 0;
    // Makes a written file durable.
    virtual void flush(const QString& path) const = 0;
    // Copies the metadata of `from` (the destination) onto `to` (the temporary).
    virtual void copyMetadata(const QString& from, const QString& to) const = 0;
    // Moves the temporary file onto the destination in one step, durably.
    virtual void replace(const QString& temporary, const QString& destination) const = 0;
    // replace() but for the sync of the destination's folder, so that a caller
    // moving several files into one folder syncs it once: the move is durable
    // only after syncFolder(the destination's folder). By default replace().
    virtual void replaceUnsynced(const QString& temporary, const QString& destination) const
    {
        replace(temporary, destination);
    }
    // Makes the moves replaceUnsynced made into the folder durable; by default
    // nothing (replaceUnsynced is replace). Never throws.
    virtual void syncFolder(const QString& folder) const { (void)folder; }
    // Whether replace() puts the temporary file itself (the same file on the
    // same device) at the destination, so that finding it there proves the
    // destination holds what was verified; otherwise the destination is hashed.
    [[nodiscard]] virtual bool replaceKeepsFile() const { return false; }
};

// The POSIX port: temporary beside the destination, fsync, permission bits,
// rename within the folder and a sync of the folder.
class PosixSafeWritePlatform final : public SafeWritePlatform {
public:
    // "<folder>/.~<name>.<8 hex digits>.pellavo-part", the digits from a
    // cryptographically secure source; "sem-nome" when the path has no name.
    [[nodiscard]] QString partPathFor(const QString& destination) const override;
    void flush(const QString& path) const override;
    void copyMetadata(const QString& from, const QString& to) const override;
    void replace(const QString& temporary, const QString& destination) const override;
    void replaceUnsynced(const QString& temporary, const QString& destination) const override;
    void syncFolder(const QString& folder) const override;
    [[nodiscard]] bool replaceKeepsFile() const override { return true; }

    static const PosixSafeWritePlatform instance;
};

// The temporary file as the save's read-back found it: open, its zip index
// scanned under the save's limits.
struct WrittenFile {
    QString path;
    std::shared_ptr<FileByteSource> source;
    ZipIndex index;
};

// The named arguments of a save; every one may be left out.
struct SafeWriteOptions {
    // The destination as it was read: it must still have this identity at
    // prepare and again right before the swap.
    std::optional<FileIdentity> expected;
    // Called with every save point reached (test runs).
    SaveFaultCallback fault;
    // Where the save is recorded; not owned.
    SaveJournal* journal = nullptr;
    // Keep a hard link to the old file until the new one is verified in place.
    bool keepOriginal = false;
    FormatLimits limits = FormatLimits::defaults;
    // Not owned; PosixSafeWritePlatform::instance when null.
    const SafeWritePlatform* platform = nullptr;
    // An extra check of the temporary file after the built-in read-back; it
    // rejects the file by throwing. It may go on reading the file through the
    // source and index it is handed (a rename keeps it the destination's)
    // instead of opening it again; what it does not keep is closed. The
    // entries handed to write() are not read once it is called, so it may
    // let go of their bytes.
    std::function<void(const WrittenFile&)> verify;
};

// The head start of a save whose entries are still being made: the
// temporary path chosen, the journal's first record written on a helper
// meanwhile and, once it is in place, the temporary file created there. The
// save it is handed to waits for both, fails at its journal step when the
// record failed and at its write step when the file could not be created.
// One not handed to a save (the caller failed first) waits for them, removes
// the file and abandons the record as it goes, so nothing of it is left behind. A save with a fault
// hook, or without a journal, gets no head start: every point of it finds the
// disk as the steps before it left it.
class SaveHeadStart {
public:
    SaveHeadStart();
    // Starts the save of `path` with the journal and platform of `options`;
    // the journal must outlive this.
    SaveHeadStart(const QString& path, const SafeWriteOptions& options);
    SaveHeadStart(SaveHeadStart&&) noexcept;
    SaveHeadStart& operator=(SaveHeadStart&&) noexcept;
    ~SaveHeadStart();

    // Whether a record is being written ahead.
    [[nodiscard]] bool started() const { return m_state != nullptr; }
    // Whether the save of `path` with `options` is the one this began: the
    // same destination and journal, and no fault hook. SafePackageWriter takes
    // back one that does not fit and starts that save afresh.
    [[nodiscard]] bool fits(const QString& path, const SafeWriteOptions& options) const;

    struct State;

private:
    friend class SafePackageWriter;
    std::unique_ptr<State> m_state;
};

class SafePackageWriter {
public:
    // Writes `entries` (as ZipWriter::write does) to `path` through a
    // temporary file and returns what was written. Throws SaveFailure; a
    // failure of prepare other than a file error passes through as it is.
    // Blocks for the whole save: the package is written once and the
    // temporary file's records read back with the data of its new entries
    // (entries copied from a checked package are trusted for their data).
    static SaveOutcome write(const QString& path, const std::vector<PlannedEntry>& entries,
                             const SafeWriteOptions& options = {});
    // The same for the save `start` began of `path` with these options (the
    // journal and platform it began with); a head start that began nothing
    // is as none.
    static SaveOutcome write(const QString& path, SaveHeadStart start, const std::vector<PlannedEntry>& entries,
                             const SafeWriteOptions& options);

    // The reason reported for `error` raised at `step` (first match wins: an
    // injected fault, a package too large, a full disk or quota before the new
    // file is in place, then by step).
    [[nodiscard]] static SaveFailureReason failureReasonFor(SaveStep step, std::exception_ptr error);
};

} // namespace pellavo::formats
