// The search the SVG reader, cleaner and writer spend most of their time in:
// the next of a few given characters in UTF-16 text. Where the processor has
// SSE2 (every x86-64 one), eight units are compared at a time.
#pragma once

#include <QtGlobal>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pellavo::render {

// The index of the first unit at or after `from` that is one of `Stops`, or `n`.
template <char16_t... Stops>
[[nodiscard]] inline qsizetype svgFindFirstOf(const char16_t* p, qsizetype from, qsizetype n)
{
    qsizetype i = from;
#if defined(__SSE2__)
    while (n - i >= 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_setzero_si128();
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi16(units, _mm_set1_epi16(short(Stops))))), ...);
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return i + __builtin_ctz(unsigned(mask)) / 2;
        i += 8;
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (((c == Stops) || ...))
            return i;
    }
    return n;
}

} // namespace pellavo::render
