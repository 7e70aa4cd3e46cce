// vorlan-cli convert killed at the moments that matter while it replaces an
// existing file: the old file stays whole (or the new one is complete), and no
// temporary file is left beside it once the next save there has run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli_runner.h"

namespace vorlan {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// What /proc says about a running child; empty once it is gone.
std::string procText(pid_t pid, const char* what) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + what);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// True when one of the child's descriptors is a file in `folder` other than
// `input` (the output, named or not yet).
bool writesInto(pid_t pid, const fs::path& folder, const fs::path& input) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        const std::string target = fs::read_symlink(entry.path(), linkError).string();
        if (!linkError && target.rfind(folder.string(), 0) == 0 && target != input.string()) return true;
    }
    return false;
}

// Bytes the child has written so far (its write calls, whatever the target).
long long bytesWritten(pid_t pid) {
    std::istringstream io(procText(pid, "io"));
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:") return value;
    return -1;
}

// Whether `name` is one of the program's temporaries beside out.obj:
// ".out.obj.<12 hex digits>.tmp".
bool isOutputTemporary(const std::string& name) {
    const std::string prefix = ".out.obj.";
    const std::string suffix = ".tmp";
    if (name.size() != prefix.size() + 12 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    return name.find_first_not_of("0123456789abcdef", prefix.size()) == prefix.size() + 12;
}

// Hides /proc from the calling process alone (a mount namespace of its own),
// so the program cannot name an unnamed file and writes under a temporary
// name from the start, as on file systems without unnamed files. Root only.
bool hideProc() {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

// Whether the program runs with /proc hidden here: hiding it needs the right
// to make mounts, and a sanitizer's runtime cannot start without /proc.
bool runsWithoutProc() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!hideProc()) ::_exit(1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execl(VORLAN_CLI_PATH, VORLAN_CLI_PATH, "--version", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class KilledWrite : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vorlan-killed-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_input = m_folder / "model.obj";
        m_output = m_folder / "out.obj";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // A model of 2 * `vertices` lines, about 41 bytes each, so that the write
    // takes many calls.
    void writeModel(int vertices) {
        std::ofstream model(m_input, std::ios::binary);
        for (int i = 0; i < vertices; ++i) model << "v " << i << ".25 -" << i << ".5 " << i % 977 << ".125\nvt 0.5 0.25\n";
    }

    // Starts convert over the existing output, waits until `ready` says so (or
    // the program has ended), kills it, and returns whether it was still running.
    // How far a run gets before the kill depends on the machine's pace.
    // `withoutProc`: the program runs with /proc hidden (hideProc).
    bool killWhen(const std::function<bool(pid_t)>& ready, bool withoutProc = false) {
        std::vector<std::string> args = {VORLAN_CLI_PATH, "convert", "--mode", "4", m_input.string(), "-o", m_output.string()};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (withoutProc && !hideProc()) ::_exit(126);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        bool running = true;
        while (running && !ready(pid)) running = ::waitpid(pid, &status, WNOHANG) == 0;
        if (running) ::kill(pid, SIGKILL);
        if (running) ::waitpid(pid, &status, 0);
        if (!running) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run ended with " << status;
        }
        return running;
    }

    // A killed run leaves the old file or the new one, whole; a finished run the new one.
    void expectWholeAndNothingElse(bool killed, const std::string& old, const std::string& converted) {
        const std::string now = readAll(m_output);
        if (killed)
            EXPECT_TRUE(now == old || now == converted) << "the output holds " << now.size() << " bytes";
        else
            EXPECT_TRUE(now == converted) << "the finished run left " << now.size() << " bytes";
        EXPECT_EQ(folderNames(), (std::vector<std::string>{"model.obj", "out.obj"}));
    }

    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Kills `rounds` saves of model.obj over out.obj at random moments, most of
    // them near the end of the write or after it, while the program flushes,
    // names and renames. Each time out.obj is the old file or the new one,
    // whole; any other file beside it is one of the program's temporaries
    // (complete, where `leftoversComplete`); and once the next save to out.obj
    // has run (of a small model, to completion) nothing else is there.
    void killSavesAtRandom(int rounds, bool withoutProc, bool leftoversComplete) {
        writeModel(30000);
        const auto done = test::runCli({"convert", "--mode", "4", m_input.string(), "-o", m_output.string()});
        ASSERT_EQ(done.status, 0) << done.err;
        const std::string converted = readAll(m_output);
        const auto total = static_cast<long long>(converted.size());
        const fs::path small = m_folder / "small.obj";
        writeAll(small, "v 1 2 3\n");
        const auto smallDone = test::runCli({"convert", small.string(), "-o", m_output.string()});
        ASSERT_EQ(smallDone.status, 0) << smallDone.err;
        const std::string smallConverted = readAll(m_output);

        const unsigned seed = std::random_device{}();
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        int duringWrite = 0, afterWrite = 0, finished = 0, leftBehind = 0;
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const std::string old = "v " + std::to_string(round) + " 2 3\n";
            writeAll(m_output, old);

            // Two in three during the write, at a share of its bytes whose
            // density grows towards the end (1 - (1 - u)^3); the others once
            // every byte is written, after a random number of further looks
            // at the program, so across the flush, the naming and the rename.
            std::function<bool(pid_t)> ready;
            if (unit(random) < 2.0 / 3.0) {
                const auto threshold = static_cast<long long>(static_cast<double>(total) * (1.0 - std::pow(1.0 - unit(random), 3.0)));
                ready = [threshold](pid_t pid) { return bytesWritten(pid) >= threshold; };
            } else {
                const auto looks = static_cast<int>(unit(random) * 2000.0);
                ready = [total, looks, count = 0](pid_t pid) mutable {
                    return bytesWritten(pid) >= total && count++ >= looks;
                };
            }
            const bool killed = killWhen(ready, withoutProc);
            const std::string now = readAll(m_output);
            if (killed) {
                EXPECT_TRUE(now == old || now == converted) << "the output holds " << now.size() << " bytes";
                ++(now == converted ? afterWrite : duringWrite);
            } else {
                EXPECT_TRUE(now == converted) << "the finished run left " << now.size() << " bytes";
                ++finished;
            }
            for (const std::string& name : folderNames()) {
                if (name == "model.obj" || name == "small.obj" || name == "out.obj") continue;
                EXPECT_TRUE(isOutputTemporary(name)) << "left beside the output: " << name;
                if (leftoversComplete) {
                    EXPECT_TRUE(readAll(m_folder / name) == converted) << name << " is incomplete";
                }
                ++leftBehind;
            }

            const auto next = test::runCli({"convert", small.string(), "-o", m_output.string()});
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_TRUE(readAll(m_output) == smallConverted) << "the next save did not replace the output";
            EXPECT_EQ(folderNames(), (std::vector<std::string>{"model.obj", "out.obj", "small.obj"}));
        }
        std::cout << rounds << " saves: " << duringWrite << " killed before the rename, " << afterWrite
                  << " killed after it, " << finished << " finished first; " << leftBehind
                  << " temporaries left behind, each removed by the next save\n";
    }

    fs::path m_folder, m_input, m_output;
};

