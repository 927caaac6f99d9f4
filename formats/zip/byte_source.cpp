#include "formats/zip/byte_source.h"

#include <cerrno>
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
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), native.toStdString());
    }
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
        m_fd = -1;
    }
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
    int64_t done = 0;
    while (done < length) {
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
    if (v.size() == m_bytes.size())
        return m_bytes; // shares the array
    return QByteArray::fromRawData(v.data(), v.size());
}

QByteArrayView MemoryByteSource::readInto(int64_t offset, int64_t length, std::span<char>) const
{
    return view(offset, length);
}

} // namespace pellavo::formats
