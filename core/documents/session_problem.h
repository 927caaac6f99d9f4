// What a document session reports: its save status, the answer of a save,
// the problem shown with the status, and the fingerprint of a package file.
#pragma once

#include "formats/package/safe_write.h"
#include "formats/zip/package_problem.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace pellavo::formats {
class ActorFailure;
struct PackageSummary;
} // namespace pellavo::formats

namespace pellavo::core {

enum class SaveStatus { clean, unsaved, saving, failed };
// losesContent: nothing was written, because writing the whole package (the
// change has no form in place) would leave out what the session's
// wholeSaveLosses() lists; a save that accepts that may follow.
enum class SaveAttempt { saved, needsDestination, failed, busy, losesContent };
enum class SessionProblemKind {
    changedOnDisk,
    fileUnavailable,
    internal,
    rejected,
    saveFailed,
    themeNotWritable,
    unsupportedContent,
    unsupportedFormat,
};

[[nodiscard]] QString valueName(SaveStatus v);
[[nodiscard]] QString enumText(SaveStatus v); // "SaveStatus.clean"
[[nodiscard]] QString valueName(SaveAttempt v);
[[nodiscard]] QString enumText(SaveAttempt v);
[[nodiscard]] QString valueName(SessionProblemKind v);
[[nodiscard]] QString enumText(SessionProblemKind v);

struct SessionProblem {
    SessionProblemKind kind = SessionProblemKind::internal;
    std::optional<formats::SaveFailureReason> reason;
    std::optional<formats::SaveStep> step;
    std::optional<formats::PackageProblem> packageProblem;

    bool operator==(const SessionProblem&) const = default;

    // The one mapping of worker failures: saveFailed/changedOnDisk is
    // changedOnDisk, other saveFailed keep step and reason, unsupported with an
    // entity is unsupportedContent and without one unsupportedFormat, rejected
    // keeps its package problem, fileUnavailable stays, the rest is internal.
    [[nodiscard]] static SessionProblem fromFailure(const formats::ActorFailure& failure);
    [[nodiscard]] static SessionProblem of(SessionProblemKind kind) { return SessionProblem{kind, {}, {}, {}}; }
    // "SessionProblem(saveFailed, injected)"
    [[nodiscard]] QString toString() const;
};

// Why recovery copies of a session cannot be written: no space (or quota)
// left in the data folder, a folder that may not be written, anything else.
enum class RecoveryTrouble { diskFull, notWritable, failed };

[[nodiscard]] QString valueName(RecoveryTrouble v);
// The trouble an error of a recovery write shows.
[[nodiscard]] RecoveryTrouble recoveryTroubleOf(std::exception_ptr error);

// What prevented a session from opening.
class SessionOpenException : public std::exception {
public:
    explicit SessionOpenException(SessionProblem problem);
    [[nodiscard]] const SessionProblem& problem() const { return m_problem; }
    [[nodiscard]] QString toString() const; // "SessionOpenException(SessionProblem(rejected))"
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    SessionProblem m_problem;
    std::string m_what;
};

// A package file as a session saw it: its size and the digest of its central
// directory to the end of the file. The modification time is not part of it.
struct FileFingerprint {
    QString path;
    int64_t size = 0;
    QString index;

    bool operator==(const FileFingerprint&) const = default;

    // Opens the file and reads its package index; none when that fails.
    [[nodiscard]] static std::optional<FileFingerprint> of(const QString& path);
    [[nodiscard]] static FileFingerprint fromSummary(const formats::PackageSummary& summary);
    [[nodiscard]] formats::FileIdentity identity() const;
};

} // namespace pellavo::core
