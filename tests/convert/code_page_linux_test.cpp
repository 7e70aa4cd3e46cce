// The ANSI code page without Windows, converted through the generated tables:
// a character a code page cannot hold is always "?" (Windows writes best-fit
// substitutes for some), so no character beyond ASCII is written as a digit,
// and numbers read from the text's 8-bit form are those of its UTF-8 form.
#include "convert/code_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "code_page_fixture.h"
#include "convert/number.h"

namespace vorlan {
namespace {

using test::CodePageTest;
using test::Mapping;
using test::toUtf8;

TEST_F(CodePageTest, CharactersACodePageCannotHoldAreWrittenAsQuestionMarks) {
    // Windows writes best-fit substitutes for some ("e" for U+00E9 in 932);
    // this program writes "?" for every one, as it always has for 1252.
    const Mapping cases[] = {
        {1252, "?", "あ", ""},
        {1252, "?", "Ā", "no best fit"},
        {932, "?", "é", "no best fit"},
        {932, "?", "¥", "not the backslash"},
        {932, "?", "😀", "one character beyond U+FFFF, one question mark"},
        {936, "?", "ก", ""},
        {1258, "?", "Ã", "no composition: 1258 holds A and the combining tilde, not U+00C3"},
        {1251, "?", "\uF8C1", "another code page's private-use character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << c.text << " " << c.what);
        useAnsiCodePage(c.codePage);
        EXPECT_EQ(encode(c.text), c.bytes);
    }
}

TEST_F(CodePageTest, NoCharacterBeyondAsciiIsWrittenAsAnAsciiByteButTheQuestionMark) {
    // So saving never turns a name into blanks, digits or signs: a number, a
    // field, reads the same in the text's 8-bit form and in its UTF-8 form.
    for (const unsigned codePage : kOfferedCodePages) {
        SCOPED_TRACE(codePage);
        useAnsiCodePage(codePage);
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const std::string bytes = encode(toUtf8(c));
            ASSERT_TRUE(bytes == "?" || static_cast<unsigned char>(bytes[0]) >= 0x80) << std::hex << "U+" << static_cast<std::uint32_t>(c);
        }
    }
}

TEST_F(CodePageTest, NumbersReadTheSameInEveryCodePage) {
    const NumberFormat format;
    for (const unsigned codePage : kOfferedCodePages) {
        SCOPED_TRACE(codePage);
        useAnsiCodePage(codePage);
        EXPECT_EQ(parseNumber("-2.5e1", format), -25.0L);
        EXPECT_EQ(parseNumber("1ソ", format), 0.0L);     // 83 5C in 932
        EXPECT_EQ(parseNumber("１.５", format), 0.0L);   // full-width digits are no digits
        EXPECT_EQ(parseNumber("1\u00A0", format), 0.0L);
    }
}

}  // namespace
}  // namespace vorlan
