/*
 * Turns any exception that escapes a request into one ActorFailure, and gives that failure its
 * comparison and texts. The constructor stores the parts and composes the what() text from
 * toString and the detail, so every instance is complete once built. from rethrows the error it is
 * handed and picks the code by exception type.
 */
#include "formats/codec/actor_failure.h"

#include <array>
#include <filesystem>
#include <system_error>

namespace pellavo::formats {

QString valueName(ActorErrorCode v)
{
    // Indexed by the enumerator's value: the seven names must keep the declared order of
    // ActorErrorCode, and a new code needs its name at the same position.
    static const std::array<const char*, 7> names = {"rejected", "fileUnavailable", "saveFailed", "cancelled",
                                                     "notOpen",  "unsupported",     "internal"};
    return QString::fromLatin1(names[size_t(v)]);
}

QString enumText(ActorErrorCode v)
{
    return QStringLiteral("ActorErrorCode.") + valueName(v);
}

ActorFailure::ActorFailure(ActorErrorCode code, std::optional<PackageProblem> problem, std::optional<SaveStep> step,
                           std::optional<SaveFailureReason> reason, std::optional<QString> detail)
    : m_code(code), m_problem(problem), m_step(step), m_reason(reason), m_detail(std::move(detail))
{
    // The text is composed once and kept, because what() is noexcept and hands out a pointer that
    // must live as long as the object.
    QString text = toString();
    if (m_detail)
        text += QStringLiteral(": ") + *m_detail;
    m_what = text.toStdString();
}

bool ActorFailure::operator==(const ActorFailure& other) const
{
    return m_code == other.m_code && m_problem == other.m_problem && m_step == other.m_step
        && m_reason == other.m_reason && m_detail == other.m_detail;
}

// Neither the step nor the detail is printed here, although operator== compares both.
QString ActorFailure::toString() const
{
    QString text = QStringLiteral("ActorFailure(") + valueName(m_code);
    if (m_problem)
        text += QStringLiteral(", ") + valueName(*m_problem);
    if (m_reason)
        text += QStringLiteral(", ") + valueName(*m_reason);
    return text + QLatin1Char(')');
}

ActorFailure ActorFailure::from(std::exception_ptr error) noexcept
{
    // An exception thrown inside a handler is not caught by its sibling handlers, so a second try
    // encloses them. Specific types come before their bases: filesystem_error derives from
    // system_error, and that from std::exception.
    try {
        try {
            std::rethrow_exception(error);
        } catch (const ActorFailure& failure) {
            return failure;
        } catch (const PackageRejected& rejected) {
            return ActorFailure(ActorErrorCode::rejected, rejected.problem(), std::nullopt, std::nullopt,
                                rejected.entry());
        } catch (const SaveFailure& failure) {
            return ActorFailure(ActorErrorCode::saveFailed, std::nullopt, failure.step(), failure.reason());
        } catch (const std::filesystem::filesystem_error& e) {
            return withDetail(ActorErrorCode::fileUnavailable, QString::fromLocal8Bit(e.what()));
        } catch (const std::system_error& e) {
            return withDetail(ActorErrorCode::fileUnavailable, QString::fromLocal8Bit(e.what()));
        } catch (const std::exception& e) {
            return withDetail(ActorErrorCode::internal, QString::fromUtf8(e.what()));
        } catch (...) {
            return ActorFailure(ActorErrorCode::internal); // not a standard exception: nothing more to tell
        }
    } catch (...) {
        // Building the text of the failure itself failed (out of memory).
        return ActorFailure(ActorErrorCode::internal);
    }
}

} // namespace pellavo::formats
