// A line list's text read as a stream: the bytes writeTextLines would write
// (the ANSI code page, CR LF after every line), made as they are read, so a reader
// takes a whole document's text without a second whole copy of it in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/line_list.h"
#include "convert/stream.h"

namespace vorlan {

class TextLinesStream final : public Stream {
public:
    // Reads `lines`, which must outlive the stream and stay unchanged.
    explicit TextLinesStream(const LineList& lines);
    // Takes the lines over and gives their memory back as their text is read
    // (pages of the line list behind the reading position, and of the file's
    // text when no other list shares it), so a document read once needs ever
    // less of it.
    explicit TextLinesStream(LineList&& lines);
    ~TextLinesStream() override;
    TextLinesStream(const TextLinesStream&) = delete;
    TextLinesStream& operator=(const TextLinesStream&) = delete;

    std::size_t read(void* buffer, std::size_t count) override;
    // The stream is read-only: throws StreamWriteError.
    void write(const void* buffer, std::size_t count) override;
    std::uint64_t position() const override { return m_position; }
    // Forward from the position, or back to the start; a stream that gives its
    // memory back can only go forward (readError).
    void setPosition(std::uint64_t position) override;
    // Encodes the rest of the text once to count it.
    std::uint64_t size() const override;

private:
    void releaseBehind(std::size_t line);

    LineList m_owned;
    const LineList* m_lines;
    bool m_releaseLines = false;   // the lines are this stream's own
    std::uintptr_t m_textBegin = 0, m_textEnd = 0;  // the block whose text may be given back
    std::size_t m_next = 0;        // the next line to encode
    std::string m_pending;         // encoded bytes of a line not yet handed out
    std::size_t m_pendingAt = 0;
    std::uint64_t m_position = 0;
    std::uintptr_t m_releasedText = 0;   // text below this address has been given back
    std::size_t m_releasedLines = 0;     // so have the entries below this index
    mutable std::uint64_t m_size = ~std::uint64_t(0);
};

}  // namespace vorlan
