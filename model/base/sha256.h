// SHA-256 digests of media bytes.
//
// Media items name their bytes by digest: two items with equal digests hold the
// same bytes. The system's crypto library computes the digest; a built-in
// implementation of the same algorithm serves whenever that library refuses
// (for example a crypto policy that disables the algorithm at run time), so a
// digest is always produced and is the same either way.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace pellavo::model {

// The digest of all the bytes as 64 lower-case hexadecimal characters.
// Reads the bytes once; allocates only the result. Never fails.
[[nodiscard]] QString sha256Hex(QByteArrayView bytes);

// Runs the crypto library's one-time set-up (configuration, the default
// provider, the digest's method) on the calling thread; later calls do nothing.
void prepareCryptoLibrary();

// The two implementations behind sha256Hex, for tests and benchmarks.
// The system one answers nullopt when the crypto library fails.
[[nodiscard]] std::optional<QString> sha256HexSystem(QByteArrayView bytes);
[[nodiscard]] QString sha256HexBuiltIn(QByteArrayView bytes);

// The built-in implementation in streaming form, for digests fed in pieces
// (files, archives being written) where the crypto library refuses.
class Sha256BuiltIn {
public:
    using Digest = std::array<uint8_t, 32>;

    void update(const uint8_t* data, size_t size);
    // Ends the digest; the object is spent afterwards.
    [[nodiscard]] Digest finish();

private:
    void compress(const uint8_t* block);

    uint32_t m_state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t m_buffer[64] = {};
    size_t m_buffered = 0;
    uint64_t m_length = 0;
};

// 64 lower-case hexadecimal characters of a 32-byte digest.
[[nodiscard]] QString sha256HexOf(const uint8_t* digest);

} // namespace pellavo::model
