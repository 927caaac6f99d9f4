// Shared immutable values.
//
// Everything reachable from a document revision is immutable and held through
// Ref<T> = std::shared_ptr<const T>. "Copy with" copies the struct, changes the
// fields and wraps it anew; an operation that changes nothing hands back the very
// same pointer, and later stages rely on that identity to skip work.
#pragma once

#include <memory>
#include <utility>

namespace pellavo::model {

template <class T>
using Ref = std::shared_ptr<const T>;

template <class T, class... Args>
[[nodiscard]] Ref<T> makeRef(Args&&... args)
{
    return std::make_shared<const T>(std::forward<Args>(args)...);
}

// Equality of two optional shared values: same object, or both present and equal.
template <class T>
[[nodiscard]] bool refEquals(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return *a == *b;
}

// Element-wise equality of lists of shared values, by content.
template <class List>
[[nodiscard]] bool refListEquals(const List& a, const List& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!refEquals(a[i], b[i]))
            return false;
    return true;
}

} // namespace pellavo::model
