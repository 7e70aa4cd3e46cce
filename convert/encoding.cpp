#include "convert/encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/code_page.h"
#include "convert/private/code_page_tables.h"
#include "convert/line_scan.h"
#include "convert/private/line_storage.h"
#include "convert/private/text_detail.h"

namespace vorlan {

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no
// truncated sequence.
bool isValidUtf8(const unsigned char* p, const unsigned char* end) {
    while (p < end) {
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (std::size_t i = 2; i < length; ++i)
            if (!isContinuation(p[i])) return false;
        p += length;
    }
    return true;
}

std::size_t countLineBreaks(const char* p, const char* end) {
    std::size_t count = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    // Byte counters (a match is -1, so subtracting counts it), summed before
    // any of them can overflow.
    while (end - p >= 16) {
        __m128i counters = _mm_setzero_si128();
        for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counters = _mm_sub_epi8(counters, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; p < end; ++p) count += (*p == '\r' || *p == '\n') ? 1 : 0;
    return count;
}

// Cuts the decoded text [begin, end) into lines. The text lies in a block that
// this list owns alone, so normalising writes into it. With `ansi` the bytes
// are in the ANSI code page and lines holding bytes >= 0x80 are decoded into
// the arena; otherwise they are UTF-8 already and stay where they are. Line
// ends and the zero byte are found in the bytes: no ANSI code page uses them
// inside a character of two bytes.
void cutLines(LineList::Storage& storage, char* begin, char* end, bool ansi, bool normalise) {
    if (const void* nul = std::memchr(begin, 0, static_cast<std::size_t>(end - begin)))
        end = static_cast<char*>(const_cast<void*>(nul));
    // Room for every line at once: growing the list would copy it again and again.
    storage.lines.reserve(storage.lines.size() + countLineBreaks(begin, end) + 1);
    char* pos = begin;
    while (pos < end) {
        unsigned flags = 0;
        char* lineEnd = const_cast<char*>(findLineEnd<kLineHasHighByte | kLineHasTab>(pos, end, flags));
        char* first = pos;
        char* last = lineEnd;
        pos = lineEnd;
        if (pos < end && *pos == '\r') ++pos;
        if (pos < end && *pos == '\n') ++pos;
        if (normalise) {
            while (first < last && static_cast<unsigned char>(*first) <= 0x20) ++first;
            while (last > first && static_cast<unsigned char>(last[-1]) <= 0x20) --last;
            if (flags & kLineHasTab) std::replace(first, last, '\t', ' ');
        }
        if (ansi && (flags & kLineHasHighByte)) {
            char* const start = storage.reserveBytes(static_cast<std::size_t>(last - first) * 3);
            const std::size_t size = detail::decodeAnsi(std::string_view(first, static_cast<std::size_t>(last - first)), start);
            storage.commit(size);
            storage.lines.push_back(storage.spanOf(start, size));
            continue;
        }
        storage.lines.push_back(storage.spanOf(first, static_cast<std::size_t>(last - first)));
    }
}

// UTF-16 into UTF-8, up to the first U+0000; an odd last byte is ignored.
// Lone surrogates keep their three-byte form.
std::size_t decodeUtf16(const unsigned char* p, std::size_t size, bool bigEndian, char* out) {
    char* const start = out;
    const std::size_t units = size / 2;
    auto unit = [&](std::size_t i) -> std::uint32_t {
        return bigEndian ? (std::uint32_t(p[2 * i]) << 8) | p[2 * i + 1] : (std::uint32_t(p[2 * i + 1]) << 8) | p[2 * i];
    };
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t cp = unit(i);
        if (cp == 0) break;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units) {
            const std::uint32_t next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00);
                ++i;
            }
        }
        out = detail::putUtf8(out, cp);
    }
    return static_cast<std::size_t>(out - start);
}

// The rest of a line from its first byte beyond ASCII, then CR LF. Apart from
// encodeLine's loop, which thus stays free of calls for the ASCII lines that
// make up a model. The code page writes each character; one "?" for every
// byte that starts no well-formed sequence and for an overlong form.
[[gnu::noinline]] char* encodeFromHighByte(const unsigned char* p, const unsigned char* end, char* out) {
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            ++p;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        }
        bool wellFormed = length != 0 && static_cast<std::size_t>(end - p) >= length;
        for (std::size_t i = 1; wellFormed && i < length; ++i) {
            if (!isContinuation(p[i])) wellFormed = false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (!wellFormed) {
            *out++ = '?';
            ++p;
            continue;
        }
        if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            *out++ = '?';
        else
            out = detail::encodeAnsi(cp, out);
        p += length;
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

}  // namespace

Marking markingOf(const unsigned char* bytes, std::size_t used, bool complete) {
    if (used >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return Marking::Utf16;
    if (used >= 3) return bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? Marking::Utf8 : Marking::None;
    return complete ? Marking::None : Marking::Undecided;
}

namespace detail {

bool decodeTextBlock(LineList::Storage& storage, std::shared_ptr<ByteBlock> block, bool normalise) {
    auto* bytes = reinterpret_cast<unsigned char*>(block->data());
    const std::size_t size = block->used;
    const Marking marking = markingOf(bytes, size, true);
    if (marking == Marking::Utf16) {
        const bool bigEndian = bytes[0] == 0xFE;
        // Each code unit gives at most three bytes (a pair of units four).
        auto text = std::make_shared<ByteBlock>((size - 2) / 2 * 3);
        text->used = decodeUtf16(bytes + 2, size - 2, bigEndian, text->data());
        block.reset();
        storage.blocks.push_back(text);
        cutLines(storage, text->data(), text->data() + text->used, false, normalise);
        return true;
    }
    storage.blocks.push_back(block);
    char* begin = block->data();
    char* end = begin + size;
    if (marking == Marking::Utf8) {
        if (!isValidUtf8(bytes + 3, bytes + size)) {
            storage.lines.clear();
            storage.blocks.clear();
            storage.arena = nullptr;
            return false;
        }
        cutLines(storage, begin + 3, end, false, normalise);
        return true;
    }
    cutLines(storage, begin, end, true, normalise);
    return true;
}

char* encodeLine(std::string_view line, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto* const end = p + line.size();
    while (p < end) {
#if defined(__SSE2__)
        if (end - p >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(chunk) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), chunk);
                p += 16;
                out += 16;
                continue;
            }
        }
#endif
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                std::memcpy(out, &word, 8);
                p += 8;
                out += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c >= 0x80) return encodeFromHighByte(p, end, out);
        *out++ = static_cast<char>(c);
        ++p;
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

}  // namespace detail

void decodeTextLines(LineList& lines, std::string_view bytes) {
    auto block = std::make_shared<ByteBlock>(bytes.size());
    if (!bytes.empty()) std::memcpy(block->data(), bytes.data(), bytes.size());
    block->used = bytes.size();
    LineList fresh;
    detail::decodeTextBlock(LineListAccess::storage(fresh), std::move(block), /*normalise=*/false);
    lines = std::move(fresh);
}

void encodeTextLines(const LineList& lines, std::string& out) {
    // The encoding is never longer than the UTF-8 text, so one allocation holds it.
    std::size_t bound = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) bound += lines[i].size() + 2;
    const std::size_t start = out.size();
    out.resize(start + bound);
    char* p = out.data() + start;
    for (std::size_t i = 0; i < lines.size(); ++i) p = detail::encodeLine(lines[i], p);
    out.resize(static_cast<std::size_t>(p - out.data()));
}

}  // namespace vorlan
