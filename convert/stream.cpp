/*
 * Keeps a byte stream in one block of memory that grows on demand. Writing goes through
 * beginWrite, which makes room at the position, and endWrite, which then advances position and
 * size; write is the two with a copy between them. The size stays at or below the capacity, and
 * bytes between the two have no defined content.
 */
#include "convert/stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "convert/block_memory.h"
#include "convert/error.h"
#include "platform/memory.h"

namespace vorlan {

MemoryStream::~MemoryStream() { freeBlock(m_data, m_capacity); }

MemoryStream::MemoryStream(MemoryStream&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity), m_position(other.m_position) {
    // The source gives up its block, or both destructors would free it.
    other.m_data = nullptr;
    other.m_size = other.m_capacity = 0;
    other.m_position = 0;
}

MemoryStream& MemoryStream::operator=(MemoryStream&& other) noexcept {
    if (this == &other) return *this;
    freeBlock(m_data, m_capacity);
    m_data = other.m_data;
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    m_position = other.m_position;
    other.m_data = nullptr;
    other.m_size = other.m_capacity = 0;
    other.m_position = 0;
    return *this;
}

std::size_t MemoryStream::read(void* buffer, std::size_t count) {
    if (m_position >= m_size) return 0;
    const std::size_t n = std::min<std::uint64_t>(count, m_size - m_position);
    if (n != 0) std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return n;
}

void MemoryStream::reserve(std::size_t bytes) {
    if (bytes <= m_capacity) return;
    std::uint8_t* grown = nullptr;
    try {
        grown = static_cast<std::uint8_t*>(allocateBlock(bytes));
    } catch (const std::bad_alloc&) {
        throw writeError();
    }
    // The old block is freed only after the new one exists and holds the data, so a failed
    // allocation leaves the stream as it was.
    if (m_size != 0) std::memcpy(grown, m_data, m_size);
    freeBlock(m_data, m_capacity);
    m_data = grown;
    m_capacity = bytes;
}

void MemoryStream::reserve(std::size_t bytes, std::size_t resident) {
    reserve(bytes);
    // What remains is the part behind the size and within the capacity: with size 30, capacity 100
    // and `resident` 50, it is 20 bytes from offset 30.
    resident = std::min(resident, m_capacity) - std::min(resident, m_size);
    if (resident == 0) return;
    std::uint8_t* const start = m_data + m_size;
    if (platform::populatePages(start, resident)) return;
    // Without that advice (an older kernel, another system): one write per page. The bytes lie
    // behind the size, so their contents do not matter.
    for (std::size_t i = 0; i < resident; i += 4096) static_cast<volatile std::uint8_t*>(start)[i] = 0;
}

std::uint8_t* MemoryStream::beginWrite(std::size_t count) {
    if (m_position > std::numeric_limits<std::size_t>::max() - count) throw writeError();
    const std::size_t end = static_cast<std::size_t>(m_position) + count;
    if (end > m_capacity) {
        // Growing by half spares a run of small writes a copy each time: at capacity 1000, an end
        // of 1001 reserves 1500 and an end of 4000 reserves 4000. A sum that wraps falls back to
        // `end`.
        const std::size_t grown = m_capacity + m_capacity / 2;
        reserve(std::max(end, grown < m_capacity ? end : grown));
    }
    // A position behind the end leaves a gap of zero bytes, as the VCL's stream does.
    if (m_position > m_size) std::memset(m_data + m_size, 0, static_cast<std::size_t>(m_position) - m_size);
    return m_data + m_position;
}

void MemoryStream::endWrite(std::size_t written) {
    if (written == 0) return;
    m_position += written;
    m_size = std::max<std::size_t>(m_size, static_cast<std::size_t>(m_position));
}

void MemoryStream::write(const void* buffer, std::size_t count) {
    if (count == 0) return;
    std::memcpy(beginWrite(count), buffer, count);
    endWrite(count);
}

void MemoryStream::clear() {
    freeBlock(m_data, m_capacity);
    m_data = nullptr;
    m_size = m_capacity = 0;
    m_position = 0;
}

}  // namespace vorlan
