// The one error a client of the document worker sees.
//
// Whatever goes wrong inside the worker (a rejected package, a failed safe
// save, a missing file, a codec that cannot patch, a bug) reaches the caller
// as an ActorFailure with an enumerated code; `ActorFailure::from` is the one
// place that maps the worker's exceptions onto those codes.
#pragma once

#include "formats/zip/package_problem.h"
#include "formats/package/safe_write.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace pellavo::formats {

// Declared order is part of the contract.
enum class ActorErrorCode { rejected, fileUnavailable, saveFailed, cancelled, notOpen, unsupported, internal };

[[nodiscard]] QString valueName(ActorErrorCode v); // "notOpen"
[[nodiscard]] QString enumText(ActorErrorCode v);  // "ActorErrorCode.notOpen"

class ActorFailure : public std::exception {
public:
    explicit ActorFailure(ActorErrorCode code, std::optional<PackageProblem> problem = std::nullopt,
                          std::optional<SaveStep> step = std::nullopt,
                          std::optional<SaveFailureReason> reason = std::nullopt,
                          std::optional<QString> detail = std::nullopt);

    [[nodiscard]] static ActorFailure withDetail(ActorErrorCode code, QString detail)
    {
        return ActorFailure(code, std::nullopt, std::nullopt, std::nullopt, std::move(detail));
    }

    // The failure a request ends with when `error` escaped it: an ActorFailure
    // unchanged, PackageRejected as rejected (problem, entry as detail),
    // SaveFailure as saveFailed (step, reason), a file-system error
    // (std::system_error, std::filesystem errors) as fileUnavailable, anything
    // else as internal with the error's text as detail. Never throws.
    [[nodiscard]] static ActorFailure from(std::exception_ptr error) noexcept;

    [[nodiscard]] ActorErrorCode code() const { return m_code; }
    [[nodiscard]] const std::optional<PackageProblem>& problem() const { return m_problem; }
    [[nodiscard]] const std::optional<SaveStep>& step() const { return m_step; }
    [[nodiscard]] const std::optional<SaveFailureReason>& reason() const { return m_reason; }
    [[nodiscard]] const std::optional<QString>& detail() const { return m_detail; }

    bool operator==(const ActorFailure& other) const;
    // "ActorFailure(rejected, corrupted)", "ActorFailure(saveFailed, injected)"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    ActorErrorCode m_code;
    std::optional<PackageProblem> m_problem;
    std::optional<SaveStep> m_step;
    std::optional<SaveFailureReason> m_reason;
    std::optional<QString> m_detail;
    std::string m_what;
};

} // namespace pellavo::formats
