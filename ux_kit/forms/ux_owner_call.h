// What every control of the kit shares: the guard around every owner callback
// (a failure never throws on into the kit or Qt's event loop: it is printed and
// the control carries on in the state it had reached) and the sizing of a child
// control inside a row laid out by hand.
#pragma once

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QWidget;

namespace pellavo::ux {

// Prints "AREA: falha em CALLBACK (TYPE: WHAT)" on standard error.
void uxReportCallbackFailure(const char* area, const char* callback, std::exception_ptr error);

// Calls fn(args...) when fn is set; answers false when it is unset or failed,
// the failure printed as uxReportCallbackFailure prints it.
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

// Calls an owner's callback; a failure never reaches the kit: it is printed as
// "<area>: falha em <what> (<type>: <message>)" and the caller carries on, its
// state as it was before the call.
void uxCallOwner(const char* area, const char* what, const std::function<void()>& fn);

// The width a child takes in `room`: all of it when it asks to expand, else its
// size hint within its minimum and `room`.
[[nodiscard]] int uxOwnWidth(const QWidget* child, int room);
// The child's height at a width: its height for that width when it has one, else
// its size hint within its minimum and maximum.
[[nodiscard]] int uxHeightAt(const QWidget* child, int width);

} // namespace pellavo::ux
