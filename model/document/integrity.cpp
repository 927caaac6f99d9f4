#include "model/document/integrity.h"

#include <atomic>

namespace pellavo::model {

namespace {

std::atomic<WholeIntegrityCheck> g_wholeCheck{nullptr};
std::atomic<ChangeIntegrityCheck> g_changeCheck{nullptr};

} // namespace

std::vector<IntegrityIssue> checkIntegrity(const Presentation& presentation)
{
    if (auto check = g_wholeCheck.load(std::memory_order_acquire))
        return check(presentation);
    return {};
}

std::optional<IntegrityIssue> checkChangeIntegrity(const Presentation& before, const Presentation& after,
                                                   const Change& change)
{
    if (auto check = g_changeCheck.load(std::memory_order_acquire))
        return check(before, after, change);
    return std::nullopt;
}

WholeIntegrityCheck installWholeIntegrityCheck(WholeIntegrityCheck check)
{
    return g_wholeCheck.exchange(check, std::memory_order_acq_rel);
}

ChangeIntegrityCheck installChangeIntegrityCheck(ChangeIntegrityCheck check)
{
    return g_changeCheck.exchange(check, std::memory_order_acq_rel);
}

} // namespace pellavo::model
