// The ANSI code page on Windows: the system's by default, converted by the
// platform with its best-fit characters; and the generated tables that the
// other platforms convert through, compared with the platform's conversion
// for every byte, pair and character.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "code_page_fixture.h"
#include "convert/code_page.h"
#include "convert/code_page_tables.h"
#include "convert/number.h"
#include "convert/stream.h"
#include "convert/text_file.h"

namespace vorlan {
namespace {

using test::CodePageTest;

// Decodes the same bytes once through Windows and once through the generated tables, and compares
// the results as UTF-16. A failed conversion gives an empty string, and the small buffers suffice
// because callers pass one or two bytes. The later tests leave the tables aside and check the code
// page in use: its default, its best-fit characters, and a file that is read and saved again.
std::u16string platformDecode(unsigned codePage, const std::string& bytes) {
    wchar_t wide[8];
    const int units = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 8);
    return std::u16string(wide, wide + (units > 0 ? units : 0));
}

// The table gives UTF-8, so its result takes a second step through CP_UTF8 to reach the form that
// platformDecode returns.
std::u16string tableDecode(const detail::CodePageTable& table, const std::string& bytes) {
    char utf8[16];
    const std::size_t size = table.decode(bytes, utf8);
    wchar_t wide[8];
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, static_cast<int>(size), wide, 8);
    return std::u16string(wide, wide + (units > 0 ? units : 0));
}

TEST(CodePageTables, DecodeAndEncodeAsWindowsDoes) {
    for (const detail::CodePageData& data : detail::kCodePageData) {
        SCOPED_TRACE(data.number);
        const detail::CodePageTable& table = *detail::codePageTable(data.number);
        // Counts mismatched pairs and characters for one code page and ends those loops at 10, so
        // that a wrong table does not flood the log with thousands of failures.
        int differences = 0;
        for (unsigned byte = 0; byte < 0x100; ++byte) {
            const std::string bytes(1, static_cast<char>(byte));
            EXPECT_EQ(tableDecode(table, bytes), platformDecode(data.number, bytes)) << "byte " << byte;
            // Only a lead byte can begin a pair; the other bytes are finished after the
            // single-byte comparison.
            if (!IsDBCSLeadByteEx(data.number, static_cast<BYTE>(byte))) continue;
            for (unsigned trail = 0; trail < 0x100 && differences < 10; ++trail) {
                const std::string pair{static_cast<char>(byte), static_cast<char>(trail)};
                const bool same = tableDecode(table, pair) == platformDecode(data.number, pair);
                EXPECT_TRUE(same) << "pair " << byte << " " << trail;
                differences += same ? 0 : 1;
            }
        }
        // Without best-fit characters, which the tables leave out on purpose.
        for (unsigned c = 1; c < 0x10000 && differences < 10; ++c) {
            // Surrogates are halves of a character and have no conversion of their own.
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const wchar_t unit = static_cast<wchar_t>(c);
            char platform[8];
            // Without this flag Windows would write "A" for U+0100 in 1252, and the comparison
            // would fail on a substitute that the tables do not hold.
            const int size = WideCharToMultiByte(data.number, WC_NO_BEST_FIT_CHARS, &unit, 1, platform, 8, nullptr, nullptr);
            char own[8];
            // encode returns the end of what it wrote, so the difference is the number of bytes.
            const int ownSize = static_cast<int>(table.encode(c, own) - own);
            const bool same = std::string(own, ownSize) == std::string(platform, size > 0 ? size : 0);
            EXPECT_TRUE(same) << "U+" << std::hex << c;
            differences += same ? 0 : 1;
        }
    }
}

TEST(CodePageSystem, TheSystemsCodePageIsTheDefault) {
    EXPECT_EQ(ansiCodePage(), GetACP());
}

TEST_F(CodePageTest, WindowsWritesBestFitCharactersAndNumbersAreReadInThem) {
    useAnsiCodePage(1252);
    EXPECT_EQ(encode("Ā１.５"), "A1.5");
    // The full-width digits become ASCII in the 8-bit form, so the number is 1.5 here, while the
    // tables of the other platforms make it 0.
    EXPECT_EQ(parseNumber("１.５", NumberFormat{}), 1.5L);
    useAnsiCodePage(932);
    EXPECT_EQ(encode("¥é"), "\\e");
}

// ctest runs this under a Japanese Wine too (LC_ALL=ja_JP.UTF-8), where the
// system's code page is 932 and VORLAN_EXPECT_SYSTEM_CODE_PAGE says so.
TEST(CodePageSystem, AJapaneseSystemWritesShiftJisBackByteForByte) {
    // When the variable is set, a system with another code page fails here instead of being
    // skipped below, so a misconfigured Japanese run cannot pass unnoticed.
    if (const char* expected = std::getenv("VORLAN_EXPECT_SYSTEM_CODE_PAGE")) {
        ASSERT_EQ(GetACP(), static_cast<UINT>(std::atoi(expected)));
    }
    if (GetACP() != 932) GTEST_SKIP() << "the system's code page is " << GetACP();
    const std::string fixture = std::string(VORLAN_TEST_DATA) + "/code_page/shift_jis.obj";
    LineList lines;
    readTextLines(lines, fixture);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_EQ(std::string(lines[2]), "o 箱");
    MemoryStream saved;
    writeTextLines(lines, saved);
    // Binary mode keeps the CR LF pairs, which the byte for byte comparison needs.
    std::ifstream in(fixture, std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved.data()), saved.size()), original);
}

}  // namespace
}  // namespace vorlan
