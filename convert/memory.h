// Large allocations for the line list. Freshly allocated memory is slow to
// touch the first time (a page fault for every 4 KiB); blocks of 2 MiB and more
// are therefore mapped 2 MiB-aligned and offered to the kernel for transparent
// huge pages, which makes that first touch several times faster.
#pragma once

#include <cstddef>
#include <new>

namespace vorlan::detail {

// Throws std::bad_alloc. Memory is not initialised.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* memory, std::size_t bytes) noexcept;

template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { freeLarge(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace vorlan::detail
