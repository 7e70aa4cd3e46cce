/*
 * Builds a file's new contents in a temporary in the target's folder and moves it over the target
 * once complete. FileReplacement runs begin, then write any number of times, then commit, sharing
 * one State that holds the open handle and the temporary's name; its destructor calls discard,
 * which undoes whatever commit has not finished. A target that turns out not to be a disk file is
 * written directly, with no temporary. The free functions at the end serve a writer that fills the
 * temporary by name, and their commit ends in the same commitWide as the class's.
 */
#include "platform/replace_file.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/system_error.h"
#include "platform/private/wide_windows.h"

namespace vorlan::platform {

namespace {

// Keeps the delimiter, so a name can be appended directly: "C:\a\b.txt" gives "C:\a\", and the
// drive-relative "C:b.txt" gives "C:". A bare name gives an empty folder, which puts the temporary
// in the working folder, where the target is too.
std::wstring folderOf(const std::wstring& path) {
    const auto at = path.find_last_of(L"\\/:");
    return at == std::wstring::npos ? std::wstring() : path.substr(0, at + 1);
}

// "<name>.<12 hex digits>.tmp" beside `target`, so the move stays on one volume.
class TemporaryNames {
public:
    // Cutting the target's own name to 200 characters leaves room for the 17 of the suffix: at
    // most 217 in one path component, below the usual limit of 255.
    explicit TemporaryNames(const std::wstring& target)
        : m_prefix(folderOf(target) + target.substr(folderOf(target).size()).substr(0, 200)),
          m_random(std::random_device{}() ^ static_cast<std::uint64_t>(::GetCurrentProcessId())) {}
    std::wstring next() {
        wchar_t suffix[24];
        // The mask keeps 48 bits, which is what 12 hex digits hold; smaller values are padded with
        // zeros, so the suffix has a fixed length.
        std::swprintf(suffix, 24, L".%012llx.tmp", static_cast<unsigned long long>(m_random() & 0xFFFFFFFFFFFFULL));
        return m_prefix + suffix;
    }

private:
    std::wstring m_prefix;
    std::mt19937_64 m_random;
};

// Marks the open file for deletion when its last handle closes (true), or
// takes the mark away again (false).
bool markForDeletion(HANDLE file, bool deleteIt) {
    // The handle must have been opened with DELETE access, or the call fails.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteIt ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool fail(ReplaceFailure& failure, ReplaceFailure::Step step, std::error_code error) {
    failure = {step, error};
    return false;
}

// Takes over the temporary: on return it has either become the target or a delete of it has been
// tried. A target that appears after the attributes are read is still replaced, since the move
// allows an existing one.
std::error_code commitWide(const std::wstring& temporary, const std::wstring& target) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // The existing file keeps its attributes, security and creation time.
        if (::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                           nullptr))
            return {};
        // Read before the delete below, which could overwrite the thread's last error.
        const std::error_code error = lastError();
        // Gone meanwhile: a plain move makes it again.
        if (error.value() != ERROR_FILE_NOT_FOUND) {
            ::DeleteFileW(temporary.c_str());
            return error;
        }
    }
    if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    const std::error_code error = lastError();
    ::DeleteFileW(temporary.c_str());
    return error;
}

}  // namespace

struct FileReplacement::State {
    // Empty when the given name was empty or held a null character; begin refuses both.
    std::wstring target;
    HANDLE file = INVALID_HANDLE_VALUE;
    bool inPlace = false;
    // Set only while there is a temporary for discard to delete.
    std::wstring temporary;

    // The handle goes first: it shares nothing, so a delete by name would fail while it is open.
    // Both fields are reset as they are used, so a second call does nothing.
    void discard() noexcept {
        // The deletion mark removes the temporary as the handle closes; the
        // explicit delete covers a system that would not mark it.
        if (file != INVALID_HANDLE_VALUE) ::CloseHandle(std::exchange(file, INVALID_HANDLE_VALUE));
        if (!temporary.empty()) ::DeleteFileW(std::exchange(temporary, std::wstring()).c_str());
    }
};

FileReplacement::FileReplacement(std::string target) : m_state(std::make_unique<State>()) {
    // The system's calls stop at the first null character, so such a name would reach a different,
    // shorter-named file.
    if (target.find('\0') == std::string::npos) m_state->target = windows::widen(target);
}

FileReplacement::~FileReplacement() {
    if (m_state) m_state->discard();
}

