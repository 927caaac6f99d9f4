// Owner callbacks of the kit's fields never throw on into the kit or Qt's event
// loop: a failure is printed with the control's name and the control carries on
// in the state it had reached.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace pellavo::ux {

// Prints "AREA: falha em CALLBACK (TYPE: WHAT)" on standard error.
void uxReportCallbackFailure(const char* area, const char* callback, std::exception_ptr error);

// Calls fn(args...) when fn is set; answers false when it is unset or failed.
template <class F, class... A>
bool uxGuardedCall(const char* area, const char* callback, const F& fn, A&&... args)
{
    if constexpr (std::is_constructible_v<bool, const F&>) {
        if (!static_cast<bool>(fn)) {
            return false;
        }
    }
    try {
        fn(std::forward<A>(args)...);
        return true;
    } catch (...) {
        uxReportCallbackFailure(area, callback, std::current_exception());
        return false;
    }
}

} // namespace pellavo::ux
