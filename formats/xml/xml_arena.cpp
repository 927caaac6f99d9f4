#include "formats/xml/xml_arena.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace pellavo::formats {

XArena::~XArena()
{
    for (void* block : m_blocks)
        std::free(block);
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
    void* block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    m_blocks.push_back(block);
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
