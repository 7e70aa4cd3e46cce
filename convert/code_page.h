// The system's ANSI code page: the 8-bit encoding of every text file read
// without a byte-order mark and of every text written. On Windows it is the
// system's (GetACP) and the platform converts; elsewhere Windows-1252, or the
// code page that VORLAN_CODEPAGE or vorlan-cli's --codepage names, converted
// through tables that decode as Windows does (code_page_tables.h). Either
// setting also overrides the system's code page on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorlan {

// The code pages that Windows offers as a system ANSI code page, the ones the
// setting takes.
inline constexpr std::array<unsigned, 14> kOfferedCodePages = {874,  932,  936,  949,  950,  1250, 1251,
                                                               1252, 1253, 1254, 1255, 1256, 1257, 1258};

// The environment variable both programs read once at start; empty counts as unset.
inline constexpr const char* kCodePageVariable = "VORLAN_CODEPAGE";

// The code page that a setting's text ("932") names; throws the Error of
// codePageError, naming `source` (the variable or option), for any other text.
unsigned parseCodePage(std::string_view text, std::string_view source);

// The code page the text conversions use.
unsigned ansiCodePage();

// Makes `number` (one of kOfferedCodePages; on Windows any code page the
// system has) the code page of every text read or written from now on.
// Called at start, before any text is converted: conversions that run
// meanwhile on other threads are not synchronised with it.
void useAnsiCodePage(unsigned number);

// useAnsiCodePage with VORLAN_CODEPAGE, when it is set. Throws as
// parseCodePage does and then leaves the code page as it was.
void useCodePageFromEnvironment();

namespace detail {

// Decodes one line's bytes (no line end, no zero byte) from the code page into
// UTF-8 at `out`, which has room for three bytes for each one; returns the
// size written. Never fails: what the code page cannot map decodes as Windows
// decodes it.
std::size_t decodeAnsi(std::string_view bytes, char* out);

// Writes one character (a code point, or a lone surrogate) in the code page:
// at most as many bytes as its UTF-8 form has. A character the code page
// cannot hold is written as the platform writes it ("?" without Windows).
char* encodeAnsi(std::uint32_t codePoint, char* out);

}  // namespace detail

}  // namespace vorlan
