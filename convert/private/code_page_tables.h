// The ANSI code pages as tables: what VORLAN converts through where the
// platform offers no conversion of its own (everywhere but Windows), and what
// the Windows tests compare with the platform's. The tables are generated
// (code_pages/generate_tables.py) from glibc's iconv with Windows's own
// differences, so a byte decodes here as MultiByteToWideChar decodes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>

namespace vorlan::detail {

// One code page's tables, as generated. U+FFFF marks a lead byte among the
// single bytes and a pair that is no character among the pairs.
struct CodePageData {
    unsigned number;
    const char16_t* singles;      // bytes 0x80..0xFF (bytes below stand for themselves)
    const char16_t* const* rows;  // double-byte code pages: per lead byte - 0x80 the
                                  // characters of trail bytes 0x40..0xFF, or nullptr
    char16_t defaultCharacter;    // a pair that is no character, a lead byte alone
    const std::uint16_t* decodeOnly;  // pairs whose character is written as another pair
    std::size_t decodeOnlyCount;
};

inline constexpr std::size_t kCodePageCount = 14;
extern const CodePageData kCodePageData[kCodePageCount];

class CodePageTable {
public:
    explicit CodePageTable(const CodePageData& data);

    unsigned number() const { return m_data.number; }

    // Decodes the bytes into UTF-8 at `out`, which has room for three bytes for
    // each one; returns the size written. Never fails: a lead byte without a
    // trail byte, and a pair that is no character (both of its bytes), give the
    // default character, as Windows decodes them.
    std::size_t decode(std::string_view bytes, char* out) const;

    // Writes the bytes of one character (a code point, or a lone surrogate):
    // one or two bytes, or "?" when the code page cannot hold it (Windows's
    // default character; no best-fit substitutes). Returns the end.
    char* encode(std::uint32_t codePoint, char* out) const;

private:
    const CodePageData& m_data;
    // By the code point's high byte: 256 encodings each (a byte, or lead << 8 |
    // trail), 0 for a character the code page cannot hold.
    std::array<std::unique_ptr<std::uint16_t[]>, 256> m_encodings;
};

// The table of `number`, made on first use (safe from any thread); nullptr
// for a code page without one.
const CodePageTable* codePageTable(unsigned number);

// UTF-8 of one code point at `out`; returns the end.
char* putUtf8(char* out, std::uint32_t codePoint);

}  // namespace vorlan::detail
