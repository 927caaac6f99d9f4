#include "formats/xml/xml_arena.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace pellavo::formats {

namespace {

// Blocks of the arenas that died on this thread, kept for the arenas that
// follow: a package holds hundreds of parts and a writer builds a tree for
// each, and blocks fresh from the system would be faulted in page by page
// every time. Bounded, so a thread keeps at most a few megabytes.
constexpr size_t kMaxSpareBytes = size_t(8) << 20;

enum class SparesState : uint8_t { unused, live, gone };
thread_local SparesState sparesState = SparesState::unused;

struct SpareArenaBlocks {
    std::vector<std::pair<void*, size_t>> blocks;
    size_t bytes = 0;

    SpareArenaBlocks() { sparesState = SparesState::live; }
    ~SpareArenaBlocks()
    {
        for (const auto& block : blocks)
            std::free(block.first);
        sparesState = SparesState::gone;
    }
};

// The thread's spare blocks; null while the thread is being taken down.
SpareArenaBlocks* spareArenaBlocks()
{
    if (sparesState == SparesState::gone)
        return nullptr;
    thread_local SpareArenaBlocks spares;
    return &spares;
}

void* takeSpareArenaBlock(size_t size)
{
    SpareArenaBlocks* spares = spareArenaBlocks();
    if (!spares)
        return nullptr;
    for (size_t i = spares->blocks.size(); i-- > 0;) {
        if (spares->blocks[i].second != size)
            continue;
        void* memory = spares->blocks[i].first;
        spares->blocks.erase(spares->blocks.begin() + ptrdiff_t(i));
        spares->bytes -= size;
        return memory;
    }
    return nullptr;
}

void giveBackArenaBlock(void* memory, size_t size)
{
    SpareArenaBlocks* spares = spareArenaBlocks();
    if (spares && spares->bytes + size <= kMaxSpareBytes) {
        try {
            spares->blocks.emplace_back(memory, size);
            spares->bytes += size;
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    std::free(memory);
}

} // namespace

XArena::~XArena()
{
    for (const Block& block : m_blocks) {
        // Blocks of one large request seldom fit another: those go.
        if (block.size >= kFirstBlockBytes && block.size <= kMaxBlockBytes && (block.size & (block.size - 1)) == 0)
            giveBackArenaBlock(block.memory, block.size);
        else
            std::free(block.memory);
    }
}

void* XArena::allocateSlow(size_t bytes, size_t alignment)
{
    const auto aligned = [&](char* p) {
        return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~uintptr_t(alignment - 1));
    };
    // A request too large for a block gets one of its own; the current block
    // stays open for the small requests that follow.
    const bool own = bytes + alignment > m_blockBytes / 4;
    const size_t size = own ? bytes + alignment : m_blockBytes;
    m_blocks.reserve(m_blocks.size() + 1);
    void* block = takeSpareArenaBlock(size);
    if (!block)
        block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    m_blocks.push_back(Block{block, size});
    m_blockTotal += size;
    char* p = aligned(static_cast<char*>(block));
    if (!own) {
        m_next = p + bytes;
        m_end = static_cast<char*>(block) + size;
        m_blockBytes = std::min(m_blockBytes * 2, kMaxBlockBytes);
    }
    return p;
}

} // namespace pellavo::formats
