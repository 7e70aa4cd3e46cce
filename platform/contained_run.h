// Work that must not take the caller down with it: a crash, a hang or a
// runaway allocation of a decoder or driver on a file of unknown origin.
#pragma once

#include <functional>
#include <system_error>

namespace vorlan::platform {

struct ContainedOutcome {
    enum class End { Exited, TimedOut, Signalled, NotStarted };
    End end = End::Exited;
    // Exited: the work's status; Signalled: the signal's number.
    int value = 0;
    // NotStarted: why.
    std::error_code error;
};

// Runs `work` (which returns an exit status) under a ceiling of `mebibytes` of
// address space (0: none) and a deadline of `seconds`.
// POSIX systems: in a forked child, killed when the deadline passes; the
// child's standard error is the caller's. Windows has no fork: the work runs
// in this process, without the ceiling or the deadline.
ContainedOutcome runContained(const std::function<int()>& work, long mebibytes, int seconds);

}  // namespace vorlan::platform
