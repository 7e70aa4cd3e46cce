// Replacing a file in one step: the new contents go to a temporary file beside
// the target, are flushed to the disk, and the temporary then takes the
// target's place in one step (rename; ReplaceFileW or MoveFileExW on Windows).
// A failed or killed write leaves an existing target whole, and a failure
// removes the temporary.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace vorlan::platform {

struct ReplaceFailure {
    // Whether the file could not be made or replaced, or its bytes not
    // written and flushed: the two are told apart to the user.
    enum class Step { Create, Write };
    Step step = Step::Create;
    std::error_code error;
};

// One replacement of `target`: begin, write the bytes, commit. Destroyed
// without a commit (a failure, an exception of whoever makes the bytes) it
// removes its temporary and leaves the target as it was.
//
// POSIX systems: the temporary gets the old file's owner where allowed and its
// permission bits (refused when a bit would be lost); where the file system
// allows, it has no name until it is complete and flushed (O_TMPFILE), and is
// then named and renamed over the target in two calls (a new target is its
// first name), so only a kill between those two leaves it behind; elsewhere
// it is named from the start. A save removes the temporaries that killed
// writes to the same target left (".<name>.<12 hex digits>.tmp"), never one a
// living writer holds (one run reads a folder at most every ten seconds, so a
// leftover made meanwhile may wait for a later save). A symbolic link's
// target is replaced, not the link; a target that is no regular file (a
// device, a FIFO) is written in place.
// Windows: the temporary is marked for deletion until the commit, so only a
// kill between taking the mark away and the move leaves it behind; it is not
// removed later. A device name (NUL) is written in place.
class FileReplacement {
public:
    explicit FileReplacement(std::string target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Checks that the target may be replaced and opens the temporary.
    bool begin(ReplaceFailure& failure);
    bool write(std::string_view bytes, ReplaceFailure& failure);
    // Flushes the temporary and puts it in the target's place.
    bool commit(ReplaceFailure& failure);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// A new empty file beside `target` for another writer to fill (a child
// process, a library that takes a name); its name, or empty with `error`. It
// is this process's own (no save's clean-up takes it) until it is committed
// or removed.
std::string createTemporaryBeside(const std::string& target, std::error_code& error);

// The commit itself: `temporary`, complete, takes the place of `target` (made
// or replaced) in one step. On failure the temporary is removed and the target
// is untouched.
std::error_code commitReplacement(const std::string& temporary, const std::string& target);

// Removes a temporary that will not be committed.
void removeTemporary(const std::string& temporary) noexcept;

}  // namespace vorlan::platform
