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

#include "line_list.h"
#include "memory.h"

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

struct LineSpan {
    const char* data;
    std::size_t size;
    std::string_view view() const { return {data, size}; }
};

struct LineList::Storage {
    std::vector<LineSpan, detail::LargeAllocator<LineSpan>> lines;
    std::vector<std::shared_ptr<ByteBlock>> blocks;
    // The block this list appends into; only this list writes to it.
    ByteBlock* arena = nullptr;

    // Room for `bytes` more bytes in the arena; the caller fills them and then
    // calls commit with the number actually used (at most `bytes`).
    char* reserveBytes(std::size_t bytes);
    void commit(std::size_t bytes) { arena->used += bytes; }
    const char* store(std::string_view text);
    void keep(const std::shared_ptr<ByteBlock>& block);
    // Makes this list share every block of `other` (the converter's copies).
    void shareBlocksOf(const Storage& other);
};

struct LineListAccess {
    static LineList::Storage& storage(LineList& list);
    static const LineList::Storage* storage(const LineList& list);
};

}  // namespace vorlan
