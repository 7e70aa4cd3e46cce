// Text files on disk (byte-order marks, Windows-1252, line ends, U+0000), the
// atomic replace of writeTextLines, splitFields and the text and path rules.
#include "convert/text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/error.h"
#include "convert/stream.h"
#include "platform/replace_file.h"
#include "tests/support/temp_folder.h"

namespace vorlan {
namespace {

using test::readBytes;
using test::TempFolder;
using test::Lines;
using test::toVector;

// Lines go in exactly as given, without any check of their UTF-8, which lets the tests hand
// invalid bytes to the encoder.
LineList fromVector(const Lines& lines) {
    LineList list;
    for (const auto& line : lines) list.append(line);
    return list;
}

// Every call overwrites the same in.txt and reads into a new list, so nothing carries over from
// one case to the next.
Lines readFile(const TempFolder& folder, const std::string& bytes) {
    LineList list;
    readTextLines(list, folder.write("in.txt", bytes));
    return toVector(list);
}

// A directory iterator promises no order, hence the sort. It does return names that start with a
// full stop, so a temporary file left behind would show up in the result.
std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// CR LF, a lone LF and a lone CR each end one line. "a\n\rb" therefore holds two ends with an
// empty line between them, while "a\r\nb" holds one. A line end at the very end of the text opens
// no further line, so "a\nb\n" gives two lines and "\r\n" gives one empty line.
TEST(ReadTextLines, CutsLines) {
    TempFolder folder;
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        Lines lines;
    } const cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {"\xEF\xBB\xBF", {}},
        {"\xFF\xFE", {}},
        {"a\0b\r\nc"s, {"a"}},  // the text ends at U+0000
        {"\0a"s, {}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\r", {"a"}},
        {"\r\r", {"", ""}},
        {"  a\tb  ", {"  a\tb  "}},  // no normalisation here
    };
    for (const auto& c : cases) {
        // PrintToString escapes the control bytes, which would otherwise be unreadable in the
        // trace.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(readFile(folder, c.bytes), c.lines);
    }
}

TEST(ReadTextLines, DecodesByTheByteOrderMark) {
    TempFolder folder;
    using namespace std::string_literals;
    struct Case {
        const char* what;
        // Cases with zero bytes use the s suffix, because a string built from a plain literal
        // would stop at the first zero.
        std::string bytes;
        Lines lines;  // UTF-8
    } const cases[] = {
        {"UTF-16 LE", "\xFF\xFE" "a\0\r\0\n\0b\0"s, {"a", "b"}},
        {"UTF-16 BE", "\xFE\xFF" "\0a\0\r\0\n\0b"s, {"a", "b"}},
        {"UTF-16 LE, odd last byte ignored", "\xFF\xFE" "a\0b"s, {"a"}},
        {"UTF-16 BE, odd last byte ignored", "\xFE\xFF" "\0a\0"s, {"a"}},
        {"UTF-16 stops at U+0000", "\xFF\xFE" "a\0\0\0b\0"s, {"a"}},
        {"UTF-16 BE non-ASCII", "\xFE\xFF" "\0\xE9\x20\xAC"s, {"\xC3\xA9\xE2\x82\xAC"}},
        {"UTF-16 surrogate pair", "\xFF\xFE" "\x3D\xD8\x00\xDE"s, {"\xF0\x9F\x98\x80"}},
        {"UTF-16 lone surrogate kept", "\xFF\xFE" "\x3D\xD8" "a\0"s, {"\xED\xA0\xBD" "a"}},
        {"UTF-8", "\xEF\xBB\xBF" "h\xC3\xA9\r\n\xF0\x9F\x98\x80", {"h\xC3\xA9", "\xF0\x9F\x98\x80"}},
        {"UTF-16 without a mark is read as 1252", "a\0b\0"s, {"a"}},
        {"1252", "caf\xE9 \x80 \x81\x8D\x8F\x90\x9D \x9F\xFF", {"caf\xC3\xA9 \xE2\x82\xAC \xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D \xC5\xB8\xC3\xBF"}},
        {"shorter than a mark", "\xFF", {"\xC3\xBF"}},
        {"half a UTF-8 mark", "\xEF\xBB", {"\xC3\xAF\xC2\xBB"}},
        {"the invalid bytes without the mark", "h\xC0\x80", {"h\xC3\x80\xE2\x82\xAC"}},
    };
    // Only the mark selects the encoding; without one the bytes are read as Windows-1252 whatever
    // they look like. In the surrogate pair case, 3D D8 00 DE is D83D DE00 in little-endian order,
    // which makes 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, or F0 9F 98 80 in UTF-8. A lone
    // surrogate is kept as the three bytes ED A0 BD.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readFile(folder, c.bytes), c.lines);
    }
}

