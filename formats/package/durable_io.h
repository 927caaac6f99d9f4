// File operations that survive a crash or a power cut: a flush that reaches
// the device, a folder sync after a rename, hard links, permission copies and
// a small-file write that never leaves a half-written file behind.
//
// Nothing written is durable until it is synced: a rename is only as safe as
// the fsync of the file before it and of the folder after it. Every operation
// here does both, on any POSIX system; where the platform has a stronger
// flush than fsync (the full-sync file control), it is tried first.
#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <system_error>

namespace pellavo::model {
class WorkerPool;
}

namespace pellavo::formats {

class SaveJournal;

// A failed file operation: a message of ours, the path concerned (may be
// empty) and the operating system's error. Being a std::system_error, it is
// handled wherever file errors are.
class FileSystemError : public std::system_error {
public:
    FileSystemError(const QString& message, const QString& path, int osError);

    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] const QString& path() const { return m_path; }

private:
    QString m_message;
    QString m_path;
};

// Makes the file's written data durable (full sync where there is one, else
// fsync). Throws FileSystemError "não abriu para descarregar" when the file
// cannot be opened, "o descarregar falhou" when the sync fails.
void durableFlush(const QString& path);

// Starts writing the file's written bytes in [from, to) to the device without
// waiting for them, where the system offers that; they are durable only after
// a durableFlush, which then has less left to wait for. Never throws.
void startWriteback(int fd, int64_t from, int64_t to) noexcept;

// Syncs a folder's entries (a rename into it, a new name) to the device.
// Never throws: a folder that cannot be opened is skipped.
void syncDirectory(const QString& path);

// True when a hard link named `to` now points at `from`; false on any
// failure, an existing `to` included.
[[nodiscard]] bool hardLink(const QString& from, const QString& to);

// Gives `to` the permission bits of `from` (mode & 07777). Throws
// FileSystemError "as permissões não foram copiadas" (path `to`).
void copyPermissions(const QString& from, const QString& to);

// Replaces a file's content so that readers, and the disk after a crash, see
// either the old or the new content: creates the folder (and missing parents),
// writes ".<name>.tmp" beside the file (made anew, a leftover removed first,
// with the file's permission bits, or the default mode for a new file), syncs
// it, renames it onto the file and syncs the folder. On failure the file keeps its content and the
// staging file is removed. Throws std::system_error.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// writeFileAtomically without waiting for the device: a kill of the process
// leaves the old or the new content, a power cut may leave neither (an empty
// or missing file). For a record that a synced write replaces soon after.
void writeFileUnsynced(const QString& path, const QByteArray& bytes);

// writeFileUnsynced that keeps the file open: answers a read-write descriptor
// of the file now at `path` (the caller closes it), for a record that is
// made durable later (syncOpenFile) and then rewritten in place.
[[nodiscard]] int writeFileUnsyncedKeepingOpen(const QString& path, const QByteArray& bytes);

// Makes an open file's content and size durable (full sync where there is
// one). Throws FileSystemError "o descarregar falhou" (path `path`).
// An empty file made ahead in `folder` (made itself when its parent exists),
// named "PREFIX.XXXXXXXX.spare", read-write, with the mode a new file gets:
// its descriptor, its path in `path`; -1 when it cannot be made. Making a
// file costs its file system the search for a free inode, which on some
// takes long; moving one in (placeSpare) does not.
[[nodiscard]] int makeSpareFile(const QString& folder, const QString& prefix, QString* path, int flags = O_RDWR,
                                mode_t mode = 0666);

// Whether a file made in `spareFolder` and renamed into `folder` ends up as
// one made in `folder` would: the same file system, and nothing the folder
// gives what is made in it (a set-group-id bit, a default access list, a
// security label).
[[nodiscard]] bool spareStandsInFor(const QString& spareFolder, const QString& folder);

// Writes `bytes` into the empty spare file `fd` at `spare`, starts its
// writeback, and renames it onto `path` (with `path`'s mode, when replacing
// a file), as writeFileUnsyncedKeepingOpen would have made it. False when
// any step fails: the spare is then left where it is, still open.
[[nodiscard]] bool placeSpare(int fd, const QString& spare, const QString& path, const QByteArray& bytes);

void syncOpenFile(int fd, const QString& path);

// Writes `bytes` over the open file's content at `offset`, within its size,
// and waits until they are on the device: no metadata changes, so only the
// data is synced. For a file whose size and name are durable already, the
// bytes are then durable where they stand. Throws FileSystemError "não foi
// escrito" (path `path`).
void overwriteDurably(int fd, int64_t offset, const QByteArray& bytes, const QString& path);

// writeFileAtomically in two halves, for a caller that syncs the staging file
// together with other files: writeStagingFile writes ".<name>.tmp" as above
// (removed again when writing it fails) and starts its writeback without
// syncing it, answering its path; once the
// caller has synced it (durableFlush), replaceWithStaging renames it onto the
// file and syncs the folder. Both throw std::system_error.
[[nodiscard]] QString writeStagingFile(const QString& path, const QByteArray& bytes);
void replaceWithStaging(const QString& staging, const QString& path);

// The helpers that digest temporary files as they are written, make them
// and journal records durable, record digests and close files: kept awake a
// while after a save, so that the next one finds them waiting instead of
// making threads on its way.
[[nodiscard]] model::WorkerPool& saveHelpers();

// Closes a descriptor on a save's helper (here when there is none): the last
// close of a file already unlinked frees it, which nobody waits for.
void closeLater(int fd) noexcept;

// Deletes a file when it exists; file errors are ignored.
void deleteQuietly(const QString& path);

// Deletes a temporary or kept file; when it is gone afterwards, the journal
// (if any) forgets it as the kept copy.
void discardTemp(const QString& path, SaveJournal* journal);

// Deletes a folder with its content; false when a file error stopped it
// (no folder is success).
bool deleteDirectoryQuietly(const QString& folder);

// Whether something (a file, a folder, a link) exists at the path itself.
[[nodiscard]] bool pathExists(const QString& path);

} // namespace pellavo::formats
