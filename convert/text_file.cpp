#include "convert/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include "convert/encoding.h"
#include "convert/error.h"
#include "convert/line_storage.h"
#include "convert/path_rules.h"
#include "convert/text_detail.h"

namespace vorlan {

namespace {

class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

std::shared_ptr<ByteBlock> readWholeFile(const std::string& fileName) {
    // Non-blocking open so that a FIFO without a writer cannot hang the open.
    FileHandle file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) throw fileOpenError(fileName, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw fileOpenError(fileName, errno);
    if (S_ISDIR(info.st_mode)) throw fileOpenError(fileName, EISDIR);
    const int status = ::fcntl(file.get(), F_GETFL);
    if (status >= 0) ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK);

    std::size_t capacity = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    auto block = std::make_shared<ByteBlock>(capacity + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == block->capacity()) {
            // The file grew while it was read, or is no regular file: keep reading to its end.
            auto bigger = std::make_shared<ByteBlock>(std::max<std::size_t>(block->capacity() * 2, 64 * 1024));
            std::memcpy(bigger->data(), block->data(), used);
            block = std::move(bigger);
        }
        const ssize_t n = ::read(file.get(), block->data() + used, std::min<std::size_t>(block->capacity() - used, 1u << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw fileOpenError(fileName, errno);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    block->used = used;
    return block;
}

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min<std::size_t>(size, 1u << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw StreamWriteError("Stream write error");
        }
        if (n == 0) throw StreamWriteError("Stream write error");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Starts writing back what has been written so far, so that the flush at the
// end finds little left to do and the disk works while the text is encoded.
class EarlyWriteback {
public:
    explicit EarlyWriteback(int fd) : m_fd(fd) {}
    void written(std::size_t bytes) {
#if defined(__linux__)
        m_pending += bytes;
        if (m_pending < kStep) return;
        ::sync_file_range(m_fd, static_cast<off_t>(m_done), static_cast<off_t>(m_pending), SYNC_FILE_RANGE_WRITE);
        m_done += m_pending;
        m_pending = 0;
#else
        (void)bytes;
#endif
    }

private:
    static constexpr std::size_t kStep = std::size_t(8) << 20;
    int m_fd;
    std::size_t m_done = 0;
    std::size_t m_pending = 0;
};

// Encodes the lines in pieces through one reused buffer into `fd`.
void writeEncoded(const LineList& lines, int fd, EarlyWriteback* writeback = nullptr) {
    constexpr std::size_t kBufferSize = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    char* out = buffer.get();
    char* const limit = buffer.get() + kBufferSize;
    const auto* storage = LineListAccess::storage(lines);
    const std::size_t count = storage != nullptr ? storage->lines.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = storage->lines[i].view();
        if (static_cast<std::size_t>(limit - out) < line.size() + 2) {
            writeAll(fd, buffer.get(), static_cast<std::size_t>(out - buffer.get()));
            if (writeback != nullptr) writeback->written(static_cast<std::size_t>(out - buffer.get()));
            out = buffer.get();
            if (line.size() + 2 > kBufferSize) {
                std::string big(line.size() + 2, '\0');
                char* bigEnd = detail::encodeLine(line, big.data());
                writeAll(fd, big.data(), static_cast<std::size_t>(bigEnd - big.data()));
                continue;
            }
        }
        out = detail::encodeLine(line, out);
    }
    writeAll(fd, buffer.get(), static_cast<std::size_t>(out - buffer.get()));
}

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Writing straight into the target, for targets that are no regular file (a
// device such as /dev/null, a FIFO): they cannot be replaced by a rename.
void writeInPlace(const LineList& lines, const std::string& fileName) {
    FileHandle file(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) throw fileCreateError(fileName, errno);
    writeEncoded(lines, file.get());
    if (::close(file.release()) != 0) throw StreamWriteError("Stream write error");
}

}  // namespace

namespace detail {

void readNormalisedTextLines(LineList& lines, const std::string& fileName) {
    auto block = readWholeFile(fileName);
    LineList fresh;
    decodeTextBlock(LineListAccess::storage(fresh), std::move(block), /*normalise=*/true);
    lines = std::move(fresh);
}

}  // namespace detail

void ReadTextLines(LineList& lines, const std::string& fileName) {
    auto block = readWholeFile(fileName);
    LineList fresh;
    detail::decodeTextBlock(LineListAccess::storage(fresh), std::move(block), /*normalise=*/false);
    lines = std::move(fresh);
}

void WriteTextLines(const LineList& lines, TStream& stream) {
    auto* memory = dynamic_cast<TMemoryStream*>(&stream);
    if (memory == nullptr) {
        std::string bytes;
        encodeTextLines(lines, bytes);
        stream.Write(bytes.data(), bytes.size());
        return;
    }
    // Straight into the stream's memory: a whole model's text is then touched
    // once instead of being built in a string and copied.
    std::size_t bound = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) bound += lines[i].size() + 2;
    char* const start = reinterpret_cast<char*>(memory->BeginWrite(bound));
    char* p = start;
    for (std::size_t i = 0; i < lines.size(); ++i) p = detail::encodeLine(lines[i], p);
    memory->EndWrite(static_cast<std::size_t>(p - start));
}

void WriteTextLines(const LineList& lines, const std::string& fileName) {
    if (fileName.empty() || fileName.find('\0') != std::string::npos) throw fileCreateError(fileName, ENOENT);
    std::string target = fileName;
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // Writing through a link replaces the file it points to, not the link.
        char* resolved = ::realpath(fileName.c_str(), nullptr);
        if (resolved == nullptr) return writeInPlace(lines, fileName);
        target = resolved;
        std::free(resolved);
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw fileCreateError(fileName, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) return writeInPlace(lines, fileName);
    // A file that could not be opened for writing must not be replaced either.
    if (exists && ::access(target.c_str(), W_OK) != 0) throw fileCreateError(fileName, errno);

    const std::string folder = ExtractFilePath(target);
    const std::string base = baseName(target);
    std::random_device seedSource;
    std::mt19937_64 random(seedSource() ^ static_cast<std::uint64_t>(::getpid()));
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        temp = folder + "." + base.substr(0, 200) + suffix;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw fileCreateError(fileName, errno);
    FileHandle file(fd);
    auto discard = [&] {
        ::close(file.release());
        ::unlink(temp.c_str());
    };
    try {
        if (exists) {
            // The replacement keeps the owner where allowed.
            if (::fchown(file.get(), existing.st_uid, existing.st_gid) != 0) {
                // Not the owner: the file becomes the writer's, as a new file would.
            }
            // The permission bits it must keep. chmod drops the set-group-ID
            // bit without an error when the writer is not in the file's group,
            // so the bits are read back: a replacement that lost one is refused.
            const mode_t wanted = existing.st_mode & 07777;
            if (::fchmod(file.get(), wanted) != 0) throw fileCreateError(fileName, errno);
            struct stat made {};
            if (::fstat(file.get(), &made) != 0) throw fileCreateError(fileName, errno);
            if ((made.st_mode & 07777) != wanted) throw fileCreateError(fileName, EPERM);
        }
        EarlyWriteback writeback(file.get());
        writeEncoded(lines, file.get(), &writeback);
        if (::fsync(file.get()) != 0) throw StreamWriteError("Stream write error");
    } catch (...) {
        discard();
        throw;
    }
    if (::close(file.release()) != 0) {
        ::unlink(temp.c_str());
        throw StreamWriteError("Stream write error");
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw fileCreateError(fileName, error);
    }
    // Makes the rename itself durable; a folder that cannot be synced changes nothing.
    FileHandle directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

}  // namespace vorlan
