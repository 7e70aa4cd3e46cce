/*
 * Converts between the bytes of a code page and UTF-8. The constructor inverts the decoding data
 * into a lookup from character to bytes, which encode uses, while decode reads the data directly.
 * codePageTable builds a table on its first request and shares it from then on.
 */
#include "convert/private/code_page_tables.h"

#include <algorithm>
#include <mutex>

namespace vorlan::detail {

namespace {

// Marks an entry without a character. Among the single bytes it means a lead byte.
constexpr char16_t kNotACharacter = 0xFFFF;

}  // namespace

// Writes one to four bytes without a closing zero and returns the position after them: 0x20AC
// becomes E2 82 AC. A lone surrogate gets the three-byte form like its neighbours.
char* putUtf8(char* out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (codePoint >> 18));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return out;
}

CodePageTable::CodePageTable(const CodePageData& data) : m_data(data) {
    auto add = [&](char16_t character, std::uint16_t encoding) {
        // The high byte picks a page and the low byte a slot, so 0x20AC is slot 0xAC of page 0x20.
        // Pages are made when first needed and start zeroed, where 0 means no encoding.
        auto& page = m_encodings[character >> 8];
        if (!page) page = std::make_unique<std::uint16_t[]>(256);
        page[character & 0xFF] = encoding;
    };
    for (unsigned byte = 0x80; byte < 0x100; ++byte)
        if (data.singles[byte - 0x80] != kNotACharacter) add(data.singles[byte - 0x80], static_cast<std::uint16_t>(byte));
    if (data.rows == nullptr) return;
    const std::uint16_t* const decodeOnlyEnd = data.decodeOnly + data.decodeOnlyCount;
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        const char16_t* const row = data.rows[lead - 0x80];
        if (row == nullptr) continue;
        for (unsigned trail = 0x40; trail < 0x100; ++trail) {
            const char16_t character = row[trail - 0x40];
            const auto pair = static_cast<std::uint16_t>(lead << 8 | trail);
            // Pairs in the decode-only list are left out, as add would let them replace another
            // encoding of the same character. The binary search needs that list sorted.
            if (character == kNotACharacter || std::binary_search(data.decodeOnly, decodeOnlyEnd, pair)) continue;
            add(character, pair);
        }
    }
}

std::size_t CodePageTable::decode(std::string_view bytes, char* out) const {
    char* const start = out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const unsigned c = *p++;
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
            continue;
        }
        char16_t character = m_data.singles[c - 0x80];
        if (character == kNotACharacter) {
            // A lead byte. A zero byte after it is no trail byte (Windows
            // decodes it on its own); any other byte is taken with it.
            character = m_data.defaultCharacter;
            // The default character stays if the lead byte is last, stands before a zero byte, or
            // forms no known pair. A trail byte below 0x40 is consumed too, but is not looked up,
            // as the rows begin at 0x40.
            if (p < end && *p != 0) {
                const unsigned trail = *p++;
                if (trail >= 0x40) {
                    const char16_t paired = m_data.rows[c - 0x80][trail - 0x40];
                    if (paired != kNotACharacter) character = paired;
                }
            }
        }
        out = putUtf8(out, character);
    }
    return static_cast<std::size_t>(out - start);
}

char* CodePageTable::encode(std::uint32_t codePoint, char* out) const {
    if (codePoint < 0x80) {
        *out++ = static_cast<char>(codePoint);
        return out;
    }
    // Characters above 0xFFFF are not in the lookup, so they keep 0 and come out as "?". Pairs
    // start at 0x8040, so a value below 0x100 is a single byte.
    std::uint16_t encoding = 0;
    if (codePoint < 0x10000) {
        if (const auto& page = m_encodings[codePoint >> 8]) encoding = page[codePoint & 0xFF];
    }
    if (encoding == 0) {
        *out++ = '?';
    } else if (encoding < 0x100) {
        *out++ = static_cast<char>(encoding);
    } else {
        *out++ = static_cast<char>(encoding >> 8);
        *out++ = static_cast<char>(encoding & 0xFF);
    }
    return out;
}

// Returns null for an unknown number. call_once lets threads ask at the same time while one of
// them builds the table, and the pointer stays valid until the program's statics are destroyed.
const CodePageTable* codePageTable(unsigned number) {
    static std::once_flag made[kCodePageCount];
    static std::unique_ptr<CodePageTable> tables[kCodePageCount];
    for (std::size_t i = 0; i < kCodePageCount; ++i) {
        if (kCodePageData[i].number != number) continue;
        std::call_once(made[i], [i] { tables[i] = std::make_unique<CodePageTable>(kCodePageData[i]); });
        return tables[i].get();
    }
    return nullptr;
}

}  // namespace vorlan::detail
