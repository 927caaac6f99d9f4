// Bounds-checked reads over the leading bytes of a file, for format recognition.
// A read past the end gives 0 and a pattern past the end never matches, so the
// tests need no length arithmetic of their own.
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <cstring>

namespace pellavo::model::sniff {

class Bytes {
public:
    explicit Bytes(QByteArrayView data) : m_data(data) {}

    [[nodiscard]] int64_t size() const { return m_data.size(); }
    [[nodiscard]] uint8_t u8(int64_t i) const
    {
        return i >= 0 && i < size() ? uint8_t(m_data[qsizetype(i)]) : 0;
    }
    [[nodiscard]] uint32_t le16(int64_t i) const { return uint32_t(u8(i)) | uint32_t(u8(i + 1)) << 8; }
    [[nodiscard]] int32_t sle16(int64_t i) const { return int16_t(uint16_t(le16(i))); }
    [[nodiscard]] uint32_t le32(int64_t i) const { return le16(i) | le16(i + 2) << 16; }
    [[nodiscard]] int32_t sle32(int64_t i) const { return int32_t(le32(i)); }
    [[nodiscard]] uint32_t be32(int64_t i) const
    {
        return uint32_t(u8(i)) << 24 | uint32_t(u8(i + 1)) << 16 | uint32_t(u8(i + 2)) << 8 | uint32_t(u8(i + 3));
    }
    // Whether the pattern (NUL-free, given by its length) stands at offset i.
    [[nodiscard]] bool at(int64_t i, const char* pattern, int64_t length) const
    {
        return i >= 0 && i + length <= size() && std::memcmp(m_data.data() + i, pattern, size_t(length)) == 0;
    }
    template <size_t N>
    [[nodiscard]] bool at(int64_t i, const char (&pattern)[N]) const
    {
        return at(i, pattern, int64_t(N - 1));
    }
    // Whether the pattern occurs anywhere.
    [[nodiscard]] bool contains(const char* pattern, int64_t length) const
    {
        return m_data.indexOf(QByteArrayView(pattern, qsizetype(length))) >= 0;
    }

private:
    QByteArrayView m_data;
};

} // namespace pellavo::model::sniff