TEST(ReadTextLines, InvalidUtf8AfterTheMarkGivesAnEmptyDocument) {
    TempFolder folder;
    using namespace std::string_literals;
    const std::string invalid[] = {
        "\xC0\x80",          // overlong U+0000
        "\xC1\xBF",          // overlong
        "\xE0\x80\x80",      // overlong three-byte form
        "\xF0\x80\x80\x80",  // overlong four-byte form
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xF5\x80\x80\x80",
        "\xE2\x82",          // truncated at the end
        "\xE2\x82" "a",      // truncated before another character
        "\x80",              // a lone continuation byte
        "\xFF",
        "a\0\xFF"s,          // validity is decided before the text ends at U+0000
    };
    for (const auto& bytes : invalid) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        // The bad bytes stand between good lines to show that one invalid sequence empties the
        // whole document, including the lines before it. The read does not throw, so a caller sees
        // the same result as for an empty file.
        EXPECT_EQ(readFile(folder, "\xEF\xBB\xBF" "line one\r\nline two " + bytes + "\r\nline three"), Lines{});
    }
}

TEST(WriteTextLines, EncodesWindows1252WithCrLf) {
    struct Case {
        Lines lines;
        std::string bytes;
    } const cases[] = {
        {{}, ""},
        {{""}, "\r\n"},
        {{"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {{"caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8"}, "caf\xE9 \x80 \x9F\r\n"},
        {{"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, "\x81\x8D\x8F\x90\x9D\r\n"},  // the five undefined bytes
        {{"\xC4\x80 \xE4\xB8\xAD"}, "? ?\r\n"},                                     // no place in 1252
        {{"\xC2\x80"}, "?\r\n"},                                                    // U+0080 is no 1252 character
        {{"[\xF0\x9F\x98\x80]"}, "[?]\r\n"},                                        // one character beyond U+FFFF
        {{"[\xED\xA0\xBD]"}, "[?]\r\n"},                                            // a lone surrogate
        {{"[\xFF\xC3]"}, "[??]\r\n"},                                               // bytes of no character
    };
    // Every line gets CR LF, the last one included, and an empty list writes no bytes at all. A
    // character that 1252 cannot hold becomes one question mark however many bytes it takes: four
    // bytes for the emoji, three for the lone surrogate. Bytes that form no character give one
    // question mark each, so FF C3 becomes two.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        std::string bytes;
        // The same lines go through the string, stream and file forms, which must all produce
        // identical bytes.
        encodeTextLines(fromVector(c.lines), bytes);
        EXPECT_EQ(bytes, c.bytes);
        MemoryStream stream;
        writeTextLines(fromVector(c.lines), stream);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data()), stream.size()), c.bytes);
        TempFolder folder;
        writeTextLines(fromVector(c.lines), folder / "out.obj");
        EXPECT_EQ(readBytes(folder / "out.obj"), c.bytes);
    }
}

TEST(WriteTextLines, EveryByteRoundTripsThroughReadAndWrite) {
    TempFolder folder;
    std::string line;
    // Zero is left out because it ends the text, and CR and LF because they end a line. That
    // leaves 253 byte values, including the five that 1252 does not define. The line starts with
    // \x01, so it cannot be mistaken for a byte-order mark.
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n') line += static_cast<char>(b);
    const std::string bytes = line + "\r\n\r\n" + line + "\r\n";
    LineList lines;
    readTextLines(lines, folder.write("all.txt", bytes));
    ASSERT_EQ(lines.size(), 3u);
    writeTextLines(lines, folder / "again.txt");
    EXPECT_EQ(readBytes(folder / "again.txt"), bytes);
}

