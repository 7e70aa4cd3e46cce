#include "convert/text_file.h"

#include <fcntl.h>
#include <sys/resource.h>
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

// Finds where the text ends at a zero character: a zero byte, or in UTF-16 a
// zero code unit. Fed the bytes as they arrive; remembers how far it looked.
class ZeroFinder {
public:
    // Looks at [0, used); true once the end is known.
    bool look(const unsigned char* bytes, std::size_t used, bool complete) {
        if (found) return true;
        if (m_marking == Marking::Undecided) {
            m_marking = markingOf(bytes, used, complete);
            if (m_marking == Marking::Undecided) return false;
            m_next = m_marking == Marking::Utf16 ? 2 : 0;
        }
        if (m_marking == Marking::Utf16) {
            for (; m_next + 1 < used; m_next += 2) {
                if (bytes[m_next] == 0 && bytes[m_next + 1] == 0) return stopAt(m_next);
            }
            return false;
        }
        if (m_next < used) {
            if (const void* zero = std::memchr(bytes + m_next, 0, used - m_next))
                return stopAt(static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - bytes));
            m_next = used;
        }
        return false;
    }
    // A UTF-8 file's text is judged whole (one invalid byte anywhere empties
    // it), so its reading cannot stop at the zero byte.
    bool endsReading() const { return found && m_marking != Marking::Utf8; }

    bool found = false;
    std::size_t offset = 0;

private:
    bool stopAt(std::size_t at) {
        found = true;
        offset = at;
        return true;
    }
    Marking m_marking = Marking::Undecided;
    std::size_t m_next = 0;
};

// The most a regular file may hold to be read: the physical memory, or the
// address-space or data limit when one is set lower.
std::uint64_t holdableBytes() {
    std::uint64_t limit = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit bound {};
        if (::getrlimit(resource, &bound) == 0 && bound.rlim_cur != RLIM_INFINITY)
            limit = std::min<std::uint64_t>(limit, bound.rlim_cur);
    }
    return limit;
}

std::shared_ptr<ByteBlock> readWholeFile(const std::string& fileName, ZeroFinder& zero) {
    struct stat info {};
    FileHandle file(detail::openTextFile(fileName, info));
    const bool regular = S_ISREG(info.st_mode);
    std::size_t capacity = regular ? static_cast<std::size_t>(info.st_size) : 0;
    auto block = std::make_shared<ByteBlock>(capacity + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == block->capacity()) {
            if (!regular && used > kMaxStreamedInput)
                throw openError(fileName, "It is no regular file and goes on past " +
                                                  std::to_string(kMaxStreamedInput) +
                                                  " bytes, the most this program reads from one");
            // The file grew while it was read, or is no regular file: keep reading to its end.
            std::size_t grown = std::max<std::size_t>(block->capacity() * 2, 64 * 1024);
            if (!regular) grown = std::min<std::size_t>(grown, kMaxStreamedInput + 1);
            auto bigger = std::make_shared<ByteBlock>(grown);
            std::memcpy(bigger->data(), block->data(), used);
            block = std::move(bigger);
        }
        const ssize_t n = ::read(file.get(), block->data() + used, std::min<std::size_t>(block->capacity() - used, 1u << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw openError(fileName, errno);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        // Past a zero character nothing more belongs to the text.
        if (zero.look(reinterpret_cast<const unsigned char*>(block->data()), used, false) && zero.endsReading()) break;
    }
    zero.look(reinterpret_cast<const unsigned char*>(block->data()), used, true);
    block->used = used;
    return block;
}

void readInto(LineList& lines, const std::string& fileName, bool normalise, TextReadNotes* notes) {
    ZeroFinder zero;
    auto block = readWholeFile(fileName, zero);
    LineList fresh;
    const bool valid = detail::decodeTextBlock(LineListAccess::storage(fresh), std::move(block), normalise);
    lines = std::move(fresh);
    if (notes == nullptr) return;
    *notes = {};
    notes->InvalidUtf8AfterBom = !valid;
    notes->EndedAtZeroByte = valid && zero.found;
    notes->ZeroByteOffset = zero.offset;
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& fileName) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::min<std::size_t>(size, 1u << 30));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw writeError(fileName, errno);
        }
        if (n == 0) throw writeError(fileName, ENOSPC);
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

