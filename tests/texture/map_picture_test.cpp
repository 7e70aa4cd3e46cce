// Sculpt map pictures: colours exactly as stored (under transparent alpha, with
// a gamma chunk, from a BMP), the type's text chunk, and the refusals, each
// message naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/error.h"
#include "picture_makers.h"
#include "preview/pictures/picture_decoders.h"
#include "tests/support/temp_folder.h"
#include "tests/support/png_chunks.h"

namespace vorlan::preview {
namespace {

using test::TempFolder;

// 3 x 2 RGBA: the top row transparent, the bottom row half and fully opaque.
const std::string kRgbaSamples = std::string("\xC8\x64\x32\x00" "\x01\x02\x03\x00" "\xFF\x00\x80\x00"
                                             "\x10\x20\x30\x80" "\x40\x50\x60\xFF" "\x70\x80\x90\x01", 24);
// The pixels of kRgbaSamples with every fourth byte, the alpha, left out: \xC8\x64\x32 is 200,
// 100, 50. Three bytes a pixel, top row first, 18 in all. A change to one constant must be made in
// the other.
const std::vector<std::uint8_t> kRgb = {200, 100, 50, 1, 2, 3, 255, 0, 128, 16, 32, 48, 64, 80, 96, 112, 128, 144};

// Both files must give the same bytes. Multiplying by alpha would turn the transparent top row
// black and the half opaque 16, 32, 48 into 8, 16, 24; applying the gAMA chunk would shift the
// middle values of the second file.
TEST(ReadMapPicture, ColoursAsStoredWhateverTheAlphaOrGamma) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
    } const cases[] = {
        {"rgba.png", test::encodePng(3, 2, 6, 4, kRgbaSamples)},
        {"gamma.png", test::encodePng(3, 2, 2, 3, std::string(kRgb.begin(), kRgb.end()),
                                      {{"gAMA", std::string("\x00\x00\xB1\x8F", 4)}})},  // 1 / 2.2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MapPicture picture = readMapPicture(folder.write(c.name, c.bytes));
        EXPECT_EQ(picture.width, 3);
        EXPECT_EQ(picture.height, 2);
        EXPECT_EQ(picture.rgb, kRgb);
        EXPECT_TRUE(picture.texts.empty());
    }
}

TEST(ReadMapPicture, TheTypesTextChunk) {
    TempFolder folder;
    // A tEXt chunk is a keyword, a NUL and the text, so the strings need explicit lengths: 11 + 1
    // + 5 = 17 and 6 + 1 + 2 = 9. Without them each would end at its NUL.
    const std::string file = folder.write(
        "typed.png", test::encodePng(3, 2, 2, 3, std::string(kRgb.begin(), kRgb.end()),
                                     {{"tEXt", std::string("Sculpt type\0torus", 17)}, {"tEXt", std::string("Author\0me", 9)}}));
    const MapPicture picture = readMapPicture(file);
    // The comparison minds the order: "Author" is expected first although it is handed to
    // encodePng second.
    EXPECT_EQ(picture.texts, (std::vector<std::pair<std::string, std::string>>{{"Author", "me"}, {"Sculpt type", "torus"}}));
}

TEST(ReadMapPicture, OtherPicturesByTheirContent) {
    TempFolder folder;
    const test::TestPicture pattern = test::makePattern(4, 3, test::Tone::Colour, test::AlphaKind::None);
    // A bitmap under a misleading name: the content decides.
    const std::string file = folder / "bitmap.png.txt";
    test::writeBmp(file, pattern);
    const MapPicture picture = readMapPicture(file);
    // ASSERT, not EXPECT: the loop below indexes picture.rgb by these sizes and would read past
    // its end if they were smaller.
    ASSERT_EQ(picture.width, 4);
    ASSERT_EQ(picture.height, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            // Rows are packed without padding, three bytes a pixel: pixel (1, 2) starts at (2 * 4
            // + 1) * 3 = 27.
            const auto at = static_cast<std::size_t>((y * 4 + x) * 3);
            const test::Rgba& want = pattern.at(x, y);
            EXPECT_EQ(picture.rgb[at], want.r);
            EXPECT_EQ(picture.rgb[at + 1], want.g);
            EXPECT_EQ(picture.rgb[at + 2], want.b);
        }
}

TEST(ReadMapPicture, RefusesWhatIsNoMapNamingTheFile) {
    TempFolder folder;
    // Sample bytes for 3 x 2 pixels: one a pixel for grey makes 6, two a pixel for grey with alpha
    // makes 12.
    const std::string grey(6, '\x40');
    const std::string greyAlpha(12, '\x40');
    const std::string pgm = folder / "grey.pgm";
    test::writePgm(pgm, test::makePattern(4, 4, test::Tone::Grey, test::AlphaKind::None));
    struct Case {
        std::string file;
        std::string reason;
    } const cases[] = {
        {folder.write("grey.png", test::encodePng(3, 2, 0, 1, grey)),
         "a sculpt map needs colour channels, and this PNG is grey"},
        {folder.write("grey_alpha.png", test::encodePng(3, 2, 4, 2, greyAlpha)),
         "a sculpt map needs colour channels, and this PNG is grey"},
        {pgm, "a sculpt map needs colour channels, and this picture is grey or black and white"},
        {folder.write("line.png", test::encodePng(1, 5, 2, 3, std::string(15, '\x10'))),
         "a sculpt map needs at least 2 x 2 pixels, this picture has 1 x 5"},
        {folder.write("huge.png", test::pngHeaderOnly(40000, 4)),
         "the picture is 40000 x 4 pixels, more than this program reads (32768 pixels a side, 268435456 pixels in "
         "all)"},
    };
    // The whole message is compared, so a change of wording or of the limits in the reader must be
    // repeated in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            readMapPicture(c.file);
            // Reached only when readMapPicture returns; without it a picture wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot read picture \"" + c.file + "\": " + c.reason);
        }
    }
    // A text file that is no picture at all, and a missing file.
    const std::string text = folder.write("model.obj", "v 1 2 3\n");
    // Only the kind of error is checked here, not its words.
    EXPECT_THROW(readMapPicture(text), Error);
    try {
        readMapPicture(folder / "missing.png");
        ADD_FAILURE() << "no error";
    } catch (const FileOpenError& error) {
        // The / binds tighter than the +, so the folder and the name are joined to a full path
        // before the message is put together.
        EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + folder / "missing.png" + "\". No such file or directory");
    }
}

// The name plays no part: a PNG called a.obj counts, and text called d.png does not.
TEST(HasPngSignature, TheFirstEightBytes) {
    TempFolder folder;
    EXPECT_TRUE(hasPngSignature(folder.write("a.obj", test::encodePng(2, 2, 2, 3, std::string(12, '\0')))));
    // Eight bytes are enough, with no chunk after them; the next line, one byte short, must be
    // refused.
    EXPECT_TRUE(hasPngSignature(folder.write("b", std::string("\x89PNG\r\n\x1a\n", 8))));
    EXPECT_FALSE(hasPngSignature(folder.write("c.png", std::string("\x89PNG\r\n\x1a", 7))));
    EXPECT_FALSE(hasPngSignature(folder.write("d.png", "v 1 2 3\r\n")));
    // A file that cannot be opened and a folder both answer false; an exception from either would
    // fail the test.
    EXPECT_FALSE(hasPngSignature(folder / "missing.png"));
    EXPECT_FALSE(hasPngSignature(folder.path()));
}

}  // namespace
}  // namespace vorlan::preview
