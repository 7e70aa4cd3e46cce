// A line list's text read as a stream: the bytes writeTextLines writes, in any
// read sizes, also while the lines give their memory back.
#include "convert/text_lines_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/error.h"
#include "convert/stream.h"
#include "convert/text.h"

namespace vorlan {
namespace {

// Over 20 MB of lines (a million): plain, empty, characters 1252 holds and does not hold,
// a line longer than any read, so several steps of memory are given back.
LineList manyLines() {
    std::string text;
    for (int i = 0; i < 1000000; ++i) {
        text.append("v ").append(std::to_string(i)).append(" 0.5 -1.25\n");
        if (i % 7 == 0) text.append("\n");
        // These characters take two to four bytes in UTF-8 but one byte each once written, so the
        // stream's size cannot be taken from the length of the stored text.
        if (i % 1000 == 0) text.append("g caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82 \xE4\xB8\x80\r\n");
        if (i == 300000) text.append(std::string(100000, 'x')).append("\n");
    }
    LineList lines;
    decodeTextLines(lines, text);
    return lines;
}

std::string writtenText(const LineList& lines) {
    MemoryStream stream;
    writeTextLines(lines, stream);
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.size());
}

// Reads until the stream returns 0. Only the n bytes delivered are appended, so a short read does
// no harm.
std::string readAll(Stream& stream, std::size_t step) {
    std::string text;
    std::string buffer(step, '\0');
    while (const std::size_t n = stream.read(buffer.data(), step)) text.append(buffer, 0, n);
    return text;
}

TEST(TextLinesStream, ReadsWhatWriteTextLinesWritesInAnyReadSize) {
    const LineList lines = manyLines();
    const std::string expected = writtenText(lines);
    // A step of 7 cuts lines and their CR LF pairs at changing places, while 1 << 20 spans many
    // lines in one call.
    for (const std::size_t step : {std::size_t(1) << 20, std::size_t(65536), std::size_t(7)}) {
        SCOPED_TRACE(step);
        TextLinesStream stream(lines);
        EXPECT_EQ(stream.size(), expected.size());
        const std::string read = readAll(stream, step);
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of many
        // megabytes.
        EXPECT_TRUE(read == expected);
        EXPECT_EQ(stream.position(), expected.size());
    }
}

TEST(TextLinesStream, LinesTakenOverGiveTheSameBytesAndOnlyGoForward) {
    LineList lines = manyLines();
    const std::string expected = writtenText(lines);
    // Moving the list in lets the stream release lines it has passed. The size must still be that
    // of the whole text after the first 1000 bytes, and going back to 0 throws because the start
    // may be gone.
    TextLinesStream stream(std::move(lines));
    std::string buffer(1000, '\0');
    ASSERT_EQ(stream.read(buffer.data(), buffer.size()), buffer.size());
    EXPECT_EQ(stream.size(), expected.size());
    const std::string read = buffer + readAll(stream, 1 << 16);
    EXPECT_TRUE(read == expected);
    EXPECT_THROW(stream.setPosition(0), Error);
}

TEST(TextLinesStream, LinesSharedWithAnotherListAreReadAndStayWhole) {
    LineList lines = manyLines();
    const LineList copy = lines;  // shares the blocks
    const std::string expected = writtenText(copy);
    // The stream takes over one list while the other still refers to the same blocks. Those must
    // not be released during reading, so the copy is written out again afterwards and compared.
    TextLinesStream stream(std::move(lines));
    EXPECT_TRUE(readAll(stream, 1 << 16) == expected);
    EXPECT_TRUE(writtenText(copy) == expected);
}

TEST(TextLinesStream, SeeksForwardAndBackToTheStartAndIsReadOnly) {
    const LineList lines = manyLines();
    const std::string expected = writtenText(lines);
    // Built from a const list, the stream leaves the lines alone. That is why it can return to 0
    // here, unlike a stream that took its lines over.
    TextLinesStream stream(lines);
    stream.setPosition(12345);
    std::string buffer(100, '\0');
    ASSERT_EQ(stream.read(buffer.data(), buffer.size()), buffer.size());
    EXPECT_EQ(buffer, expected.substr(12345, 100));
    stream.setPosition(0);
    EXPECT_TRUE(readAll(stream, 4096) == expected);
    EXPECT_THROW(stream.write("x", 1), StreamWriteError);
}

}  // namespace
}  // namespace vorlan
