#include "formats/xml/xml_arena.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace pellavo::formats {

namespace {

// Blocks of the arenas that died, kept for the arenas that follow: a package
// holds hundreds of parts and a writer builds a tree for each, and blocks
// fresh from the system would be faulted in page by page every time. One
// pool for the process: a tree read on a helper thread (a read-ahead, the
// check of a save) reuses what a tree on the document's thread left, instead
// of sitting beside blocks that thread alone could take. Bounded, so the
// process keeps at most a few megabytes.
constexpr size_t kMaxSpareBytes = size_t(8) << 20;

struct SpareArenaBlocks {
    std::mutex mutex;
    std::vector<std::pair<void*, size_t>> blocks;
    size_t bytes = 0;
};

// Never destroyed: arenas of static objects may die after any destructor of
// this file has run; the blocks stay reachable and the system takes them back.
SpareArenaBlocks& spareArenaBlocks()
{
    static auto* const spares = new SpareArenaBlocks;
    return *spares;
}

// A spare block of least to most bytes; its size in `size`.
void* takeSpareArenaBlock(size_t least, size_t most, size_t& size)
{
    SpareArenaBlocks& spares = spareArenaBlocks();
    const std::lock_guard lock(spares.mutex);
    for (size_t i = spares.blocks.size(); i-- > 0;) {
        const size_t spare = spares.blocks[i].second;
        if (spare < least || spare > most)
            continue;
        void* memory = spares.blocks[i].first;
        spares.blocks.erase(spares.blocks.begin() + ptrdiff_t(i));
        spares.bytes -= spare;
        size = spare;
        return memory;
    }
    return nullptr;
}

void giveBackArenaBlock(void* memory, size_t size)
{
    SpareArenaBlocks& spares = spareArenaBlocks();
    {
        const std::lock_guard lock(spares.mutex);
        if (spares.bytes + size <= kMaxSpareBytes) {
            try {
                spares.blocks.emplace_back(memory, size);
                spares.bytes += size;
                return;
            } catch (const std::bad_alloc&) {
                // no room to list it: freed below
            }
        }
    }
    std::free(memory);
}

} // namespace

XArena::~XArena()
{
    for (const Block& block : m_blocks) {
        // Blocks of one large request seldom fit another: those go.
        if (block.size >= kFirstBlockBytes && block.size <= kMaxBlockBytes && block.size % kFirstBlockBytes == 0)
            giveBackArenaBlock(block.memory, block.size);
        else
            std::free(block.memory);
    }
}

size_t XArena::nextBlockSize(size_t bytes, size_t alignment) const
{
    const size_t least = bytes + alignment;
    if (!m_read || *m_read <= 0)
        return std::max(m_blockBytes, least);
    // What the rest of the text should take at the rate so far, an eighth
    // more for a rest denser than what came before.
    const auto read = double(*m_read);
    const double rest = double(std::max<qsizetype>(m_readTotal - *m_read, 0));
    const auto still = size_t(double(usedBytes()) * rest / read);
    const size_t want = std::max(still + still / 8, least);
    // Rounded to an eighth of its power of two, in whole pages.
    const size_t step = std::max(kFirstBlockBytes, std::bit_floor(want) / 8);
    const size_t rounded = (want + step - 1) / step * step;
    return std::max(std::min(rounded, m_blockBytes), least);
}

void* XArena::allocateSlow(size_t bytes, size_t alignment)
{
    const auto aligned = [&](char* p) {
        return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~uintptr_t(alignment - 1));
    };
    // A request too large for a block gets one of its own; the current block
    // stays open for the small requests that follow.
    const bool own = bytes + alignment > m_blockBytes / 4;
    size_t size = own ? bytes + alignment : nextBlockSize(bytes, alignment);
    m_blocks.reserve(m_blocks.size() + 1);
    void* block = takeSpareArenaBlock(size, own ? size : size + size / 8, size);
    if (!block)
        block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    m_blocks.push_back(Block{block, size});
    m_blockTotal += size;
    char* p = aligned(static_cast<char*>(block));
    if (own) {
        m_filled += bytes;
        return p;
    }
    m_filled += size_t(m_next - m_blockStart);
    m_blockStart = p;
    m_next = p + bytes;
    m_end = static_cast<char*>(block) + size;
    m_blockBytes = std::min(m_blockBytes * 2, kMaxBlockBytes);
    return p;
}

} // namespace pellavo::formats
