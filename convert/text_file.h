// Text files: a line list read from a file, and written to a file (replaced
// atomically) or to a byte stream. The encodings are those of encoding.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "convert/line_list.h"
#include "convert/stream.h"

namespace vorlan {

// What a read found that the document itself does not show. The window's rules
// keep quiet about both; vorlan-cli reports them.
struct TextReadNotes {
    // The text ended at a zero byte (U+0000) at this offset of the file.
    bool endedAtZeroByte = false;
    std::uint64_t zeroByteOffset = 0;
    // A UTF-8 byte-order mark followed by bytes that are not UTF-8: the document is empty.
    bool invalidUtf8AfterBom = false;
};

// The most bytes read from a file that is no regular file (a FIFO, a device);
// more is refused. Reading stops earlier at a zero byte where the encoding
// settles the end of the text without the rest (no byte-order mark, or UTF-16).
inline constexpr std::uint64_t kMaxStreamedInput = std::uint64_t{256} << 20;

// Reads a text file into `lines`, decoded as decodeTextLines does. Throws
// FileOpenError ("Cannot open file "%s". %s") when the file cannot be opened or
// read, when a regular file is larger than this program can hold (its size in
// the message), and when another kind of file goes on past kMaxStreamedInput;
// `lines` is then unchanged. `notes`, when given, receives what the read found.
void readTextLines(LineList& lines, const std::string& fileName, TextReadNotes* notes = nullptr);

// Writes the lines encoded as encodeTextLines does. The file is replaced in
// one step (platform/replace_file.h): the text goes to a temporary file in the
// same folder, which is flushed and put in the target's place, so a failure
// leaves an existing file untouched. Throws FileCreateError (createError) or
// StreamWriteError (writeError, naming the file and the system's reason in
// its fields).
void writeTextLines(const LineList& lines, const std::string& fileName);
// Receives a text piece by piece, in order; what it throws ends the writing.
using TextSink = std::function<void(std::string_view bytes)>;
// Makes a text and hands it to the sink it is given.
using TextProducer = std::function<void(const TextSink& sink)>;
// Writes the bytes `produce` makes as writeTextLines writes a file (replaced
// atomically, the same errors); an error of `produce` leaves an existing file
// untouched and passes on.
void writeTextFile(const std::string& fileName, const TextProducer& produce);
// The same bytes at the stream's position, which ends up behind them.
void writeTextLines(const LineList& lines, Stream& stream);
// Writes `bytes` unchanged to the file, replacing it atomically as writeTextLines
// does, with the same errors.
void writeFileBytes(std::string_view bytes, const std::string& fileName);

}  // namespace vorlan
