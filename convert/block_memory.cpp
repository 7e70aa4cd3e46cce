/*
 * Hands out, resizes and frees memory blocks that come either from malloc or from mappings of
 * their own. Nothing is stored with a block: isMapped decides from the size alone, so allocating
 * and freeing agree as long as the caller passes a matching size. A capacity rounded up by
 * mappedSize rounds to itself again, so it can stand for the size first asked for.
 */
#include "convert/block_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

namespace vorlan {

namespace {

// A block smaller than the mapping unit (or any block, where the system maps
// none) comes from malloc.
bool isMapped(std::size_t bytes) {
    const std::size_t unit = platform::mappedBlockUnit();
    return unit != 0 && bytes >= unit;
}
std::size_t mappedSize(std::size_t bytes) {
    // Callers check isMapped first, so the unit is not 0 here. With a unit of 2 MiB, 3 MiB becomes
    // 4 MiB.
    const std::size_t unit = platform::mappedBlockUnit();
    return (bytes + unit - 1) / unit * unit;
}

void* mapAligned(std::size_t bytes) {
    const std::size_t size = mappedSize(bytes);
    // Rounding up a size near the largest std::size_t wraps round to a small one.
    if (size < bytes) throw std::bad_alloc();
    void* block = platform::mapBlock(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* allocateSmall(std::size_t bytes) {
    // malloc(0) may return null, which would look like a failure.
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

}  // namespace

void* allocateBlock(std::size_t bytes) {
    if (isMapped(bytes)) return mapAligned(bytes);
    return allocateSmall(bytes);
}

void* resizeBlock(void* data, std::size_t oldBytes, std::size_t usedBytes, std::size_t& newBytes) {
    if (newBytes == 0) {
        freeBlock(data, oldBytes);
        return nullptr;
    }
    if (data == nullptr) {
        void* fresh = allocateBlock(newBytes);
        if (isMapped(newBytes)) newBytes = mappedSize(newBytes);
        return fresh;
    }
    if (isMapped(newBytes) && isMapped(oldBytes)) {
        // Growing by moving pages instead of copying bytes.
        const std::size_t size = mappedSize(newBytes);
        void* moved = platform::remapBlock(data, mappedSize(oldBytes), size);
        if (moved == nullptr) throw std::bad_alloc();
        newBytes = size;
        return moved;
    }
    // The block changes kind, so its bytes must be copied. The new block is made before the old
    // one is freed, which leaves the old one intact if allocateBlock throws.
    if (isMapped(newBytes) || isMapped(oldBytes)) {
        void* other = allocateBlock(newBytes);
        std::memcpy(other, data, usedBytes < newBytes ? usedBytes : newBytes);
        freeBlock(data, oldBytes);
        if (isMapped(newBytes)) newBytes = mappedSize(newBytes);
        return other;
    }
    void* moved = std::realloc(data, newBytes);
    if (moved == nullptr) throw std::bad_alloc();
    return moved;
}

void freeBlock(void* data, std::size_t bytes) noexcept {
    if (data == nullptr) return;
    if (isMapped(bytes)) {
        platform::unmapBlock(data, mappedSize(bytes));
        return;
    }
    std::free(data);
}

void discardBlockRange(void* data, std::size_t bytes, std::size_t first, std::size_t last) noexcept {
    if (data == nullptr || !isMapped(bytes) || first >= last || last > bytes) return;
    platform::discardPages(static_cast<char*>(data) + first, last - first);
}

void keepFreedMemoryForReuse() { platform::keepFreedMemoryForReuse(); }

void adviseHugePages(void* data, std::size_t bytes) { platform::adviseHugePages(data, bytes); }

}  // namespace vorlan
