// The Windows forms of the text and path rules (built for Windows only, run
// under Wine): "\" and the drive colon, full paths by GetFullPathNameW, UTF-8
// names of any script, the replacement of a file in one step that a failure
// or a kill leaves whole, files read from several threads at once, and the
// version record's reader.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "convert/error.h"
#include "convert/text.h"
#include "platform/library.h"
#include "platform/memory.h"
#include "platform/version_record.h"
#include "tests/support/temp_folder.h"

namespace vorlan {
namespace {

using test::TempFolder;
namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TempFolder::fromUtf8(folder)))
        names.push_back(TempFolder::toUtf8(entry.path().filename()));
    return names;
}

TEST(WindowsPathRules, BackslashAndDriveColonEndTheFolder) {
    struct Case {
        const char* name;
        const char* changed;
        const char* folder;
    } const cases[] = {
        {"C:\\work\\model.OBJ", "C:\\work\\model.obj", "C:\\work\\"},
        {"C:\\work\\model", "C:\\work\\model.obj", "C:\\work\\"},
        {"C:\\work\\my.model.txt", "C:\\work\\my.model.obj", "C:\\work\\"},
        {"C:\\work.d\\model", "C:\\work.d\\model.obj", "C:\\work.d\\"},
        {"model.obj", "model.obj", ""},
        {"C:model", "C:model.obj", "C:"},
        // "/" is no separator of the rules.
        {"C:\\a.b/c", "C:\\a.obj", "C:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeFileExt(c.name, ".obj"), c.changed);
        EXPECT_EQ(extractFilePath(c.name), c.folder);
    }
}

TEST(WindowsPathRules, FullPathsAreTheSystems) {
    EXPECT_EQ(expandFileName("C:\\a\\.\\b\\..\\c.obj"), "C:\\a\\c.obj");
    EXPECT_EQ(expandFileName("C:/a/b.obj"), "C:\\a\\b.obj");
    wchar_t cwd[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
    const std::string here = TempFolder::toUtf8(fs::path(cwd));
    EXPECT_EQ(expandFileName("x.obj"), here + (here.back() == '\\' ? "" : "\\") + "x.obj");
    EXPECT_EQ(expandFileName(""), "");
}

TEST(WindowsPathRules, NamesInAnyScriptReadAndWrite) {
    TempFolder folder;
    const std::string sub = folder / "Zo\xC3\xAB";
    fs::create_directory(TempFolder::fromUtf8(sub));
    const std::string model = sub + "\\\xE3\x83\xA2\xE3\x83\x87\xE3\x83\xAB.obj";  // モデル.obj
    LineList lines;
    lines.append("v 1 2 3");
    writeTextLines(lines, model);
    EXPECT_TRUE(fileExists(model));
    EXPECT_FALSE(fileExists(sub));  // a folder is no file
    LineList back;
    readTextLines(back, model);
    EXPECT_EQ(test::toVector(back), test::Lines{"v 1 2 3"});
    EXPECT_EQ(test::readBytes(model), "v 1 2 3\r\n");
    EXPECT_EQ(expandPathIn(extractFilePath(model), "a.mtl"), sub + "\\a.mtl");
    EXPECT_EQ(expandPathIn(sub + "\\missing\\", "a.mtl"), "");
}

TEST(WindowsReplace, AFailedSaveLeavesTheOldFileWholeAndNoTemporary) {
    TempFolder folder;
    const std::string target = folder.write("held.obj", "old\r\n");
    LineList lines;
    lines.append("new");
    {
        // Another program holds the file open without sharing it for writing.
        const HANDLE held = ::CreateFileW(TempFolder::fromUtf8(target).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_THROW(writeTextLines(lines, target), FileCreateError);
        ::CloseHandle(held);
    }
    // The bytes' maker fails halfway.
    EXPECT_THROW(writeTextFile(target,
                               [](const TextSink& sink) {
                                   sink("half");
                                   throw std::runtime_error("stopped");
                               }),
                 std::runtime_error);
    EXPECT_EQ(test::readBytes(target), "old\r\n");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"held.obj"});
    // And a save that goes through replaces it.
    writeTextLines(lines, target);
    EXPECT_EQ(test::readBytes(target), "new\r\n");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"held.obj"});
}

