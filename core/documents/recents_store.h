// The user's recently opened documents: "recents.json" in the data folder.
//
// Used on the interface thread only. Pinned entries come first and stay when
// the list is cut to 30; a missing or damaged file is an empty list that the
// next save replaces.
#pragma once

#include "core/documents/app_data_dirs.h"
#include "engine/editor/notifier.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace pellavo::core {

struct RecentDocument {
    QString path;                     // "caminho", absolute, never empty
    QString format;                   // "formato", as the session reports it
    QDateTime opened;                 // "aberto", local time (UTC in the file)
    bool pinned = false;              // "fixado"
    std::optional<QByteArray> bookmark; // "bookmark", base64 in the file

    bool operator==(const RecentDocument&) const = default;
};

class RecentsStore {
public:
    static constexpr qsizetype kMaxEntries = 30;
    using Clock = std::function<QDateTime()>;

    using FileWriter = std::function<void(const QString& path, const QByteArray& bytes)>;

    // `now` defaults to the current local time.
    explicit RecentsStore(AppDataDirs dirs, Clock now = {});

    // Where saves write the file; by default an atomic write on the calling
    // thread, whose errors reach the caller.
    void setFileWriter(FileWriter writer) { m_writer = std::move(writer); }

    [[nodiscard]] QString file() const { return m_dirs.recentsFile(); }

    // The sorted list; read from the file on the first call only.
    [[nodiscard]] const QList<RecentDocument>& entries();

    // A listed path is refreshed where it is (new format and time, its pin
    // kept, the old bookmark when none is given); another is added unpinned.
    // Each of these saves; a write error (std::system_error) reaches the
    // caller after the list in memory has changed.
    void remember(const QString& path, const std::optional<QByteArray>& bookmark, const QString& format);
    void remove(const QString& path);
    void setPinned(const QString& path, bool pinned);
    // Sorts (pinned first, then the latest first), cuts to 30 and writes.
    void save(QList<RecentDocument> list);

    // Told after each change of the list in memory, on the thread that made it.
    [[nodiscard]] engine::ChangeListeners& changes() { return m_changes; }

private:
    AppDataDirs m_dirs;
    Clock m_now;
    FileWriter m_writer;
    std::optional<QList<RecentDocument>> m_cache;
    engine::ChangeListeners m_changes;
};

} // namespace pellavo::core
