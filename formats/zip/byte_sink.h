// Destinations of archive bytes written front to back.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pellavo::model {
class WorkerPool;
}

namespace pellavo::formats {

class Sha256Sink;

class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Appends the bytes; the sink may keep the array (shared, not copied).
    // What a sink raises passes to the writer's caller.
    virtual void add(const QByteArray& bytes) = 0;
    // Appends bytes that are only valid during the call (streamed pieces);
    // by default they are copied into an array and added.
    virtual void addView(QByteArrayView bytes) { add(bytes.toByteArray()); }
    // Bytes appended so far; every offset written into an archive is one.
    [[nodiscard]] virtual int64_t position() const = 0;
    // Hands on whatever the sink still holds back; the zip writer calls it
    // once the archive is complete.
    virtual void flush() {}
};

// Collects the bytes in memory; appended arrays are kept as they are (shared,
// not copied) until takeBytes joins them.
class MemoryByteSink final : public ByteSink {
public:
    void add(const QByteArray& bytes) override;
    [[nodiscard]] int64_t position() const override { return m_length; }
    // Everything written so far as one array; the sink is empty afterwards.
    [[nodiscard]] QByteArray takeBytes();

private:
    std::vector<QByteArray> m_parts;
    int64_t m_length = 0;
};

// Writes to an open file descriptor at its current position, digesting what
// it writes. Pieces are gathered into writes of 64 KiB (an archive has two or
// more per entry), all but large arrays the sink may keep, which are written
// as they are; flush() writes what is gathered, and must come before the
// owner closes the descriptor (ZipWriter::write does it). The sink never
// closes the descriptor: its owner does. Write errors throw std::system_error.
//
// Given helpers, the digest runs on one of their threads, fed every block once
// it is written, so that it overlaps the writing instead of adding to it (a
// save waits for it only once the archive is written); else, or when no
// thread is to be had, on the writing thread.
class FileByteSink final : public ByteSink {
public:
    explicit FileByteSink(int fd, model::WorkerPool* helpers = nullptr);
    ~FileByteSink() override;

    void add(const QByteArray& bytes) override;
    void addView(QByteArrayView bytes) override;
    [[nodiscard]] int64_t position() const override { return m_written; }
    void flush() override;
    // The SHA-256 of every byte written through the sink; the first call ends
    // the digest (waiting for the helper), later calls return the same text.
    [[nodiscard]] QString digest();

private:
    class Digester;

    void writeAll(QByteArrayView bytes);
    // Writes the gathered bytes and hands them to the digest.
    void writePending();
    int m_fd;
    std::unique_ptr<Sha256Sink> m_sha;     // when no helper took it over
    std::unique_ptr<Digester> m_digester; // the helper
    int64_t m_written = 0;
    std::optional<QString> m_digest;
    QByteArray m_pending; // gathered, not yet written
};

} // namespace pellavo::formats
