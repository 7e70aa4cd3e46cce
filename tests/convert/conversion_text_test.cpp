// The converted-text writer against the single-thread road it replaces
// (convertDocument, then the text writeTextLines writes), on a document large
// enough to be cut into many ranges, under every mode and thread count; and
// the same for a file converted piece by piece as it is read, against the
// whole-file load of the source document.
#include "convert/conversion_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

#include "convert/error.h"
#include "convert/source_document.h"
#include "convert/text.h"
#include "convert/text_chunks.h"
#include "tests/support/temp_folder.h"

namespace vorlan {
namespace {

// About 6 MB of text: every kind of line the rewriter meets, in a seeded mix,
// with a line longer than a range and lines the rewriter must copy.
std::string mixedDocument() {
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> coordinate(-1e4, 1e4);
    const char* const copied[] = {
        "# a comment",       "f 1/1/1 2/2/2 3/3/3", "vn 0.5 0.5 0.7071", "v 1 2",  "vt 0.5",
        "v",                 "usemtl skin",         "v  1,5 abc 1e400",  "vt x y", "g caf\xC3\xA9 \xF0\x9F\x99\x82",
        "\"v\" 1 2 3",       "",                    "v 1 2 3 4",         "vp 1 2", "V 1 2 3",
    };
    std::string text;
    char line[160];
    for (int i = 0; i < 120000; ++i) {
        switch (random() % 4) {
            case 0:
                std::snprintf(line, sizeof line, "v %.6f %.9g %.3e", coordinate(random), coordinate(random),
                              coordinate(random));
                break;
            case 1:
                std::snprintf(line, sizeof line, "vt %.6f %.6f", coordinate(random) / 1e4, coordinate(random) / 1e4);
                break;
            case 2:
                std::snprintf(line, sizeof line, "v %d %d %d", int(random() % 2000) - 1000, int(random() % 100),
                              -int(random() % 7));
                break;
            default:
                std::snprintf(line, sizeof line, "%s", copied[random() % std::size(copied)]);
        }
        text.append(line).append(i % 3 == 0 ? "\r\n" : "\n");
        if (i == 50000) text.append("v 1 2 3 ").append(3u << 20, '7').append("\n");
    }
    return text;
}

TEST(ConvertedText, SameBytesAsTheSingleThreadRoadUnderEveryModeAndThreadCount) {
    LineList source;
    decodeTextLines(source, mixedDocument());
    const NumberFormat format;
    for (int mode = 0; mode < kConversionModeCount; ++mode) {
        LineList output;
        TransformSettings expectedSettings;
        convertDocument(mode, source, output, format, expectedSettings);
        std::string expected;
        encodeTextLines(output, expected);
        for (const unsigned threads : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(threads) + " threads");
            std::string written;
            std::size_t pieces = 0;
            TransformSettings settings;
            writeConvertedText(mode, source, format, settings, [&](std::string_view bytes) {
                written.append(bytes);
                ++pieces;
            }, threads);
            EXPECT_GT(pieces, 8u);
            EXPECT_EQ(settings.flipTexCoords, expectedSettings.flipTexCoords);
            ASSERT_EQ(written.size(), expected.size());
            EXPECT_TRUE(written == expected);
        }
    }
}

TEST(ConvertedText, AnErrorOfTheSinkEndsTheWritingAndReachesTheCaller) {
    LineList source;
    decodeTextLines(source, mixedDocument());
    TransformSettings settings;
    std::size_t pieces = 0;
    EXPECT_THROW(writeConvertedText(4, source, NumberFormat(), settings, [&](std::string_view) {
        if (++pieces == 3) throw std::runtime_error("full");
    }, 2), std::runtime_error);
    EXPECT_EQ(pieces, 3u);
}

TEST(ConvertedText, AnEmptyDocumentGivesNoText) {
    TransformSettings settings;
    std::string written;
    writeConvertedText(2, LineList(), NumberFormat(), settings, [&](std::string_view bytes) { written.append(bytes); });
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(settings.flipTexCoords);
}

// The whole-file road: the source document loaded, converted, encoded.
std::string wholeFileText(const std::string& file, int mode, TextReadNotes& notes) {
    LineList source;
    loadSourceDocument(source, file, &notes);
    LineList output;
    TransformSettings settings;
    convertDocument(mode, source, output, NumberFormat(), settings);
    std::string text;
    encodeTextLines(output, text);
    return text;
}

std::string repeated(std::string_view piece, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text.append(piece);
    return text;
}

// Files whose pieces end in every awkward place: a CR LF whose LF is the first
// byte of the next read, lines ended by CR alone, a line longer than a piece,
// no final line end, a zero byte far in, blanks and tabs to trim, and
// Windows-1252 bytes on lines the rewriter reads.
TEST(ConvertedFile, SameBytesAsTheWholeFileLoadWhereverThePiecesAreCut) {
    constexpr std::size_t kPiece = TextChunkReader::kPieceBytes;
    std::string crLfAcross = repeated("v 1 2 3\n", kPiece - 7);
    crLfAcross.resize(kPiece - 8);
    crLfAcross.append("v 4 5 6\r\nv 7 8 9\r\n");
    ASSERT_EQ(crLfAcross[kPiece - 1], '\r');
    std::string crOnly = repeated("v 0.25 -1 3e2\rf 1 2 3\r", 3 * kPiece);
    crOnly.replace(kPiece - 1, 2, "\r\n");  // the one LF, right behind the first read
    std::string longLine = "# head\n" + std::string(3 * kPiece, 'x') + "\nv 1 2 3\n";
    std::string zeroFarIn = mixedDocument();
    zeroFarIn[2 * kPiece + 5] = '\0';
    const struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"mixed", mixedDocument()},
        {"no final line end", mixedDocument() + "v 9 8 7"},
        {"CR LF across a read", crLfAcross},
        {"CR alone", crOnly},
        {"line longer than a piece", longLine},
        {"zero byte far in", zeroFarIn},
        {"blanks, tabs, 1252", repeated(" \tv\t1,5  2 \xA0 3 \t\r\nv 1 2 3\xE9\nvt 0.5 \x80 0.25\n"
                                        "  g caf\xE9\t\x9D\n\t\n", 2 * kPiece + 11)},
        {"short", "v 1 2 3"},
        {"only a zero byte", std::string("abc\0def", 7)},
    };
    test::TempFolder folder;
    for (const Case& c : cases) {
        const std::string file = folder.write("in.obj", c.bytes);
        for (const int mode : {0, 2, 4}) {
            TextReadNotes expectedNotes;
            const std::string expected = wholeFileText(file, mode, expectedNotes);
            for (const unsigned threads : {1u, 2u, 3u}) {
                SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode) + ", " +
                             std::to_string(threads) + " threads");
                auto reader = TextChunkReader::open(file);
                ASSERT_NE(reader, nullptr);
                std::string written;
                TransformSettings settings;
                writeConvertedFile(mode, *reader, NumberFormat(), settings, [&](std::string_view bytes) {
                    written.append(bytes);
                }, threads);
                EXPECT_EQ(settings.flipTexCoords, mode == 2);
                ASSERT_EQ(written.size(), expected.size());
                EXPECT_TRUE(written == expected);
                EXPECT_EQ(reader->notes().endedAtZeroByte, expectedNotes.endedAtZeroByte);
                EXPECT_EQ(reader->notes().zeroByteOffset, expectedNotes.zeroByteOffset);
            }
        }
    }
}

