// What changed in each version, read from the program's own release-notes
// asset, and the notes of one version in the interface's language. A malformed
// version or note is skipped on its own; an unreadable asset gives no versions.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace pellavo::desktop {

struct ReleaseNoteVersion {
    QString version;
    QDateTime date;
    // Language tag ("en", "pt_BR") -> notes, never empty.
    std::map<QString, QStringList> notes;
    bool operator==(const ReleaseNoteVersion&) const = default;
};

inline constexpr const char* kReleaseNotesAsset = ":/assets/release_notes/release_notes.json";

// The versions of a UTF-8 JSON document, newest first. Throws on text that is
// not JSON.
[[nodiscard]] std::vector<ReleaseNoteVersion> parseReleaseNotes(const QByteArray& utf8);
// The asset's versions; a failure is printed and gives none.
[[nodiscard]] std::vector<ReleaseNoteVersion> readReleaseNotes(const QString& path = QString::fromLatin1(kReleaseNotesAsset));
// The notes for a locale tag ("pt_BR", "de"): language and country, then the
// language alone, then English; none hides the version.
[[nodiscard]] std::optional<QStringList> notesForLocale(const ReleaseNoteVersion& version, const QString& localeTag);

} // namespace pellavo::desktop
