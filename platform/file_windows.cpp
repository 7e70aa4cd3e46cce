/*
 * Keeps a Win32 handle in a move-only object and turns UTF-8 names into wide ones before they
 * reach the system. Both reads go through one helper, which is told the failure code that means
 * the end of the data for that kind of read. A success clears `error`, so a count of 0 with no
 * error is the end.
 */
#include "platform/file.h"

#include <windows.h>

#include <utility>

#include "platform/system_error.h"
#include "platform/private/wide_windows.h"

namespace vorlan::platform {

namespace {

// The handle is stored as an integer, and kClosed (-1) has the same value as INVALID_HANDLE_VALUE.
HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

InputFile::~InputFile() {
    if (m_handle != kClosed) ::CloseHandle(handleOf(m_handle));
}

// Emptying the source leaves one owner, so the handle is closed once.
InputFile::InputFile(InputFile&& other) noexcept : m_handle(std::exchange(other.m_handle, kClosed)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        if (m_handle != kClosed) ::CloseHandle(handleOf(m_handle));
        m_handle = std::exchange(other.m_handle, kClosed);
    }
    return *this;
}

InputFile InputFile::open(const std::string& path, std::error_code& error) {
    InputFile file;
    // Shared with readers only: the open fails while another program holds
    // the file open for writing, so a half-written file is not taken.
    const HANDLE handle = ::CreateFileW(windows::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = lastError();
        return file;
    }
    file.m_handle = reinterpret_cast<std::intptr_t>(handle);
    error.clear();
    return file;
}

FileStatus InputFile::status(std::error_code& error) const {
    FileStatus result;
    error.clear();
    const HANDLE handle = handleOf(m_handle);
    // A pipe or character device returns here as Other, with size 0 and no known identity, and
    // without an error.
    if (::GetFileType(handle) != FILE_TYPE_DISK) return result;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        error = lastError();
        return result;
    }
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    result.kind = folder ? FileKind::Folder : FileKind::Regular;
    // The size comes in two 32-bit halves: high 1 and low 0 make 4 GiB.
    if (!folder) result.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    result.identity = {true, info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return result;
}

namespace {

// One ReadFile of at most 1 GiB; `ended` is the failure that only means the end.
std::size_t readOnce(HANDLE file, void* buffer, std::size_t size, OVERLAPPED* at, DWORD ended, std::error_code& error) {
    DWORD got = 0;
    // ReadFile counts in 32 bits. Without the cap a size of 4 GiB would be cut to 0 and the result
    // would look like the end of the file.
    const DWORD want = static_cast<DWORD>(size < (std::size_t(1) << 30) ? size : std::size_t(1) << 30);
    if (!::ReadFile(file, buffer, want, &got, at)) {
        if (::GetLastError() == ended) {
            error.clear();
            return 0;
        }
        error = lastError();
        return 0;
    }
    error.clear();
    return got;
}

}  // namespace

std::size_t InputFile::read(void* buffer, std::size_t size, std::error_code& error) {
    // A pipe whose writer has gone has simply ended.
    return readOnce(handleOf(m_handle), buffer, size, nullptr, ERROR_BROKEN_PIPE, error);
}

std::size_t InputFile::readAt(void* buffer, std::size_t size, std::uint64_t offset, std::error_code& error) {
    // The handle was opened for synchronous use, so this structure just supplies the offset and
    // ReadFile still finishes before it returns. Unlike pread it moves the file position, so a
    // later read goes on from where this one ended.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return readOnce(handleOf(m_handle), buffer, size, &at, ERROR_HANDLE_EOF, error);
}

std::filesystem::path filePath(const std::string& path) { return std::filesystem::path(windows::widen(path)); }

bool narrowNamesOpenEveryFile() { return false; }

std::FILE* openStdioFile(const std::string& path, const char* mode) {
    return ::_wfopen(windows::widen(path).c_str(), windows::widen(mode).c_str());
}

}  // namespace vorlan::platform
