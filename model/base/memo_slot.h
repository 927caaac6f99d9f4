// A replaceable memo carried by an immutable value: derived data that lives and dies
// with the value it belongs to, and that any thread may read or replace.
//
// Unlike OnceMemo the stored entry can be swapped (its owner checks a key kept in
// the entry). Copying or assigning the owner gives an empty slot, so a copy that is
// then changed never inherits a stale entry. Never part of the owner's equality.
//
// WeakMemoSlot is the same for derived data whose holders decide how long it lives:
// it finds the entry only while someone else holds it, so a long-lived value (a
// document's table cells) does not keep everything ever derived from it.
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

template <class T>
class WeakMemoSlot {
public:
    WeakMemoSlot() = default;
    WeakMemoSlot(const WeakMemoSlot&) noexcept {}
    WeakMemoSlot& operator=(const WeakMemoSlot&) noexcept
    {
        m_entry.store(std::weak_ptr<const T>());
        return *this;
    }

    // The entry while anyone holds it; null once its last holder let go.
    [[nodiscard]] std::shared_ptr<const T> load() const { return m_entry.load(std::memory_order_acquire).lock(); }
    // Keeps only the entry's control block: an entry made by make_shared would
    // stay allocated, dead, for as long as the slot does.
    void store(const std::shared_ptr<const T>& entry) const
    {
        m_entry.store(std::weak_ptr<const T>(entry), std::memory_order_release);
    }

    bool operator==(const WeakMemoSlot&) const { return true; }

private:
    mutable std::atomic<std::weak_ptr<const T>> m_entry;
};

} // namespace pellavo::model