TEST(WriteTextLines, LongLinesRoundTrip) {
    // Lines around and far beyond the length that the list stores inline.
    TempFolder folder;
    std::string bytes;
    for (std::size_t length : {65534u, 65535u, 65536u, 200000u}) {
        bytes += std::string(length, 'a') + "\r\n";
        // The \xE9 is one byte in the file and two in the list. For length 65535 the stored line
        // is 65534 + 2 = 65536 bytes, so decoding pushes a line over a limit that its file form
        // does not reach.
        bytes += std::string(length - 1, 'b') + "\xE9\r\n";  // decoded to UTF-8, one byte longer
        bytes.append("\t").append(length, 'c').append(" \r\n");  // trimmed by the source document
    }
    LineList lines;
    readTextLines(lines, folder.write("long.txt", bytes));
    // Four lengths with three lines each. Index 3 is the line of a's for 65535, index 4 the line
    // of b's for the same length, and index 9 the line of a's for 200000.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[3].size(), 65535u);
    EXPECT_EQ(lines[4].size(), 65536u);  // 65534 b and a two-byte character
    EXPECT_EQ(lines[4].substr(65534), "\xC3\xA9");
    writeTextLines(lines, folder / "again.txt");
    EXPECT_EQ(readBytes(folder / "again.txt"), bytes);
    // The copy starts out with the same contents, then a line of 65534 bytes gives way to one of
    // 200000 taken from the other list. The new line has to come back at its full length.
    LineList copy = lines;
    copy.replace(0, lines[9]);
    EXPECT_EQ(copy[0], std::string(200000, 'a'));
}

TEST(WriteTextLines, AFileWithAMarkIsSavedWithoutIt) {
    TempFolder folder;
    LineList lines;
    // The last line has no line end in the file and gets one when saved. The two UTF-8 bytes of
    // the accented letter shrink to the single byte E9.
    readTextLines(lines, folder.write("marked.txt", "\xEF\xBB\xBF" "v 1 2 3\n\xC3\xA9"));
    writeTextLines(lines, folder / "saved.txt");
    EXPECT_EQ(readBytes(folder / "saved.txt"), "v 1 2 3\r\n\xE9\r\n");
    // The length 6 is spelled out because the UTF-16 text holds zero bytes: two for the mark, two
    // for the letter and two for the line feed.
    readTextLines(lines, folder.write("utf16.txt", std::string("\xFF\xFE" "a\0\n\0", 6)));
    writeTextLines(lines, folder / "saved.txt");
    EXPECT_EQ(readBytes(folder / "saved.txt"), "a\r\n");
}

// Writing overwrites from the position onwards and does not cut off what follows. "a\r\n" fills
// bytes 1 to 3 of "XYZWV", so the position becomes 4 and the V stays. From position 5, two lines
// of three bytes each then extend the stream to 11.
TEST(WriteTextLines, WritesAtTheStreamPosition) {
    MemoryStream stream;
    stream.write("XYZWV", 5);
    stream.setPosition(1);
    writeTextLines(fromVector({"a"}), stream);
    EXPECT_EQ(stream.position(), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data()), stream.size()), "Xa\r\nV");
    stream.setPosition(5);
    writeTextLines(fromVector({"b", "c"}), stream);
    EXPECT_EQ(stream.position(), 11u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data()), stream.size()), "Xa\r\nVb\r\nc\r\n");
}

TEST(MemoryStream, GrowsPastLargeBlocksKeepingItsBytesAndZeroFillsGaps) {
    MemoryStream stream;
    stream.write("ab", 2);
    // Setting the position past the end is allowed. The write that follows fills bytes 2 to 4 with
    // zeros, which makes six bytes in all.
    stream.setPosition(5);
    stream.write("c", 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data()), stream.size()), std::string("ab\0\0\0c", 6));

    // Past the size from which the memory is mapped in huge pages, then a gap
    // behind that and text written in place.
    std::string big(5u << 20, '\0');
    // A period of 23 does not divide any power of two, so a block copied to the wrong place while
    // the memory grows would break the pattern and be noticed.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
    // Position 3 lies inside the existing six bytes. The large write covers the last two zeros and
    // the c, so only "ab\0" remains in front of it.
    stream.setPosition(3);
    stream.write(big.data(), big.size());
    stream.setPosition(stream.size() + 10);
    writeTextLines(fromVector({"x"}), stream);
    const std::string expected = std::string("ab\0", 3) + big + std::string(10, '\0') + "x\r\n";
    ASSERT_EQ(stream.size(), expected.size());
    EXPECT_EQ(stream.position(), expected.size());
    // One byte more than the stream holds, so the read has to report the shorter count it really
    // delivered. A further read at the end gives 0, the signal that loops over a stream rely on.
    std::string back(expected.size() + 1, '?');
    stream.setPosition(0);
    EXPECT_EQ(stream.read(back.data(), back.size()), expected.size());
    back.resize(expected.size());
    EXPECT_TRUE(back == expected);
    EXPECT_EQ(stream.read(back.data(), 1), 0u);

    stream.clear();
    EXPECT_EQ(stream.size(), 0u);
    EXPECT_EQ(stream.position(), 0u);

    // Room made resident ahead keeps the bytes, the size and the position.
    stream.write("ab", 2);
    // Reserving changes neither size nor position, so the next write must land directly behind
    // "ab" and not behind the reserved room.
    stream.reserve(8u << 20, 8u << 20);
    EXPECT_EQ(stream.size(), 2u);
    EXPECT_EQ(stream.position(), 2u);
    writeTextLines(fromVector({"c"}), stream);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.data()), stream.size()), "abc\r\n");

    MemoryStream moved(std::move(stream));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.data()), moved.size()), "abc\r\n");
    EXPECT_EQ(moved.position(), 5u);
    // The standard library promises little about the contents of a moved-from object, but this
    // stream must be empty afterwards. Move assignment keeps the same rule.
    EXPECT_EQ(stream.size(), 0u);
    stream = std::move(moved);
    EXPECT_EQ(stream.size(), 5u);
    EXPECT_EQ(moved.size(), 0u);
}

