// What the process holds of the C heap right now, for drivers and tests that bound
// how memory grows. mallinfo2 counts the main arena only, and the document worker
// and the helper threads allocate in arenas of their own, so the figure comes from
// malloc_info, which sums every arena.
#pragma once

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define PELLAVO_HEAP_FROM_SANITIZER 1
#endif
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pellavo::bench {

namespace detail {

// The size="N" of the first element starting with `tag` in text; -1 when absent.
inline int64_t sizeAfter(const std::string& text, const char* tag)
{
    const size_t at = text.find(tag);
    if (at == std::string::npos)
        return -1;
    const size_t size = text.find("size=\"", at);
    if (size == std::string::npos)
        return -1;
    return std::strtoll(text.c_str() + size + 6, nullptr, 10);
}

} // namespace detail

// Bytes allocated and not yet freed, over every arena and the blocks malloc maps
// on their own; -1 when malloc says nothing.
inline int64_t heapInUse()
{
#ifdef PELLAVO_HEAP_FROM_SANITIZER
    // The sanitizer's allocator stands in for malloc, whose own figures then stay at
    // nothing; it counts the bytes its callers hold the same way.
    return int64_t(__sanitizer_get_current_allocated_bytes());
#endif
    char* buffer = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&buffer, &length);
    if (!out)
        return -1;
    const int failed = malloc_info(0, out);
    std::fclose(out);
    const std::string text = buffer ? std::string(buffer, length) : std::string();
    std::free(buffer);
    if (failed)
        return -1;
    // The totals over every arena follow the last arena's own figures.
    const size_t lastHeap = text.rfind("</heap>");
    const std::string totals = lastHeap == std::string::npos ? text : text.substr(lastHeap);
    const int64_t system = detail::sizeAfter(totals, "<system type=\"current\"");
    const int64_t fast = detail::sizeAfter(totals, "<total type=\"fast\"");
    const int64_t rest = detail::sizeAfter(totals, "<total type=\"rest\"");
    const int64_t mapped = detail::sizeAfter(totals, "<total type=\"mmap\"");
    if (system < 0 || fast < 0 || rest < 0)
        return -1;
    return system - fast - rest + std::max<int64_t>(mapped, 0);
}

// The resident set of the process in KiB, from /proc; -1 when it cannot be read.
inline int64_t residentKiB()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    int64_t kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kib = std::strtoll(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

} // namespace pellavo::bench
