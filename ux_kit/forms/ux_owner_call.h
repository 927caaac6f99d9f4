// What the form and notice controls share: the guard around every owner callback
// and the sizing of a child control inside a row laid out by hand.
#pragma once

#include <functional>

class QWidget;

namespace pellavo::ux {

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
