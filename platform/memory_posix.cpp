/*
 * Works out how much memory the process may hold and, on Linux, hands out, resizes and releases 2
 * MiB-aligned anonymous mappings. No record of the blocks is kept here, so the caller has to pass
 * the right address and size back. The page functions shrink their range inward to whole pages and
 * may act on less than was asked. Elsewhere the unit is 0 and the block functions do nothing.
 */
#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace vorlan::platform {

std::uint64_t holdableBytes() {
    std::uint64_t limit =
        static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit bound {};
        // The soft limit counts: 16 GiB of memory under a 4 GiB address-space limit gives 4 GiB.
        if (::getrlimit(resource, &bound) == 0 && bound.rlim_cur != RLIM_INFINITY)
            limit = std::min<std::uint64_t>(limit, bound.rlim_cur);
    }
    return limit;
}

#if defined(__linux__)

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
}

std::size_t mappedBlockUnit() { return kHugePage; }

void* mapBlock(std::size_t size) {
    // One huge page more, with the ends cut off, so that the block starts on a
    // huge-page boundary.
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    // Rounds up to the next 2 MiB boundary. For a 4 MiB block mapped at 3 MiB, the mapping ends at
    // 9 MiB and the block starts at 4 MiB, so 1 MiB is cut off in front and 1 MiB behind.
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = start + size + kHugePage - (aligned + size);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Advice only: without huge pages the block works the same, with more faults.
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void* remapBlock(void* data, std::size_t oldBytes, std::size_t newBytes) {
    // The block may move, so after a success the caller must use the returned address and drop the
    // old one.
    void* moved = ::mremap(data, oldBytes, newBytes, MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
}

void unmapBlock(void* data, std::size_t bytes) noexcept { ::munmap(data, bytes); }

void adviseHugePages(void* data, std::size_t bytes) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down: a range from 1 to 7 MiB advises 2 to 6 MiB, and one
    // without a whole huge page advises nothing.
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
    if (data != nullptr && last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

bool populatePages(void* data, std::size_t bytes) {
#ifndef MADV_POPULATE_WRITE
// Defined here for system headers that lack it. A kernel that does not know the advice refuses it,
// and the function returns false.
#define MADV_POPULATE_WRITE 23
#endif
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    return last > first && ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE) == 0;
}

void discardPages(void* data, std::size_t bytes) {
    // Inward rounding spares data that shares a huge page with the range's ends. The dropped pages
    // of a mapBlock block read as zeros when next touched.
    const auto from = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

void keepFreedMemoryForReuse() {
    // With no separate mappings allowed, malloc takes large requests from the heap too, and the
    // heap's top is trimmed only once more than 1 GiB lies free there.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

#else

// Other POSIX systems: every block from the heap, and no advice.
std::size_t mappedBlockUnit() { return 0; }
void* mapBlock(std::size_t) { return nullptr; }
void* remapBlock(void*, std::size_t, std::size_t) { return nullptr; }
void unmapBlock(void*, std::size_t) noexcept {}
void adviseHugePages(void*, std::size_t) {}
bool populatePages(void*, std::size_t) { return false; }
void discardPages(void*, std::size_t) {}
void keepFreedMemoryForReuse() {}

#endif

}  // namespace vorlan::platform
