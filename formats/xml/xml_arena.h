// Where the reader puts the nodes of one part.
//
// A part of a few million elements would otherwise cost several million heap
// allocations and as many frees. The reader takes every node, attribute list
// and child list of a part from one monotonic arena instead. Each node's
// control block holds a reference to the arena, so the arena lives until the
// last node read from it dies, wherever that node has been moved; freeing a
// single node gives nothing back before that. Like the tree itself, an arena
// is used by one thread at a time (edits that grow a list of a node read from
// a part allocate from it).
#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace pellavo::formats {

class XArena final : public std::pmr::memory_resource {
public:
    XArena() = default;
    XArena(const XArena&) = delete;
    XArena& operator=(const XArena&) = delete;
    ~XArena() override;

    [[nodiscard]] std::pmr::memory_resource* resource() { return this; }

    // The decoded part text every node read from it points into.
    QString text;

private:
    // Blocks of one size, small enough for the heap to hand back and reuse
    // (growing blocks would soon be fresh mappings, faulted in page by page).
    static constexpr size_t kBlockBytes = size_t(1) << 20;

    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void*, size_t, size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    std::vector<void*> m_blocks;
    char* m_next = nullptr;
    char* m_end = nullptr;
};

// A shared-pointer allocator over an arena; deallocation gives nothing back.
template <class T>
struct XArenaAllocator {
    using value_type = T;

    explicit XArenaAllocator(std::shared_ptr<XArena> a) : arena(std::move(a)) {}
    template <class U>
    XArenaAllocator(const XArenaAllocator<U>& other) : arena(other.arena)
    {
    }

    T* allocate(size_t n) { return static_cast<T*>(arena->resource()->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T*, size_t) noexcept {}

    template <class U>
    bool operator==(const XArenaAllocator<U>& other) const
    {
        return arena == other.arena;
    }

    std::shared_ptr<XArena> arena;
};

} // namespace pellavo::formats
