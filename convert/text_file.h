// Text files: a line list read from a file, and written to a file (replaced
// atomically) or to a byte stream. The encodings are those of encoding.h.
#pragma once

#include <string>

#include "convert/line_list.h"
#include "convert/stream.h"

namespace vorlan {

// Reads a text file into `lines`, decoded as decodeTextLines does. Throws
// FileOpenError ("Cannot open file "%s". %s") when the file cannot be opened or
// read; `lines` is then unchanged.
void ReadTextLines(LineList& lines, const std::string& fileName);

// Writes the lines encoded as encodeTextLines does. The file is replaced
// atomically: the text goes to a temporary file in the same folder, which gets
// the old file's permission bits, is flushed and renamed over the target, so a
// failure leaves an existing file untouched. Throws FileCreateError ("Cannot
// create file "%s". %s") or StreamWriteError ("Stream write error").
void WriteTextLines(const LineList& lines, const std::string& fileName);
// The same bytes at the stream's position, which ends up behind them.
void WriteTextLines(const LineList& lines, TStream& stream);

}  // namespace vorlan
