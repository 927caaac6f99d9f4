// Field-level helpers shared by the text property sets (internal to model/text).
// A field is "set" when it converts to true: an engaged optional or a non-null Ref.
#pragma once

#include "model/base/ref.h"

#include <QString>

#include <memory>
#include <optional>

namespace pellavo::model::textfields {

template <class T>
[[nodiscard]] bool same(const std::optional<T>& a, const std::optional<T>& b)
{
    return a == b;
}

// Shared values (colours) compare by value.
template <class T>
[[nodiscard]] bool same(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b)
{
    return refEquals(a, b);
}

// Takes the fallback's value for an unset field; true when the field changed.
template <class F>
bool fillUnset(F& mine, const F& theirs)
{
    if (mine || !theirs)
        return false;
    mine = theirs;
    return true;
}

// Lays a set override over the field; true when the value changed.
template <class F>
bool overrideWith(F& mine, const F& theirs)
{
    if (!theirs || same(mine, theirs))
        return false;
    mine = theirs;
    return true;
}

[[nodiscard]] inline QString boolText(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace pellavo::model::textfields
