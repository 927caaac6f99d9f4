// The program's two per-user folders and every fixed path under them.
//
// The data folder holds what must survive (save journals, recovery copies, the
// instance lock and inbox); the cache folder what may go (rebuilt recovery
// packages, the save-pause marker, stage copies, media play files). Accessors
// are plain string joins and never touch the disk; only ensureAll creates.
#pragma once

#include <QString>

#include <optional>

namespace pellavo::core {

// mkdir -p that makes every missing folder 0700 (readable by its owner alone);
// folders already there stay as they are. Throws formats::FileSystemError.
void makePrivateFolder(const QString& path);

struct AppDataDirs {
    QString dataDir;  // absolute, no trailing "/"
    QString cacheDir; // absolute, no trailing "/"

    bool operator==(const AppDataDirs&) const = default;

    // The platform's application data and cache folders (on Linux
    // XDG_DATA_HOME and XDG_CACHE_HOME move them). Throws std::runtime_error
    // when the platform names none.
    [[nodiscard]] static AppDataDirs locate();

    // Creates, in this order, dataDir, cacheDir, inbox, recovery, saves and
    // stage, with missing parents, as 0700; existing folders stay as they are.
    // Throws formats::FileSystemError.
    void ensureAll() const;

    [[nodiscard]] QString inboxDir() const { return dataDir + QStringLiteral("/inbox"); }
    [[nodiscard]] QString lockFile() const { return dataDir + QStringLiteral("/instance.lock"); }
    [[nodiscard]] QString recoveryDir() const { return dataDir + QStringLiteral("/recovery"); }
    [[nodiscard]] QString savesDir() const { return dataDir + QStringLiteral("/saves"); }
    [[nodiscard]] QString journalFile(const QString& sessionId) const
    {
        return savesDir() + u'/' + sessionId + QStringLiteral(".json");
    }
    // "<saves>/<id>.copia[.<suffix>].json": copies written at different times
    // never share a journal file.
    [[nodiscard]] QString copyJournalFile(const QString& sessionId,
                                          const std::optional<QString>& suffix = std::nullopt) const
    {
        return savesDir() + u'/' + sessionId + QStringLiteral(".copia")
            + (suffix ? u'.' + *suffix : QString()) + QStringLiteral(".json");
    }
    [[nodiscard]] QString recentsFile() const { return dataDir + QStringLiteral("/recents.json"); }
    [[nodiscard]] QString openTabsFile() const { return dataDir + QStringLiteral("/session.json"); }
    [[nodiscard]] QString userThemesDir() const { return dataDir + QStringLiteral("/temas"); }
    [[nodiscard]] QString stageDir() const { return cacheDir + QStringLiteral("/stage"); }
    [[nodiscard]] QString savePauseFile() const { return cacheDir + QStringLiteral("/save-pause.txt"); }
    [[nodiscard]] QString mediaPlayDir() const { return cacheDir + QStringLiteral("/media-play"); }
    [[nodiscard]] QString stageCopiesDir() const { return cacheDir + QStringLiteral("/palco"); }
};

// The current time in microseconds since the epoch, in base 36: the suffix of
// copy journals and the middle of session ids.
[[nodiscard]] QString base36Micros(int64_t micros);

} // namespace pellavo::core
