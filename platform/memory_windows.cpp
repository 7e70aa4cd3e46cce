#include "platform/memory.h"

#include <windows.h>

namespace vorlan::platform {

std::uint64_t holdableBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return ~std::uint64_t{0};
    // The physical memory, or the process's address space where that is less.
    return status.ullTotalPhys < status.ullTotalVirtual ? status.ullTotalPhys : status.ullTotalVirtual;
}

// Every block comes from the heap: the system offers no transparent huge
// pages, and the large-page privilege is not given to ordinary users.
std::size_t mappedBlockUnit() { return 0; }
void* mapBlock(std::size_t) { return nullptr; }
void* remapBlock(void*, std::size_t, std::size_t) { return nullptr; }
void unmapBlock(void*, std::size_t) noexcept {}
void adviseHugePages(void*, std::size_t) {}
bool populatePages(void*, std::size_t) { return false; }
void discardPages(void*, std::size_t) {}
// The heap keeps what it likes; there is no setting to change.
void keepFreedMemoryForReuse() {}

}  // namespace vorlan::platform
