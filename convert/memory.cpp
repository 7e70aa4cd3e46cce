/*
 * Splits requests at 2 MiB: smaller ones go to malloc, the others get a mapping of whole huge
 * pages. A block does not record which way it came, so freeLarge works that out again from the
 * byte count, which must equal the one given to allocateLarge.
 */
#include "memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace vorlan::detail {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t mappedSize(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void* allocateLarge(std::size_t bytes) {
    if (bytes < kHugePage) {
        void* memory = std::malloc(bytes == 0 ? 1 : bytes);
        if (memory == nullptr) throw std::bad_alloc();
        return memory;
    }
    const std::size_t size = mappedSize(bytes);
    // The rounding wraps for requests near the top of the range.
    if (size < bytes) throw std::bad_alloc();
    // Map one huge page more and cut the ends off, so the block starts on a
    // huge-page boundary.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    // What the head cut left of the extra page: a start 4 KiB past a boundary loses 2 MiB - 4 KiB
    // in front and 4 KiB here.
    const std::uintptr_t tail = start + size + kHugePage - (aligned + size);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void freeLarge(void* memory, std::size_t bytes) noexcept {
    if (memory == nullptr) return;
    if (bytes < kHugePage) {
        std::free(memory);
        return;
    }
    ::munmap(memory, mappedSize(bytes));
}

}  // namespace vorlan::detail
