// vorlan-cli on input that is no ordinary text file: endless devices and
// FIFOs, files too large to hold, text cut at a zero byte, invalid UTF-8 after
// a byte-order mark, names that are not UTF-8, and a full disk on write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "tests/support/temp_folder.h"

namespace vorlan {
namespace {

using test::runCli;

void writeFile(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// Well-formed UTF-8 throughout: shortest forms, no surrogates, nothing above U+10FFFF.
bool isUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        const auto d = static_cast<unsigned char>(length > 1 ? text[i + 1] : 0);
        if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
            return false;
        i += length;
    }
    return true;
}

class BoundedInput : public testing::Test {
protected:
    std::string path(const std::string& name) const { return m_files / name; }

    test::TempFolder m_files;
    const std::string m_folder = m_files.path();
};

TEST_F(BoundedInput, DevZeroEndsAtOnceAsAnEmptyDocumentWithAWarning) {
    const auto result = runCli({"info", "--json", "/dev/zero"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("\"lines\": 0,"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("the text ends at its first zero byte, at offset 0"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("warning: \"/dev/zero\": the text ends at its first zero byte"), std::string::npos)
        << result.err;
}

// The document is what it always was: the lines before the zero character.
TEST_F(BoundedInput, TextEndsAtItsFirstZeroCharacter) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* lines;
        const char* offset;
    };
    const Case cases[] = {
        {"plain", std::string("v 1 2 3\n\0v 4 5 6\n", 18), "\"lines\": 1,", "at offset 8"},
        {"utf-16", std::string("\xFF\xFEv\0 \0" "1\0\n\0\0\0v\0", 14), "\"lines\": 1,", "at offset 10"},
        {"utf-8 marked", std::string("\xEF\xBB\xBFv 1 2 3\r\nv 4\0 5 6", 19), "\"lines\": 2,", "at offset 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".obj");
        writeFile(file, c.bytes);
        const auto result = runCli({"info", "--json", file});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(c.lines), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.offset), std::string::npos) << result.err;
    }
}

TEST_F(BoundedInput, FifoWithAnEndlessWriterIsRefusedAtTheLimit) {
    const std::string fifo = path("endless.obj");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);
    std::thread writer([&fifo] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        const std::string chunk = [] {
            std::string text;
            for (int i = 0; i < 8192; ++i) text += "v 1 2 3\n";
            return text;
        }();
        // Until the reader goes away.
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        ::close(fd);
    });
    const auto result = runCli({"info", fifo});
    // A writer still waiting for a reader is let go.
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (release >= 0) ::close(release);
    writer.join();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot open file \"" + fifo +
                              "\". It is no regular file and goes on past 268435456 bytes, the most this program "
                              "reads from one\n");
}

TEST_F(BoundedInput, RegularFileLargerThanTheProgramCanHoldIsRefusedBySize) {
    const std::string file = path("huge.obj");
    writeFile(file, "v 1 2 3\n");
    std::filesystem::resize_file(file, std::uintmax_t{1} << 40);  // sparse: no disk space used
    for (const char* command : {"info", "convert"}) {
        SCOPED_TRACE(command);
        const auto result = std::string(command) == "info" ? runCli({"info", file}) : runCli({"convert", file, "-o", path("out.obj")});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("Cannot open file \"" + file + "\". The file is 1099511627776 bytes, more than this program can hold ("),
                  std::string::npos)
            << result.err;
    }
}

TEST_F(BoundedInput, InvalidUtf8AfterAByteOrderMarkIsReported) {
    const std::string file = path("marked.obj");
    writeFile(file, "\xEF\xBB\xBFv 1 2 3\nv \xFF 0 0\n");
    const std::string warning = "\"" + file + "\" is not valid UTF-8 after its byte-order mark: the document is empty";

    const auto converted = runCli({"convert", file, "-o", path("out.obj")});
    EXPECT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.err, "warning: " + warning + "\n");
    EXPECT_TRUE(std::filesystem::exists(path("out.obj")));
    EXPECT_EQ(std::filesystem::file_size(path("out.obj")), 0u);

    const auto info = runCli({"info", file});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "warning: " + warning + "\n");

    const auto json = runCli({"info", "--json", file});
    EXPECT_EQ(json.status, 0) << json.err;
    std::string escaped;
    for (const char c : warning) {
        if (c == '"') escaped.push_back('\\');
        escaped.push_back(c);
    }
    EXPECT_NE(json.out.find("\"warnings\": [\"" + escaped + "\"],"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"lines\": 0,"), std::string::npos) << json.out;
}

TEST_F(BoundedInput, JsonIsValidUtf8WhateverTheFileName) {
    const std::string file = path("a\xFF" "b\xC3.obj");
    writeFile(file, "v 1 2 3\n");
    const auto result = runCli({"info", "--json", file});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(isUtf8(result.out)) << result.out;
    EXPECT_NE(result.out.find("a\xEF\xBF\xBD" "b\xEF\xBF\xBD.obj\""), std::string::npos) << result.out;
}

// /dev/full fails every write with ENOSPC, as a full disk does.
TEST_F(BoundedInput, FullDiskNamesTheFileAndTheReason) {
    const std::string input = path("model.obj");
    writeFile(input, "v 1 2 3\n");
    const std::string output = path("full.obj");
    std::filesystem::create_symlink("/dev/full", output);
    const auto result = runCli({"convert", input, "-o", output});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot write file \"" + output + "\". No space left on device\n");
}

// A file is converted as it is read, yet what is reported is what a read of
// the whole file first would say: a zero byte far behind the point where the
// disk filled up is still named, before the write error, with either road.
TEST_F(BoundedInput, AFullDiskStillReportsAZeroByteFarIntoTheInput) {
    std::string bytes;
    while (bytes.size() < (std::size_t(6) << 20)) bytes += "v 1.5 2.5 3.5\nf 1 2 3\n";
    const std::size_t zero = bytes.size() - 10;
    bytes[zero] = '\0';
    const std::string output = path("full.obj");
    std::filesystem::create_symlink("/dev/full", output);
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        const std::string input = path("model.obj");
        writeFile(input, bytes);
        const auto result = runCli({"convert", "--jobs", jobs, input, "-o", output});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "warning: \"" + input + "\": the text ends at its first zero byte, at offset " +
                                  std::to_string(zero) + "; nothing after it is read\nCannot write file \"" + output +
                                  "\". No space left on device\n");
    }
}

// Standard output appended to the input itself: the input is read to its end
// before anything is written, so the command ends with the input's text once
// converted behind it.
TEST_F(BoundedInput, StandardOutputAppendedToTheInputEnds) {
    std::string bytes;
    while (bytes.size() < (std::size_t(3) << 20)) bytes += "v 1 2 3\n";
    std::string converted;
    for (std::size_t i = 0; i < bytes.size() / 8; ++i) converted += "v -2.00000000 -1.00000000 -3.00000000\r\n";
    const std::string input = path("model.obj");
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        writeFile(input, bytes);
        const std::string command = std::string("'") + VORLAN_CLI_PATH + "' convert --jobs " + jobs + " --mode 1 '" +
                                    input + "' -o - >> '" + input + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(input, std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(after.size(), bytes.size() + converted.size());
        EXPECT_TRUE(after == bytes + converted);
    }
}

}  // namespace
}  // namespace vorlan
