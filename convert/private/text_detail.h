// Private helpers shared by the text files, the source document and the
// converter.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "convert/line_list.h"
#include "platform/file.h"

namespace vorlan {
class ByteBlock;
struct TextReadNotes;
}

namespace vorlan::detail {

// Decodes the bytes held in `block` (which the list then owns) into `storage`;
// with `normalise` the source document's normalisation (tabs to blanks,
// trimmed) is done while the lines are cut, without another pass.
// Returns false when a UTF-8 byte-order mark is followed by bytes that are not
// UTF-8 (the document is then empty).
bool decodeTextBlock(LineList::Storage& storage, std::shared_ptr<ByteBlock> block, bool normalise);

// Opens a file for reading as readTextLines does, `info` its status; throws
// the same FileOpenError for a file that cannot be opened, a folder, and a
// regular file larger than this program can hold.
platform::InputFile openTextFile(const std::string& fileName, platform::FileStatus& info);

// readTextLines with that normalisation.
void readNormalisedTextLines(LineList& lines, const std::string& fileName, TextReadNotes* notes);

// Encodes one UTF-8 line in the ANSI code page followed by CR LF; `out` must
// have room for line.size() + 2 bytes (the encoding never gets longer).
// Returns the end.
char* encodeLine(std::string_view line, char* out);

// splitFields without allocating: calls `next` until it returns false.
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
