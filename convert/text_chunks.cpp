#include "convert/text_chunks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string.h>
#include <utility>

#include "convert/encoding.h"
#include "convert/error.h"
#include "convert/text_detail.h"

namespace vorlan {

std::unique_ptr<TextChunkReader> TextChunkReader::open(const std::string& fileName) {
    struct stat info {};
    const int fd = detail::openTextFile(fileName, info);
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<TextChunkReader> reader(new TextChunkReader(fd, fileName, info.st_dev, info.st_ino));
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

TextChunkReader::TextChunkReader(int fd, std::string fileName, dev_t device, ino_t inode)
    : m_fd(fd), m_fileName(std::move(fileName)), m_device(device), m_inode(inode) {}

TextChunkReader::~TextChunkReader() { ::close(m_fd); }

bool TextChunkReader::sameFileAs(int fd) const {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode;
}

std::size_t TextChunkReader::readSome(char* at, std::size_t room) {
    for (;;) {
        const ssize_t n = ::read(m_fd, at, std::min<std::size_t>(room, std::size_t(1) << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            m_failed = true;
            m_ended = true;
            m_notes = {};
            throw openError(m_fileName, error);
        }
        if (n == 0) {
            m_ended = true;
            return 0;
        }
        const auto got = static_cast<std::size_t>(n);
        m_offset += got;
        // Past a zero byte nothing more belongs to the text, and nothing more is read.
        if (const void* zero = std::memchr(at, 0, got)) {
            const auto kept = static_cast<std::size_t>(static_cast<const char*>(zero) - at);
            m_ended = true;
            m_notes.EndedAtZeroByte = true;
            m_notes.ZeroByteOffset = m_offset - got + kept;
            return kept;
        }
        return got;
    }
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
        const char* cut = static_cast<const char*>(::memrchr(buffer.get(), '\n', size));
        if (cut == nullptr && size >= 2) cut = static_cast<const char*>(::memrchr(buffer.get(), '\r', size - 1));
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
