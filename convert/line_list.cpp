/*
 * Keeps the text of a line list in large shared byte blocks and each line as a span that points
 * into them. Adding or replacing a line copies its bytes to the free end of the current block, the
 * arena, and records the new span. Copied lists share blocks through shared pointers, but a copy
 * starts without an arena and so writes only to blocks of its own. A moved-from list has no
 * storage at all, which the accessors allow for.
 */
#include "convert/line_list.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "convert/private/line_storage.h"

namespace vorlan {

ByteBlock::ByteBlock(std::size_t capacity) : m_capacity(capacity) {
    // Left uninitialised on purpose: the first touch of fresh memory is the
    // expensive part, and every byte behind `used` is written before it is read.
    m_data = static_cast<char*>(allocateBlock(capacity));
    // Lines keep 48-bit addresses (see LineSpan).
    if ((reinterpret_cast<std::uintptr_t>(m_data) + capacity) >> 48 != 0) {
        // The destructor does not run when a constructor throws, so the block is released by hand.
        freeBlock(m_data, capacity);
        throw std::bad_alloc();
    }
}

ByteBlock::~ByteBlock() { freeBlock(m_data, m_capacity); }

namespace {
// Block sizes double from 64 KiB and reach 16 MiB after eight steps; only a longer line gets a
// bigger block.
constexpr std::size_t kMinArenaBlock = 64 * 1024;
constexpr std::size_t kMaxArenaBlock = 16 * 1024 * 1024;
}  // namespace

// Returns room for `bytes` without claiming it: until store commits, a second call would give the
// same address. Existing blocks never move, so earlier spans stay valid.
char* LineList::Storage::reserveBytes(std::size_t bytes) {
    if (arena != nullptr && arena->capacity() - arena->used >= bytes) return arena->data() + arena->used;
    // Blocks grow with the list so that a large document needs few of them.
    std::size_t capacity = arena != nullptr ? std::min(arena->capacity() * 2, kMaxArenaBlock) : kMinArenaBlock;
    capacity = std::max(capacity, bytes);
    auto block = std::make_shared<ByteBlock>(capacity);
    // `arena` is a bare pointer, so `blocks` must own the block first.
    blocks.push_back(block);
    arena = block.get();
    return arena->data();
}

LineSpan LineList::Storage::store(std::string_view text) {
    if (text.size() < LineSpan::kLongLine) {
        char* at = reserveBytes(text.size());
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!text.empty()) std::memcpy(at, text.data(), text.size());
        commit(text.size());
        return LineSpan::at(at, text.size());
    }
    // A long line: its length first, aligned, then its bytes.
    char* at = reserveBytes(text.size() + 2 * sizeof(std::uint64_t));
    // An address with remainder 5 gets 3 bytes of padding, an aligned one none. Padding (at most
    // 7) and length (8) fit the 16 extra bytes reserved.
    const std::size_t pad = (8 - reinterpret_cast<std::uintptr_t>(at) % 8) % 8;
    const std::uint64_t length = text.size();
    std::memcpy(at + pad, &length, sizeof length);
    std::memcpy(at + pad + sizeof length, text.data(), text.size());
    commit(pad + sizeof length + text.size());
    return LineSpan::at(at + pad + sizeof length, text.size());
}

// Holds a foreign block alive, once only, without making it the arena.
void LineList::Storage::keep(const std::shared_ptr<ByteBlock>& block) {
    if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
}

void LineList::Storage::shareBlocksOf(const Storage& other) {
    for (const auto& block : other.blocks) keep(block);
}

// Creates storage anew for a moved-from list; the const overload returns null instead.
LineList::Storage& LineListAccess::storage(LineList& list) {
    if (!list.m_storage) list.m_storage = std::make_unique<LineList::Storage>();
    return *list.m_storage;
}

const LineList::Storage* LineListAccess::storage(const LineList& list) { return list.m_storage.get(); }

LineList::LineList() : m_storage(std::make_unique<Storage>()) {}
// Defaulted here because the header only declares Storage, and unique_ptr needs the complete type
// to delete it.
LineList::~LineList() = default;
LineList::LineList(LineList&&) noexcept = default;
LineList& LineList::operator=(LineList&&) noexcept = default;

LineList::LineList(const LineList& other) : m_storage(std::make_unique<Storage>()) {
    if (!other.m_storage) return;
    // The copy shares the blocks but never appends into the other's arena.
    m_storage->lines = other.m_storage->lines;
    m_storage->blocks = other.m_storage->blocks;
}

LineList& LineList::operator=(const LineList& other) {
    // The copy is finished before the move, so a failed allocation leaves this list unchanged.
    if (this != &other) *this = LineList(other);
    return *this;
}

std::size_t LineList::size() const { return m_storage ? m_storage->lines.size() : 0; }

std::string_view LineList::operator[](std::size_t index) const { return m_storage->lines[index].view(); }

// The old line's bytes stay in their block, so repeated replacing uses more memory until the
// blocks are released.
void LineList::replace(std::size_t index, std::string_view line) {
    auto& storage = LineListAccess::storage(*this);
    storage.lines.set(index, storage.store(line));
}

void LineList::append(std::string_view line) {
    auto& storage = LineListAccess::storage(*this);
    const LineSpan span = storage.store(line);
    storage.lines.push_back(span);
}

void LineList::clear() {
    // Drops the arena pointer together with the blocks; blocks shared with a copy live on there.
    if (m_storage) *m_storage = Storage();
}

void LineList::reserve(std::size_t lines) { LineListAccess::storage(*this).lines.reserve(lines); }

}  // namespace vorlan