// The exceptions are caught by hand instead of with EXPECT_THROW so that the whole message can be
// compared. It holds the full path after dots are resolved, then the system's reason. The folder
// "nested" does not exist, yet "nested/../missing.obj" is reported as missing.obj, since the path
// is shortened on its text alone.
TEST(TextFiles, ErrorsNameTheFullPathAndTheReason) {
    TempFolder folder;
    const std::string missing = folder / "missing.obj";
    LineList lines = fromVector({"kept"});
    struct Case {
        std::string name;
        std::string expected;
    } const reads[] = {
        {missing, "Cannot open file \"" + missing + "\". No such file or directory"},
        {folder.path(), "Cannot open file \"" + folder.path() + "\". Is a directory"},
        {folder / "nested/../missing.obj", "Cannot open file \"" + missing + "\". No such file or directory"},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.name);
        try {
            readTextLines(lines, c.name);
            ADD_FAILURE() << "no error";
        } catch (const FileOpenError& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
        EXPECT_EQ(toVector(lines), Lines{"kept"});  // unchanged after a failed read
    }
    // A relative name is reported with the working folder in front, so the message says where the
    // file was looked for.
    const std::string relative = "vorlan-no-such-file.obj";
    try {
        readTextLines(lines, relative);
        ADD_FAILURE() << "no error";
    } catch (const FileOpenError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + std::filesystem::current_path().string() + "/" + relative +
                      "\". No such file or directory");
    }
    const struct {
        std::string name;
        std::string expected;
    } writes[] = {
        {folder / "no/such/folder/out.obj",
         "Cannot create file \"" + folder / "no/such/folder/out.obj" + "\". No such file or directory"},
        {folder.path(), "Cannot create file \"" + folder.path() + "\". Is a directory"},
    };
    // A missing parent folder is not created, and a folder given as the target is refused. Both
    // are reported as FileCreateError, the counterpart of FileOpenError for reads.
    for (const auto& c : writes) {
        SCOPED_TRACE(c.name);
        try {
            writeTextLines(lines, c.name);
            ADD_FAILURE() << "no error";
        } catch (const FileCreateError& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
}

TEST(WriteTextLines, ReplacesAnExistingFileKeepingItsPermissions) {
    TempFolder folder;
    const std::string target = folder.write("model.obj", "old contents\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    writeTextLines(fromVector({"new"}), target);
    EXPECT_EQ(readBytes(target), "new\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask 07777 covers the set-ID and sticky bits as well as the ordinary permissions, so a
    // stray extra bit would fail the check too.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"model.obj"});  // no temporary file left

    // A new file gets the usual permissions of a created file.
    const mode_t mask = ::umask(022);
    writeTextLines(fromVector({"x"}), folder / "fresh.obj");
    ::umask(mask);
    ASSERT_EQ(::stat((folder / "fresh.obj").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    // Through a symbolic link the linked file is replaced and the link stays.
    ASSERT_EQ(::symlink(target.c_str(), (folder / "link.obj").c_str()), 0);
    // Renaming a new file onto the link's own name would replace the link. The save has to follow
    // the link first and put the new file in the place of the linked one.
    writeTextLines(fromVector({"through the link"}), folder / "link.obj");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.obj"));
    EXPECT_EQ(readBytes(target), "through the link\r\n");

    // A device is written into, never replaced.
    writeTextLines(fromVector({"discarded"}), "/dev/null");
    // A replacement by rename would have left a regular file here, so the check is that the name
    // still stands for a character device.
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// What killed saves left beside a target goes with the next save there; a
// temporary that a living writer holds, and every name a save does not make,
// stays.
TEST(WriteTextLines, RemovesTheTemporariesKilledSavesLeftAndNothingElse) {
    TempFolder folder;
    const std::string target = folder.write("model.obj", "old\r\n");
    const std::string longName(230, 'L');
    const std::string longTarget = folder.write(longName + ".obj", "old\r\n");
    // The leftover's name is a full stop, the first 200 bytes of the target's name, another full
    // stop, 12 hexadecimal digits and ".tmp". The target's name has 234 bytes, so the cut also
    // loses its ".obj".
    const std::string longLeftover = std::string(".").append(longName, 0, 200).append(".fedcba987654.tmp");
    // A name counts as a leftover only if it matches in full: the leading full stop, this target's
    // name, exactly 12 lower-case hexadecimal digits and ".tmp" at the very end. The cases with 11
    // digits, 13 digits and a letter g each miss by one detail.
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {".model.obj.0123456789ab.tmp", true},
        {".model.obj.000000000000.tmp", true},
        {longLeftover, true},  // the long name's, cut to 200 bytes as a save cuts it
        {".model.obj.0123456789AB.tmp", false},                    // upper case: not a name a save makes
        {".model.obj.0123456789a.tmp", false},
        {".model.obj.0123456789abc.tmp", false},
        {".model.obj.0123456789ag.tmp", false},
        {"model.obj.0123456789ab.tmp", false},
        {".model.obj.0123456789ab.tmp~", false},
        {".model.obj.0123456789ab.TMP", false},
        {".other.obj.0123456789ab.tmp", false},                    // another target's
        {".model.obj.0123456789ab.tmp.obj", false},
    };
    for (const auto& c : cases) folder.write(c.name, "left behind");
    // Names a save makes, but no file a save made: a folder and a link stay.
    std::filesystem::create_directory(folder / ".model.obj.111111111111.tmp");
    ASSERT_EQ(::symlink(target.c_str(), (folder / ".model.obj.222222222222.tmp").c_str()), 0);
    // Living writers: one holding its lock as a save does, and a temporary
    // made for another writer to fill (the thumbnail's).
    const std::string locked = folder.write(".model.obj.333333333333.tmp", "being written");
    const int lockedFd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lockedFd, 0);
    // A flock belongs to the open file, not to the process. The save opens the temporary anew, so
    // this lock holds it off although both run in the same process.
    ASSERT_EQ(::flock(lockedFd, LOCK_EX | LOCK_NB), 0);
    std::error_code error;
    // This temporary is made through the platform function and left in place while the saves run.
    // They must not take it for a leftover, even though it belongs to the same target.
    const std::string forAnother = platform::createTemporaryBeside(target, error);
    ASSERT_FALSE(forAnother.empty()) << error.message();

    writeTextLines(fromVector({"new"}), target);
    // A save clears only the leftovers of its own target, so the long name needs a save of its own
    // before its case can pass.
    writeTextLines(fromVector({"new"}), longTarget);

    EXPECT_EQ(readBytes(target), "new\r\n");
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".model.obj.111111111111.tmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / ".model.obj.222222222222.tmp"));
    EXPECT_EQ(readBytes(locked), "being written");
    EXPECT_TRUE(std::filesystem::exists(forAnother));

    // Once their writers are gone, the next save takes them too.
    ::close(lockedFd);
    // The temporary is removed through the platform function, which must leave no file behind.
    platform::removeTemporary(forAnother);
    EXPECT_FALSE(std::filesystem::exists(forAnother));
    // Creating a temporary and committing it replaces the target but clears no leftovers, so the
    // formerly locked file is still there afterwards. It goes only with the writeTextLines that
    // follows, now that closing the descriptor has released the lock.
    const std::string another = platform::createTemporaryBeside(target, error);
    ASSERT_FALSE(another.empty()) << error.message();
    ASSERT_EQ(platform::commitReplacement(another, target), std::error_code());
    EXPECT_TRUE(std::filesystem::exists(locked));
    writeTextLines(fromVector({"newer"}), target);
    EXPECT_FALSE(std::filesystem::exists(locked));
    EXPECT_EQ(readBytes(target), "newer\r\n");
}

TEST(WriteFileBytes, ReplacesTheFileWithTheBytesUnchanged) {
    using namespace std::string_literals;
    TempFolder folder;
    const std::string target = folder.write("map.png", "old contents\r\n");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // The bytes hold a lone LF, a CR LF, a zero and FF, all of which the text functions would
    // change or stop at. The s suffix keeps the part after the zero.
    const std::string bytes = "\x89PNG\r\n\x1a\n\0\xff\n"s;  // no line rules, no code page
    writeFileBytes(bytes, target);
    EXPECT_EQ(readBytes(target), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"map.png"});
    // A folder as the target fails with the same message as in writeTextLines.
    try {
        writeFileBytes(bytes, folder.path());
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + folder.path() + "\". Is a directory");
    }
}

// A set-group-ID file in a set-group-ID folder of a group the writer is not in:
// chmod on the replacement drops that bit without an error. The save must then
// fail and leave the old file, bits and all. Run as another user (root only).
TEST(WriteTextLines, APermissionBitThatCannotBeKeptLeavesTheTargetUntouched) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as another user";
    TempFolder folder;
    // Mode 0711 lets the other user pass through the temporary folder to reach "shared" without
    // being able to list it.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0711), 0);
    const std::string shared = folder / "shared/";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 0, 0), 0);
    // Everyone may create files here, and the set-group-ID bit gives new files the folder's group
    // 0, which the child does not belong to.
    ASSERT_EQ(::chmod(shared.c_str(), 02777), 0);
    const std::string target = shared + "model.obj";
    const std::string old = "v 1 2 3\r\n";
    std::ofstream(target, std::ios::binary) << old;
    ASSERT_EQ(::chown(target.c_str(), 0, 0), 0);
    // The mode is set after the owner because a change of owner can clear the set-group-ID bit.
    ASSERT_EQ(::chmod(target.c_str(), 02666), 0);

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // Giving up root cannot be undone within a process, so it happens in a child. A test failure
    // recorded there would be lost to the parent, so the child sends its outcome as text through
    // the pipe.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string outcome = "no error";
        constexpr gid_t kNobody = 65534;
        // The order matters: the groups and the group ID must change while the process is still
        // root, since after setuid it no longer has the right to do so.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            outcome = "cannot become another user";
        } else {
            try {
                writeTextLines(fromVector({"v 4 5 6"}), target);
            } catch (const FileCreateError& error) {
                outcome = error.what();
            } catch (const std::exception& error) {
                outcome = std::string("other error: ") + error.what();
            }
        }
        // The child then leaves through _exit, which runs no destructors. Otherwise its copy of
        // the TempFolder could clean up the folder that the parent is about to examine.
        const ssize_t written = ::write(pipeEnds[1], outcome.data(), outcome.size());
        ::_exit(written == static_cast<ssize_t>(outcome.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string outcome;
    char buffer[256];
    // The loop ends when read returns 0, which needs every write end closed, and that is why the
    // parent has closed its own. Reading comes before waitpid, so a child with much to write could
    // not block on a full pipe.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The error must appear before the target is replaced, so the old bytes and the mode 02666 are
    // checked next.
    EXPECT_EQ(outcome, "Cannot create file \"" + target + "\". Operation not permitted");
    EXPECT_EQ(readBytes(target), old);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 02666u);
    EXPECT_EQ(folderEntries(shared), std::vector<std::string>{"model.obj"});  // no temporary file left
}

