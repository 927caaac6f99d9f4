// A lazily computed value stored inside the immutable value it belongs to.
//
// The slot lives and dies with its owner, so it can never be found again under a
// reused address, and it needs no invalidation: the owner never changes. Copying
// or assigning an owner gives an empty slot, because the copy is about to become
// another value. Thread-safe: the first caller computes under a lock, everyone
// after reads with one acquire load.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace pellavo::model {

template <class T>
class OnceMemo {
public:
    OnceMemo() = default;
    OnceMemo(const OnceMemo&) noexcept {}
    OnceMemo& operator=(const OnceMemo&) noexcept
    {
        std::lock_guard lock(m_mutex);
        m_ready.store(nullptr, std::memory_order_relaxed);
        m_value.reset();
        return *this;
    }

    // The stored value, computing it with compute() on first use. If compute throws,
    // nothing is stored and the next call tries again. The reference lives as long
    // as the owner (and is invalidated by assigning to the owner).
    template <class Compute>
    const T& get(Compute&& compute) const
    {
        if (const T* ready = m_ready.load(std::memory_order_acquire))
            return *ready;
        std::lock_guard lock(m_mutex);
        if (const T* ready = m_ready.load(std::memory_order_relaxed))
            return *ready;
        m_value = std::make_unique<const T>(compute());
        m_ready.store(m_value.get(), std::memory_order_release);
        return *m_value;
    }

    [[nodiscard]] bool isFilled() const { return m_ready.load(std::memory_order_acquire) != nullptr; }

    // Memos never take part in the equality of their owner.
    bool operator==(const OnceMemo&) const { return true; }

private:
    mutable std::mutex m_mutex;
    mutable std::atomic<const T*> m_ready{nullptr};
    mutable std::unique_ptr<const T> m_value;
};

} // namespace pellavo::model
