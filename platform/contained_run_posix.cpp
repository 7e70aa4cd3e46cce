#include "platform/contained_run.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <optional>
#include <system_error>

#include "platform/system_error.h"

namespace vorlan::platform {

namespace {

// Waits for the child at most `seconds`; kills it when the time is up.
// Returns the wait status, or nothing when the child was killed for time.
std::optional<int> waitWithDeadline(pid_t child, int seconds, const sigset_t& childSignal) {
    timespec left{seconds, 0};
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return status;
        if (done < 0 && errno != EINTR) return status;
        if (::sigtimedwait(&childSignal, nullptr, &left) < 0 && errno == EAGAIN) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long used = (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec);
        const long long total = seconds * 1000000000LL - used;
        left = total > 0 ? timespec{time_t(total / 1000000000LL), long(total % 1000000000LL)} : timespec{0, 0};
    }
}

}  // namespace

ContainedOutcome runContained(const std::function<int()>& work, long mebibytes, int seconds) {
    // SIGCHLD is blocked so the parent can wait for it with a deadline.
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &childSignal, &previous);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        const std::error_code error = lastError();
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        return {ContainedOutcome::End::NotStarted, 0, error};
    }
    if (child == 0) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        if (mebibytes > 0) {
            const rlim_t bytes = static_cast<rlim_t>(mebibytes) << 20;
            const rlimit limit{bytes, bytes};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        int status = 1;
        try {
            status = work();
        } catch (...) {
        }
        std::cerr.flush();
        std::fflush(nullptr);
        // Skips the teardown of whatever the work loaded: nothing is left to save.
        ::_exit(status);
    }
    const auto status = waitWithDeadline(child, seconds, childSignal);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (!status) return {ContainedOutcome::End::TimedOut, 0, {}};
    if (WIFSIGNALED(*status)) return {ContainedOutcome::End::Signalled, WTERMSIG(*status), {}};
    return {ContainedOutcome::End::Exited, WIFEXITED(*status) ? WEXITSTATUS(*status) : 1, {}};
}

}  // namespace vorlan::platform