// A small tmpfs mounted for one test (root only), unmounted again at the end.
class SmallFilesystem {
public:
    // A failed mount does not throw. The object then stays unmounted with the cause in reason(),
    // and the test decides whether to skip or take another way.
    explicit SmallFilesystem(const std::string& path, const char* options) : m_path(path) {
        if (::geteuid() != 0) {
            m_reason = "needs root to mount a tmpfs";
            return;
        }
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, options) != 0) {
            m_reason = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    // Declared after the TempFolder in each test, the object is destroyed first, so the mount is
    // gone before the folder is cleaned up. MNT_DETACH takes it out of the tree even if something
    // still uses it.
    ~SmallFilesystem() {
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    // Lets a test first place its file on the writable mount and then lock the whole filesystem.
    // On failure errno is left for the caller to report.
    bool remountReadOnly() {
        return ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_path;
    std::string m_reason;
    bool m_mounted = false;
};

TEST(WriteTextLines, AReadOnlyFolderLeavesTheTargetUntouched) {
    TempFolder folder;
    const std::string mountPoint = folder / "ro/";
    std::filesystem::create_directory(mountPoint);
    SmallFilesystem filesystem(mountPoint, "size=64k");
    const std::string target = mountPoint + "model.obj";
    const std::string old = "v 1 2 3\r\n";
    std::string reason;
    // There are two ways to a folder that refuses new files. A mount gives a read-only filesystem,
    // while a user without root takes away the folder's write permission. Root without a mount has
    // neither, because mode 0555 does not stop root. The expected reason differs accordingly.
    if (filesystem.mounted()) {
        // The unnamed ofstream is closed at the end of the statement. Its bytes are then written,
        // and no file open for writing stands in the way of the read-only remount.
        std::ofstream(target, std::ios::binary) << old;
        ASSERT_TRUE(filesystem.remountReadOnly()) << std::strerror(errno);
        reason = "Read-only file system";
    } else if (::geteuid() != 0) {
        std::ofstream(target, std::ios::binary) << old;
        ASSERT_EQ(::chmod(mountPoint.c_str(), 0555), 0);
        reason = "Permission denied";
    } else {
        GTEST_SKIP() << filesystem.reason() << "; root ignores folder permissions";
    }
    try {
        writeTextLines(fromVector({"v 4 5 6"}), target);
        ADD_FAILURE() << "no error";
    } catch (const FileCreateError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + target + "\". " + reason);
    }
    EXPECT_EQ(readBytes(target), old);
    EXPECT_EQ(folderEntries(mountPoint), std::vector<std::string>{"model.obj"});
}

TEST(WriteTextLines, AFullDiskLeavesTheTargetUntouched) {
    TempFolder folder;
    const std::string mountPoint = folder / "full/";
    std::filesystem::create_directory(mountPoint);
    SmallFilesystem filesystem(mountPoint, "size=32k");
    if (!filesystem.mounted()) GTEST_SKIP() << filesystem.reason();
    const std::string target = mountPoint + "model.obj";
    const std::string old = "v 1 2 3\r\n";
    std::ofstream(target, std::ios::binary) << old;
    LineList big;
    // Each line has 34 characters and a CR LF, so 20000 lines need 720000 bytes, far more than the
    // 32768 the filesystem holds.
    for (int i = 0; i < 20000; ++i) big.append("v 1.00000000 2.00000000 3.00000000");
    try {
        writeTextLines(big, target);
        ADD_FAILURE() << "no error";
    } catch (const StreamWriteError& error) {
        EXPECT_EQ(std::string(error.what()), "Stream write error");
    }
    EXPECT_EQ(readBytes(target), old);
    // The partly written temporary must be gone, not least because its space is needed for the
    // next save on this small filesystem.
    EXPECT_EQ(folderEntries(mountPoint), std::vector<std::string>{"model.obj"});
    // Small enough to fit, the same call succeeds.
    writeTextLines(fromVector({"v 4 5 6"}), target);
    EXPECT_EQ(readBytes(target), "v 4 5 6\r\n");
}

TEST(SplitFields, WorkedTable) {
    using namespace std::string_literals;
    struct Case {
        std::string line;
        Lines fields;
    } const cases[] = {
        {"v 1 2 3", {"v", "1", "2", "3"}},
        {"v \t1\t\t2", {"v", "1", "2"}},
        {"mtllib \"my model.mtl\"", {"mtllib", "my model.mtl"}},
        {"mtllib \"a\"\"b.mtl\"", {"mtllib", "a\"b.mtl"}},
        {"mtllib \"open quote", {"mtllib", "open quote"}},
        {"a \"b c\"d e", {"a", "b c", "d", "e"}},
        {"a \"\" b", {"a", "", "b"}},
        {"x\"y z", {"x\"y", "z"}},
        {"   ", {}},
        {"", {}},
        {"\x01" "a\x1F" "b", {"a", "b"}},             // every control character separates
        {"a\xC2\xA0" "b", {"a\xC2\xA0" "b"}},         // U+00A0 belongs to the field
        {"a b\0c d"s, {"a", "b"}},                    // the line ends at U+0000
        {"\"\"\"\" \"x\"\"", {"\"", "x\""}},          // doubled quotes, an unclosed field
        {"\"a\"\"\"\"b\" c", {"a\"\"b", "c"}},
    };
    // A quote opens a quoted field only at the field's start, so x"y keeps its quote. Inside
    // quotes a doubled quote stands for one, and a single one closes the field even if no blank
    // follows. In the line """" "x"" the first field opens, reads one doubled quote and closes,
    // giving a single quote. The second reads x and a doubled quote, then meets the end of the
    // line, giving x".
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(splitFields(c.line), c.fields);
    }
}