// Encodes the lines in pieces through one reused buffer into `sink`.
void encodeInPieces(const LineList& lines, const TextSink& sink) {
    constexpr std::size_t kBufferSize = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    char* out = buffer.get();
    char* const limit = buffer.get() + kBufferSize;
    const auto* storage = LineListAccess::storage(lines);
    const std::size_t count = storage != nullptr ? storage->lines.size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = storage->lines[i].view();
        if (static_cast<std::size_t>(limit - out) < line.size() + 2) {
            sink(std::string_view(buffer.get(), static_cast<std::size_t>(out - buffer.get())));
            out = buffer.get();
            if (line.size() + 2 > kBufferSize) {
                std::string big(line.size() + 2, '\0');
                char* bigEnd = detail::encodeLine(line, big.data());
                sink(std::string_view(big.data(), static_cast<std::size_t>(bigEnd - big.data())));
                continue;
            }
        }
        out = detail::encodeLine(line, out);
    }
    sink(std::string_view(buffer.get(), static_cast<std::size_t>(out - buffer.get())));
}

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Writing straight into the target, for targets that are no regular file (a
// device such as /dev/null, a FIFO): they cannot be replaced by a rename.
void writeInPlace(const std::string& fileName, const TextProducer& produce) {
    FileHandle file(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0) throw createError(fileName, errno);
    produce([&](std::string_view bytes) { writeAll(file.get(), bytes.data(), bytes.size(), fileName); });
    if (::close(file.release()) != 0) throw writeError(fileName, errno);
}

// An unnamed file in `folder` (O_TMPFILE), or -1 where the filesystem or the
// system does not offer one.
int openUnnamed(const std::string& folder) {
#if defined(O_TMPFILE)
    // It is named later through /proc/self/fd; without /proc it could not be.
    if (::access("/proc/self/fd", X_OK) != 0) return -1;
    return ::open(folder.empty() ? "." : folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
#else
    (void)folder;
    return -1;
#endif
}

// Gives the unnamed file `fd` the name `name`; false when that cannot be done.
bool nameUnnamed(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

namespace detail {

int openTextFile(const std::string& fileName, struct stat& info) {
    // Non-blocking open so that a FIFO without a writer cannot hang the open.
    FileHandle file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) throw openError(fileName, errno);
    if (::fstat(file.get(), &info) != 0) throw openError(fileName, errno);
    if (S_ISDIR(info.st_mode)) throw openError(fileName, EISDIR);
    const int status = ::fcntl(file.get(), F_GETFL);
    if (status >= 0) ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK);
    if (S_ISREG(info.st_mode)) {
        const std::uint64_t holdable = holdableBytes();
        if (static_cast<std::uint64_t>(info.st_size) >= holdable)
            throw openError(fileName, "The file is " + std::to_string(info.st_size) +
                                              " bytes, more than this program can hold (" + std::to_string(holdable) +
                                              " bytes)");
    }
    return file.release();
}

void readNormalisedTextLines(LineList& lines, const std::string& fileName, TextReadNotes* notes) {
    readInto(lines, fileName, /*normalise=*/true, notes);
}

}  // namespace detail

void ReadTextLines(LineList& lines, const std::string& fileName, TextReadNotes* notes) {
    readInto(lines, fileName, /*normalise=*/false, notes);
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
    writeTextFile(fileName, [&](const TextSink& sink) { encodeInPieces(lines, sink); });
}

void writeTextFile(const std::string& fileName, const TextProducer& produce) {
    if (fileName.empty() || fileName.find('\0') != std::string::npos) throw createError(fileName, ENOENT);
    std::string target = fileName;
    struct stat link {};
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // Writing through a link replaces the file it points to, not the link.
        char* resolved = ::realpath(fileName.c_str(), nullptr);
        if (resolved == nullptr) return writeInPlace(fileName, produce);
        target = resolved;
        std::free(resolved);
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) throw createError(fileName, EISDIR);
    if (exists && !S_ISREG(existing.st_mode)) return writeInPlace(fileName, produce);
    // A file that could not be opened for writing must not be replaced either.
    if (exists && ::access(target.c_str(), W_OK) != 0) throw createError(fileName, errno);

    const std::string folder = ExtractFilePath(target);
    const std::string base = baseName(target);
    std::random_device seedSource;
    std::mt19937_64 random(seedSource() ^ static_cast<std::uint64_t>(::getpid()));
    auto tempName = [&] {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        return folder + "." + base.substr(0, 200) + suffix;
    };
    // The text goes into an unnamed file where the filesystem allows, so a kill
    // during the write leaves nothing behind; otherwise into a named temporary.
    std::string temp;
    int fd = openUnnamed(folder);
    const bool unnamed = fd >= 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = tempName();
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw createError(fileName, errno);
    FileHandle file(fd);
    auto discard = [&] {
        ::close(file.release());
        if (!temp.empty()) ::unlink(temp.c_str());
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
            if (::fchmod(file.get(), wanted) != 0) throw createError(fileName, errno);
            struct stat made {};
            if (::fstat(file.get(), &made) != 0) throw createError(fileName, errno);
            if ((made.st_mode & 07777) != wanted) throw createError(fileName, EPERM);
        }
        EarlyWriteback writeback(file.get());
        produce([&](std::string_view bytes) {
            writeAll(file.get(), bytes.data(), bytes.size(), fileName);
            writeback.written(bytes.size());
        });
        if (::fsync(file.get()) != 0) throw writeError(fileName, errno);
        // Named only now, complete and flushed; the name lives until the rename
        // just below.
        if (unnamed) {
            for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
                const std::string candidate = tempName();
                if (nameUnnamed(file.get(), candidate)) temp = candidate;
                else if (errno != EEXIST) throw createError(fileName, errno);
            }
            if (temp.empty()) throw createError(fileName, EEXIST);
        }
    } catch (...) {
        discard();
        throw;
    }
    if (::close(file.release()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw writeError(fileName, error);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw createError(fileName, error);
    }
    // Makes the rename itself durable; a folder that cannot be synced changes nothing.
    FileHandle directory(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

void WriteFileBytes(std::string_view bytes, const std::string& fileName) {
    writeTextFile(fileName, [bytes](const TextSink& sink) { sink(bytes); });
}

}  // namespace vorlan
