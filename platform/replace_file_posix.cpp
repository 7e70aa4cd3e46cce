#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <utility>

#include "platform/system_error.h"

namespace vorlan::platform {

namespace {

// "/a/b/" of "/a/b/c": where the temporary goes, so the rename stays on one
// file system.
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// ".<name>.<12 hex digits>.tmp" beside `target`: hidden, and never a name a
// user would pick.
class TemporaryNames {
public:
    explicit TemporaryNames(const std::string& target)
        : m_prefix(folderOf(target) + "." + target.substr(target.rfind('/') + 1).substr(0, 200)),
          m_random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())) {}
    std::string next() {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", static_cast<unsigned long long>(m_random() & 0xFFFFFFFFFFFFULL));
        return m_prefix + suffix;
    }

private:
    std::string m_prefix;
    std::mt19937_64 m_random;
};

// An unnamed file in `folder` (O_TMPFILE), or -1 where the file system or the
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

// Starts writing back what has been written so far, so that the flush at the
// end finds little left to do and the disk works while the text is encoded.
class EarlyWriteback {
public:
    void written(int fd, std::size_t bytes) {
#if defined(__linux__)
        m_pending += bytes;
        if (m_pending < kStep) return;
        ::sync_file_range(fd, static_cast<off_t>(m_done), static_cast<off_t>(m_pending), SYNC_FILE_RANGE_WRITE);
        m_done += m_pending;
        m_pending = 0;
#else
        (void)fd;
        (void)bytes;
#endif
    }

private:
    static constexpr std::size_t kStep = std::size_t(8) << 20;
    std::size_t m_done = 0;
    std::size_t m_pending = 0;
};

bool fail(ReplaceFailure& failure, ReplaceFailure::Step step, std::error_code error) {
    failure = {step, error};
    return false;
}

}  // namespace

struct FileReplacement::State {
    std::string target;
    int fd = -1;
    // Written straight into the target: it cannot be replaced by a rename.
    bool inPlace = false;
    bool unnamed = false;
    std::string temporary;
    EarlyWriteback writeback;

    void discard() noexcept {
        if (fd >= 0) ::close(std::exchange(fd, -1));
        if (!temporary.empty()) ::unlink(std::exchange(temporary, std::string()).c_str());
    }
};

FileReplacement::FileReplacement(std::string target) : m_state(std::make_unique<State>()) {
    m_state->target = std::move(target);
}

FileReplacement::~FileReplacement() {
    if (m_state) m_state->discard();
}

bool FileReplacement::begin(ReplaceFailure& failure) {
    using Step = ReplaceFailure::Step;
    State& s = *m_state;
    const std::string name = s.target;
    if (name.empty() || name.find('\0') != std::string::npos) return fail(failure, Step::Create, errnoError(ENOENT));
    struct stat link {};
    if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        // Writing through a link replaces the file it points to, not the link.
        char* resolved = ::realpath(name.c_str(), nullptr);
        if (resolved == nullptr) {
            s.inPlace = true;
        } else {
            s.target = resolved;
            std::free(resolved);
        }
    }
    struct stat existing {};
    const bool exists = !s.inPlace && ::stat(s.target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return fail(failure, Step::Create, errnoError(EISDIR));
    if (s.inPlace || (exists && !S_ISREG(existing.st_mode))) {
        s.inPlace = true;
        s.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (s.fd < 0) return fail(failure, Step::Create, lastError());
        return true;
    }
    // A file that could not be opened for writing must not be replaced either.
    if (exists && ::access(s.target.c_str(), W_OK) != 0) return fail(failure, Step::Create, lastError());

    // The text goes into an unnamed file where the file system allows, so a
    // kill during the write leaves nothing behind; otherwise into a named
    // temporary.
    s.fd = openUnnamed(folderOf(s.target));
    s.unnamed = s.fd >= 0;
    TemporaryNames names(s.target);
    for (int attempt = 0; attempt < 100 && s.fd < 0; ++attempt) {
        s.temporary = names.next();
        s.fd = ::open(s.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (s.fd < 0) {
            const std::error_code error = lastError();
            s.temporary.clear();
            if (error != std::errc::file_exists) return fail(failure, Step::Create, error);
        }
    }
    if (s.fd < 0) return fail(failure, Step::Create, errnoError(EEXIST));
    if (exists) {
        // The replacement keeps the owner where allowed.
        if (::fchown(s.fd, existing.st_uid, existing.st_gid) != 0) {
            // Not the owner: the file becomes the writer's, as a new file would.
        }
        // The permission bits it must keep. chmod drops the set-group-ID bit
        // without an error when the writer is not in the file's group, so the
        // bits are read back: a replacement that lost one is refused.
        const mode_t wanted = existing.st_mode & 07777;
        if (::fchmod(s.fd, wanted) != 0) return fail(failure, Step::Create, lastError());
        struct stat made {};
        if (::fstat(s.fd, &made) != 0) return fail(failure, Step::Create, lastError());
        if ((made.st_mode & 07777) != wanted) return fail(failure, Step::Create, errnoError(EPERM));
    }
    return true;
}

bool FileReplacement::write(std::string_view bytes, ReplaceFailure& failure) {
    State& s = *m_state;
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(s.fd, data, size < (std::size_t(1) << 30) ? size : std::size_t(1) << 30);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(failure, ReplaceFailure::Step::Write, lastError());
        }
        if (n == 0) return fail(failure, ReplaceFailure::Step::Write, errnoError(ENOSPC));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    if (!s.inPlace) s.writeback.written(s.fd, bytes.size());
    return true;
}

bool FileReplacement::commit(ReplaceFailure& failure) {
    using Step = ReplaceFailure::Step;
    State& s = *m_state;
    if (s.inPlace) {
        if (::close(std::exchange(s.fd, -1)) != 0) return fail(failure, Step::Write, lastError());
        return true;
    }
    if (::fsync(s.fd) != 0) return fail(failure, Step::Write, lastError());
    // Named only now, complete and flushed; the name lives until the rename.
    if (s.unnamed) {
        TemporaryNames names(s.target);
        for (int attempt = 0; attempt < 100 && s.temporary.empty(); ++attempt) {
            const std::string candidate = names.next();
            if (nameUnnamed(s.fd, candidate)) s.temporary = candidate;
            else if (errno != EEXIST) return fail(failure, Step::Create, lastError());
        }
        if (s.temporary.empty()) return fail(failure, Step::Create, errnoError(EEXIST));
    }
    if (::close(std::exchange(s.fd, -1)) != 0) return fail(failure, Step::Write, lastError());
    const std::string temporary = std::exchange(s.temporary, std::string());
    if (const std::error_code error = commitReplacement(temporary, s.target))
        return fail(failure, Step::Create, error);
    return true;
}

std::string createTemporaryBeside(const std::string& target, std::error_code& error) {
    TemporaryNames names(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = names.next();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            error.clear();
            return name;
        }
        error = lastError();
        if (error != std::errc::file_exists) return {};
    }
    return {};
}

std::error_code commitReplacement(const std::string& temporary, const std::string& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::error_code error = lastError();
        ::unlink(temporary.c_str());
        return error;
    }
    // Makes the rename itself durable; a folder that cannot be synced changes nothing.
    const std::string folder = folderOf(target);
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return {};
}

void removeTemporary(const std::string& temporary) noexcept { ::unlink(temporary.c_str()); }

}  // namespace vorlan::platform
