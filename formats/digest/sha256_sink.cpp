/*
 * Computes SHA-256 digests through one sink interface with two implementations, one on OpenSSL and
 * one built in. The OpenSSL one is preferred, and the choice is made once, when the sink is
 * created. A sink takes any number of add() calls and then a single hexDigest(), which closes it;
 * later calls throw std::logic_error. Files are fed through such a sink chunk by chunk, so memory
 * use does not grow with file size.
 */
#include "formats/digest/sha256_sink.h"

#include "model/base/sha256.h"

#include <openssl/evp.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace pellavo::formats {

namespace {

// Small enough to come from the heap already mapped: a fresh megabyte costs
// a page fault per 4 KiB, more than digesting it.
constexpr size_t kReadChunk = 65536;

class BuiltInSha256 final : public Sha256Sink {
public:
    void add(QByteArrayView bytes) override
    {
        if (m_closed)
            throw std::logic_error("fechado");
        m_sha.update(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size()));
    }

    QString hexDigest() override
    {
        if (m_closed)
            throw std::logic_error("fechado");
        m_closed = true;
        const auto digest = m_sha.finish();
        return model::sha256HexOf(digest.data());
    }

private:
    model::Sha256BuiltIn m_sha;
    bool m_closed = false;
};

// Owns its OpenSSL context, and a null m_ctx doubles as the closed state.
class SystemSha256 final : public Sha256Sink {
public:
    // Null when the library cannot start a SHA-256 digest (missing or
    // disabled by policy).
    static std::unique_ptr<SystemSha256> create()
    {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        if (!ctx)
            return nullptr;
        const EVP_MD* md = EVP_sha256();
        if (!md || EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
            // No object owns the context yet, so it has to be freed by hand here.
            EVP_MD_CTX_free(ctx);
            return nullptr;
        }
        return std::unique_ptr<SystemSha256>(new SystemSha256(ctx));
    }

    // After hexDigest() the pointer is null, which EVP_MD_CTX_free accepts. Copying is deleted
    // because two owners would free the same context.
    ~SystemSha256() override { EVP_MD_CTX_free(m_ctx); }
    SystemSha256(const SystemSha256&) = delete;
    SystemSha256& operator=(const SystemSha256&) = delete;

    void add(QByteArrayView bytes) override
    {
        if (!m_ctx)
            throw std::logic_error("fechado");
        if (EVP_DigestUpdate(m_ctx, bytes.data(), size_t(bytes.size())) != 1)
            throw std::runtime_error("SHA-256: the crypto library failed");
    }

    QString hexDigest() override
    {
        if (!m_ctx)
            throw std::logic_error("fechado");
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        const bool ok = EVP_DigestFinal_ex(m_ctx, digest, &size) == 1 && size == 32;
        // Released before the result is checked, so a failed digest closes the sink too.
        EVP_MD_CTX_free(m_ctx);
        m_ctx = nullptr;
        if (!ok)
            throw std::runtime_error("SHA-256: the crypto library failed");
        return model::sha256HexOf(digest);
    }

private:
    explicit SystemSha256(EVP_MD_CTX* ctx) : m_ctx(ctx) {}

    EVP_MD_CTX* m_ctx;
};

} // namespace

std::unique_ptr<Sha256Sink> newSha256()
{
    // Only a failed start falls back to the built-in digest; an OpenSSL error during add() or
    // hexDigest() reaches the caller as an exception.
    if (auto system = SystemSha256::create())
        return system;
    return newBuiltInSha256();
}

std::unique_ptr<Sha256Sink> newBuiltInSha256()
{
    return std::make_unique<BuiltInSha256>();
}

QString sha256OfFile(const QString& path)
{
    auto sink = newSha256();
    const QByteArray native = path.toLocal8Bit();
    int fd;
    // A signal can interrupt open() before it finishes, so EINTR means try again, not failure.
    do
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), native.toStdString());
    const std::unique_ptr<char[]> buffer(new char[kReadChunk]);
    for (;;) {
        // read() may return less than a full chunk, so only the bytes received are digested; 0
        // marks the end of the file, and an empty file yields the digest of no data.
        const ssize_t got = ::read(fd, buffer.get(), kReadChunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Saved first because close() may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), native.toStdString());
        }
        if (got == 0)
            break;
        sink->add(QByteArrayView(buffer.get(), qsizetype(got)));
    }
    ::close(fd);
    return sink->hexDigest();
}

std::optional<QString> digestOrNull(const QString& path)
{
    try {
        return sha256OfFile(path);
    } catch (const std::exception&) {
        return std::nullopt; // unreadable (std::system_error), or no memory for the buffer
    }
}

} // namespace pellavo::formats
