// What the code page tests share: a fixture that gives back the code page it
// found, and one line decoded and encoded as the text files are.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "convert/code_page.h"
#include "convert/encoding.h"

namespace vorlan::test {

// Chooses code pages and gives back the one it found.
class CodePageTest : public testing::Test {
protected:
    void TearDown() override { useAnsiCodePage(m_before); }

    // One line's bytes decoded as readTextLines decodes a file without a mark.
    static std::string decode(std::string_view bytes) {
        LineList lines;
        decodeTextLines(lines, bytes);
        return lines.empty() ? std::string() : std::string(lines[0]);
    }

    // One line as writeTextLines writes it, without its CR LF.
    static std::string encode(std::string_view text) {
        LineList lines;
        lines.append(text);
        std::string bytes;
        encodeTextLines(lines, bytes);
        return bytes.substr(0, bytes.size() - 2);
    }

private:
    unsigned m_before = ansiCodePage();
};

// UTF-8 of a character from U+0080 to U+FFFF.
inline std::string toUtf8(char32_t c) {
    if (c < 0x800) return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

// A code page's bytes and the text (UTF-8) they stand for.
struct Mapping {
    unsigned codePage;
    std::string bytes;
    std::string text;  // UTF-8
    const char* what;
};

}  // namespace vorlan::test
