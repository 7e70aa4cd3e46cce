// The search for a line end, sixteen bytes at a time: shared by the text
// reader's line cutting and the OBJ reader, which both spend most of their
// time here.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlan {

// What findLineEnd notes about the bytes before the line end.
enum LineScanFlags : unsigned { kLineHasHighByte = 1, kLineHasTab = 2 };

// The first CR or LF in [p, end), or end. Sets in `flags` those of the
// `Wanted` flags (LineScanFlags) whose bytes occur before it; a flag that is
// not wanted costs nothing.
template <unsigned Wanted>
inline const char* findLineEnd(const char* p, const char* end, unsigned& flags) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned stop = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        unsigned high = (Wanted & kLineHasHighByte) ? static_cast<unsigned>(_mm_movemask_epi8(v)) : 0u;
        unsigned tabs =
            (Wanted & kLineHasTab) ? static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab))) : 0u;
        if (stop != 0) {
            const unsigned before = (1u << __builtin_ctz(stop)) - 1;
            high &= before;
            tabs &= before;
        }
        if (high != 0) flags |= kLineHasHighByte;
        if (tabs != 0) flags |= kLineHasTab;
        if (stop != 0) return p + __builtin_ctz(stop);
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\r' || c == '\n') return p;
        if ((Wanted & kLineHasHighByte) && c >= 0x80) flags |= kLineHasHighByte;
        if ((Wanted & kLineHasTab) && c == '\t') flags |= kLineHasTab;
    }
    return end;
}

}  // namespace vorlan