bool FileReplacement::begin(ReplaceFailure& failure) {
    using Step = ReplaceFailure::Step;
    State& s = *m_state;
    if (s.target.empty()) return fail(failure, Step::Create, errnoError(ENOENT));
    const DWORD attributes = ::GetFileAttributesW(s.target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return fail(failure, Step::Create, errnoError(EISDIR));
    if (attributes != INVALID_FILE_ATTRIBUTES || ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        // A file that could not be opened for writing (read-only, or held by
        // another program) must not be replaced either; a device (NUL) is
        // written in place.
        const HANDLE probe = ::CreateFileW(s.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            const std::error_code error = lastError();
            // A target that vanished since the first look counts as new. A missing folder passes
            // here too and is reported when the temporary cannot be made.
            if (error.value() != ERROR_FILE_NOT_FOUND && error.value() != ERROR_PATH_NOT_FOUND)
                return fail(failure, Step::Create, error);
        } else if (::GetFileType(probe) != FILE_TYPE_DISK) {
            s.inPlace = true;
            s.file = probe;
            return true;
        } else {
            ::CloseHandle(probe);
        }
    }
    TemporaryNames names(s.target);
    for (int attempt = 0; attempt < 100 && s.file == INVALID_HANDLE_VALUE; ++attempt) {
        const std::wstring name = names.next();
        // CREATE_NEW refuses a name already taken, so no existing file is overwritten and the loop
        // tries another name. Sharing nothing keeps other programs out of the half-written file,
        // and DELETE is there for markForDeletion.
        s.file = ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        if (s.file != INVALID_HANDLE_VALUE) {
            s.temporary = name;
            break;
        }
        const std::error_code error = lastError();
        if (error.value() != ERROR_FILE_EXISTS && error.value() != ERROR_ALREADY_EXISTS)
            return fail(failure, Step::Create, error);
    }
    if (s.file == INVALID_HANDLE_VALUE) return fail(failure, Step::Create, errnoError(EEXIST));
    // Until the commit the temporary goes with its handle, so a killed write
    // leaves nothing behind. Advice only: discard() deletes it otherwise.
    markForDeletion(s.file, true);
    return true;
}

bool FileReplacement::write(std::string_view bytes, ReplaceFailure& failure) {
    State& s = *m_state;
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so larger input goes in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        const DWORD piece = static_cast<DWORD>(size < (std::size_t(1) << 30) ? size : std::size_t(1) << 30);
        if (!::WriteFile(s.file, data, piece, &written, nullptr))
            return fail(failure, ReplaceFailure::Step::Write, lastError());
        // Without this a call that succeeds but writes nothing would repeat forever.
        if (written == 0) return fail(failure, ReplaceFailure::Step::Write, errnoError(ENOSPC));
        data += written;
        size -= written;
    }
    return true;
}

bool FileReplacement::commit(ReplaceFailure& failure) {
    using Step = ReplaceFailure::Step;
    State& s = *m_state;
    if (s.inPlace) {
        if (!::CloseHandle(std::exchange(s.file, INVALID_HANDLE_VALUE))) return fail(failure, Step::Write, lastError());
        return true;
    }
    // Flushed before the move, so the target's name does not come to stand for contents still on
    // their way to the disk.
    if (!::FlushFileBuffers(s.file)) return fail(failure, Step::Write, lastError());
    // Must come before the close, which would otherwise delete the finished file.
    if (!markForDeletion(s.file, false)) return fail(failure, Step::Write, lastError());
    // Closed before the move, which the unshared handle would block. If this fails, the
    // temporary's name is still set and discard deletes it.
    if (!::CloseHandle(std::exchange(s.file, INVALID_HANDLE_VALUE))) return fail(failure, Step::Write, lastError());
    // From here commitWide answers for the file, so the name is cleared and discard leaves it
    // alone.
    const std::wstring temporary = std::exchange(s.temporary, std::wstring());
    if (const std::error_code error = commitWide(temporary, s.target)) return fail(failure, Step::Create, error);
    return true;
}

std::string createTemporaryBeside(const std::string& target, std::error_code& error) {
    TemporaryNames names(windows::widen(target));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = names.next();
        // Closed at once and not marked for deletion, since the other writer has to open it by
        // name; the caller must end with commitReplacement or removeTemporary.
        const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            error.clear();
            return windows::narrow(name);
        }
        error = lastError();
        if (error.value() != ERROR_FILE_EXISTS && error.value() != ERROR_ALREADY_EXISTS) return {};
    }
    // Reached after 100 taken names, with the last collision still in `error`.
    return {};
}

std::error_code commitReplacement(const std::string& temporary, const std::string& target) {
    return commitWide(windows::widen(temporary), windows::widen(target));
}

void removeTemporary(const std::string& temporary) noexcept { ::DeleteFileW(windows::widen(temporary).c_str()); }

}  // namespace vorlan::platform
