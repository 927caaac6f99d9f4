/*
 * Turns bytes into a hexadecimal SHA-256 digest, trying OpenSSL first and falling back to a block
 * implementation; both paths end in the same formatter. The streaming class carries its state
 * between calls: update compresses full blocks and buffers the rest, then finish pads that rest
 * and reads out the state. Several update calls may precede finish, which must come last.
 */
#include "model/base/sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

namespace pellavo::model {

namespace {

constexpr size_t kDigestSize = 32;

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must stay within 1 to 31: a shift by 32 bits is undefined for a 32-bit value.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

} // namespace

// Reads exactly 32 bytes from digest, so callers must have that many ready.
QString sha256HexOf(const uint8_t* digest)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QString out(int(kDigestSize * 2), Qt::Uninitialized);
    QChar* p = out.data();
    for (size_t i = 0; i < kDigestSize; ++i) {
        *p++ = QLatin1Char(kHex[digest[i] >> 4]);
        *p++ = QLatin1Char(kHex[digest[i] & 0x0f]);
    }
    return out;
}

// The FIPS 180-4 algorithm, one 64-byte block at a time.
void Sha256BuiltIn::update(const uint8_t* data, size_t size)
{
    m_length += size;
    // Tops up a partial block first, to keep the bytes in order. With 40 bytes buffered and 100
    // arriving, 24 complete the block, 64 are compressed straight from the input and 12 are
    // buffered.
    if (m_buffered > 0) {
        const size_t take = std::min(size, sizeof m_buffer - m_buffered);
        std::copy(data, data + take, m_buffer + m_buffered);
        m_buffered += take;
        data += take;
        size -= take;
        if (m_buffered < sizeof m_buffer)
            return;
        compress(m_buffer);
        m_buffered = 0;
    }
    for (; size >= sizeof m_buffer; data += sizeof m_buffer, size -= sizeof m_buffer)
        compress(data);
    std::copy(data, data + size, m_buffer);
    // Always below 64 on return, which leaves finish room for its marker byte.
    m_buffered = size;
}

Sha256BuiltIn::Digest Sha256BuiltIn::finish()
{
    const uint64_t bitLength = m_length * 8; // the length modulo 2^64, as the standard says
    m_buffer[m_buffered++] = 0x80;
    // The last 8 bytes of the final block hold the length. A 55-byte message plus the marker fills
    // 56 and fits; a 56-byte one reaches 57, so this block is zero-filled and compressed, and the
    // length goes into another.
    if (m_buffered > 56) {
        std::fill(m_buffer + m_buffered, m_buffer + sizeof m_buffer, uint8_t(0));
        compress(m_buffer);
        m_buffered = 0;
    }
    std::fill(m_buffer + m_buffered, m_buffer + 56, uint8_t(0));
    // Most significant byte first, as are the message words and the digest.
    for (int i = 0; i < 8; ++i)
        m_buffer[56 + i] = uint8_t(bitLength >> (56 - 8 * i));
    compress(m_buffer);
    Digest out;
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b)
            out[size_t(i * 4 + b)] = uint8_t(m_state[i] >> (24 - 8 * b));
    return out;
}

void Sha256BuiltIn::compress(const uint8_t* block)
{
    uint32_t w[64];
    for (int t = 0; t < 16; ++t)
        w[t] = uint32_t(block[4 * t]) << 24 | uint32_t(block[4 * t + 1]) << 16
            | uint32_t(block[4 * t + 2]) << 8 | uint32_t(block[4 * t + 3]);
    // Expands the 16 message words to 64, each from earlier entries, so the loop must run upwards.
    // Additions wrap modulo 2^32 by design.
    for (int t = 16; t < 64; ++t) {
        const uint32_t s0 = rotr(w[t - 15], 7) ^ rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const uint32_t s1 = rotr(w[t - 2], 17) ^ rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (int t = 0; t < 64; ++t) {
        const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[t] + w[t];
        const uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from h down to a so that each variable is read before it is overwritten;
        // e takes the old d, and a is set last.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
}

void prepareCryptoLibrary()
{
    static std::once_flag once;
    // Concurrent first callers wait here until the set-up is finished. Its digest result is
    // dropped, so a refusal is not reported.
    std::call_once(once, [] {
        OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);
        // The first digest loads the provider and caches the method.
        (void)sha256HexSystem(QByteArrayView());
    });
}

std::optional<QString> sha256HexSystem(QByteArrayView bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // EVP_sha256 may be null or refused when a provider policy disables it.
    const EVP_MD* md = EVP_sha256();
    // The size check also protects sha256HexOf, which reads 32 bytes whatever the library wrote.
    if (!md || EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &size, md, nullptr) != 1
        || size != kDigestSize)
        return std::nullopt;
    return sha256HexOf(digest);
}

QString sha256HexBuiltIn(QByteArrayView bytes)
{
    Sha256BuiltIn sha;
    sha.update(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()));
    const Sha256BuiltIn::Digest digest = sha.finish();
    return sha256HexOf(digest.data());
}

QString sha256Hex(QByteArrayView bytes)
{
    // The fallback is decided for each call, so one refusal does not rule out the library for
    // later digests.
    if (auto system = sha256HexSystem(bytes))
        return *std::move(system);
    return sha256HexBuiltIn(bytes);
}

} // namespace pellavo::model
