/*
 * Serves byte ranges of a package from an open file or from an array in memory. A file read first
 * passes check, which tests the range against the length taken at opening, and then readFully,
 * which copies from a held range when one covers the whole request and otherwise loops over pread.
 * Reads search the held ranges without a lock, so hold and close, which replace them, must not
 * overlap a read. Memory reads go through view, which refuses a closed source or a range outside
 * the array and copies nothing.
 */
#include "formats/zip/byte_source.h"

#include "model/base/invariant.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pellavo::formats {

namespace {

[[noreturn]] void throwClosed()
{
    throw std::logic_error("fechado");
}

[[noreturn]] void throwOutside()
{
    throw std::out_of_range("fora do arquivo");
}

[[noreturn]] void throwShrunk()
{
    throw std::out_of_range("o arquivo encolheu");
}

// With total 100, offset 90 and length 20 the last test is 20 > 10, so the range is outside.
// Offset 100 with length 0 is accepted as an empty range at the end.
bool outside(int64_t offset, int64_t length, int64_t total)
{
    // written so that offset + length cannot overflow
    return offset < 0 || length < 0 || offset > total || length > total - offset;
}

} // namespace

std::shared_ptr<FileByteSource> FileByteSource::open(const QString& path)
{
    const QByteArray native = path.toLocal8Bit();
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), native.toStdString());
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), native.toStdString());
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<FileByteSource>(new FileByteSource(fd, int64_t(st.st_size)));
}

FileByteSource::~FileByteSource()
{
    close();
}

void FileByteSource::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // The destructor calls close again after an explicit close. Without the -1 it would close
        // a descriptor number that may by then belong to another file.
        m_fd = -1;
    }
    // Swapping with an empty temporary frees the vector's storage too, which clear would keep.
    std::vector<std::pair<int64_t, QByteArray>>().swap(m_held);
}

void FileByteSource::hold(std::vector<std::pair<int64_t, int64_t>> ranges)
{
    // Once sorted by offset, a range can only touch or overlap the last merged one.
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int64_t, int64_t>> merged;
    for (const auto& [offset, length] : ranges) {
        // Empty ranges and ranges outside the file are dropped without an error.
        if (length <= 0 || outside(offset, length, m_length))
            continue;
        // After (0, 10), the range (10, 5) touches it and gives max(10, 10 + 5 - 0), so (0, 15).
        // The max keeps the longer length when a range lies inside the last one: (2, 3) leaves (0,
        // 10) as it was.
        if (!merged.empty() && offset <= merged.back().first + merged.back().second)
            merged.back().second = std::max(merged.back().second, offset + length - merged.back().first);
        else
            merged.emplace_back(offset, length);
    }
    // Filled apart from m_held, so a read that throws leaves the earlier ranges in place. Until
    // the final move, readFully still serves from those earlier ranges where they cover a new one.
    std::vector<std::pair<int64_t, QByteArray>> held;
    held.reserve(merged.size());
    for (const auto& [offset, length] : merged) {
        // The range was tested above, so this can only fail on a closed source.
        check(offset, length);
        QByteArray bytes(qsizetype(length), Qt::Uninitialized);
        readFully(offset, length, bytes.data());
        held.emplace_back(offset, std::move(bytes));
    }
    // heldAt's search relies on the ranges standing in order and apart.
    PELLAVO_ASSERT(std::adjacent_find(held.begin(), held.end(),
                                      [](const auto& a, const auto& b) { return a.first + a.second.size() >= b.first; })
                       == held.end(),
                   "held ranges are in order and apart");
    m_held = std::move(held);
}

int64_t FileByteSource::lengthOnDisk() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return int64_t(st.st_size);
}

int64_t FileByteSource::heldBytes() const
{
    int64_t total = 0;
    for (const auto& [offset, bytes] : m_held)
        total += bytes.size();
    return total;
}

bool FileByteSource::holds(int64_t offset, int64_t length) const
{
    int64_t start = 0;
    return heldAt(offset, length, start) != nullptr;
}

const QByteArray* FileByteSource::heldAt(int64_t offset, int64_t length, int64_t& start) const
{
    if (m_held.empty())
        return nullptr;
    // Finds the first range that starts after offset; the one before it is the only candidate.
    // With ranges at 0 (10 bytes) and 50 (20 bytes), offset 55 and length 10 step back to 50, and
    // 5 + 10 fits in 20.
    auto it = std::upper_bound(m_held.begin(), m_held.end(), offset,
                               [](int64_t at, const std::pair<int64_t, QByteArray>& range) { return at < range.first; });
    if (it == m_held.begin())
        return nullptr;
    --it;
    if (offset - it->first + length > it->second.size())
        return nullptr;
    start = it->first;
    return &it->second;
}

void FileByteSource::check(int64_t offset, int64_t length) const
{
    if (m_fd < 0)
        throwClosed();
    if (outside(offset, length, m_length))
        throwOutside();
}

void FileByteSource::readFully(int64_t offset, int64_t length, char* out) const
{
    int64_t start = 0;
    // Looked up before the stop flag is tested, so held bytes stay readable after stopFileReads.
    if (const QByteArray* held = heldAt(offset, length, start)) {
        std::memcpy(out, held->constData() + (offset - start), size_t(length));
        return;
    }
    // An empty read needs no byte of the file and still succeeds.
    if (m_fileReadsStopped && length > 0)
        throw SourceChangedOnDisk();
    int64_t done = 0;
    while (done < length) {
        // pread takes its own offset and leaves the descriptor's position alone, so threads can
        // share m_fd. It may return fewer bytes than asked, hence the loop.
        const ssize_t got = ::pread(m_fd, out + done, size_t(length - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "pread");
        }
        if (got == 0)
            throwShrunk();
        done += got;
    }
}

QByteArray FileByteSource::read(int64_t offset, int64_t length) const
{
    check(offset, length);
    QByteArray out(qsizetype(length), Qt::Uninitialized);
    readFully(offset, length, out.data());
    return out;
}

QByteArrayView FileByteSource::readInto(int64_t offset, int64_t length, std::span<char> buffer) const
{
    check(offset, length);
    // A buffer that is too small raises the same exception as a range outside the file.
    if (int64_t(buffer.size()) < length)
        throwOutside();
    readFully(offset, length, buffer.data());
    return QByteArrayView(buffer.data(), qsizetype(length));
}

QByteArrayView MemoryByteSource::view(int64_t offset, int64_t length) const
{
    if (m_closed)
        throwClosed();
    if (outside(offset, length, m_bytes.size()))
        throwOutside();
    return QByteArrayView(m_bytes.constData() + offset, qsizetype(length));
}

QByteArray MemoryByteSource::read(int64_t offset, int64_t length) const
{
    const QByteArrayView v = view(offset, length);
    // A view as long as the whole array can only start at 0, so the array itself is returned, and
    // it stays valid after the source is gone. The shorter result below neither owns nor copies
    // its bytes.
    if (v.size() == m_bytes.size())
        return m_bytes; // shares the array
    return QByteArray::fromRawData(v.data(), v.size());
}

QByteArrayView MemoryByteSource::readInto(int64_t offset, int64_t length, std::span<char>) const
{
    return view(offset, length);
}

} // namespace pellavo::formats
