// Bytes kept for a later save, held as the raw deflate stream they were read
// from when there is one.
//
// A large part read from a package must stay at hand in its exact bytes for a
// save in place, yet nobody reads them while the document is open. Holding the
// entry's stored stream instead (a few times smaller for XML) and inflating it
// when a save asks keeps the opening's peak down. Copies share their data.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace pellavo::formats {

class PackedBytes {
public:
    PackedBytes() = default;
    // Bytes held as they are.
    PackedBytes(QByteArray bytes) : m_plain(std::move(bytes)) {} // NOLINT: implicit on purpose
    // The `size` bytes, of that CRC-32, a raw deflate stream inflates to.
    [[nodiscard]] static PackedBytes deflated(QByteArray stream, int64_t size, uint32_t crc32);

    [[nodiscard]] int64_t size() const { return m_deflated ? m_size : m_plain.size(); }
    [[nodiscard]] bool isDeflated() const { return m_deflated; }
    // What this holds in memory.
    [[nodiscard]] int64_t heldBytes() const { return m_deflated ? m_stream.size() : m_plain.size(); }
    // The raw deflate stream and the CRC-32 of the bytes, when held deflated.
    [[nodiscard]] const QByteArray& stream() const { return m_stream; }
    [[nodiscard]] uint32_t streamCrc32() const { return m_crc32; }

    // The bytes: shared when held as they are, else inflated anew on each call.
    // Throws PackageRejected(corrupted) when the stream does not give the
    // stated size and CRC-32.
    [[nodiscard]] QByteArray bytes() const;

    // Same bytes. Two streams alike are compared without inflating.
    bool operator==(const PackedBytes& other) const;

    // Reads the bytes front to back in pieces, without holding them whole.
    class Reader {
    public:
        explicit Reader(const PackedBytes& bytes);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // The CRC-32 of the bytes [from, to); from is never before where the
        // last call ended (what lies between is skipped). Throws
        // PackageRejected(corrupted) when the stream ends early or is broken.
        [[nodiscard]] uint32_t crc32(int64_t from, int64_t to);
        // The bytes [from, to), handed to `piece` a piece at a time; from is
        // never before where the last call ended. Throws as crc32 does.
        void read(int64_t from, int64_t to, const std::function<void(QByteArrayView)>& piece);

    private:
        struct Inflater;
        const PackedBytes& m_bytes;
        std::unique_ptr<Inflater> m_inflater; // only for a stream
        int64_t m_position = 0;
    };

private:
    QByteArray m_plain;
    QByteArray m_stream;
    int64_t m_size = 0;
    uint32_t m_crc32 = 0;
    bool m_deflated = false;
};

} // namespace pellavo::formats
