// Failures show QStrings as text rather than as code units. Every test
// executable precompiles this header, so each of its sources sees the overload
// wherever gtest prints a QString (found by argument-dependent lookup, it must
// be declared before the end of the source that prints).
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
