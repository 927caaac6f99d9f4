// Where the reader puts the nodes of one part.
//
// A part of a few million elements would otherwise cost several million heap
// allocations and as many frees. The reader takes every node, attribute array,
// child array and every string it has to make (names, namespace URIs, decoded
// values) from one monotonic arena instead. The arena counts the nodes it
// holds (plus one reference for whoever builds the tree) and deletes itself
// when the count drops to zero, so it lives until the last node read from it
// dies, wherever that node has been moved; freeing a single node gives nothing
// back before that. Nodes die in batches (a whole subtree at once), and each
// batch gives its count back in one step. Like the tree itself, an arena is
// used by one thread at a time (edits that grow a list of a node read from a
// part allocate from it); only its count is atomic, so nodes may die anywhere.
#pragma once

#include "formats/xml/xml_tree.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace pellavo::formats {

class XArena final {
public:
    // A new arena holding one reference, for its creator.
    [[nodiscard]] static XArena* create() { return new XArena(); }
    void retain(int64_t count = 1) { m_refs.fetch_add(count, std::memory_order_relaxed); }
    void release(int64_t count = 1)
    {
        if (m_refs.fetch_sub(count, std::memory_order_acq_rel) == count)
            delete this;
    }

    // Aligned memory that lives as long as the arena.
    [[nodiscard]] void* allocate(size_t bytes, size_t alignment)
    {
        char* p = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(m_next) + alignment - 1)
                                          & ~uintptr_t(alignment - 1));
        if (m_next && p <= m_end && size_t(m_end - p) >= bytes) {
            m_next = p + bytes;
            return p;
        }
        return allocateSlow(bytes, alignment);
    }

    // The memory of the blocks taken so far, and how much of it was handed out.
    [[nodiscard]] size_t blockBytes() const { return m_blockTotal; }
    [[nodiscard]] size_t usedBytes() const { return m_filled + size_t(m_next - m_blockStart); }

    // While a reader fills the arena from a text of `total` units, `*read`
    // is how far it got: each new block is sized for what the rest of the
    // text should take at the rate so far, instead of doubling past it (a
    // part's tree is kept as long as its document is open, and the last
    // doubled block would stay half empty). Null when the read ends.
    void followRead(const qsizetype* read, qsizetype total)
    {
        m_read = read;
        m_readTotal = total;
    }

    // Keeps a string for as long as the arena lives; the reference stays valid.
    const QString& keep(QString s) { return m_strings.emplace_back(std::move(s)); }

    // The decoded part text every node read from it points into.
    XSource text;

    // What a read that left elements' children unbuilt keeps to build them
    // later (the reader's names and namespace scopes); none for other reads.
    struct Deferred {
        virtual ~Deferred() = default;
    };
    std::unique_ptr<Deferred> deferred;

    // Until a node is held outside its tree, moved, or given memory of its
    // own, every node of the arena sits in one tree, counted once, and needs
    // no destructor: that tree then dies with the arena in one step.
    [[nodiscard]] bool shared() const { return m_shared; }
    void markShared() { m_shared = true; }
    // The arena and every node in it, at once. Only for the document of an
    // arena that was never shared.
    void dropAll() { delete this; }

private:
    XArena() = default;
    XArena(const XArena&) = delete;
    XArena& operator=(const XArena&) = delete;
    ~XArena();

    // Blocks grow from small (packages hold many tiny parts) to a size still
    // small enough for the heap to hand back and reuse: ever-growing blocks
    // would soon be fresh mappings, faulted in page by page.
    static constexpr size_t kFirstBlockBytes = size_t(4) << 10;
    static constexpr size_t kMaxBlockBytes = size_t(1) << 20;

    void* allocateSlow(size_t bytes, size_t alignment);

    struct Block {
        void* memory;
        size_t size;
    };

    // The size of the next block: doubling, or less when a read followed
    // tells what it should still need.
    [[nodiscard]] size_t nextBlockSize(size_t bytes, size_t alignment) const;

    std::atomic<int64_t> m_refs{1};
    std::vector<Block> m_blocks;
    char* m_blockStart = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_filled = 0; // handed out of blocks no longer filled
    const qsizetype* m_read = nullptr;
    qsizetype m_readTotal = 0;
    size_t m_blockBytes = kFirstBlockBytes;
    size_t m_blockTotal = 0;
    std::deque<QString> m_strings;
    bool m_shared = false;
};

} // namespace pellavo::formats
