// The ANSI code pages that the setting offers: bytes read and text written in
// each, as Windows's MultiByteToWideChar and WideCharToMultiByte give them
// (the expected values are Windows's), and what holds for every code page.
#include "convert/code_page.h"

#include <gtest/gtest.h>

#include <string>

#include "code_page_fixture.h"
#include "convert/error.h"

namespace vorlan {
namespace {

using test::CodePageTest;
using test::Mapping;

// Chooses a code page, then passes bytes and text through the fixture's decode and encode, which
// take no code page and follow the one last chosen with useAnsiCodePage. The first table holds
// pairs that must convert in both directions, and the second holds bytes that are read as shown
// but not necessarily written back. A sweep then applies the round-trip rules to each offered code
// page, and the last test covers the parser of the setting. The fixture restores the earlier code
// page after each test that uses it.
TEST_F(CodePageTest, BytesAndCharactersMapBothWays) {
    const Mapping cases[] = {
        {874, "\xA1", "ก", "Thai"},
        {874, "\x80", "€", ""},
        {874, "\xDB", "\uF8C1", "undefined: a private-use character"},
        {874, "\x81", "\u0081", "undefined: the C1 control of the same value"},
        {932, "\x82\xA0", "あ", "hiragana"},
        {932, "\x83\x5C\x95\x5C", "ソ表", "a trail byte that is a backslash"},
        {932, "\\~", "\\~", "0x5C and 0x7E stay ASCII"},
        {932, "\xB1\xDF", "ｱﾟ", "half-width katakana, single bytes"},
        {932, "\x87\x40", "①", "NEC special characters"},
        {932, "\xFA\x40", "ⅰ", "IBM extensions"},
        {932, "\xF0\x40", "\uE000", "user-defined area"},
        {932, "\x80\xA0\xFD\xFF", "\u0080\uF8F0\uF8F1\uF8F3", "undefined single bytes"},
        {936, "\xC4\xE3", "你", "GB2312"},
        {936, "\x81\x40", "丂", "GBK"},
        {936, "\x80", "€", ""},
        {936, "\xAA\xA1\xA2\xAB\xFE\x50", "\uE000\uE766\uE815", "user-defined and free pairs"},
        {936, "\xFF", "\uF8F5", "undefined"},
        {949, "\xB0\xA1", "가", "KS X 1001"},
        {949, "\x81\x41", "갂", "Unified Hangul Code"},
        {949, "\xC9\xA1\xFE\xA1", "\uE000\uE05E", "user-defined rows"},
        {949, "\x80\xFF", "\u0080\uF8F7", "undefined"},
        {950, "\xA4\x40", "一", "Big5"},
        {950, "\xA3\xE1", "€", ""},
        {950, "\xF9\xF9", "═", "ETEN box drawing, the form Windows writes"},
        {950, "\x81\x40\xFA\x40", "\uEEB8\uE000", "user-defined areas"},
        {950, "\xFF", "\uF8F8", "undefined"},
        {1250, "\x8A", "Š", ""},
        {1250, "\x81", "\u0081", "undefined"},
        {1251, "\xC0\x98", "А\u0098", "Cyrillic; undefined"},
        {1252, "\x80\xE9", "€é", ""},
        {1252, "\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D", "the five undefined bytes"},
        {1253, "\xC1\xAA", "Α\uF8F9", "Greek; undefined"},
        {1254, "\xD0", "Ğ", ""},
        {1255, "\xE0\xCA", "א\u05BA", "Hebrew; the point glibc lacks"},
        {1255, "\xD9", "\uF88D", "undefined"},
        {1256, "\xC7\x81", "اپ", "Arabic"},
        {1257, "\xC0\xA1", "Ą\uF8FC", "Baltic; undefined"},
        {1258, "A\xDE", "A\u0303", "combining marks stay apart, as Windows keeps them"},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the bytes, which are often not valid UTF-8 and would garble the
        // failure message if printed raw.
        SCOPED_TRACE(testing::Message() << c.codePage << " " << testing::PrintToString(c.bytes) << " " << c.what);
        useAnsiCodePage(c.codePage);
        EXPECT_EQ(decode(c.bytes), c.text);
        EXPECT_EQ(encode(c.text), c.bytes);
    }
}

// Only decoding is compared in the table, because writing the text gives other bytes: in 932 the
// pair EE EF reads as "ⅰ", which is saved as FA 40.
TEST_F(CodePageTest, WhatDoesNotRoundTrip) {
    const Mapping cases[] = {
        {932, "\x81", "・", "a lead byte alone: the default character U+30FB"},
        {932, "\x81 a", "・a", "a pair that is no character: both bytes give one default character"},
        {932, "\x81\x7F", "・", ""},
        {936, "\x81", "?", "the default character of 936, 949 and 950 is \"?\""},
        {949, "\x81\x20", "?", ""},
        {950, "\xA1\x30", "?", ""},
        {932, "\xEE\xEF", "ⅰ", "NEC-selected IBM extension: written as FA 40"},
        {950, "\xA2\xA4", "═", "written as F9 F9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codePage << " " << testing::PrintToString(c.bytes) << " " << c.what);
        useAnsiCodePage(c.codePage);
        EXPECT_EQ(decode(c.bytes), c.text);
    }
    useAnsiCodePage(932);
    // "・" is a real character of 932 at 81 45 as well as the default for unreadable bytes, so text
    // that came from a lone 81 is saved as 81 45.
    EXPECT_EQ(encode("・ⅰ"), "\x81\x45\xFA\x40");
    useAnsiCodePage(950);
    // A2 A4 and F9 F9 both read as this character, and only one of them can be written.
    EXPECT_EQ(encode("═"), "\xF9\xF9");
}

// Single bytes must come back as the same bytes, whereas pairs need only come back as the same
// text. Control bytes below 0x20, CR and LF among them, are not tried.
TEST_F(CodePageTest, EverySingleByteComesBackAndEveryCharacterOnce) {
    for (const unsigned codePage : kOfferedCodePages) {
        SCOPED_TRACE(codePage);
        useAnsiCodePage(codePage);
        // Single bytes, the lead bytes of double-byte code pages aside.
        for (unsigned byte = 0x20; byte < 0x100; ++byte) {
            const std::string bytes(1, static_cast<char>(byte));
            const std::string text = decode(bytes);
            // A lead byte without its trail reads as the default character, the same text that a
            // lone 81 gives, and cannot come back. The range 932 to 950 picks out the double-byte
            // code pages: 874 lies below it and the 125x pages above.
            if (codePage >= 932 && codePage <= 950 && text == decode("\x81")) continue;
            ASSERT_EQ(encode(text), bytes) << "byte " << byte;
        }
        // Pairs: a character reads back as itself from the bytes written for it.
        if (codePage < 932 || codePage > 950) continue;
        const std::string unmapped = decode("\x81");
        for (unsigned lead = 0x81; lead < 0x100; ++lead) {
            for (unsigned trail = 0x40; trail < 0x100; ++trail) {
                // Not every first byte here is a lead byte. B1 DF in 932 reads as two half-width
                // katakana, and such two-character texts must survive as well.
                const std::string text = decode(std::string{static_cast<char>(lead), static_cast<char>(trail)});
                if (text == unmapped) continue;  // no character
                // Compares text and not bytes, since several pairs may share one character: EE EF
                // is written as FA 40, and both read as "ⅰ".
                ASSERT_EQ(decode(encode(text)), text) << lead << " " << trail;
            }
        }
    }
}

TEST_F(CodePageTest, TheSettingTakesOnlyOfferedCodePages) {
    for (const unsigned codePage : kOfferedCodePages)
        EXPECT_EQ(parseCodePage(std::to_string(codePage), "VORLAN_CODEPAGE"), codePage);
    // "0932" and "+932" have the value of an offered code page but not its exact spelling, so they
    // are refused, as are blanks on either side. The long number must not be cut down to something
    // that fits an unsigned.
    for (const char* text : {"", "0", "437", "65001", "1252 ", " 932", "0932", "+932", "9320000000932", "cp932"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parseCodePage(text, "--codepage"), Error);
    }
    try {
        // The second argument tells where the setting came from, and it has to appear in the
        // message so that the user knows what to correct.
        parseCodePage("437", "VORLAN_CODEPAGE");
        FAIL();
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "Unknown code page \"437\" (VORLAN_CODEPAGE): accepted are 874, 932, 936, 949, 950, 1250, "
                     "1251, 1252, 1253, 1254, 1255, 1256, 1257 and 1258");
    }
}

}  // namespace
}  // namespace vorlan
