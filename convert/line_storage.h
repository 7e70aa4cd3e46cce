// The line list's representation, shared by the text reader, the source
// document and the converter. Lines are spans into reference-counted byte
// blocks: a file's decoded bytes stay where they were read and every line
// points into them, and an output document shares the blocks of the lines it
// copies. Blocks are never written behind a span once it exists, so lists that
// share a block never see each other's changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "convert/block_memory.h"
#include "convert/line_list.h"

namespace vorlan {

// A byte block; `used` grows only while one list appends into it.
class ByteBlock {
public:
    explicit ByteBlock(std::size_t capacity);
    ~ByteBlock();
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t capacity() const { return m_capacity; }
    std::size_t used = 0;

private:
    char* m_data;
    std::size_t m_capacity;
};

// One line in eight bytes: the address in the low 48 bits (user-space addresses
// are below 2^48 on the 64-bit platforms we build for) and the length in the
// high 16. A line of kLongLine bytes or more is stored behind an eight-byte
// length, and its length field holds kLongLine.
class LineSpan {
public:
    static constexpr std::size_t kLongLine = 0xFFFF;

    // For a line whose length is below kLongLine, or one stored behind its length.
    static LineSpan at(const char* data, std::size_t size) {
        const auto address = reinterpret_cast<std::uint64_t>(data);
        return LineSpan(address | (static_cast<std::uint64_t>(size < kLongLine ? size : kLongLine) << 48));
    }
    const char* data() const { return reinterpret_cast<const char*>(m_bits & kAddressMask); }
    std::size_t size() const {
        const std::size_t size = static_cast<std::size_t>(m_bits >> 48);
        if (size != kLongLine) return size;
        std::uint64_t length;
        std::memcpy(&length, data() - sizeof length, sizeof length);
        return static_cast<std::size_t>(length);
    }
    std::string_view view() const { return {data(), size()}; }

private:
    static constexpr std::uint64_t kAddressMask = (std::uint64_t(1) << 48) - 1;
    explicit LineSpan(std::uint64_t bits) : m_bits(bits) {}
    std::uint64_t m_bits;
};
static_assert(sizeof(void*) == 8, "the line list packs addresses into 48 bits");

struct LineList::Storage {
    std::vector<LineSpan, BlockAllocator<LineSpan>> lines;
    std::vector<std::shared_ptr<ByteBlock>> blocks;
    // The block this list appends into; only this list writes to it.
    ByteBlock* arena = nullptr;

    // Room for `bytes` more bytes in the arena; the caller fills them and then
    // calls commit with the number actually used (at most `bytes`).
    char* reserveBytes(std::size_t bytes);
    void commit(std::size_t bytes) { arena->used += bytes; }
    // The span of a copy of `text` in the arena.
    LineSpan store(std::string_view text);
    // The span of text that stays where it is; a long line is copied.
    LineSpan spanOf(const char* data, std::size_t size) {
        return size < LineSpan::kLongLine ? LineSpan::at(data, size) : store({data, size});
    }
    void keep(const std::shared_ptr<ByteBlock>& block);
    // Makes this list share every block of `other` (the converter's copies).
    void shareBlocksOf(const Storage& other);
};

struct LineListAccess {
    static LineList::Storage& storage(LineList& list);
    static const LineList::Storage* storage(const LineList& list);
};

}  // namespace vorlan
