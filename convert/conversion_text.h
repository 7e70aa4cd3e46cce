// The output document's text written straight from the source document: the
// bytes that convertDocument followed by writeTextLines would give, made range
// by range on several threads and handed over in order, without an output
// line list or a whole copy of the text in memory.
#pragma once

#include <cstddef>
#include <string_view>

#include "convert/conversion.h"
#include "convert/line_list.h"
#include "convert/number.h"
#include "convert/text_chunks.h"
#include "convert/text_file.h"

namespace vorlan {

// Converts `sourceLines` under the mode and hands the encoded output text
// (the ANSI code page, CR LF after every line) to `sink`. `threads` 0 means one per
// core. Never throws for bad content; `settings` receives the mode's
// transform settings.
void writeConvertedText(int conversionMode, const LineList& sourceLines, const NumberFormat& format,
                        TransformSettings& settings, const TextSink& sink, unsigned threads = 0);

// The same text for the source document that loadSourceDocument would make of
// the file `reader` reads, made piece by piece as the file is read: the whole
// document is never in memory. `threads` as above. Read errors of `reader`
// and what `sink` throws end the writing and reach the caller.
void writeConvertedFile(int conversionMode, TextChunkReader& reader, const NumberFormat& format,
                        TransformSettings& settings, const TextSink& sink, unsigned threads = 0);

}  // namespace vorlan
