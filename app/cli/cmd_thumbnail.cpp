// vorlan-cli thumbnail: the file manager's thumbnailer (`%s %i %o`). The
// model as the window shows it after an open, alone on a transparent
// background, with the camera moved along its line of sight until the whole
// model fills a square picture, drawn without a display.
//
// A file manager runs this on whatever file it finds, so the drawing runs in
// a child process with a ceiling on its address space and a deadline: a huge
// or hostile file, a hanging read, or a crash in a decoder or driver ends
// with exit status 1 and no picture (on Windows, which has no fork, the
// drawing runs in the process itself, without either). The picture is
// written under a temporary name beside OUTPUT and put in its place only when
// complete. The child loads the preview module (module/thumbnail.cpp) for the
// drawing, so the parent that waits never maps Qt or OpenGL.
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "app/cli/cli.h"
#include "app/cli/module_loader.h"
#include "convert/error.h"
#include "convert/text.h"
#include "platform/contained_run.h"
#include "platform/replace_file.h"
#include "platform/system_error.h"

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

struct ThumbnailJob {
    std::string file;    // a full path
    std::string target;  // a full path
    int size = kDefaultSize;
    int seconds = kDefaultSeconds;
    long mebibytes = kDefaultMebibytes;
};

ThumbnailJob parseJob(const ParsedArgs& args) {
    if (args.positionals.size() != 2) throw UsageError("thumbnail takes INPUT and OUTPUT.png");
    ThumbnailJob job;
    job.size = parsePositive(args, "-s", kDefaultSize, kLargestSize, "size");
    job.seconds = parsePositive(args, "--time-limit", kDefaultSeconds, 3600, "time limit");
    job.mebibytes = parsePositive(args, "--memory-limit", kDefaultMebibytes, 1L << 20, "memory limit");
    job.file = fullPathOrName(args.positionals[0]);
    job.target = fullPathOrName(args.positionals[1]);
    return job;
}

// Draws the picture into `temporary` where a crash, a hang or a runaway
// allocation cannot take this process down (platform/contained_run.h). The
// drawing's own errors go to standard error as the command's would.
platform::ContainedOutcome drawContained(const ThumbnailJob& job, const std::string& temporary) {
    // The sanitizers reserve terabytes of address space for their shadow
    // memory, so under them only the deadline bounds the drawing.
    const long ceiling = kSanitized ? 0 : job.mebibytes;
    return platform::runContained(
        [&] {
            try {
                loadPreviewModule().drawThumbnail(job.file, job.size, temporary);
                return 0;
            } catch (const std::exception& e) {
                printError(e);
                return 1;
            }
        },
        ceiling, job.seconds);
}

// Why a drawing gave no picture; 1 when it has said so itself.
int reportFailure(const ThumbnailJob& job, const platform::ContainedOutcome& outcome) {
    using End = platform::ContainedOutcome::End;
    switch (outcome.end) {
        case End::NotStarted:
            throw vorlan::Error("Cannot start the drawing: " + platform::errorText(outcome.error));
        case End::TimedOut:
            throw gaveUp(job.file, "no picture after " + std::to_string(job.seconds) + " s");
        case End::Signalled:
            throw gaveUp(job.file, "the drawing stopped with signal " + std::to_string(outcome.value));
        case End::Exited:
            break;
    }
    // The drawing has already said what went wrong.
    return 1;
}

int runThumbnail(const ParsedArgs& args) {
    const ThumbnailJob job = parseJob(args);
    // The picture is drawn under a temporary name beside OUTPUT and takes its
    // place only when complete: the one commit of platform/replace_file.h.
    std::error_code error;
    const std::string temporary = platform::createTemporaryBeside(job.target, error);
    if (temporary.empty()) throw createError(job.target, error);
    const platform::ContainedOutcome outcome = drawContained(job, temporary);
    if (outcome.end == platform::ContainedOutcome::End::Exited && outcome.value == 0) {
        if (const std::error_code failed = platform::commitReplacement(temporary, job.target))
            throw createError(job.target, failed);
        return 0;
    }
    platform::removeTemporary(temporary);
    return reportFailure(job, outcome);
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
