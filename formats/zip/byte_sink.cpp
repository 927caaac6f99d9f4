#include "formats/zip/byte_sink.h"

#include "formats/digest/sha256_sink.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace pellavo::formats {

void MemoryByteSink::add(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    m_parts.push_back(bytes);
    m_length += bytes.size();
}

QByteArray MemoryByteSink::takeBytes()
{
    QByteArray out;
    if (m_parts.size() == 1) {
        out = std::move(m_parts.front());
    } else {
        out.reserve(qsizetype(m_length));
        for (const QByteArray& part : m_parts)
            out += part;
    }
    m_parts.clear();
    m_length = 0;
    return out;
}

namespace {

// Pieces below this are gathered; the gathered bytes go out at this size.
constexpr qsizetype kGatherLimit = 64 * 1024;

} // namespace

FileByteSink::FileByteSink(int fd) : m_fd(fd), m_sha(newSha256()) {}

FileByteSink::~FileByteSink() = default;

void FileByteSink::addView(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    m_sha->add(bytes);
    m_written += bytes.size();
    if (m_pending.size() + bytes.size() <= kGatherLimit) {
        if (m_pending.capacity() < kGatherLimit)
            m_pending.reserve(kGatherLimit);
        m_pending.append(bytes);
        return;
    }
    flush();
    if (bytes.size() < kGatherLimit)
        m_pending.append(bytes);
    else
        writeAll(bytes);
}

void FileByteSink::flush()
{
    if (m_pending.isEmpty())
        return;
    writeAll(m_pending);
    m_pending.resize(0); // keeps the room for the next pieces
}

void FileByteSink::writeAll(QByteArrayView bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t done = ::write(m_fd, p, size_t(left));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "write");
        }
        p += done;
        left -= done;
    }
}

QString FileByteSink::digest()
{
    if (!m_digest)
        m_digest = m_sha->hexDigest();
    return *m_digest;
}

} // namespace pellavo::formats
