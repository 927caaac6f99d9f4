// The save journal: what a safe save records so that the next start can tell,
// after a crash in the middle of a save, whether the destination holds the old
// or the new content and which leftovers to remove.
//
// The safe save only calls the operations of SaveJournal; the document
// sessions own the journals and may supply their own implementation.
// FileSaveJournal is the file-backed one: a JSON record, rewritten whole when
// it changes, and the file deleted when no save is in flight and no kept copy
// remains. A save's first record is not waited for on the device: it only
// names the temporary file for a kill to leave nothing behind. It is made
// durable (file and folder) while the save writes, and leaves room after it:
// the record of the digest, which must be on the device before anything is
// renamed, is then written into that room of the same file and only its data
// synced, with no new name, size or folder entry to wait for. A power cut in
// that write leaves the first record whole, read as it is: the document was
// not touched yet. A save whose journal file
// cannot be written (the data folder's disk full, its folder not writable)
// keeps its record beside the file it saves instead, in the folder the save
// writes in anyway, under a hidden name of the journal's own form.
#pragma once

#include <QDateTime>
#include <QString>

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::formats {

// What the safe save tells the journal of one save in flight.
class SaveJournal {
public:
    virtual ~SaveJournal() = default;
    // Starts a record of a save of `destination` through `temporary`. Throws
    // what writing the journal throws (the save then fails at its journal step).
    virtual void begin(const QString& destination, const QString& temporary) = 0;
    // Makes the record begun durable where it is, so that the digest's record
    // has less to wait for; called once after begin, possibly on another
    // thread, and ended before the digest is recorded. Never throws: a record
    // that could not be settled is replaced whole by the digest's.
    virtual void settle() {}
    // Moves an empty private file made ahead to `path` (the temporary file
    // the record names, not there yet) where it stands in for one created
    // there: its write-only descriptor, or -1 and the caller creates it.
    // Called after begin. Never throws.
    virtual int takeSpareAs(const QString& path)
    {
        (void)path;
        return -1;
    }
    // Adds the SHA-256 of the bytes written to the current record, if any.
    virtual void recordDigest(const QString& digest) = 0;
    // Remembers (or with nullopt forgets) a kept copy of the old destination.
    virtual void setCopy(const std::optional<QString>& path) = 0;
    // The save completed: drops the record (keeping a note of a kept copy).
    virtual void finish() = 0;
    // The save failed before the new file reached the destination: cleans up
    // what only the journal knows of, then finishes.
    virtual void abandon() = 0;
};

// One save in flight as written to the journal file.
struct JournalRecord {
    QString session;                 // "sessao"
    QString destination;             // "destino"
    QString temporary;               // "temporario"; equals destination in a copy-only record
    QDateTime started;               // "inicio", written as UTC
    std::optional<QString> sha256;   // "sha256", once the temporary file is flushed
    bool copy = false;               // "copia": the save writes a copy, not the session's document
    std::optional<QString> before;   // "antes": a kept hard link to the old destination

    bool operator==(const JournalRecord&) const = default;

    // Pretty-printed JSON, one space per level, UTF-8; optional keys only when set.
    [[nodiscard]] QByteArray toJson() const;
    // Nothing for anything but a well-formed record.
    [[nodiscard]] static std::optional<JournalRecord> fromJson(const QByteArray& json);
    // Whether no save is in flight and only a kept copy is remembered.
    [[nodiscard]] bool isCopyOnly() const { return temporary == destination; }
};

// What a leftover journal says of its destination.
enum class JournalOutcome {
    neverWritten, // the destination does not exist
    newInPlace,   // the destination holds exactly the recorded new content
    oldKept,      // the destination exists without the recorded content (or none was recorded)
};

[[nodiscard]] QString valueName(JournalOutcome v); // "newInPlace"
[[nodiscard]] QString enumText(JournalOutcome v);  // "JournalOutcome.newInPlace"

// The repair of one leftover journal.
struct JournalRepair {
    JournalRecord record;
    JournalOutcome outcome = JournalOutcome::oldKept;
    bool orphanRemoved = false; // a temporary, item-replacement folder or kept copy went

    bool operator==(const JournalRepair&) const = default;
};

class FileSaveJournal final : public SaveJournal {
public:
    using Clock = std::function<QDateTime()>;

    FileSaveJournal(QString file, QString session, bool copy = false, Clock clock = {});
    ~FileSaveJournal() override;
    FileSaveJournal(const FileSaveJournal&) = delete;
    FileSaveJournal& operator=(const FileSaveJournal&) = delete;

    // From now on keeps a spare made ahead for the next first record (see
    // spareFolderFor), and one for the temporary file, one of each at a
    // time, made by a helper now and once each save has ended: for a journal
    // that sees save after save.
    void keepSpareAhead();

    void begin(const QString& destination, const QString& temporary) override;
    void settle() override;
    int takeSpareAs(const QString& path) override;
    void recordDigest(const QString& digest) override;
    void setCopy(const std::optional<QString>& path) override;
    void finish() override;
    void abandon() override;

    [[nodiscard]] const QString& file() const { return m_file; }
    // Where the current record is written: the journal file, the file beside
    // the destination, or empty when there is none.
    [[nodiscard]] const QString& writtenTo() const { return m_writtenTo; }
    // The record beside `destination` of the journal file `journalFile`:
    // ".~NAME.STEM.pellavo-journal" in the destination's folder, STEM the
    // journal file's name without ".json" (its first "."-part the session).
    [[nodiscard]] static QString besideFile(const QString& destination, const QString& journalFile);
    // The folder beside the saves folder of `journalFile` ("FOLDER.spare")
    // where a journal keeps an empty file made ahead, "SESSION.XXXXXXXX.spare",
    // that its next first record is written into and moved in from: a file
    // made there costs the save nothing, and nothing there is ever a journal.
    [[nodiscard]] static QString spareFolderFor(const QString& journalFile);
    [[nodiscard]] const std::optional<JournalRecord>& current() const { return m_current; }
    [[nodiscard]] const std::optional<QString>& keptCopy() const { return m_copy; }

    // The record in a journal file, or nothing when it is missing or unreadable:
    // a record alone, or a save's first record with the digest's after it (the
    // first when the digest's is not whole, as a power cut may leave it).
    [[nodiscard]] static std::optional<JournalRecord> readRecord(const QString& file);
    // What readRecord reads from a journal file's bytes.
    [[nodiscard]] static std::optional<JournalRecord> recordIn(const QByteArray& bytes);

    // Tells what the record's destination holds and removes the save's
    // leftovers; the destination itself is never touched. A journal is outside
    // input, so only files in the safe save's own part form beside the
    // destination (".~NAME.XXXXXXXX.pellavo-part") are deleted, and an
    // item-replacement folder ("NSIRD_...") only when it lies directly in one
    // of `replacementFolders` (the sandbox's temporary-items folder). Reads the
    // destination whole for its digest.
    [[nodiscard]] static JournalRepair repair(const JournalRecord& record,
                                              const QStringList& replacementFolders = {});
    // Consumes every journal in `savesDir` whose owner (the file name up to its
    // first ".") is not in `openIds`: repaired when readable, deleted either
    // way, and the staging file of a journal write cut short, and the spare
    // files of those owners (spareFolderFor) too. Then removes
    // `leftoverFolders` (the sandbox's leftover item-replacement folders).
    // Repairs in listing order.
    [[nodiscard]] static std::vector<JournalRepair> repairAll(const QString& savesDir, const QSet<QString>& openIds,
                                                              const QStringList& leftoverFolders = {},
                                                              const QStringList& replacementFolders = {});
    // The same for the records kept beside their destinations in `folders`:
    // a file of the beside form whose record names a destination in that
    // folder under that very name, and whose session is not in `openIds`, is
    // repaired and deleted; what does not read as such is left alone.
    [[nodiscard]] static std::vector<JournalRepair> repairBeside(const QStringList& folders,
                                                                 const QSet<QString>& openIds);

private:
    void write(JournalRecord record, bool synced = true);
    // Writes a record's bytes through `put` where the record goes (see write).
    void place(const JournalRecord& record, const std::function<void(const QString&)>& put);
    void closeFile();
    void deleteFile();
    // Writes the first record's `bytes` into the spare made ahead and moves
    // it onto the journal file, keeping it open; false when there is none or
    // it could not be placed (the spare is then deleted).
    bool beginInSpare(const QByteArray& bytes);
    // Has a helper make what is missing of the spares for the next save,
    // after closing `closing` (a descriptor of the file this save ended).
    void makeSpareLater(int closing = -1);

    QString m_file;
    QString m_writtenTo;
    QString m_session;
    bool m_copyFlag;
    Clock m_clock;
    std::optional<JournalRecord> m_current;
    std::optional<QString> m_copy;
    std::optional<QString> m_copyDestination;
    // The file of a save's first record, kept open while it has room for the
    // digest's record: the room's offset (the first record's share), and
    // whether the file, its size and its name are durable.
    int m_fd = -1;
    qsizetype m_room = 0;
    bool m_settled = false;
    bool m_spareAhead = false;
    struct Spare;
    std::shared_ptr<Spare> m_spare;
};

} // namespace pellavo::formats
