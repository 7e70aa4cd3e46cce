// A text file read piece by piece, every piece ending at a line end, for the
// files whose bytes each stand for a character of their own (no byte-order
// mark): a piece can then be cut into lines, decoded and normalised without
// the rest, while the next one is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/text_file.h"
#include "platform/file.h"

namespace vorlan {

class TextChunkReader {
public:
    // Opens `fileName` as readTextLines does, with the same errors, and reads
    // its first bytes. Returns nullptr when the file must be read whole
    // instead: it is no regular file, it starts with a byte-order mark (a
    // UTF-8 file is judged as a whole), or it is too short to tell.
    static std::unique_ptr<TextChunkReader> open(const std::string& fileName);
    ~TextChunkReader();
    TextChunkReader(const TextChunkReader&) = delete;
    TextChunkReader& operator=(const TextChunkReader&) = delete;

    // Puts the next piece of the text at the start of `buffer` (replaced by a
    // larger one when a line does not fit; `capacity` is its size) and returns
    // its size, 0 once the text has ended: at the end of the file or at its
    // first zero byte. A piece holds whole lines with their line ends; only
    // the text's last line may lack one. Throws FileOpenError as readTextLines
    // does when the file cannot be read.
    std::size_t next(std::unique_ptr<char[]>& buffer, std::size_t& capacity);

    // Reads the rest of the file as `next` would, keeping nothing, so that its
    // read errors and the zero byte that ends the text are known.
    void finish();

    // What the read found: complete once the text has ended, empty after a
    // read error.
    const TextReadNotes& notes() const { return m_notes; }

    // True when `other` is this very file.
    bool sameFileAs(const platform::FileIdentity& other) const { return other.known && other == m_identity; }

    // The piece size `next` aims at.
    static constexpr std::size_t kPieceBytes = std::size_t(1) << 20;

private:
    TextChunkReader(platform::InputFile file, std::string fileName, platform::FileIdentity identity);
    // Reads into [at, at + room); returns the bytes that belong to the text.
    std::size_t readSome(char* at, std::size_t room);

    platform::InputFile m_file;
    std::string m_fileName;
    platform::FileIdentity m_identity;
    std::vector<char> m_carry;  // read, not yet handed out
    std::uint64_t m_offset = 0;  // bytes of the file read so far
    bool m_ended = false;
    bool m_failed = false;
    TextReadNotes m_notes;
};

}  // namespace vorlan
