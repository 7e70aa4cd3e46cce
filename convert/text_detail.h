// Private helpers shared by the files of the conversion core.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "line_list.h"

namespace vorlan::detail {

// ReadTextLines, optionally with the source document's normalisation (tabs to
// blanks, trimmed) done while the lines are cut, without another pass.
void readTextLines(LineList& lines, const std::string& fileName, bool normalise);
void decodeTextLines(LineList& lines, std::string_view bytes, bool normalise);

// Encodes one UTF-8 line as Windows-1252 followed by CR LF; `out` must have room
// for line.size() + 2 bytes (the encoding never gets longer). Returns the end.
char* encodeLine(std::string_view line, char* out);

// SplitFields without allocating: calls `next` until it returns false.
// Quoted fields with doubled quotes are unescaped into `scratch`.
class FieldCursor {
public:
    explicit FieldCursor(std::string_view line);
    // The next field, or false at the end of the line.
    bool next(std::string_view& field);

private:
    std::string_view m_line;
    std::size_t m_pos = 0;
    std::string m_scratch;
};

}  // namespace vorlan::detail
