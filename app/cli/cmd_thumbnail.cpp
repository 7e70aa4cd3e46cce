// vorlan-cli thumbnail: the file manager's thumbnailer (`%s %i %o`). The
// model as the window shows it after an open, alone on a transparent
// background, with the camera moved along its line of sight until the whole
// model fills a square picture, drawn without a display.
//
// A file manager runs this on whatever file it finds, so the drawing runs in
// a child process with a ceiling on its address space and a deadline: a huge
// or hostile file, a hanging read, or a crash in a decoder or driver ends
// with exit status 1 and no picture. The picture is written under a
// temporary name beside OUTPUT and renamed into place only when complete.
// The child loads the preview module (module/thumbnail.cpp) for the drawing,
// so the parent that waits never maps Qt or OpenGL.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/cli/cli.h"
#include "app/cli/module_loader.h"
#include "convert/error.h"
#include "convert/text.h"

namespace vorlan::cli {

namespace {

constexpr int kDefaultSize = 256;
constexpr int kLargestSize = 4096;
constexpr int kDefaultSeconds = 10;
constexpr long kDefaultMebibytes = 2048;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

template <class T>
T parsePositive(const ParsedArgs& args, std::string_view option, T fallback, T largest, const char* what) {
    const auto text = args.value(option);
    if (!text) return fallback;
    T value{};
    if (!parseWhole(*text, value) || value < 1 || value > largest)
        throw UsageError(std::string(what) + " must be a whole number from 1 to " + std::to_string(largest) +
                         ", not '" + *text + "'");
    return value;
}

// "Gave up on "<file>": <reason>"
vorlan::Error gaveUp(const std::string& file, const std::string& reason) {
    return vorlan::Error("Gave up on \"" + file + "\": " + reason);
}

// The child: limits first, then the drawing; its errors go to standard error
// as the command's own would.
[[noreturn]] void runChild(const std::string& file, int size, const std::string& target, long mebibytes) {
    // The sanitizers reserve terabytes of address space for their shadow
    // memory, so under them only the deadline bounds the drawing.
    if (!kSanitized) {
        const rlim_t bytes = static_cast<rlim_t>(mebibytes) << 20;
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    int status = 1;
    try {
        loadPreviewModule().drawThumbnail(file, size, target);
        status = 0;
    } catch (const std::exception& e) {
        printError(e);
    }
    std::cerr.flush();
    // Skips the teardown of Qt and the OpenGL driver: nothing is left to save.
    ::_exit(status);
}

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

int runThumbnail(const ParsedArgs& args) {
    if (args.positionals.size() != 2) throw UsageError("thumbnail takes INPUT and OUTPUT.png");
    const int size = parsePositive(args, "-s", kDefaultSize, kLargestSize, "size");
    const int seconds = parsePositive(args, "--time-limit", kDefaultSeconds, 3600, "time limit");
    const long mebibytes = parsePositive(args, "--memory-limit", kDefaultMebibytes, 1L << 20, "memory limit");

    const std::string file = FullPathOrName(args.positionals[0]);
    const std::string target = FullPathOrName(args.positionals[1]);

    // The temporary picture beside OUTPUT, so the rename stays on one file system.
    const auto slash = target.rfind('/');
    std::string temporary = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw createError(target, errno);
    ::close(fd);

    // SIGCHLD is blocked so the parent can wait for it with a deadline.
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigset_t previous;
    ::sigprocmask(SIG_BLOCK, &childSignal, &previous);
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = ::fork();
    if (child < 0) {
        ::unlink(temporary.c_str());
        throw vorlan::Error(std::string("Cannot start the drawing: ") + std::strerror(errno));
    }
    if (child == 0) {
        ::sigprocmask(SIG_SETMASK, &previous, nullptr);
        runChild(file, size, temporary, mebibytes);
    }
    const auto status = waitWithDeadline(child, seconds, childSignal);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);

    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) {
        // mkstemp made the file private; the picture gets the usual permissions.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temporary.c_str(), 0666 & ~mask);
        if (::rename(temporary.c_str(), target.c_str()) == 0) return 0;
        const int error = errno;
        ::unlink(temporary.c_str());
        throw createError(target, error);
    }
    ::unlink(temporary.c_str());
    if (!status) throw gaveUp(file, "no picture after " + std::to_string(seconds) + " s");
    if (WIFSIGNALED(*status)) throw gaveUp(file, "the drawing stopped with signal " + std::to_string(WTERMSIG(*status)));
    // The child has already said what went wrong.
    return 1;
}

const Registrar thumbnail({
    "thumbnail",
    "[-s SIZE] [--time-limit SECONDS] [--memory-limit MIB] INPUT OUTPUT.png",
    "the file manager's thumbnail: the model of INPUT alone, whole and lit, on a transparent background, as a "
    "square RGBA PNG, without a display; gives up (exit 1, no picture) on a file that takes too long or too "
    "much memory",
    {
        {"-s", "SIZE", "the picture's width and height in pixels (default 256)"},
        {"--time-limit", "SECONDS", "give up after this long (default 10)"},
        {"--memory-limit", "MIB", "give up when the drawing needs more address space (default 2048)"},
    },
    runThumbnail,
});

}  // namespace

}  // namespace vorlan::cli