TEST(TextRules, TrimReplacePrefix) {
    using namespace std::string_literals;
    EXPECT_EQ(trim(" \t\x01 a b \r\x1F "), "a b");
    // A zero character does not end the text for trim. It is removed like a blank, so nothing
    // remains.
    EXPECT_EQ(trim("\0 \x20"s), "");
    EXPECT_EQ(trim("\xC2\xA0" "a"), "\xC2\xA0" "a");  // only U+0000..U+0020 are trimmed

    struct Replace {
        const char *text, *pattern, *replacement, *result;
    } const replaces[] = {
        {"a\tb\t", "\t", " ", "a b "},
        {"aaa", "aa", "b", "ba"},      // left to right
        {"aaa", "a", "aa", "aaaaaa"},  // replaced text is not scanned again
        {"Abc", "a", "x", "Abc"},      // case-sensitive
        {"1,5", ",", ".", "1.5"},
    };
    // The search goes on behind each replacement. In "aaa" the pattern "aa" matches once at the
    // start and leaves one a, giving "ba". Replacing a with "aa" yields six characters and cannot
    // loop forever.
    for (const auto& c : replaces) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(replaceAll(c.text, c.pattern, c.replacement), c.result);
    }

    struct Prefix {
        const char *text, *pattern;
        bool result;
    } const prefixes[] = {
        {"mtllib a.mtl", "mtllib", true},
        {"mtllibx", "mtllib", true},  // nothing is required after the pattern
        {"MTLLIB a", "mtllib", false},
        {"mtl", "mtllib", false},
        {"abc", "", false},  // an empty pattern never matches
        {"", "", false},
    };
    // An empty pattern gives false, the opposite of the usual prefix test in the standard library.
    // Since nothing is required after the pattern, the mtllib rule also accepts "mtllibx".
    for (const auto& c : prefixes) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        EXPECT_EQ(startsWith(c.text, c.pattern), c.result);
    }
}

