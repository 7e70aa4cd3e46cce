/*
 * Allocates, resizes and frees raw blocks, choosing between malloc and anonymous mappings by
 * capacity alone. No header records the choice, so callers must pass back the capacity that
 * BlockResize last reported: BlockFree and the next resize pick the matching release call from it.
 */
#include "model/block_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vorlan::model {

namespace {

#if defined(__linux__)
constexpr std::size_t kMappedFrom = std::size_t(4) << 20;  // below this, malloc
constexpr std::size_t kHugePage = std::size_t(2) << 20;

bool isMapped(std::size_t capacity) { return capacity >= kMappedFrom; }
// Rounds up to whole huge pages: a 5 MiB request becomes 6 MiB, and 4 MiB stays 4 MiB.
std::size_t roundUp(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
#endif

}  // namespace

void* BlockResize(void* data, std::size_t oldBytes, std::size_t usedBytes, std::size_t& newBytes) {
    if (newBytes == 0) {
        BlockFree(data, oldBytes);
        return nullptr;
    }
#if defined(__linux__)
    if (isMapped(newBytes) || (data && isMapped(oldBytes))) {
        const std::size_t size = isMapped(newBytes) ? roundUp(newBytes) : newBytes;
        if (isMapped(newBytes) && data && isMapped(oldBytes)) {
            // Remaps the pages instead of copying bytes, so usedBytes plays no part; on failure
            // the old mapping stays valid.
            void* moved = ::mremap(data, oldBytes, size, MREMAP_MAYMOVE);
            if (moved == MAP_FAILED) throw std::bad_alloc();
            newBytes = size;
            return moved;
        }
        if (isMapped(newBytes)) {
            void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) throw std::bad_alloc();
            // Advice only: without huge pages the block works the same, with more faults.
            ::madvise(mapped, size, MADV_HUGEPAGE);
            // Here data is null or a malloc block, since mapped ones returned above.
            if (data) std::memcpy(mapped, data, usedBytes);
            std::free(data);
            newBytes = size;
            return mapped;
        }
        // A mapped block shrinks below the mapping size: back to malloc.
        void* small = std::malloc(newBytes);
        if (!small) throw std::bad_alloc();
        // The copy is cut to the new size, and the old mapping goes only after malloc has
        // succeeded.
        std::memcpy(small, data, usedBytes < newBytes ? usedBytes : newBytes);
        ::munmap(data, oldBytes);
        return small;
    }
#endif
    (void)oldBytes;
    (void)usedBytes;
    void* moved = std::realloc(data, newBytes);
    if (!moved) throw std::bad_alloc();
    return moved;
}

void BlockFree(void* data, std::size_t bytes) {
    if (!data) return;
#if defined(__linux__)
    if (isMapped(bytes)) {
        ::munmap(data, bytes);
        return;
    }
#endif
    (void)bytes;
    std::free(data);
}

void AdviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__)
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Rounds inward so neighbouring memory is untouched: 6 MiB starting at address 3 MiB advises
    // only 4 to 8 MiB.
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (data && last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace vorlan::model
