// Record signatures, flags and little-endian field access of the zip format,
// shared by the index and the writer. Callers check bounds before reading.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace pellavo::formats::zipformat {

// Values as u32 reads them: 0x04034b50 is stored as the bytes 50 4b 03 04.
inline constexpr uint32_t kLocalSignature = 0x04034b50;
inline constexpr uint32_t kCentralSignature = 0x02014b50;
inline constexpr uint32_t kEndSignature = 0x06054b50;
inline constexpr uint32_t kZip64EndSignature = 0x06064b50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064b50;

// Fixed parts only: the name and extra field, and in the central directory a comment, follow and
// are added by the callers.
inline constexpr int64_t kLocalHeaderSize = 30;
inline constexpr int64_t kCentralHeaderSize = 46;

inline constexpr uint16_t kFlagEncrypted = 0x0001;
// With this bit set in a local header, its CRC and sizes are not compared with the central record.
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagStrongEncryption = 0x0040;
inline constexpr uint16_t kFlagUtf8 = 0x0800;

inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;
inline constexpr uint16_t kMethodAes = 99;

[[nodiscard]] inline uint16_t u16(QByteArrayView b, qsizetype at)
{
    // The uint8_t casts matter where char is signed: 0xFF would become -1 and set the upper bits.
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

[[nodiscard]] inline uint32_t u32(QByteArrayView b, qsizetype at)
{
    // Widened before the shift, because a uint16_t promotes to int and could shift into the sign
    // bit.
    return uint32_t(u16(b, at)) | uint32_t(u16(b, at + 2)) << 16;
}

[[nodiscard]] inline uint64_t u64(QByteArrayView b, qsizetype at)
{
    return uint64_t(u32(b, at)) | uint64_t(u32(b, at + 4)) << 32;
}

inline void put16(QByteArray& out, uint16_t v)
{
    // Low byte first, as u16 reads it: 0x4b50 is appended as 50 4b.
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

inline void put32(QByteArray& out, uint32_t v)
{
    put16(out, uint16_t(v & 0xFFFF));
    put16(out, uint16_t(v >> 16));
}

} // namespace pellavo::formats::zipformat
