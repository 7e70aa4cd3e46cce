// The line list's representation, shared by the text reader, the source
// document and the converter. Lines are spans into reference-counted byte
// blocks: a file's decoded bytes stay where they were read and every line
// points into them, and an output document shares the blocks of the lines it
// copies. Blocks are never written behind a span once it exists, so lists that
// share a block never see each other's changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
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

// Where each line of a list lies, in about four bytes a line instead of a
// LineSpan's eight (a document's list can take a quarter of its text's memory).
// Lines go in pages of 64. A page whose lines all start within 1 MiB above its
// first line and are shorter than 4095 bytes, as the lines of one stretch of
// text are, keeps one address and per line a 20-bit offset and a 12-bit
// length. Any other page holds whole LineSpans aside, its entries numbering them.
class LineIndex {
public:
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    LineSpan operator[](std::size_t index) const {
        const std::uint64_t page = m_pages[index >> kPageShift];
        const std::uint32_t entry = m_entries[index];
        if (page & kWide) return m_wide[entry];
        return LineSpan::at(reinterpret_cast<const char*>(page) + (entry >> kLengthBits), entry & kLengthMask);
    }
    void push_back(LineSpan span) {
        const std::size_t index = m_entries.size();
        if ((index & kPageMask) == 0) m_pages.push_back(reinterpret_cast<std::uintptr_t>(span.data()));
        if ((m_pages.back() & kWide) == 0) {
            if (const std::uint32_t entry = narrowEntry(m_pages.back(), span); entry != kNoEntry) {
                m_entries.push_back(entry);
                return;
            }
            widen(m_pages.size() - 1);
        }
        m_entries.push_back(static_cast<std::uint32_t>(m_wide.size()));
        m_wide.push_back(span);
    }
    void set(std::size_t index, LineSpan span) {
        std::uint64_t& page = m_pages[index >> kPageShift];
        if ((page & kWide) == 0) {
            if (const std::uint32_t entry = narrowEntry(page, span); entry != kNoEntry) {
                m_entries[index] = entry;
                return;
            }
            widen(index >> kPageShift);
        }
        m_wide[m_entries[index]] = span;
    }
    void reserve(std::size_t lines) {
        m_entries.reserve(lines);
        m_pages.reserve((lines + kPageMask) >> kPageShift);
    }
    void clear() { *this = LineIndex(); }
    // The per-line entries, for giving back their memory behind a reading position.
    const std::uint32_t* entries() const { return m_entries.data(); }

    class const_iterator {
    public:
        const_iterator(const LineIndex& index, std::size_t at) : m_index(&index), m_at(at) {}
        LineSpan operator*() const { return (*m_index)[m_at]; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        const LineIndex* m_index;
        std::size_t m_at;
    };
    const_iterator begin() const { return {*this, 0}; }
    const_iterator end() const { return {*this, size()}; }

private:
    static constexpr unsigned kPageShift = 6;
    static constexpr std::size_t kPageMask = (std::size_t(1) << kPageShift) - 1;
    static constexpr unsigned kLengthBits = 12;
    static constexpr std::uint32_t kLengthMask = (std::uint32_t(1) << kLengthBits) - 1;
    static constexpr std::uint64_t kOffsetLimit = std::uint64_t(1) << (32 - kLengthBits);
    static constexpr std::uint64_t kWide = std::uint64_t(1) << 63;  // above every user-space address
    static constexpr std::uint32_t kNoEntry = ~std::uint32_t(0);    // an offset and length never used

    static std::uint32_t narrowEntry(std::uint64_t base, LineSpan span) {
        const auto address = reinterpret_cast<std::uintptr_t>(span.data());
        if (address < base || address - base >= kOffsetLimit) return kNoEntry;
        const std::size_t size = span.size();
        if (size >= kLengthMask) return kNoEntry;
        return static_cast<std::uint32_t>(((address - base) << kLengthBits) | size);
    }
    // Moves the lines of page `page` aside.
    void widen(std::size_t page) {
        const std::size_t first = page << kPageShift;
        const std::size_t last = std::min(first + kPageMask + 1, m_entries.size());
        for (std::size_t i = first; i < last; ++i) {
            const LineSpan span = (*this)[i];
            m_entries[i] = static_cast<std::uint32_t>(m_wide.size());
            m_wide.push_back(span);
        }
        m_pages[page] |= kWide;
    }

    std::vector<std::uint32_t, BlockAllocator<std::uint32_t>> m_entries;
    std::vector<std::uint64_t, BlockAllocator<std::uint64_t>> m_pages;  // a page's first address, or kWide
    std::vector<LineSpan> m_wide;
};

struct LineList::Storage {
    LineIndex lines;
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
