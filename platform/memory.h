// Memory the program asks the system for directly: how much it can hold, and
// the large blocks of convert/block_memory.h. On Linux large blocks are their
// own mappings, 2 MiB-aligned and offered for transparent huge pages; where a
// system has no such thing (Windows) every block comes from the heap and the
// page advice does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlan::platform {

// The most one file may hold to be read whole: the physical memory, or a
// lower limit set on the process (address space, data).
std::uint64_t holdableBytes();

// The size from which blocks are mapped, and to whose multiples they are
// rounded; 0 where every block comes from the heap.
std::size_t mappedBlockUnit();
// A block of `bytes` (a multiple of the unit) aligned to the unit; nullptr
// when the memory cannot be had.
void* mapBlock(std::size_t bytes);
// Grows or shrinks a mapped block, moving its pages; nullptr when it cannot
// (the old block is then intact).
void* remapBlock(void* data, std::size_t oldBytes, std::size_t newBytes);
void unmapBlock(void* data, std::size_t bytes) noexcept;

// Advice only: the whole huge pages inside [data, data + bytes) may back it.
void adviseHugePages(void* data, std::size_t bytes);
// Makes the pages of [data, data + bytes) resident at once; false when the
// system cannot (the caller then touches them itself).
bool populatePages(void* data, std::size_t bytes);
// Gives the pages of [data, data + bytes) back; their contents are lost.
// Only for memory of mapBlock; does nothing where blocks are not mapped.
void discardPages(void* data, std::size_t bytes);

// Keeps freed heap memory for reuse instead of returning it to the system.
void keepFreedMemoryForReuse();

}  // namespace vorlan::platform
