// readTextLines's decoding on random bytes: lines never hold CR, LF or U+0000,
// and text without a byte-order mark comes back the same after a write.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    vorlan::LineList lines;
    vorlan::decodeTextLines(lines, bytes);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) std::abort();
    std::string encoded;
    vorlan::encodeTextLines(lines, encoded);
    const bool marked = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xEF\xBB\xBF");
    if (!marked) {
        // Windows-1252 holds every byte: decoding the written text gives the same lines.
        vorlan::LineList again;
        vorlan::decodeTextLines(again, encoded);
        if (again.size() != lines.size()) std::abort();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (again[i] != lines[i]) std::abort();
    }
    return 0;
}
