// The converted-text writer against the single-thread road it replaces
// (ConvertDocument, then the text WriteTextLines writes), on a document large
// enough to be cut into many ranges, under every mode and thread count.
#include "convert/conversion_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>

#include "convert/text.h"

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
        ConvertDocument(mode, source, output, format, expectedSettings);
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
            EXPECT_EQ(settings.FlipTexCoords, expectedSettings.FlipTexCoords);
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
    EXPECT_TRUE(settings.FlipTexCoords);
}

}  // namespace
}  // namespace vorlan
