#include "platform/memory.h"

#include <windows.h>

namespace vorlan::platform {

std::uint64_t holdableBytes() {
    // Asked once, under the lock of a local static: the answer holds for the
    // whole run, and Wine's GlobalMemoryStatusEx answers all zeros to a thread
    // that asks while another's first question is under way (and to any in a
    // process started within a second of the tick count's wrap).
    static const std::uint64_t bytes = [] {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        if (!::GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0 || status.ullTotalVirtual == 0)
            return ~std::uint64_t{0};
        // The physical memory, or the process's address space where that is less.
        return status.ullTotalPhys < status.ullTotalVirtual ? status.ullTotalPhys : status.ullTotalVirtual;
    }();
    return bytes;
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
