// A replaceable memo carried by an immutable value: derived data that lives and dies
// with the value it belongs to, and that any thread may read or replace.
//
// Unlike OnceMemo the stored entry can be swapped (its owner checks a key kept in
// the entry). Copying or assigning the owner gives an empty slot, so a copy that is
// then changed never inherits a stale entry. Never part of the owner's equality.
#pragma once

#include <atomic>
#include <memory>

namespace pellavo::model {

template <class T>
class MemoSlot {
public:
    MemoSlot() = default;
    MemoSlot(const MemoSlot&) noexcept {}
    MemoSlot& operator=(const MemoSlot&) noexcept
    {
        m_entry.store(nullptr);
        return *this;
    }

    [[nodiscard]] std::shared_ptr<const T> load() const { return m_entry.load(std::memory_order_acquire); }
    void store(std::shared_ptr<const T> entry) const { m_entry.store(std::move(entry), std::memory_order_release); }

    bool operator==(const MemoSlot&) const { return true; }

private:
    mutable std::atomic<std::shared_ptr<const T>> m_entry;
};

} // namespace pellavo::model
