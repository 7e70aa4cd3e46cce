#include "convert/text_chunks.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "convert/encoding.h"
#include "convert/error.h"
#include "convert/text_detail.h"

namespace vorlan {

std::unique_ptr<TextChunkReader> TextChunkReader::open(const std::string& fileName) {
    platform::FileStatus info;
    platform::InputFile file = detail::openTextFile(fileName, info);
    if (info.kind != platform::FileKind::Regular) return nullptr;
    std::unique_ptr<TextChunkReader> reader(new TextChunkReader(std::move(file), fileName, info.identity));
    // The first three bytes tell whether a byte-order mark leads the text.
    char first[3];
    std::size_t known = 0;
    while (known < sizeof first && !reader->m_ended) known += reader->readSome(first + known, sizeof first - known);
    if (reader->m_offset < sizeof first) return nullptr;
    // A marked text's decoding depends on the whole of it.
    if (markingOf(reinterpret_cast<const unsigned char*>(first), known, true) != Marking::None) return nullptr;
    reader->m_carry.assign(first, first + known);
    return reader;
}

namespace {

// The last `byte` in [data, data + size), or nullptr.
const char* lastOf(const char* data, std::size_t size, char byte) {
    for (std::size_t i = size; i > 0; --i)
        if (data[i - 1] == byte) return data + i - 1;
    return nullptr;
}

}  // namespace

TextChunkReader::TextChunkReader(platform::InputFile file, std::string fileName, platform::FileIdentity identity)
    : m_file(std::move(file)), m_fileName(std::move(fileName)), m_identity(identity) {}

TextChunkReader::~TextChunkReader() = default;

std::size_t TextChunkReader::readSome(char* at, std::size_t room) {
    std::error_code error;
    const std::size_t got = m_file.read(at, room, error);
    if (error) {
        m_failed = true;
        m_ended = true;
        m_notes = {};
        throw openError(m_fileName, error);
    }
    if (got == 0) {
        m_ended = true;
        return 0;
    }
    m_offset += got;
    // Past a zero byte nothing more belongs to the text, and nothing more is read.
    if (const void* zero = std::memchr(at, 0, got)) {
        const auto kept = static_cast<std::size_t>(static_cast<const char*>(zero) - at);
        m_ended = true;
        m_notes.endedAtZeroByte = true;
        m_notes.zeroByteOffset = m_offset - got + kept;
        return kept;
    }
    return got;
}

std::size_t TextChunkReader::next(std::unique_ptr<char[]>& buffer, std::size_t& capacity) {
    if (!buffer || capacity < kPieceBytes) {
        buffer.reset(new char[kPieceBytes]);
        capacity = kPieceBytes;
    }
    // What the last piece read past its cut comes first.
    if (m_carry.size() >= capacity) {
        capacity = m_carry.size() + kPieceBytes;
        buffer.reset(new char[capacity]);
    }
    std::size_t size = m_carry.size();
    if (size > 0) std::memcpy(buffer.get(), m_carry.data(), size);
    m_carry.clear();
    for (;;) {
        while (!m_ended && size < capacity) size += readSome(buffer.get() + size, capacity - size);
        if (m_ended) return size;
        // The piece ends behind its last LF, which ends a line whatever came
        // before it; or behind a CR that is not the last byte read, since a
        // LF right after it would belong to the same line end.
        const char* cut = lastOf(buffer.get(), size, '\n');
        if (cut == nullptr && size >= 2) cut = lastOf(buffer.get(), size - 1, '\r');
        if (cut != nullptr) {
            const auto kept = static_cast<std::size_t>(cut - buffer.get()) + 1;
            m_carry.assign(buffer.get() + kept, buffer.get() + size);
            return kept;
        }
        // One line fills the whole piece: a larger piece holds it.
        std::unique_ptr<char[]> larger(new char[capacity * 2]);
        std::memcpy(larger.get(), buffer.get(), size);
        buffer = std::move(larger);
        capacity *= 2;
    }
}

void TextChunkReader::finish() {
    m_carry.clear();
    if (m_ended) return;
    std::unique_ptr<char[]> scratch(new char[kPieceBytes]);
    while (!m_ended) readSome(scratch.get(), kPieceBytes);
}

}  // namespace vorlan
