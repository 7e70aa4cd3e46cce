// Text files and the small text and path rules of the program.
// Text is UTF-8 (see line_list.h); paths use "/" and have no drive colon.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "line_list.h"
#include "stream.h"

namespace vorlan {

// Reads a text file into `lines` (byte-order mark table: UTF-16 LE/BE, strict
// UTF-8, otherwise Windows-1252; lines cut at CR, LF, CR LF; the text ends at
// the first U+0000). Throws FileOpenError ("Cannot open file "%s". %s") when the
// file cannot be opened or read; `lines` is then unchanged.
void ReadTextLines(LineList& lines, const std::string& fileName);
// The decoding and line cutting alone, from bytes in memory.
void DecodeTextLines(LineList& lines, std::string_view bytes);

// Writes every line followed by CR LF in Windows-1252 without a mark ("?" for a
// character 1252 cannot hold). The file is replaced atomically: the text goes to
// a temporary file in the same folder, which is flushed and renamed over the
// target, so a failure leaves an existing file untouched. Throws FileCreateError
// ("Cannot create file "%s". %s") or StreamWriteError ("Stream write error").
void WriteTextLines(const LineList& lines, const std::string& fileName);
// Receives a text piece by piece, in order; what it throws ends the writing.
using TextSink = std::function<void(std::string_view bytes)>;
// Makes a text and hands it to the sink it is given.
using TextProducer = std::function<void(const TextSink& sink)>;
// Writes the bytes `produce` makes as WriteTextLines writes a file (replaced
// atomically, the same errors); an error of `produce` leaves an existing file
// untouched and passes on.
void WriteTextFile(const std::string& fileName, const TextProducer& produce);
// The same bytes at the stream's position, which ends up behind them.
void WriteTextLines(const LineList& lines, TStream& stream);
// The same bytes appended to a string.
void EncodeTextLines(const LineList& lines, std::string& out);

// Fields of a line: separators are U+0001..U+0020, double quotes quote a field
// ("" inside stands for one quote); the line ends at a U+0000.
std::vector<std::string> SplitFields(std::string_view line);

// Removes leading and trailing characters U+0000..U+0020.
std::string_view Trim(std::string_view text);
// Replaces every occurrence, left to right; replaced text is not scanned again.
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view replacement);
// Case-sensitive; an empty pattern never matches.
bool StartsWith(std::string_view text, std::string_view pattern);
// Replaces everything from the last "." after the last "/" by `extension`, or
// appends it when there is no such dot.
std::string ChangeFileExt(std::string_view name, std::string_view extension);
// The name up to and including its last "/"; empty when it has none.
std::string ExtractFilePath(std::string_view name);
// The full-path rule: relative names against the current working folder, "."
// and ".." resolved on the text alone; empty when it cannot be resolved.
std::string ExpandFileName(std::string_view name);
// The full-path rule against a given folder instead of the working folder.
std::string ExpandFileNameIn(std::string_view folder, std::string_view name);
// True for an existing regular file (not a folder, device or FIFO).
bool FileExists(std::string_view name);

}  // namespace vorlan