TEST_F(KilledWrite, TheOldFileStaysWholeAndNoTemporaryFileIsLeft) {
    // About 20 MB.
    writeModel(400000);
    const auto done = test::runCli({"convert", "--mode", "4", m_input.string(), "-o", m_output.string()});
    ASSERT_EQ(done.status, 0) << done.err;
    const std::string converted = readAll(m_output);
    ASSERT_GT(converted.size(), 10'000'000u);
    const std::string old = "v 1 2 3\n";

    struct Moment {
        const char* name;
        std::function<bool(pid_t)> ready;
    };
    const Moment moments[] = {
        {"at once", [](pid_t) { return true; }},
        {"with the output open", [&](pid_t pid) { return writesInto(pid, m_folder, m_input); }},
        {"after 1 MB written", [](pid_t pid) { return bytesWritten(pid) >= 1'000'000; }},
        {"after 5 MB written", [](pid_t pid) { return bytesWritten(pid) >= 5'000'000; }},
        {"after 10 MB written", [](pid_t pid) { return bytesWritten(pid) >= 10'000'000; }},
        {"after all but 1 MB written",
         [&](pid_t pid) { return bytesWritten(pid) >= static_cast<long long>(converted.size()) - 1'000'000; }},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        writeAll(m_output, old);
        const bool killed = killWhen(moment.ready);
        expectWholeAndNothingElse(killed, old, converted);
    }
}

// Where the file system offers unnamed files: a temporary gets its name only
// when complete, just before the rename.
TEST_F(KilledWrite, ThreeHundredKilledSavesLeaveTheTargetWholeAndNothingBehind) {
    killSavesAtRandom(300, /*withoutProc=*/false, /*leftoversComplete=*/true);
}

// Where it does not, the temporary has its name from the start.
TEST_F(KilledWrite, KilledSavesUnderATemporaryNameLeaveNothingBehindOnceTheNextSaveRan) {
    if (!runsWithoutProc())
        GTEST_SKIP() << "the program cannot run with /proc hidden here (no right to make mounts, or a sanitizer build)";
    killSavesAtRandom(100, /*withoutProc=*/true, /*leftoversComplete=*/false);
}

}  // namespace
}  // namespace vorlan
