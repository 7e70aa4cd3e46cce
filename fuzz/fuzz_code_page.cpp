// The ANSI code pages on random bytes: the first byte chooses one, the rest is
// read as a file without a byte-order mark. Lines never hold CR, LF or U+0000
// and are well-formed UTF-8, and what is written reads back as the same lines
// (a pair that is no character reads as a default character that does).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/code_page.h"
#include "convert/text.h"

namespace {

bool wellFormedUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        const unsigned c = *p;
        const std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : 0;
        if (length == 0 || static_cast<std::size_t>(end - p) < length) return false;
        for (std::size_t i = 1; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        if (length == 3 && ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))) return false;
        p += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned codePage = vorlan::kOfferedCodePages[data[0] % vorlan::kOfferedCodePages.size()];
    vorlan::useAnsiCodePage(codePage);
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xEF\xBB\xBF")) return 0;
    vorlan::LineList lines;
    vorlan::decodeTextLines(lines, bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) std::abort();
        // Every code page's characters lie in the BMP and are no surrogates.
        if (!wellFormedUtf8(lines[i])) std::abort();
    }
    std::string encoded;
    vorlan::encodeTextLines(lines, encoded);
    vorlan::LineList again;
    vorlan::decodeTextLines(again, encoded);
    if (again.size() != lines.size()) std::abort();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (again[i] != lines[i]) std::abort();
    return 0;
}
