// Random access to the bytes of a package: a file on disk or bytes in memory.
//
// Every offset and length is a signed 64-bit byte count. Reads may run on
// several threads at once (a deck's parts are read ahead on helper threads),
// so a source keeps no state a read changes; it is closed only once no read
// runs. Failures are plain exceptions, not package problems:
//   std::logic_error("fechado")            the source was closed
//   std::out_of_range("fora do arquivo")   the range lies outside the source
//   std::out_of_range("o arquivo encolheu") a file shrank after it was opened
// The zip index and the package readers let them pass as they are.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pellavo::formats {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    [[nodiscard]] virtual int64_t length() const = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // Ends reading; closing a closed source does nothing. Whoever opened the
    // source closes it (a Package closes its own).
    virtual void close() = 0;
    // The bytes in [offset, offset + length). A file source returns a new
    // array; a memory source a view into its own array (valid while the source
    // lives), without copying.
    [[nodiscard]] virtual QByteArray read(int64_t offset, int64_t length) const = 0;
    // The same bytes placed at the front of `buffer` (which must hold at least
    // `length` bytes); returns a view of them. A memory source ignores the
    // buffer and returns a view into its array.
    [[nodiscard]] virtual QByteArrayView readInto(int64_t offset, int64_t length, std::span<char> buffer) const = 0;
    // Whether read() hands out views (no copy) rather than new arrays.
    [[nodiscard]] virtual bool isInMemory() const = 0;
};

// A read of a file that another program changed since its bytes were held:
// what was read then is gone, and the file's bytes now are not its own.
class SourceChangedOnDisk : public std::runtime_error {
public:
    SourceChangedOnDisk() : std::runtime_error("o arquivo mudou no disco") {}
};

// A read-only file, opened for random access. Its length is read once, at
// opening, and never refreshed: a file that shrinks afterwards fails reads past
// its new end with "o arquivo encolheu".
//
// Ranges of it may be held in memory as they were read (hold), so that they
// still read as they were after another program wrote over the file in place
// (the same file, new bytes). Once told that the file changed
// (stopFileReads), every read outside them fails with SourceChangedOnDisk
// instead of reading the new bytes.
class FileByteSource final : public ByteSource {
public:
    // Opens the file read-only. Failures to open or to read the length throw
    // std::system_error carrying the file system's error and the path.
    [[nodiscard]] static std::shared_ptr<FileByteSource> open(const QString& path);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    void close() override;

    [[nodiscard]] int64_t length() const override { return m_length; }
    [[nodiscard]] bool isOpen() const override { return m_fd >= 0; }
    [[nodiscard]] QByteArray read(int64_t offset, int64_t length) const override;
    [[nodiscard]] QByteArrayView readInto(int64_t offset, int64_t length, std::span<char> buffer) const override;
    [[nodiscard]] bool isInMemory() const override { return false; }

    // Reads the ranges (offset, length) into memory, adjacent ones together;
    // from then on reads inside one of them are served from memory. Called
    // before any read runs on another thread; a second call replaces the first.
    void hold(std::vector<std::pair<int64_t, int64_t>> ranges);
    // The bytes held.
    [[nodiscard]] int64_t heldBytes() const;
    // Whether [offset, offset + length) lies inside one held range.
    [[nodiscard]] bool holds(int64_t offset, int64_t length) const;
    // The file's length now (it may have been written over since it was
    // opened); -1 when it cannot be read.
    [[nodiscard]] int64_t lengthOnDisk() const;
    // The file is no longer the one its held bytes came from: reads outside
    // them fail from now on. May be called while reads run.
    void stopFileReads() { m_fileReadsStopped = true; }
    [[nodiscard]] bool fileReadsStopped() const { return m_fileReadsStopped; }

private:
    FileByteSource(int fd, int64_t length) : m_fd(fd), m_length(length) {}
    // The held range that holds all of [offset, offset + length), or null.
    [[nodiscard]] const QByteArray* heldAt(int64_t offset, int64_t length, int64_t& start) const;
    void check(int64_t offset, int64_t length) const;
    // Reads exactly `length` bytes into `out`; a read that delivers nothing
    // before that means the file shrank.
    void readFully(int64_t offset, int64_t length, char* out) const;

    int m_fd;
    int64_t m_length;
    std::vector<std::pair<int64_t, QByteArray>> m_held; // by offset, not overlapping
    std::atomic<bool> m_fileReadsStopped{false};
};

// Bytes held in memory (packages built or kept in memory).
class MemoryByteSource final : public ByteSource {
public:
    explicit MemoryByteSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    void close() override { m_closed = true; }
    [[nodiscard]] const QByteArray& bytes() const { return m_bytes; }

    [[nodiscard]] int64_t length() const override { return m_bytes.size(); }
    [[nodiscard]] bool isOpen() const override { return !m_closed; }
    [[nodiscard]] QByteArray read(int64_t offset, int64_t length) const override;
    [[nodiscard]] QByteArrayView readInto(int64_t offset, int64_t length, std::span<char> buffer) const override;
    [[nodiscard]] bool isInMemory() const override { return true; }

private:
    QByteArrayView view(int64_t offset, int64_t length) const;

    QByteArray m_bytes;
    bool m_closed = false;
};

} // namespace pellavo::formats
