// One set of hashing rules for every model value.
//
// Values hash their fields in declaration order with hashCombine; lists combine
// their element hashes in order, maps combine key/value hashes order-independently.
// Equal values always hash alike. Absent optionals hash as a fixed constant.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace pellavo::model {

inline constexpr size_t kAbsentHash = 0x9e3779b97f4a7c15ull;

[[nodiscard]] inline size_t hashMix(size_t seed, size_t value)
{
    // boost-style combine widened to 64 bits
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 12) + (seed >> 4));
}

template <class T, class = void>
struct HasHashMember : std::false_type {};
template <class T>
struct HasHashMember<T, std::void_t<decltype(std::declval<const T&>().hash())>> : std::true_type {};

// Declared up front so that nested containers (an optional list, a list of
// optionals) find each other regardless of definition order.
template <class T>
[[nodiscard]] size_t hashOf(const T& v);
template <class T>
[[nodiscard]] size_t hashOf(const std::optional<T>& v);
template <class T>
[[nodiscard]] size_t hashOf(const std::shared_ptr<T>& v);
template <class T>
[[nodiscard]] size_t hashOf(const std::vector<T>& list);
template <class K, class V, class C>
[[nodiscard]] size_t hashOf(const std::map<K, V, C>& map);

template <class T>
[[nodiscard]] size_t hashOf(const std::optional<T>& v)
{
    return v ? hashMix(1, hashOf(*v)) : kAbsentHash;
}

template <class T>
[[nodiscard]] size_t hashOf(const std::shared_ptr<T>& v)
{
    return v ? hashOf(*v) : kAbsentHash;
}

template <class T>
[[nodiscard]] size_t hashOf(const std::vector<T>& list)
{
    size_t h = 0x51ed270b27c3f1a5ull ^ list.size();
    for (const auto& e : list)
        h = hashMix(h, hashOf(e));
    return h;
}

// Order-independent: the sum of per-entry hashes.
template <class K, class V, class C>
[[nodiscard]] size_t hashOf(const std::map<K, V, C>& map)
{
    size_t sum = 0;
    for (const auto& [k, v] : map)
        sum += hashMix(hashOf(k), hashOf(v));
    return hashMix(0x2545f4914f6cdd1dull, sum);
}

template <class T>
[[nodiscard]] size_t hashOf(const T& v)
{
    if constexpr (HasHashMember<T>::value) {
        return v.hash();
    } else if constexpr (std::is_same_v<T, QString>) {
        return qHash(v, 0);
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        return qHash(v, 0);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        size_t h = 0x51ed270b27c3f1a5ull ^ size_t(v.size());
        for (const auto& s : v)
            h = hashMix(h, qHash(s, 0));
        return h;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? 1231 : 1237;
    } else if constexpr (std::is_enum_v<T>) {
        return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        // +0.0 and -0.0 compare equal, so they must hash alike.
        double d = v == 0 ? 0.0 : double(v);
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return std::hash<uint64_t>{}(bits);
    } else {
        return std::hash<T>{}(v);
    }
}

// hashAll(a, b, c): the ordered combination of the fields' hashes.
template <class... Ts>
[[nodiscard]] size_t hashAll(const Ts&... fields)
{
    size_t h = 0xcbf29ce484222325ull;
    ((h = hashMix(h, hashOf(fields))), ...);
    return h;
}

// Adapter so that model values serve as keys of std::unordered_map.
struct ValueHash {
    template <class T>
    size_t operator()(const T& v) const { return hashOf(v); }
};

} // namespace pellavo::model