// The child of the next test: replaces the file named by VORLAN_WRITE_FOREVER
// and never finishes.
TEST(WindowsReplace, DISABLED_WritesUntilKilled) {
    const char* target = std::getenv("VORLAN_WRITE_FOREVER");
    if (target == nullptr) GTEST_SKIP() << "run by KilledSaveLeavesTheOldFileWhole";
    writeTextFile(target, [](const TextSink& sink) {
        sink(std::string(1 << 20, 'x'));
        for (;;) ::Sleep(INFINITE);
    });
}

TEST(WindowsReplace, AKilledSaveLeavesTheOldFileWholeAndNoTemporary) {
    TempFolder folder;
    const std::string target = folder.write("model.obj", "old\r\n");
    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    ASSERT_TRUE(::SetEnvironmentVariableA("VORLAN_WRITE_FOREVER", target.c_str()));
    std::wstring commandLine = L"\"" + std::wstring(self) +
                               L"\" --gtest_filter=WindowsReplace.DISABLED_WritesUntilKilled "
                               L"--gtest_also_run_disabled_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child));
    ::SetEnvironmentVariableA("VORLAN_WRITE_FOREVER", nullptr);
    // Killed once its temporary holds the first bytes (or when it ended on its own).
    bool writing = false;
    while (!writing && ::WaitForSingleObject(child.hProcess, 10) == WAIT_TIMEOUT) {
        for (const auto& entry : fs::directory_iterator(TempFolder::fromUtf8(folder.path())))
            if (entry.path().extension() == ".tmp" && fs::file_size(entry.path()) == (1u << 20)) writing = true;
    }
    ASSERT_TRUE(writing) << "the child ended before it wrote";
    ::TerminateProcess(child.hProcess, 9);
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::CloseHandle(child.hProcess);
    ::CloseHandle(child.hThread);
    EXPECT_EQ(test::readBytes(target), "old\r\n");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"model.obj"});
}

// Several files read at once as the program's first reads, as `convert` does
// with several inputs: each is checked against the memory the program can
// hold, which Wine told as 0 bytes to a thread that asked while another
// thread's first question was under way.
TEST(WindowsReading, FilesReadFromSeveralThreadsAtOnceAreAllRead) {
    TempFolder folder;
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::uint64_t> holdable(kThreads);
    std::vector<std::string> errors(kThreads);
    std::vector<std::size_t> lineCounts(kThreads);
    {
        std::vector<std::jthread> readers;
        for (int i = 0; i < kThreads; ++i) {
            const std::string file = folder.write("model" + std::to_string(i) + ".obj", "v 1 2 3\r\nv 4 5 6\r\n");
            readers.emplace_back([&, i, file] {
                start.arrive_and_wait();
                // Asked bare first, as the opening of a file asks, so that the
                // threads ask at the same moment.
                holdable[i] = platform::holdableBytes();
                try {
                    LineList lines;
                    readTextLines(lines, file);
                    lineCounts[i] = lines.size();
                } catch (const std::exception& error) {
                    errors[i] = error.what();
                }
            });
        }
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_GT(holdable[i], std::uint64_t{1} << 20) << "thread " << i;
        EXPECT_EQ(errors[i], "") << "thread " << i;
        EXPECT_EQ(lineCounts[i], 2u) << "thread " << i;
    }
}

TEST(WindowsVersionRecord, IsReadUnderItsFirstTranslation) {
    EXPECT_EQ(platform::readFileVersion(platform::ownProgramPath()), "9.8.7.6 (first translation)");
    // A file without a record, and no file at all.
    TempFolder folder;
    EXPECT_EQ(platform::readFileVersion(folder.write("plain.txt", "x")), "");
    EXPECT_EQ(platform::readFileVersion(folder / "missing.exe"), "");
}

}  // namespace
}  // namespace vorlan
