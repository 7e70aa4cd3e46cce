// vorlan-cli convert killed at the moments that matter while it replaces an
// existing file: the old file stays whole (or the new one is complete), and no
// temporary file is left beside it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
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

class KilledWrite : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vorlan-killed-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_input = m_folder / "model.obj";
        m_output = m_folder / "out.obj";
        // About 20 MB, so that the write takes many calls.
        std::ofstream model(m_input, std::ios::binary);
        for (int i = 0; i < 400000; ++i) model << "v " << i << ".25 -" << i << ".5 " << i % 977 << ".125\nvt 0.5 0.25\n";
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Starts convert over the existing output, waits until `ready` says so (or
    // the program has ended), kills it, and returns whether it was still running.
    // How far a run gets before the kill depends on the machine's pace.
    bool killWhen(const std::function<bool(pid_t)>& ready) {
        std::vector<std::string> args = {VORLAN_CLI_PATH, "convert", "--mode", "4", m_input.string(), "-o", m_output.string()};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        bool running = true;
        while (running && !ready(pid)) running = ::waitpid(pid, &status, WNOHANG) == 0;
        if (running) ::kill(pid, SIGKILL);
        if (running) ::waitpid(pid, &status, 0);
        return running;
    }

    // A killed run leaves the old file or the new one, whole; a finished run the new one.
    void expectWholeAndNothingElse(bool killed, const std::string& old, const std::string& converted) {
        const std::string now = readAll(m_output);
        if (killed)
            EXPECT_TRUE(now == old || now == converted) << "the output holds " << now.size() << " bytes";
        else
            EXPECT_TRUE(now == converted) << "the finished run left " << now.size() << " bytes";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"model.obj", "out.obj"}));
    }

    fs::path m_folder, m_input, m_output;
};

TEST_F(KilledWrite, TheOldFileStaysWholeAndNoTemporaryFileIsLeft) {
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
        {
            std::ofstream reset(m_output, std::ios::binary | std::ios::trunc);
            reset << old;
        }
        const bool killed = killWhen(moment.ready);
        expectWholeAndNothingElse(killed, old, converted);
    }
}

}  // namespace
}  // namespace vorlan
