/*
 * Turns the failures and states of a document session into values and text. A worker's
 * ActorFailure becomes a SessionProblem, which SessionOpenException carries with a text made in
 * advance, and the exception of a recovery write becomes a RecoveryTrouble. The fingerprint
 * functions convert between a file's identity and its path, size and digest. Nothing here keeps
 * state between calls.
 */
#include "core/documents/session_problem.h"

#include <cerrno>
#include <system_error>

#include "formats/codec/actor_failure.h"
#include "formats/package/package.h"
#include "formats/package/package_summary.h"
#include "model/base/enum_names.h"

#include <array>

namespace pellavo::core {

namespace {

// Each table follows the declaration order of its enum, because the value picks the name:
// SaveStatus::unsaved is 1 and takes the second entry.
constexpr std::array<const char*, 4> kStatusNames{"clean", "unsaved", "saving", "failed"};
constexpr std::array<const char*, 5> kAttemptNames{"saved", "needsDestination", "failed", "busy", "losesContent"};
// Compares the count only: losesContent is 4, so five names are needed. Names in the wrong order
// would still compile.
static_assert(kAttemptNames.size() == size_t(SaveAttempt::losesContent) + 1);
constexpr std::array<const char*, 8> kKindNames{"changedOnDisk",    "fileUnavailable",    "internal",
                                                "rejected",         "saveFailed",         "themeNotWritable",
                                                "unsupportedContent", "unsupportedFormat"};
static_assert(kKindNames.size() == size_t(SessionProblemKind::unsupportedFormat) + 1);

} // namespace

QString valueName(SaveStatus v) { return model::detail::enumName(kStatusNames, v); }
QString enumText(SaveStatus v) { return model::detail::enumText("SaveStatus", kStatusNames, v); }
QString valueName(SaveAttempt v) { return model::detail::enumName(kAttemptNames, v); }
QString enumText(SaveAttempt v) { return model::detail::enumText("SaveAttempt", kAttemptNames, v); }
QString valueName(SessionProblemKind v) { return model::detail::enumName(kKindNames, v); }
QString enumText(SessionProblemKind v) { return model::detail::enumText("SessionProblemKind", kKindNames, v); }

SessionProblem SessionProblem::fromFailure(const formats::ActorFailure& failure)
{
    using formats::ActorErrorCode;
    switch (failure.code()) {
    case ActorErrorCode::saveFailed:
        // Tested before the general case, because this kind alone tells the whole story and keeps
        // neither reason nor step.
        if (failure.reason() == formats::SaveFailureReason::changedOnDisk)
            return of(SessionProblemKind::changedOnDisk);
        return SessionProblem{SessionProblemKind::saveFailed, failure.reason(), failure.step(), std::nullopt};
    case ActorErrorCode::unsupported:
        // Only the presence of a detail decides; the detail itself is not kept.
        return of(failure.detail() ? SessionProblemKind::unsupportedContent : SessionProblemKind::unsupportedFormat);
    case ActorErrorCode::rejected:
        return SessionProblem{SessionProblemKind::rejected, std::nullopt, std::nullopt, failure.problem()};
    case ActorErrorCode::fileUnavailable:
        return of(SessionProblemKind::fileUnavailable);
    // A code without a case of its own ends here too, so a new one needs a case if it is to be
    // told apart.
    default:
        return of(SessionProblemKind::internal);
    }
}

QString SessionProblem::toString() const
{
    return QStringLiteral("SessionProblem(") + valueName(kind)
        + (reason ? QStringLiteral(", ") + formats::valueName(*reason) : QString()) + u')';
}

// The text is made once, so what() can hand out a pointer that lasts as long as the exception.
// toString() reads m_problem, which must therefore stay declared before m_what.
SessionOpenException::SessionOpenException(SessionProblem problem)
    : m_problem(std::move(problem)), m_what(toString().toStdString())
{
}

QString SessionOpenException::toString() const
{
    return QStringLiteral("SessionOpenException(") + m_problem.toString() + u')';
}

QString valueName(RecoveryTrouble v)
{
    switch (v) {
    case RecoveryTrouble::diskFull: return QStringLiteral("diskFull");
    case RecoveryTrouble::notWritable: return QStringLiteral("notWritable");
    case RecoveryTrouble::failed: break;
    }
    return QStringLiteral("failed");
}

RecoveryTrouble recoveryTroubleOf(std::exception_ptr error)
{
    // Rethrowing gives access to the type behind the pointer. A null error throws nothing and ends
    // as failed.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        switch (e.code().value()) {
        case ENOSPC:
        case EDQUOT:
            return RecoveryTrouble::diskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return RecoveryTrouble::notWritable;
        default:
            break;
        }
    } catch (...) {
        // Not a failure of the disk: a copy that failed.
    }
    return RecoveryTrouble::failed;
}

std::optional<FileFingerprint> FileFingerprint::of(const QString& path)
{
    // The end records and central directory only: what a package's identity is made of.
    const std::optional<formats::FileIdentity> identity = formats::FileIdentity::ofFile(path);
    if (!identity)
        return std::nullopt;
    return FileFingerprint{path, identity->size, identity->centralDigest};
}

FileFingerprint FileFingerprint::fromSummary(const formats::PackageSummary& summary)
{
    return FileFingerprint{summary.path, summary.size, summary.centralDigest};
}

formats::FileIdentity FileFingerprint::identity() const
{
    // The path is left out: the identity is built from size and digest alone.
    return formats::FileIdentity{size, index};
}

} // namespace pellavo::core
