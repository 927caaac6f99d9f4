// How the editor bench reads its parameters and writes its figures: decimal
// integers and reals as the commands accept them, texts as UTF-8, reals rounded to
// two decimals half away from zero.
#pragma once

#include "core/dev/editor_bench.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace pellavo::core::bench {

[[nodiscard]] inline std::string utf8(const QString& text)
{
    return text.toStdString();
}

[[nodiscard]] inline BenchJson textOrNull(const std::optional<QString>& text)
{
    return text ? BenchJson(utf8(*text)) : BenchJson(nullptr);
}

[[nodiscard]] inline double round2(double v)
{
    return double(std::llround(v * 100)) / 100;
}

[[nodiscard]] inline std::optional<QString> param(const BenchParams& p, const char* key)
{
    const auto it = p.find(QString::fromLatin1(key));
    return it == p.end() ? std::nullopt : std::optional<QString>(it->second);
}

// A decimal integer with an optional sign, nothing else; none otherwise.
[[nodiscard]] inline std::optional<int64_t> integerOf(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok ? std::optional<int64_t>(v) : std::nullopt;
}

[[nodiscard]] inline std::optional<int64_t> integerParam(const BenchParams& p, const char* key)
{
    const auto text = param(p, key);
    return text ? integerOf(*text) : std::nullopt;
}

// Digits with an optional sign and decimal point, no exponent.
[[nodiscard]] inline bool isReal(const QString& text)
{
    static const QRegularExpression real(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return real.match(text).hasMatch();
}

} // namespace pellavo::core::bench
