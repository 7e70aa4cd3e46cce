#include "convert/block_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace vorlan {

namespace {

#if defined(__linux__)
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// A block smaller than one huge page could not use one: it comes from malloc.
bool isMapped(std::size_t bytes) { return bytes >= kHugePage; }
std::size_t mappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

void* mapAligned(std::size_t bytes) {
    const std::size_t size = mappedSize(bytes);
    if (size < bytes) throw std::bad_alloc();
    // One huge page more, with the ends cut off, so that the block starts on a
    // huge-page boundary.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = start + size + kHugePage - (aligned + size);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Advice only: without huge pages the block works the same, with more faults.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}
#endif

void* allocateSmall(std::size_t bytes) {
    void* memory = std::malloc(bytes == 0 ? 1 : bytes);
    if (memory == nullptr) throw std::bad_alloc();
    return memory;
}

}  // namespace

void* allocateBlock(std::size_t bytes) {
#if defined(__linux__)
    if (isMapped(bytes)) return mapAligned(bytes);
#endif
    return allocateSmall(bytes);
}

void* resizeBlock(void* data, std::size_t oldBytes, std::size_t usedBytes, std::size_t& newBytes) {
    if (newBytes == 0) {
        freeBlock(data, oldBytes);
        return nullptr;
    }
    if (data == nullptr) {
        void* fresh = allocateBlock(newBytes);
#if defined(__linux__)
        if (isMapped(newBytes)) newBytes = mappedSize(newBytes);
#endif
        return fresh;
    }
#if defined(__linux__)
    if (isMapped(newBytes) && isMapped(oldBytes)) {
        // Growing by moving pages instead of copying bytes.
        const std::size_t size = mappedSize(newBytes);
        void* moved = ::mremap(data, mappedSize(oldBytes), size, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) throw std::bad_alloc();
        newBytes = size;
        return moved;
    }
    if (isMapped(newBytes) || isMapped(oldBytes)) {
        void* other = allocateBlock(newBytes);
        std::memcpy(other, data, usedBytes < newBytes ? usedBytes : newBytes);
        freeBlock(data, oldBytes);
        if (isMapped(newBytes)) newBytes = mappedSize(newBytes);
        return other;
    }
#endif
    (void)oldBytes;
    (void)usedBytes;
    void* moved = std::realloc(data, newBytes);
    if (moved == nullptr) throw std::bad_alloc();
    return moved;
}

void freeBlock(void* data, std::size_t bytes) noexcept {
    if (data == nullptr) return;
#if defined(__linux__)
    if (isMapped(bytes)) {
        ::munmap(data, mappedSize(bytes));
        return;
    }
#endif
    (void)bytes;
    std::free(data);
}

void discardBlockRange(void* data, std::size_t bytes, std::size_t first, std::size_t last) noexcept {
#if defined(__linux__)
    if (data == nullptr || !isMapped(bytes) || last > bytes) return;
    // A mapped block starts on a huge-page boundary (mapAligned).
    const std::size_t from = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::size_t to = last & ~(kHugePage - 1);
    if (to > from) ::madvise(static_cast<char*>(data) + from, to - from, MADV_DONTNEED);
#else
    (void)data;
    (void)bytes;
    (void)first;
    (void)last;
#endif
}

void keepFreedMemoryForReuse() {
#if defined(__linux__)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

void adviseHugePages(void* data, std::size_t bytes) {
#if defined(__linux__)
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (data != nullptr && last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace vorlan
