/*
 * Holds a POSIX descriptor in a move-only object and reads from it at the current position or at a
 * given offset. Both reads run through one helper that bounds the request and retries after
 * signals. Failures come back through the `error` argument, which a success clears.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/system_error.h"

namespace vorlan::platform {

InputFile::~InputFile() {
    if (m_handle != kClosed) ::close(static_cast<int>(m_handle));
}

// The source is left at kClosed, so its destructor does not close the descriptor a second time.
InputFile::InputFile(InputFile&& other) noexcept : m_handle(std::exchange(other.m_handle, kClosed)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    // Without this test a self-assignment would close the descriptor and then keep its stale
    // number.
    if (this != &other) {
        if (m_handle != kClosed) ::close(static_cast<int>(m_handle));
        m_handle = std::exchange(other.m_handle, kClosed);
    }
    return *this;
}

InputFile InputFile::open(const std::string& path, std::error_code& error) {
    InputFile file;
    // Non-blocking open so that a FIFO without a writer cannot hang it; reads
    // block again afterwards.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = lastError();
        return file;
    }
    file.m_handle = fd;
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    error.clear();
    return file;
}

FileStatus InputFile::status(std::error_code& error) const {
    FileStatus result;
    struct stat info {};
    // Asks the descriptor, not the path, so the answer is about the opened file even if its name
    // leads elsewhere by now.
    if (::fstat(static_cast<int>(m_handle), &info) != 0) {
        error = lastError();
        return result;
    }
    error.clear();
    result.kind = S_ISREG(info.st_mode) ? FileKind::Regular : S_ISDIR(info.st_mode) ? FileKind::Folder : FileKind::Other;
    result.size = result.kind == FileKind::Regular ? static_cast<std::uint64_t>(info.st_size) : 0;
    result.identity = {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return result;
}

namespace {

// Reads at most 1 GiB through `call` (read or pread), again after a signal.
template <typename Call>
std::size_t readOnce(std::size_t size, std::error_code& error, Call call) {
    for (;;) {
        // A request for 3 GiB asks for 1 GiB, so a caller must expect a short count and call again
        // for the rest.
        const ssize_t n = call(size < (std::size_t(1) << 30) ? size : std::size_t(1) << 30);
        if (n >= 0) {
            // The end of the file also comes here: 0 with `error` cleared, which tells it from a
            // failure.
            error.clear();
            return static_cast<std::size_t>(n);
        }
        if (errno == EINTR) continue;
        error = lastError();
        return 0;
    }
}

}  // namespace

std::size_t InputFile::read(void* buffer, std::size_t size, std::error_code& error) {
    const int fd = static_cast<int>(m_handle);
    return readOnce(size, error, [&](std::size_t want) { return ::read(fd, buffer, want); });
}

std::size_t InputFile::readAt(void* buffer, std::size_t size, std::uint64_t offset, std::error_code& error) {
    const int fd = static_cast<int>(m_handle);
    // pread leaves the descriptor's position alone, so a sequence of read calls is not disturbed.
    return readOnce(size, error, [&](std::size_t want) { return ::pread(fd, buffer, want, static_cast<off_t>(offset)); });
}

std::FILE* openStdioFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::filesystem::path filePath(const std::string& path) { return std::filesystem::path(path); }

bool narrowNamesOpenEveryFile() { return true; }

}  // namespace vorlan::platform
