// Name tables of enumerations: value name, "Type.value" debug text and
// the exact inverse lookup.
#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace pellavo::model::detail {

// Uses the enumerator's value as an index without a bounds check, so enumerators must run from 0
// without gaps, in table order.
template <class E, size_t N>
[[nodiscard]] QString enumName(const std::array<const char*, N>& names, E value)
{
    return QString::fromLatin1(names[size_t(value)]);
}

template <class E, size_t N>
[[nodiscard]] QString enumText(const char* typeName, const std::array<const char*, N>& names, E value)
{
    return QLatin1StringView(typeName) + u'.' + QLatin1StringView(names[size_t(value)]);
}

// Compares exactly, including case, and answers the first match by its index; an unknown name
// gives none, so text from outside can be looked up directly.
template <class E, size_t N>
[[nodiscard]] std::optional<E> enumFromName(const std::array<const char*, N>& names, QStringView name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1StringView(names[i]))
            return E(i);
    return std::nullopt;
}

} // namespace pellavo::model::detail
