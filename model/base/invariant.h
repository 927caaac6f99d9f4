// PELLAVO_ASSERT(condition, what): an invariant the code relies on, checked where
// the program is built for its developers. A broken one prints where it broke and
// what was expected, then aborts, rather than letting a wrong index or a state out
// of order reach the user's file.
//
// Only for what the program itself guarantees (an index validated earlier, a list
// it keeps ordered, a state it moves through): input from outside, a file's bytes
// above all, is never asserted on but reported as the error it is.
//
// Qt's Q_ASSERT is compiled out of every build this project makes (they define
// QT_NO_DEBUG), so the checks have a switch of their own: on unless PELLAVO_ASSERTS
// is defined as 0, which the release build types do.
#pragma once

#include <cstdio>
#include <cstdlib>

#ifndef PELLAVO_ASSERTS
#define PELLAVO_ASSERTS 1
#endif

namespace pellavo::model {

[[noreturn]] inline void invariantBroken(const char* condition, const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", file, line, what, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace pellavo::model

#if PELLAVO_ASSERTS
#define PELLAVO_ASSERT(condition, what)                                                                              \
    ((condition) ? void(0) : ::pellavo::model::invariantBroken(#condition, what, __FILE__, __LINE__))
#else
#define PELLAVO_ASSERT(condition, what) void(0)
#endif
