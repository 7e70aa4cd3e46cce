// Memory blocks for the large lists and buffers of the program (the line list,
// the memory stream, the mesh model's lists): small ones from malloc, large
// ones (Linux) as their own mappings, 2 MiB-aligned and offered to the kernel
// for transparent huge pages. Fresh memory faults once per page on first
// touch; with huge pages that is one fault per 2 MiB instead of per 4 KiB
// (bench/convert and bench/model show the difference).
//
// A block's size decides how it was made, so every call takes the size the
// block was made with: the `bytes` given to allocateBlock, or the capacity
// that resizeBlock reported.
#pragma once

#include <cstddef>
#include <new>

namespace vorlan {

// Throws std::bad_alloc. Memory is not initialised.
void* allocateBlock(std::size_t bytes);

// Resizes the block at `data` (nullptr for none) of `oldBytes`, whose first
// `usedBytes` are kept, to at least `newBytes` (0 frees it). Returns the block
// and sets `newBytes` to the capacity it really has. Throws std::bad_alloc when
// the memory cannot be had; the old block is then intact.
void* resizeBlock(void* data, std::size_t oldBytes, std::size_t usedBytes, std::size_t& newBytes);

void freeBlock(void* data, std::size_t bytes) noexcept;

// Gives back to the system the memory of the bytes [first, last) of a block of
// `bytes` that its owner will not read again before it writes them, so a list
// read once from front to back can shrink as it is read. Only whole huge pages
// of a mapped block go, which then read as zero; smaller blocks keep
// everything. Advice only: the block stays valid and is freed as before.
void discardBlockRange(void* data, std::size_t bytes, std::size_t first, std::size_t last) noexcept;

// Offers the whole huge pages inside memory that is about to be filled (a
// std::vector's, say) to the kernel. Advice only; does nothing elsewhere.
void adviseHugePages(void* data, std::size_t bytes);

// Keeps freed buffers in the heap rather than returning them to the system, so
// the successive whole-model buffers of an open (text, mesh, drawing, the
// driver's copies) reuse pages already touched; first touches of fresh memory
// are slow. The first frame of a million-quad model comes about twice as fast
// (bench_viewer_fps, against VIEWER_FPS_DEFAULT_HEAP=1, which leaves the heap
// as it is). The price: up to 1 GiB of freed heap is kept for the next use.
// Does nothing where the C library has no such settings.
void keepFreedMemoryForReuse();

// A standard allocator on these blocks, for std::vector.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocateBlock(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { freeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace vorlan