// A byte-order mark settles the decoding for the whole file, and a file of
// fewer than three bytes cannot show whether it has one: those are read whole.
TEST(ConvertedFile, MarkedShortAndSpecialFilesAreLeftToTheWholeFileLoad) {
    test::TempFolder folder;
    for (const std::string& bytes : {std::string("\xEF\xBB\xBFv 1 2 3\n"), std::string("\xFF\xFEv\0 \0", 6),
                                    std::string("\xFE\xFF\0v\0 ", 6), std::string("v\n"), std::string()}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(TextChunkReader::open(folder.write("in.obj", bytes)), nullptr);
    }
    EXPECT_EQ(TextChunkReader::open("/dev/null"), nullptr);
    EXPECT_THROW(TextChunkReader::open(folder / "missing.obj"), FileOpenError);
    EXPECT_THROW(TextChunkReader::open(folder.path()), FileOpenError);
}

// What the sink throws ends the reading too; finish then reads the rest, so
// that a zero byte behind the point reached is still found.
TEST(ConvertedFile, AnErrorOfTheSinkStopsTheReadAndFinishFindsTheZeroByte) {
    std::string bytes = mixedDocument();
    const std::size_t zero = bytes.size() - 100;
    bytes[zero] = '\0';
    test::TempFolder folder;
    const std::string file = folder.write("in.obj", bytes);
    for (const unsigned threads : {1u, 2u}) {
        auto reader = TextChunkReader::open(file);
        ASSERT_NE(reader, nullptr);
        TransformSettings settings;
        std::size_t pieces = 0;
        EXPECT_THROW(writeConvertedFile(4, *reader, NumberFormat(), settings, [&](std::string_view) {
            if (++pieces == 2) throw std::runtime_error("full");
        }, threads), std::runtime_error);
        EXPECT_EQ(pieces, 2u);
        // One thread reads no further than the pieces it has handed over.
        if (threads == 1) {
            EXPECT_FALSE(reader->notes().endedAtZeroByte);
        }
        reader->finish();
        EXPECT_TRUE(reader->notes().endedAtZeroByte);
        EXPECT_EQ(reader->notes().zeroByteOffset, zero);
    }
}

}  // namespace
}  // namespace vorlan
