#include "platform/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system_error.h"

namespace vorlan::platform {

namespace {

// "/a/b/" of "/a/b/c": where the temporary goes, so the rename stays on one
// file system.
std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// The part of the target's name that its temporaries carry.
std::string baseOf(const std::string& target) { return target.substr(target.rfind('/') + 1).substr(0, 200); }

constexpr std::size_t kRandomDigits = 12;
constexpr std::string_view kTemporaryEnd = ".tmp";

// ".<name>.<12 hex digits>.tmp" beside `target`: hidden, and never a name a
// user would pick.
class TemporaryNames {
public:
    explicit TemporaryNames(const std::string& target)
        : m_prefix(folderOf(target) + "." + baseOf(target)),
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

// Whether the folder entry `name` is one TemporaryNames makes for `base`.
bool isTemporaryName(std::string_view name, std::string_view base) {
    if (name.size() != 1 + base.size() + 1 + kRandomDigits + kTemporaryEnd.size()) return false;
    if (name[0] != '.' || name.substr(1, base.size()) != base || name[1 + base.size()] != '.') return false;
    if (name.substr(name.size() - kTemporaryEnd.size()) != kTemporaryEnd) return false;
    for (const char c : name.substr(2 + base.size(), kRandomDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A temporary belongs to a living writer exactly while that writer holds this
// lock on it: it is taken before the file has a name (an unnamed file) or
// right after it is made (see makeNamed), and held until the file has taken
// the target's place; the system lets go of it when the writer ends, however
// it ends. No age would do instead: a writer on a slow disk, or one stopped
// for a while, keeps its temporary for any time, while a killed writer's lock
// is gone at once. False when another holds it; true also where the file
// system has no locks, since no clean-up can take one there either.
bool holdAsOwn(int fd) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `name` still names the open file `fd`.
bool stillNamed(int fd, const std::string& name) {
    struct stat opened {}, named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && sameFile(opened, named);
}

// A new temporary beside `target`, made and held as this writer's own; -1
// with errno when none can be made. Between its making and its lock a
// clean-up may take it for a killed writer's: then another name is tried.
int makeNamed(const std::string& target, std::string& name) {
    TemporaryNames names(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = names.next();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            name.clear();
            return -1;
        }
        if (holdAsOwn(fd) && stillNamed(fd, name)) return fd;
        ::close(fd);
    }
    name.clear();
    errno = EEXIST;
    return -1;
}

// Whether the folder entry `name` is one TemporaryNames makes for any target.
bool isAnyTemporaryName(std::string_view name) {
    const std::size_t fixed = 1 + 1 + kRandomDigits + kTemporaryEnd.size();
    return name.size() > fixed && name[0] == '.' &&
           isTemporaryName(name, name.substr(1, name.size() - fixed));
}

// The temporaries' names each folder held when this process last read it. A
// save reads its folder again only when that is kRereadAfter ago: a batch
// writing thousands of files into one folder would otherwise read it once
// for each, and a long run still sees what killed writers left meanwhile.
class LeftoverNames {
public:
    static constexpr std::chrono::seconds kRereadAfter{10};

    // The names in `folder` that TemporaryNames makes for `base`; each must be
    // kept (keep) while it stays there.
    std::vector<std::string> take(const std::string& folder, const std::string& base) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Reading& reading = m_folders[folder];
        const auto now = std::chrono::steady_clock::now();
        if (!reading.read || now - reading.when >= kRereadAfter) {
            reading = {true, now, read(folder)};
        }
        std::vector<std::string> taken;
        auto& names = reading.names;
        for (auto it = names.begin(); it != names.end();) {
            if (isTemporaryName(*it, base)) {
                taken.push_back(std::move(*it));
                it = names.erase(it);
            } else {
                ++it;
            }
        }
        return taken;
    }

    void keep(const std::string& folder, std::string name) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_folders[folder].names.push_back(std::move(name));
    }

private:
    struct Reading {
        bool read = false;
        std::chrono::steady_clock::time_point when;
        std::vector<std::string> names;
    };

    static std::vector<std::string> read(const std::string& folder) {
        std::vector<std::string> names;
        DIR* const listing = ::opendir(folder.empty() ? "." : folder.c_str());
        if (listing == nullptr) return names;
        while (const dirent* entry = ::readdir(listing))
            if (isAnyTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
        ::closedir(listing);
        return names;
    }

    std::mutex m_mutex;
    std::map<std::string, Reading> m_folders;
};

LeftoverNames& leftoverNames() {
    static LeftoverNames names;
    return names;
}

// Whether the temporary `name` is a killed writer's (its lock can be taken),
// and then removes it. Only regular files; each is checked to be still the
// file opened when it goes: the 48 random bits make a new file of the same
// name meanwhile all but impossible.
enum class Leftover { Removed, Gone, Kept };
Leftover removeIfLeftover(const std::string& name) {
    struct stat named {};
    if (::lstat(name.c_str(), &named) != 0) return Leftover::Gone;
    if (!S_ISREG(named.st_mode)) return Leftover::Kept;
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(name.c_str(), O_RDONLY | kFlags);
    if (fd < 0) fd = ::open(name.c_str(), O_WRONLY | kFlags);
    if (fd < 0) return Leftover::Kept;
    struct stat opened {};
    Leftover outcome = Leftover::Kept;
    if (::fstat(fd, &opened) == 0 && sameFile(named, opened) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        stillNamed(fd, name) && ::unlink(name.c_str()) == 0)
        outcome = Leftover::Removed;
    ::close(fd);
    return outcome;
}

// Removes the temporaries of `target` that killed writers left behind. One
// that cannot be opened or removed, or a living writer's, stays; the save
// goes on either way.
void removeLeftovers(const std::string& target) {
    const std::string folder = folderOf(target);
    for (std::string& name : leftoverNames().take(folder, baseOf(target)))
        if (removeIfLeftover(folder + name) == Leftover::Kept) leftoverNames().keep(folder, std::move(name));
}

// Temporaries made for another writer (createTemporaryBeside), each held by
// a descriptor of this process until it is committed or removed.
class HeldTemporaries {
public:
    void add(const std::string& name, int fd) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_held.emplace_back(name, fd);
    }
    void release(const std::string& name) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_held.begin(); it != m_held.end(); ++it) {
            if (it->first != name) continue;
            ::close(it->second);
            m_held.erase(it);
            return;
        }
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::string, int>> m_held;
};

HeldTemporaries& heldTemporaries() {
    static HeldTemporaries held;
    return held;
}

// The flush a close runs, run while the descriptor stays open and holds its
// lock: its error is the one close would report.
bool flushAsClose(int fd) {
    const int copy = ::dup(fd);
    return copy >= 0 && ::close(copy) == 0;
}

// `temporary` takes the place of `target`; the temporary is removed when it cannot.
std::error_code renameIntoPlace(const std::string& temporary, const std::string& target) {
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::error_code error = lastError();
        ::unlink(temporary.c_str());
        return error;
    }
    return {};
}

// Makes a name made or replaced in `target`'s folder durable; a folder that
// cannot be synced changes nothing.
void syncFolderOf(const std::string& target) {
    const std::string folder = folderOf(target);
    const int directory = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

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
    // Whether the target existed at the start: an unnamed file for a new
    // target is named as the target itself.
    bool existed = false;
    std::string temporary;
    EarlyWriteback writeback;

    // The name goes first, while the lock still marks it as this writer's.
    void discard() noexcept {
        if (!temporary.empty()) ::unlink(std::exchange(temporary, std::string()).c_str());
        if (fd >= 0) ::close(std::exchange(fd, -1));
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
    // temporary, which a later save removes when a kill left it.
    s.existed = exists;
    s.fd = openUnnamed(folderOf(s.target));
    s.unnamed = s.fd >= 0;
    if (s.unnamed) holdAsOwn(s.fd);
    else s.fd = makeNamed(s.target, s.temporary);
    if (s.fd < 0) return fail(failure, Step::Create, lastError());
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
    removeLeftovers(s.target);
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
    // Everything that can fail or take long comes before the temporary has a
    // name. A kill between the two calls that name it and rename it over the
    // target leaves it behind, complete, until the next save there.
    if (::fsync(s.fd) != 0) return fail(failure, Step::Write, lastError());
    if (!flushAsClose(s.fd)) return fail(failure, Step::Write, lastError());
    if (s.unnamed) {
        // A new target is the unnamed file's first name, in one step; one
        // made meanwhile is replaced as usual.
        if (!s.existed) {
            if (nameUnnamed(s.fd, s.target)) {
                ::close(std::exchange(s.fd, -1));
                syncFolderOf(s.target);
                return true;
            }
            if (errno != EEXIST) return fail(failure, Step::Create, lastError());
        }
        TemporaryNames names(s.target);
        for (int attempt = 0; attempt < 100 && s.temporary.empty(); ++attempt) {
            const std::string candidate = names.next();
            if (nameUnnamed(s.fd, candidate)) s.temporary = candidate;
            else if (errno != EEXIST) return fail(failure, Step::Create, lastError());
        }
        if (s.temporary.empty()) return fail(failure, Step::Create, errnoError(EEXIST));
    }
    const std::error_code error = renameIntoPlace(std::exchange(s.temporary, std::string()), s.target);
    // Closed only now, holding the lock until the temporary is gone; its flush
    // ran above, so it has nothing left to report.
    ::close(std::exchange(s.fd, -1));
    if (error) return fail(failure, Step::Create, error);
    syncFolderOf(s.target);
    return true;
}

std::string createTemporaryBeside(const std::string& target, std::error_code& error) {
    std::string name;
    const int fd = makeNamed(target, name);
    if (fd < 0) {
        error = lastError();
        return {};
    }
    // Held until the commit or the removal, so no save's clean-up takes it
    // while the other writer fills it.
    heldTemporaries().add(name, fd);
    error.clear();
    return name;
}

std::error_code commitReplacement(const std::string& temporary, const std::string& target) {
    const std::error_code error = renameIntoPlace(temporary, target);
    heldTemporaries().release(temporary);
    if (!error) syncFolderOf(target);
    return error;
}

void removeTemporary(const std::string& temporary) noexcept {
    ::unlink(temporary.c_str());
    heldTemporaries().release(temporary);
}

}  // namespace vorlan::platform
