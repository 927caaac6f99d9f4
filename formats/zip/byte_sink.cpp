#include "formats/zip/byte_sink.h"

#include "formats/digest/sha256_sink.h"
#include "model/base/worker_pool.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <unistd.h>
#include <utility>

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
// Blocks written but not yet digested, at most: the writer waits beyond.
constexpr size_t kDigestQueue = 64;
// Bytes digested on the writing thread before the helper takes over: a small
// file is done before a thread would have started (and set up its crypto state).
constexpr int64_t kDigestHereUpTo = 4 * 1024 * 1024;

// Whether sharing the array keeps its bytes alive: one made by fromRawData
// points at bytes its maker may free once the call returns. (data_ptr() only
// reads here; it has no const form.)
bool ownsItsBytes(const QByteArray& bytes)
{
    return const_cast<QByteArray&>(bytes).data_ptr().d_ptr() != nullptr;
}

} // namespace

// The running SHA-256 of a sink on its own thread, fed whole blocks in the
// order they were written. A block is shared with the sink (never changed
// after it is handed over) or a copy of a piece only valid during the call.
class FileByteSink::Digester {
public:
    // Goes on with `sha`, which has digested what came before.
    explicit Digester(std::unique_ptr<Sha256Sink> sha) : m_sha(std::move(sha))
    {
        m_thread.start([this] { run(); });
    }

    ~Digester()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    // `reusable`: the block is the sink's alone and comes back through
    // takeSpare() once digested, so the sink does not keep touching fresh memory.
    void add(QByteArray block, bool reusable = false)
    {
        std::unique_lock lock(m_mutex);
        if (m_ended)
            throw std::logic_error("fechado");
        m_changed.wait(lock, [&] { return m_queue.size() < kDigestQueue; });
        m_queue.push_back({std::move(block), reusable});
        m_changed.notify_all();
    }

    // An empty array with the room of a digested block, or a new empty one.
    QByteArray takeSpare()
    {
        const std::lock_guard lock(m_mutex);
        if (m_spare.empty())
            return {};
        QByteArray spare = std::move(m_spare.back());
        m_spare.pop_back();
        return spare;
    }

    QString finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_changed.notify_all();
        m_thread.join();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_sha->hexDigest();
    }

private:
    void run()
    {
        for (;;) {
            Block block;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_ended || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                block = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_changed.notify_all();
            if (!m_failure) {
                try {
                    m_sha->add(block.bytes);
                } catch (...) {
                    m_failure = std::current_exception();
                }
            }
            if (block.reusable) {
                block.bytes.resize(0); // keeps its room
                const std::lock_guard lock(m_mutex);
                if (m_spare.size() < kDigestQueue)
                    m_spare.push_back(std::move(block.bytes));
            }
        }
    }

    struct Block {
        QByteArray bytes;
        bool reusable = false;
    };

    std::unique_ptr<Sha256Sink> m_sha; // the helper's until it ends
    std::exception_ptr m_failure;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_queue;
    std::vector<QByteArray> m_spare;
    bool m_ended = false;
    model::WorkerPool m_thread{QStringLiteral("pellavo.digest"), 1}; // last: starts once the rest is ready
};

FileByteSink::FileByteSink(int fd) : m_fd(fd), m_sha(newSha256()) {}

FileByteSink::~FileByteSink() = default;

void FileByteSink::add(const QByteArray& bytes)
{
    if (bytes.size() < kGatherLimit) {
        addView(bytes);
        return;
    }
    writePending();
    m_written += bytes.size();
    writeAll(bytes);
    if (digestHere(bytes))
        return;
    m_digester->add(ownsItsBytes(bytes) ? bytes : QByteArray(bytes.constData(), bytes.size()));
}

void FileByteSink::addView(QByteArrayView bytes)
{
    // Gathered into the sink's own blocks, large pieces too: the digest keeps
    // a block until it is done with it, and blocks come back to be filled again.
    m_written += bytes.size();
    while (!bytes.isEmpty()) {
        if (m_pending.capacity() < kGatherLimit)
            m_pending.reserve(kGatherLimit);
        const qsizetype take = std::min(kGatherLimit - m_pending.size(), bytes.size());
        m_pending.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_pending.size() == kGatherLimit)
            writePending();
    }
}

void FileByteSink::flush()
{
    writePending();
}

void FileByteSink::writePending()
{
    if (m_pending.isEmpty())
        return;
    writeAll(m_pending);
    if (digestHere(m_pending)) {
        m_pending.resize(0); // keeps the room for the next pieces
        return;
    }
    m_digester->add(std::exchange(m_pending, m_digester->takeSpare()), true);
}

bool FileByteSink::digestHere(QByteArrayView bytes)
{
    if (m_digester)
        return false;
    if (m_written <= kDigestHereUpTo) {
        m_sha->add(bytes);
        return true;
    }
    m_digester = std::make_unique<Digester>(std::move(m_sha));
    return false;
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
        m_digest = m_digester ? m_digester->finish() : m_sha->hexDigest();
    return *m_digest;
}

} // namespace pellavo::formats
