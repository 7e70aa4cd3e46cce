// Files read by name: names are UTF-8 on every system (Windows opens them by
// their UTF-16 form), and what is read is the file's bytes, unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace vorlan::platform {

enum class FileKind { Regular, Folder, Other };

// Which file a name or handle leads to: equal for the same file, whatever the
// names (device and inode; on Windows the volume and the file index).
struct FileIdentity {
    bool known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
    FileKind kind = FileKind::Other;
    // A regular file's size in bytes; 0 for other kinds.
    std::uint64_t size = 0;
    FileIdentity identity;
};

// A file open for reading, closed with the object.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens `path` for reading. Other programs may read the file meanwhile but
    // not write it where the system can refuse that (Windows: the open fails
    // while a writer holds the file). A FIFO without a writer does not block
    // the open. A folder opens where the system allows (POSIX), and its
    // status says so.
    static InputFile open(const std::string& path, std::error_code& error);

    bool isOpen() const { return m_handle != kClosed; }
    FileStatus status(std::error_code& error) const;
    // Reads at most `size` bytes; 0 at the end of the file (or with `error`).
    std::size_t read(void* buffer, std::size_t size, std::error_code& error);
    // The same from `offset` on, for a regular file.
    std::size_t readAt(void* buffer, std::size_t size, std::uint64_t offset, std::error_code& error);

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t m_handle = kClosed;
};

// Opens a file as std::fopen does, by its UTF-8 name; nullptr with errno set.
std::FILE* openStdioFile(const std::string& path, const char* mode);

// The UTF-8 name as the standard library's file streams take it
// (std::ifstream(filePath(name))).
std::filesystem::path filePath(const std::string& path);

// True where a library's own open of a narrow (char) name reaches every file:
// POSIX systems, whose names are bytes. On Windows such a name passes through
// the ANSI code page, so the libraries are handed the file's bytes instead.
bool narrowNamesOpenEveryFile();

}  // namespace vorlan::platform