TEST(PathRules, ExtensionAndFolder) {
    struct Case {
        const char *name, *changed, *folder;
    } const cases[] = {
        {"/work/model.OBJ", "/work/model.obj", "/work/"},
        {"/work/model", "/work/model.obj", "/work/"},
        {"/work/my.model.txt", "/work/my.model.obj", "/work/"},
        {"/work.d/model", "/work.d/model.obj", "/work.d/"},
        {"model.obj", "model.obj", ""},
        {"C:model", "C:model.obj", ""},  // no drive colon here
        {"a\\b.c\\model", "a\\b.obj", ""},  // nor a backslash separator
        {"/", "/.obj", "/"},
    };
    // The extension starts at the last full stop behind the last slash, so the one in
    // "/work.d/model" is left alone and ".obj" is appended. A backslash is an ordinary character,
    // which makes "a\b.c\model" lose everything from its full stop. The folder keeps its closing
    // slash and is empty for a bare name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changeFileExt(c.name, ".obj"), c.changed);
        EXPECT_EQ(extractFilePath(c.name), c.folder);
    }
}

TEST(PathRules, FullPathOnTheTextAlone) {
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::string name, full;
    } const cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b/.", "/a/b"},
        {"/a//b", "/a/b"},
        {"/a/b/", "/a/b/"},
        {"/../..", "/"},
        {"/no/such/folder/../x", "/no/such/x"},  // the file system is not consulted
        {"", ""},
        {"x/../y", cwd + "/y"},
        {".", cwd},
        {"./z/", cwd + "/z/"},
    };
    // Dots and doubled slashes are resolved in the text, and going above the root stays at the
    // root. A closing slash is kept, so "/a/b/" does not change, but a closing "/." is dropped. An
    // empty name stays empty instead of becoming the working folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expandFileName(c.name), c.full);
    }
    // With a base given, relative names resolve against it instead of the working folder, and
    // absolute names ignore it. The base works with or without its closing slash.
    EXPECT_EQ(expandFileName("../x.mtl", "/base/dir/"), "/base/x.mtl");
    EXPECT_EQ(expandFileName("/abs/./x.mtl", "/base/dir/"), "/abs/x.mtl");
    EXPECT_EQ(expandFileName("x.mtl", "/base/dir"), "/base/dir/x.mtl");
}

TEST(PathRules, FileExistsForRegularFilesOnly) {
    TempFolder folder;
    const std::string file = folder.write("a.obj", "v 1 2 3\n");
    // A pipe exists in the file system but is no regular file. The check must also answer without
    // waiting for a writer to open the other end.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(file.c_str(), (folder / "link.obj").c_str()), 0);
    struct Case {
        std::string name;
        bool exists;
    } const cases[] = {
        {file, true},
        {folder / "link.obj", true},
        {folder.path(), false},
        {folder / "pipe", false},
        {"/dev/null", false},
        {folder / "missing.obj", false},
        {"", false},
        {file + std::string(1, '\0') + "x", false},
    };
    // Links are followed, so a link to a regular file counts. The name with a zero inside must
    // give false: handed to the system as a C string it would end at the zero and match the
    // existing a.obj.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileExists(c.name), c.exists);
    }
}

}  // namespace
}  // namespace vorlan
