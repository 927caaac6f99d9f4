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

// Whether sharing the array keeps its bytes alive: one made by fromRawData
// points at bytes its maker may free once the call returns. (data_ptr() only
// reads here; it has no const form.)
bool ownsItsBytes(const QByteArray& bytes)
{
    return const_cast<QByteArray&>(bytes).data_ptr().d_ptr() != nullptr;
}

} // namespace

// The running SHA-256 of a sink on a helper thread, fed whole blocks in the
// order they were written. A block is shared with the sink (never changed
// after it is handed over) or a copy of a piece only valid during the call.
// Should the thread's job be dropped before it begins (the process ending its
// pools), the writer digests the blocks itself, in the same order.
class FileByteSink::Digester {
public:
    // Goes on with `sha`, which has digested what came before; null, with
    // `sha` left as it is, when no thread takes the job.
    static std::unique_ptr<Digester> start(model::WorkerPool& helpers, std::unique_ptr<Sha256Sink>& sha)
    {
        auto state = std::make_shared<State>();
        state->sha = std::move(sha);
        bool started = false;
        {
            // Goes with the job, run or dropped unrun.
            const std::shared_ptr<void> gone(nullptr, [state](void*) { state->jobGone(); });
            try {
                started = helpers.start(QStringLiteral("pellavo.digest"), [state, gone] { state->run(); });
            } catch (const std::system_error&) {
                // No thread to be had.
            }
        }
        if (!started) {
            sha = std::move(state->sha);
            return nullptr;
        }
        return std::unique_ptr<Digester>(new Digester(std::move(state)));
    }

    ~Digester()
    {
        m_state->end();
        m_state->waitForJob();
    }

    // `reusable`: the block is the sink's alone and comes back through
    // takeSpare() once digested, so the sink does not keep touching fresh memory.
    void add(QByteArray block, bool reusable = false)
    {
        State& s = *m_state;
        std::unique_lock lock(s.mutex);
        if (s.ended)
            throw std::logic_error("fechado");
        s.changed.wait(lock, [&] { return s.queue.size() < kDigestQueue || s.dropped; });
        s.queue.push_back({std::move(block), reusable});
        if (s.dropped) {
            lock.unlock();
            s.digestQueued();
            return;
        }
        lock.unlock();
        s.changed.notify_all();
    }

    // An empty array with the room of a digested block, or a new empty one.
    QByteArray takeSpare()
    {
        const std::lock_guard lock(m_state->mutex);
        if (m_state->spare.empty())
            return {};
        QByteArray spare = std::move(m_state->spare.back());
        m_state->spare.pop_back();
        return spare;
    }

    QString finish()
    {
        State& s = *m_state;
        s.end();
        s.waitForJob();
        s.digestQueued(); // what a dropped job left
        if (s.failure)
            std::rethrow_exception(s.failure);
        return s.sha->hexDigest();
    }

private:
    struct Block {
        QByteArray bytes;
        bool reusable = false;
    };

    // Shared with the job, which may outlive the sink by the moment it takes
    // to return once it has told that it is done.
    struct State {
        std::unique_ptr<Sha256Sink> sha; // the job's while it runs
        std::exception_ptr failure;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Block> queue;
        std::vector<QByteArray> spare;
        bool ended = false;   // no more blocks come
        bool began = false;   // the job runs
        bool done = false;    // the job has digested its last block
        bool dropped = false; // the job went without running

        void run()
        {
            {
                const std::lock_guard lock(mutex);
                began = true;
            }
            for (;;) {
                Block block;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return ended || !queue.empty(); });
                    if (queue.empty()) {
                        done = true;
                        lock.unlock();
                        changed.notify_all();
                        return;
                    }
                    block = std::move(queue.front());
                    queue.pop_front();
                }
                changed.notify_all();
                digest(block);
            }
        }

        void jobGone()
        {
            {
                const std::lock_guard lock(mutex);
                if (began)
                    return;
                dropped = true;
            }
            changed.notify_all();
        }

        void end()
        {
            {
                const std::lock_guard lock(mutex);
                ended = true;
            }
            changed.notify_all();
        }

        void waitForJob()
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done || dropped; });
        }

        void digest(Block& block)
        {
            if (!failure) {
                try {
                    sha->add(block.bytes);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            if (block.reusable) {
                block.bytes.resize(0); // keeps its room
                const std::lock_guard lock(mutex);
                if (spare.size() < kDigestQueue)
                    spare.push_back(std::move(block.bytes));
            }
        }

        // On the writing thread, once no job digests: the blocks still queued, in order.
        void digestQueued()
        {
            for (;;) {
                Block block;
                {
                    const std::lock_guard lock(mutex);
                    if (queue.empty())
                        return;
                    block = std::move(queue.front());
                    queue.pop_front();
                }
                digest(block);
            }
        }
    };

    explicit Digester(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    std::shared_ptr<State> m_state;
};

FileByteSink::FileByteSink(int fd, model::WorkerPool* helpers) : m_fd(fd), m_sha(newSha256())
{
    if (helpers)
        m_digester = Digester::start(*helpers, m_sha);
}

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
    if (!m_digester) {
        m_sha->add(bytes);
        return;
    }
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
    if (!m_digester) {
        m_sha->add(m_pending);
        m_pending.resize(0); // keeps the room for the next pieces
        return;
    }
    m_digester->add(std::exchange(m_pending, m_digester->takeSpare()), true);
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
