// Shared bits of the XML tests.
#pragma once

#include "formats/package/package_problem.h"
#include "formats/xml/xml_part.h"
#include "model/tests/qstring_print.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <optional>
#include <ostream>

namespace pellavo::formats {

// Failures name the problem rather than show its bytes.
inline void PrintTo(PackageProblem problem, std::ostream* os)
{
    *os << valueName(problem).toStdString();
}

} // namespace pellavo::formats

namespace pellavo::formats::testing {

inline XmlPart parseText(const QString& text, const FormatLimits& limits = FormatLimits::defaults)
{
    return XmlPart::parse(QStringLiteral("ppt/slides/slide1.xml"), text.toUtf8(), limits);
}

// The problem a read refuses with, or nullopt when it reads.
inline std::optional<PackageProblem> problemOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const PackageRejected& e) {
        return e.problem();
    }
    return std::nullopt;
}

inline std::optional<PackageProblem> problemOfText(const QString& text,
                                                   const FormatLimits& limits = FormatLimits::defaults)
{
    return problemOf([&] { (void)parseText(text, limits); });
}

inline std::optional<PackageProblem> problemOfBytes(const QByteArray& bytes)
{
    return problemOf([&] { (void)XmlPart::parse(QStringLiteral("x.xml"), bytes); });
}

} // namespace pellavo::formats::testing
