// The text encodings of the program's files: bytes into lines and lines into
// bytes. Lines are UTF-8 (see line_list.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "convert/line_list.h"

namespace vorlan {

// How far a text's first bytes decide its decoding: a UTF-16 mark (FF FE or
// FE FF), a UTF-8 mark (EF BB BF), or none (the ANSI code page). Undecided
// while fewer than three of `used` bytes are known and more may come
// (`complete` false).
enum class Marking { Undecided, None, Utf16, Utf8 };
Marking markingOf(const unsigned char* bytes, std::size_t used, bool complete);

// Decodes bytes into `lines` as readTextLines does a file's contents
// (byte-order mark table: UTF-16 LE/BE, strict UTF-8, otherwise the ANSI code
// page of code_page.h; lines cut at CR, LF, CR LF; the text ends at the first
// U+0000).
void decodeTextLines(LineList& lines, std::string_view bytes);

// Appends the bytes writeTextLines writes: every line followed by CR LF in the
// ANSI code page without a mark (a character it cannot hold as the code page
// writes it: "?" without Windows). Never longer than the lines' UTF-8 and CR LF.
void encodeTextLines(const LineList& lines, std::string& out);

}  // namespace vorlan
