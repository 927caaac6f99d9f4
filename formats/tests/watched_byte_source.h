// A byte source over another that shows how it is read: every read is
// recorded, a read longer than `maxRead` fails as a broken file would, and
// `beforeRead` (when set) runs before each read. It hands out copies, as a
// file does, so code that holds what it read is not saved by a view into
// memory. Reads may come from several threads at once, as the readers'
// helpers make them.
#pragma once

#include "formats/zip/byte_source.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <vector>

namespace pellavo::formats::testing {

class WatchedByteSource final : public ByteSource {
public:
    explicit WatchedByteSource(std::shared_ptr<ByteSource> inner,
                               int64_t maxRead = std::numeric_limits<int64_t>::max())
        : m_inner(std::move(inner)), m_maxRead(maxRead)
    {
    }
    explicit WatchedByteSource(QByteArray bytes, int64_t maxRead = std::numeric_limits<int64_t>::max())
        : WatchedByteSource(std::make_shared<MemoryByteSource>(std::move(bytes)), maxRead)
    {
    }

    struct Read {
        int64_t offset;
        int64_t length;
    };

    std::function<void()> beforeRead;

    [[nodiscard]] std::vector<Read> reads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_reads;
    }
    // How many of the bytes read lie in [from, from + length): each read counted.
    [[nodiscard]] int64_t bytesReadWithin(int64_t from, int64_t length) const
    {
        const std::lock_guard lock(m_mutex);
        int64_t total = 0;
        for (const Read& r : m_reads)
            total += std::max<int64_t>(0, std::min(r.offset + r.length, from + length) - std::max(r.offset, from));
        return total;
    }
    // The longest single read.
    [[nodiscard]] int64_t longestRead() const
    {
        const std::lock_guard lock(m_mutex);
        int64_t longest = 0;
        for (const Read& r : m_reads)
            longest = std::max(longest, r.length);
        return longest;
    }

    [[nodiscard]] int64_t length() const override { return m_inner->length(); }
    [[nodiscard]] bool isOpen() const override { return m_inner->isOpen(); }
    void close() override { m_inner->close(); }
    [[nodiscard]] QByteArray read(int64_t offset, int64_t length) const override
    {
        watch(offset, length);
        const QByteArray bytes = m_inner->read(offset, length);
        return QByteArray(bytes.constData(), bytes.size());
    }
    [[nodiscard]] QByteArrayView readInto(int64_t offset, int64_t length, std::span<char> buffer) const override
    {
        watch(offset, length);
        if (int64_t(buffer.size()) < length)
            throw std::out_of_range("fora do arquivo");
        const QByteArrayView bytes = m_inner->readInto(offset, length, buffer);
        if (length > 0 && bytes.data() != buffer.data())
            std::memcpy(buffer.data(), bytes.data(), size_t(length));
        return QByteArrayView(buffer.data(), qsizetype(length));
    }
    [[nodiscard]] bool isInMemory() const override { return false; }

private:
    void watch(int64_t offset, int64_t length) const
    {
        if (beforeRead)
            beforeRead();
        {
            const std::lock_guard lock(m_mutex);
            m_reads.push_back(Read{offset, length});
        }
        if (length > m_maxRead)
            throw std::out_of_range("leitura longa demais");
    }

    std::shared_ptr<ByteSource> m_inner;
    int64_t m_maxRead;
    mutable std::mutex m_mutex;
    mutable std::vector<Read> m_reads;
};

} // namespace pellavo::formats::testing
