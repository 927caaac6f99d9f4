// Where the reader puts the nodes of one part.
//
// A part of a few million elements would otherwise cost several million heap
// allocations and as many frees. The reader takes every node, attribute list
// and child list of a part from one monotonic arena instead. The arena counts
// the node blocks it has handed out (plus one reference for whoever builds
// the tree) and deletes itself when the count drops to zero, so it lives until
// the last node read from it dies, wherever that node has been moved; freeing
// a single node gives nothing back before that. Like the tree itself, an arena
// is used by one thread at a time (edits that grow a list of a node read from
// a part allocate from it); only its count is atomic, so nodes may die
// anywhere.
#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <memory_resource>
#include <vector>

namespace pellavo::formats {

class XArena final : public std::pmr::memory_resource {
public:
    // A new arena holding one reference, for its creator.
    [[nodiscard]] static XArena* create() { return new XArena(); }
    void retain() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    [[nodiscard]] std::pmr::memory_resource* resource() { return this; }

    // The decoded part text every node read from it points into.
    QString text;

private:
    XArena() = default;
    XArena(const XArena&) = delete;
    XArena& operator=(const XArena&) = delete;
    ~XArena() override;

    // Blocks grow from small (packages hold many tiny parts) to a size still
    // small enough for the heap to hand back and reuse: ever-growing blocks
    // would soon be fresh mappings, faulted in page by page.
    static constexpr size_t kFirstBlockBytes = size_t(4) << 10;
    static constexpr size_t kMaxBlockBytes = size_t(1) << 20;

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::atomic<int64_t> m_refs{1};
    std::vector<void*> m_blocks;
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_blockBytes = kFirstBlockBytes;
};

// The allocator of shared nodes: each block handed out holds one reference to
// the arena, given back when the control block is freed, after the node's own
// destructor has run. Copies of the allocator hold none.
template <class T>
struct XArenaAllocator {
    using value_type = T;

    explicit XArenaAllocator(XArena* a) : arena(a) {}
    template <class U>
    XArenaAllocator(const XArenaAllocator<U>& other) : arena(other.arena)
    {
    }

    T* allocate(size_t n)
    {
        T* p = static_cast<T*>(arena->resource()->allocate(n * sizeof(T), alignof(T)));
        arena->retain();
        return p;
    }
    void deallocate(T*, size_t) noexcept { arena->release(); }

    template <class U>
    bool operator==(const XArenaAllocator<U>& other) const
    {
        return arena == other.arena;
    }

    XArena* arena;
};

} // namespace pellavo::formats
