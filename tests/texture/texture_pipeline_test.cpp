// The texture pipeline against pictures written at test time by the real
// writers, read back through the real decoders.
#include "preview/document/texture_pipeline.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "convert/error.h"
#include "picture_makers.h"
#include "preview/pictures/picture_decoders.h"

namespace vorlan::preview {
namespace {

namespace fs = std::filesystem;
using test::AlphaKind;
using test::Maker;
using test::TestPicture;
using test::Tone;

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = std::string("vorlan-texture-") + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_dir = fs::temp_directory_path() / name;
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        holdMarker();
    }
    // A picture the planes hold before a load, to see whether a failed load
    // touched them.
    void holdMarker() {
        m_color = {2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
        m_alpha = {2, 1, {9, 10}};
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void expectPlanesUnchanged() const {
        EXPECT_EQ(m_color.width, 2);
        EXPECT_EQ(m_color.height, 1);
        EXPECT_EQ(m_color.pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(m_alpha.width, 2);
        EXPECT_EQ(m_alpha.height, 1);
        EXPECT_EQ(m_alpha.pixels, (std::vector<std::uint8_t>{9, 10}));
    }

    // Loading must fail with a message naming the file, and leave the planes.
    void expectLoadFails(const fs::path& path, const std::string& reasonPart = {}) {
        holdMarker();
        try {
            loadTextureFile(pictureDecoders(), path.string(), m_color, m_alpha);
            ADD_FAILURE() << "no error for " << path;
        } catch (const Error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("\"" + path.string() + "\""), std::string::npos) << message;
            EXPECT_NE(message.find(reasonPart), std::string::npos) << message;
        }
        expectPlanesUnchanged();
    }

    void expectPlanesShow(const TestPicture& picture, int tolerance, bool withAlpha) const {
        ASSERT_EQ(m_color.width, picture.width);
        ASSERT_EQ(m_color.height, picture.height);
        ASSERT_EQ(m_alpha.width, picture.width);
        ASSERT_EQ(m_alpha.height, picture.height);
        ASSERT_EQ(m_color.pixels.size(), static_cast<std::size_t>(picture.width * picture.height * 4));
        ASSERT_EQ(m_alpha.pixels.size(), static_cast<std::size_t>(picture.width * picture.height));
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
                const test::Rgba& want = picture.at(x, y);
                const std::size_t i = static_cast<std::size_t>(y * picture.width + x);
                EXPECT_EQ(m_alpha.pixels[i], withAlpha ? want.a : 255);
                if (withAlpha && want.a == 0) continue;  // a writer may drop the colour under full transparency
                EXPECT_NEAR(m_color.pixels[i * 4 + 0], want.b, tolerance);
                EXPECT_NEAR(m_color.pixels[i * 4 + 1], want.g, tolerance);
                EXPECT_NEAR(m_color.pixels[i * 4 + 2], want.r, tolerance);
            }
        }
    }

    fs::path m_dir;
    ColorPlane m_color;
    AlphaPlane m_alpha;
};

struct DecodeCase {
    const char* name;
    const char* extension;
    Maker make;
    Tone tone;
    AlphaKind alphaKind;
    int tolerance;
};

// One row per decoder and pixel kind: 3 x 5 pictures whose pixels all differ,
// so a row or column out of place shows.
const DecodeCase kDecodeCases[] = {
    {"png rgba", "png", test::writePng, Tone::Colour, AlphaKind::Partial, 0},
    {"png rgb", "png", test::writePng, Tone::Colour, AlphaKind::None, 0},
    {"png 16-bit rgba", "png", test::writePng16, Tone::Colour, AlphaKind::Partial, 0},
    {"gif with a transparent index", "gif", test::writeGif, Tone::Colour, AlphaKind::Binary, 0},
    {"gif opaque", "gif", test::writeGif, Tone::Colour, AlphaKind::None, 0},
    {"jpeg grey", "jpg", test::writeJpeg, Tone::Grey, AlphaKind::None, 3},
    {"jpeg colour", "jpeg", test::writeJpeg, Tone::Flat, AlphaKind::None, 3},
    // Qt's TIFF and icon writers store the colours premultiplied by alpha.
    {"tiff rgba", "tif", test::writeTiff, Tone::Colour, AlphaKind::Partial, 4},
    {"tiff rgb", "tiff", test::writeTiff, Tone::Colour, AlphaKind::None, 0},
    {"bmp", "bmp", test::writeBmp, Tone::Colour, AlphaKind::None, 0},
    {"bmp run-length coded", "rle", test::writeRleBmp, Tone::Colour, AlphaKind::None, 0},
    {"ico rgba", "ico", test::writeIco, Tone::Colour, AlphaKind::Partial, 4},
    {"cur rgba", "cur", test::writeCur, Tone::Colour, AlphaKind::Partial, 4},
    {"ppm", "ppm", test::writePpm, Tone::Colour, AlphaKind::None, 0},
    {"pgm", "pgm", test::writePgm, Tone::Grey, AlphaKind::None, 0},
    {"pbm", "pbm", test::writePbm, Tone::Mono, AlphaKind::None, 0},
    {"wbmp", "wbmp", test::writeWbmp, Tone::Mono, AlphaKind::None, 0},
    {"targa rgba", "tga", test::writeTga, Tone::Colour, AlphaKind::Partial, 0},
    {"targa rgb", "tga", test::writeTga, Tone::Colour, AlphaKind::None, 0},
    {"pcx", "pcx", test::writePcx, Tone::Colour, AlphaKind::None, 0},
    {"dcx", "dcx", test::writeDcx, Tone::Colour, AlphaKind::None, 0},
    {"dicom rgb", "dcm", test::writeDicom, Tone::Colour, AlphaKind::None, 0},
    {"dicom rgb run-length coded", "dcm", test::writeRleDicom, Tone::Colour, AlphaKind::None, 0},
    {"jp2 rgba", "jp2", test::writeJp2, Tone::Colour, AlphaKind::Partial, 0},
    {"jp2 rgb", "jp2", test::writeJp2, Tone::Colour, AlphaKind::None, 0},
    {"jp2 grey", "jp2", test::writeJp2, Tone::Grey, AlphaKind::None, 0},
    {"j2k rgba", "j2k", test::writeJ2k, Tone::Colour, AlphaKind::Partial, 0},
    {"j2k rgb", "j2k", test::writeJ2k, Tone::Colour, AlphaKind::None, 0},
    // Un-blending the white matte loses a little where alpha is low.
    {"psd rgba", "psd", test::writePsd, Tone::Colour, AlphaKind::Partial, 4},
    {"psd rgb", "psd", test::writePsd, Tone::Colour, AlphaKind::None, 0},
    {"psd grey", "psd", test::writePsd, Tone::Grey, AlphaKind::None, 0},
    {"psd grey with alpha", "psd", test::writePsd, Tone::Grey, AlphaKind::Partial, 4},
    {"psd black and white", "psd", test::writePsd, Tone::Mono, AlphaKind::None, 0},
};

TEST_F(TextureTest, DecodesEachFormatToKnownPixels) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        const TestPicture picture = test::makePattern(3, 5, c.tone, c.alphaKind);
        const fs::path path = m_dir / (std::string("picture.") + c.extension);
        c.make(path, picture);
        ASSERT_NO_THROW(loadTextureFile(pictureDecoders(), path.string(), m_color, m_alpha));
        expectPlanesShow(picture, c.tolerance, c.alphaKind != AlphaKind::None);
    }
}

TEST_F(TextureTest, MetafileIsDrawnAtItsFrameSize) {
    const TestPicture picture = test::makePattern(8, 6, Tone::Flat, AlphaKind::None);
    const fs::path path = m_dir / "picture.wmf";
    test::writeWmf(path, picture);
    ASSERT_NO_THROW(loadTextureFile(pictureDecoders(), path.string(), m_color, m_alpha));
    ASSERT_EQ(m_color.width, 8);
    ASSERT_EQ(m_color.height, 6);
    const std::size_t centre = 3 * 8 + 4;
    EXPECT_NEAR(m_color.pixels[centre * 4 + 2], 200, 2);
    EXPECT_NEAR(m_color.pixels[centre * 4 + 1], 60, 2);
    EXPECT_NEAR(m_color.pixels[centre * 4 + 0], 30, 2);
    EXPECT_EQ(m_alpha.pixels[centre], 255);
}

// Every other extension of a format, in capitals or mixed case, reaches the
// same decoder as the file's own extension.
TEST_F(TextureTest, ExtensionsAreMatchedWithoutRegardToCase) {
    struct Alias {
        const char* name;    // the file's name under test
        const char* source;  // extension the picture is written under
        Maker make;
        AlphaKind alphaKind;
    };
    const Alias aliases[] = {
        {"A.PNG", "png", test::writePng, AlphaKind::Partial},
        {"a.Gif", "gif", test::writeGif, AlphaKind::Binary},
        {"a.JPE", "jpg", test::writeJpeg, AlphaKind::None},
        {"a.jif", "jpg", test::writeJpeg, AlphaKind::None},
        {"a.FAX", "tif", test::writeTiff, AlphaKind::None},
        {"a.g3n", "tif", test::writeTiff, AlphaKind::None},
        {"a.G3F", "tif", test::writeTiff, AlphaKind::None},
        {"a.xif", "tif", test::writeTiff, AlphaKind::None},
        {"a.DIB", "bmp", test::writeBmp, AlphaKind::None},
        {"a.rle", "bmp", test::writeBmp, AlphaKind::None},
        {"a.PXM", "ppm", test::writePpm, AlphaKind::None},
        {"a.TARGA", "tga", test::writeTga, AlphaKind::Partial},
        {"a.vda", "tga", test::writeTga, AlphaKind::None},
        {"a.ICB", "tga", test::writeTga, AlphaKind::None},
        {"a.vst", "tga", test::writeTga, AlphaKind::None},
        {"a.PIX", "tga", test::writeTga, AlphaKind::None},
        {"a.Dic", "dcm", test::writeDicom, AlphaKind::None},
        {"a.DICOM", "dcm", test::writeDicom, AlphaKind::None},
        {"a.JPC", "j2k", test::writeJ2k, AlphaKind::None},
        {"a.j2c", "j2k", test::writeJ2k, AlphaKind::Partial},
        {"a.PSD", "psd", test::writePsd, AlphaKind::None},
        {"a.JP2", "jp2", test::writeJp2, AlphaKind::None},
    };
    for (const Alias& a : aliases) {
        SCOPED_TRACE(a.name);
        const bool lossy = std::string(a.source) == "jpg";
        const TestPicture picture = test::makePattern(3, 5, lossy ? Tone::Grey : Tone::Colour, a.alphaKind);
        const fs::path written = m_dir / (std::string("written.") + a.source);
        a.make(written, picture);
        const fs::path path = m_dir / a.name;
        fs::rename(written, path);
        ASSERT_NO_THROW(loadTextureFile(pictureDecoders(), path.string(), m_color, m_alpha));
        expectPlanesShow(picture, lossy ? 3 : 0, a.alphaKind != AlphaKind::None);
    }
}

// The decoder belongs to the extension: a picture of another format under it
// fails as that decoder fails, and nothing reads the content to guess.
TEST_F(TextureTest, ContentOfAnotherFormatFailsInTheExtensionsDecoder) {
    struct Mismatch {
        const char* name;    // the file's name under test
        const char* source;  // extension the picture is written under
        Maker make;
    };
    const Mismatch cases[] = {
        {"png-content.bmp", "png", test::writePng},   {"bmp-content.png", "bmp", test::writeBmp},
        {"png-content.jpg", "png", test::writePng},   {"jpeg-content.gif", "jpg", test::writeJpeg},
        {"png-content.tif", "png", test::writePng},   {"png-content.pcx", "png", test::writePng},
        {"png-content.dcm", "png", test::writePng},   {"png-content.jp2", "png", test::writePng},
        {"j2k-content.jp2", "j2k", test::writeJ2k},   {"png-content.psd", "png", test::writePng},
        {"tga-content.psd", "tga", test::writeTga},
        // No camera raw sample can be made here: any non-raw file under a raw
        // extension must be refused by LibRaw.
        {"png-content.nef", "png", test::writePng},   {"tiff-content.CR2", "tif", test::writeTiff},
        {"ppm-content.raw", "ppm", test::writePpm},   {"psd-content.orf", "psd", test::writePsd},
        {"jp2-content.x3f", "jp2", test::writeJp2},
    };
    const TestPicture picture = test::makePattern(3, 5, Tone::Colour, AlphaKind::None);
    for (const Mismatch& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path written = m_dir / (std::string("written.") + c.source);
        c.make(written, picture);
        const fs::path path = m_dir / c.name;
        fs::rename(written, path);
        expectLoadFails(path);
    }
}

// Extensions without a decoder here give an empty picture and no error,
// whatever the file holds.
TEST_F(TextureTest, UnsupportedExtensionsGiveAnEmptyPicture) {
    const char* names[] = {"a.wdp", "a.HDP", "a.avi", "a.emf", "a.iev", "a.lyr", "a.all",
                           "a.ps",  "a.eps", "a.PDF", "a.webp", "a.xyz", "no-extension", "dot.png.folder/x"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const fs::path path = m_dir / name;
        fs::create_directories(path.parent_path());
        test::writePng(path.parent_path() / "written.png", test::makePattern(3, 5, Tone::Colour, AlphaKind::None));
        fs::rename(path.parent_path() / "written.png", path);
        ASSERT_NO_THROW(loadTextureFile(pictureDecoders(), path.string(), m_color, m_alpha));
        EXPECT_EQ(m_color.width, 0);
        EXPECT_EQ(m_color.height, 0);
        EXPECT_TRUE(m_color.pixels.empty());
        EXPECT_EQ(m_alpha.width, 0);
        EXPECT_EQ(m_alpha.height, 0);
        EXPECT_TRUE(m_alpha.pixels.empty());
        holdMarker();
    }
}

// A file cut short is an error, and the planes keep what they had: reported by
// the decoder, or, where the decoder would fill the rest silently (BMP, GIF,
// JPEG, PSD), found by the header check before decoding.
TEST_F(TextureTest, TruncatedFileFailsAndKeepsThePlanes) {
    struct Truncated {
        const char* extension;
        Maker make;
    };
    const Truncated cases[] = {
        {"png", test::writePng}, {"tif", test::writeTiff}, {"ico", test::writeIco}, {"ppm", test::writePpm}, {"tga", test::writeTga}, {"pcx", test::writePcx},
        {"dcm", test::writeDicom}, {"jp2", test::writeJp2}, {"j2k", test::writeJ2k},
        {"bmp", test::writeBmp}, {"rle", test::writeRleBmp}, {"gif", test::writeGif}, {"jpg", test::writeJpeg},
        {"psd", test::writePsd},
    };
    const TestPicture picture = test::makePattern(40, 30, Tone::Colour, AlphaKind::None);
    for (const Truncated& c : cases) {
        SCOPED_TRACE(c.extension);
        const fs::path path = m_dir / (std::string("cut.") + c.extension);
        c.make(path, picture);
        const std::string bytes = test::readBytes(path);
        test::writeBytes(path, bytes.substr(0, bytes.size() / 2));
        expectLoadFails(path);
    }
}

TEST_F(TextureTest, MissingFileIsAnOpenError) {
    for (const char* name : {"missing.png", "missing.tga", "missing.jp2", "missing.nef", "missing.psd"}) {
        SCOPED_TRACE(name);
        const fs::path path = m_dir / name;
        try {
            loadTextureFile(pictureDecoders(), path.string(), m_color, m_alpha);
            ADD_FAILURE() << "no error";
        } catch (const FileOpenError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file \"" + path.string() + "\". No such file or directory");
        }
        expectPlanesUnchanged();
    }
}

// Headers claiming more than the limit are refused by their size, before the
// decoder allocates anything, with the size in the message.
TEST_F(TextureTest, PicturesAboveTheLimitAreRefusedBySize) {
    struct Oversized {
        const char* name;
        std::string bytes;
        const char* size;
    };
    auto targaHeader = [](unsigned width, unsigned height) {
        std::string header(18, '\0');
        header[2] = 2;  // uncompressed true colour
        header[12] = static_cast<char>(width & 0xFF);
        header[13] = static_cast<char>(width >> 8);
        header[14] = static_cast<char>(height & 0xFF);
        header[15] = static_cast<char>(height >> 8);
        header[16] = 24;
        return header + std::string(300, '\x7f');
    };
    auto bmpHeader = [](std::uint32_t width, std::uint32_t height) {
        std::string h = "BM";
        auto put32 = [&h](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        put32(0);
        put32(0);
        put32(54);
        put32(40);
        put32(width);
        put32(height);
        h += std::string("\x01\x00\x18\x00", 4);
        for (int i = 0; i < 6; ++i) put32(0);
        return h + std::string(300, '\0');
    };
    const Oversized cases[] = {
        {"wide.png", test::pngHeaderOnly(40000, 2), "40000 x 2"},
        {"many.png", test::pngHeaderOnly(20000, 20000), "20000 x 20000"},
        {"huge.png", test::pngHeaderOnly(100000, 100000), "100000 x 100000"},
        {"huge.bmp", bmpHeader(100000, 100000), "100000 x 100000"},
        {"tall.tga", targaHeader(2, 40000), "2 x 40000"},
        {"many.tga", targaHeader(30000, 30000), "30000 x 30000"},
    };
    for (const Oversized& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = m_dir / c.name;
        test::writeBytes(path, c.bytes);
        expectLoadFails(path, c.size);
    }
}

TEST_F(TextureTest, OversizedJpeg2000AndPhotoshopHeadersAreRefusedBySize) {
    const TestPicture picture = test::makePattern(3, 5, Tone::Colour, AlphaKind::None);
    // The code stream's SIZ segment: image sizes at bytes 8 and 12, tile sizes at 24 and 28.
    const fs::path j2k = m_dir / "huge.j2k";
    test::writeJ2k(j2k, picture);
    std::string bytes = test::readBytes(j2k);
    for (std::size_t offset : {8u, 12u, 24u, 28u}) bytes.replace(offset, 4, std::string("\x00\x00\x9c\x40", 4));
    test::writeBytes(j2k, bytes);
    expectLoadFails(j2k, "40000 x 40000");

    // Photoshop: height and width at bytes 14 and 18.
    const fs::path psd = m_dir / "huge.psd";
    test::writePsd(psd, picture);
    bytes = test::readBytes(psd);
    bytes.replace(14, 8, std::string("\x00\x00\x9c\x40\x00\x00\x00\x03", 8));
    test::writeBytes(psd, bytes);
    expectLoadFails(psd, "3 x 40000");
}

// A header within the size limit whose file holds far less than its pixel data
// needs: refused as cut short before the decoder allocates the picture.
TEST_F(TextureTest, HeadersPromisingMoreThanTheFileHoldsAreRefused) {
    auto be16 = [](unsigned v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; };
    auto be32 = [&be16](std::uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); };
    auto le16 = [](unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
    auto le32 = [&le16](std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    // 40 bytes: header, three empty sections, raw compression, no pixels.
    const std::string psd = "8BPS" + be16(1) + std::string(6, '\0') + be16(3) + be32(16384) + be32(16384) + be16(8) +
                            be16(3) + be32(0) + be32(0) + be32(0) + be16(0);
    // The same with run-length rows whose length table is missing.
    std::string psdRle = psd;
    psdRle.back() = 1;
    const std::string bmp = "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(4000) + le32(3000) + le16(1) +
                            le16(24) + std::string(24, '\0') + std::string(100, '\x7f');
    // A 16384 x 16384 frame whose LZW data is one block of ten bytes.
    const std::string gif = "GIF89a" + le16(16384) + le16(16384) + std::string("\x80\0\0", 3) + std::string(6, '\0') +
                            "," + le32(0) + le16(16384) + le16(16384) + std::string("\0\x02\x0a", 3) +
                            std::string(10, '\0') + std::string("\0;", 2);
    // Baseline 8192 x 8192, one component, a scan of four bytes, then the end.
    const std::string jpeg = std::string("\xff\xd8\xff\xc0", 4) + be16(11) + "\x08" + be16(8192) + be16(8192) +
                             std::string("\x01\x01\x11\x00", 4) + std::string("\xff\xda", 2) + be16(8) +
                             std::string("\x01\x01\x00\x00\x3f\x00", 6) + std::string(4, '\0') +
                             std::string("\xff\xd9", 2);
    std::string tga(18, '\0');
    tga[2] = 10;  // run-length true colour
    tga.replace(12, 4, le16(8000) + le16(8000));
    tga[16] = 32;
    tga += std::string(64, '\0');
    std::string pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx.replace(8, 4, le16(7999) + le16(7999));
    pcx[65] = 3;
    pcx.replace(66, 2, le16(8000));
    pcx += std::string(64, '\0');

    // A 10000 x 10000 screen whose one frame is a single pixel: Qt's reader
    // fills the screen with the background colour.
    const std::string gifScreen = "GIF89a" + le16(10000) + le16(10000) + std::string("\x80\0\0", 3) +
                                  std::string(6, '\0') + "," + le32(0) + le16(1) + le16(1) +
                                  std::string("\0\x02\x02\x44\x01\0;", 7);
    // A screen of no height whose one pixel lies 30000 rows down: Qt's reader
    // makes a 1000 x 30001 picture of it.
    const std::string gifCanvas = "GIF89a" + le16(1000) + le16(0) + std::string("\x80\0\0", 3) +
                                  std::string(6, '\0') + "," + le16(0) + le16(30000) + le16(1) + le16(1) +
                                  std::string("\0\x02\x02\x44\x01\0;", 7);
    // A 6 x 32768 code stream of three components in 8192 tiles of 6 x 4, none
    // of them present (the decoder's bookkeeping for the tiles alone is about
    // 100 MB); as a bare stream and inside a JP2 file's code stream box.
    const std::string j2k = std::string("\xff\x4f\xff\x51", 4) + be16(47) + be16(0) + be32(6) + be32(32768) +
                            be32(0) + be32(0) + be32(6) + be32(4) + be32(0) + be32(0) + be16(3) +
                            std::string("\x07\x01\x01\x07\x01\x01\x07\x01\x01", 9) + std::string("\xff\xd9", 2);
    const std::string jp2 = be32(12) + "jP  " + std::string("\x0d\x0a\x87\x0a", 4) +
                            be32(static_cast<std::uint32_t>(8 + j2k.size())) + "jp2c" + j2k;
    const std::pair<const char*, std::string> cases[] = {
        {"tiles.j2k", j2k}, {"tiles.jp2", jp2},
        {"bomb.psd", psd}, {"bomb-rle.psd", psdRle}, {"bomb.bmp", bmp}, {"bomb.gif", gif}, {"screen.gif", gifScreen}, {"canvas.gif", gifCanvas},
        {"bomb.jpg", jpeg}, {"bomb.tga", tga},       {"bomb.pcx", pcx},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const fs::path path = m_dir / name;
        test::writeBytes(path, bytes);
        expectLoadFails(path, "the file is cut short");
    }
    EXPECT_EQ(psd.size(), 40u);

    // An RGB Photoshop header of 4096 x 4096 pixels in no channels at all.
    const fs::path noChannels = m_dir / "no-channels.psd";
    test::writeBytes(noChannels, "8BPS" + be16(1) + std::string(6, '\0') + be16(0) + be32(4096) + be32(4096) +
                                     be16(8) + be16(3) + be32(0) + be32(0) + be32(0) + be16(0));
    expectLoadFails(noChannels, "the Photoshop picture has no channels");

    // A composite compression that no reader knows, in an RGB and in a 16-bit
    // CMYK + alpha picture: refused by the header check, before the CMYK
    // reader would make its planes (five of 32 MB here) for nothing.
    for (const unsigned mode : {3u, 4u}) {
        SCOPED_TRACE(mode);
        const fs::path unknown = m_dir / ("compression-" + std::to_string(mode) + ".psd");
        test::writeBytes(unknown, "8BPS" + be16(1) + std::string(6, '\0') + be16(5) + be32(4096) + be32(4096) +
                                      be16(16) + be16(mode) + be32(0) + be32(0) + be32(0) + be16(80));
        expectLoadFails(unknown, "Photoshop composite compression 80 is not read");
    }

    // Qt's GIF reader decodes whatever it is given: without the signature the
    // same frame would be filled in full, gigabytes from a few bytes.
    const fs::path withoutSignature = m_dir / "unsigned.gif";
    test::writeBytes(withoutSignature, "GHF89a" + gif.substr(6));
    expectLoadFails(withoutSignature, "it is no GIF picture");
}

TEST_F(TextureTest, PictureAtTheSideLimitIsRead) {
    const TestPicture picture = test::makePattern(32768, 1, Tone::Grey, AlphaKind::None);
    const fs::path path = m_dir / "long.png";
    test::writePng(path, picture);
    ASSERT_NO_THROW(loadTextureFile(pictureDecoders(), path.string(), m_color, m_alpha));
    EXPECT_EQ(m_color.width, 32768);
    EXPECT_EQ(m_color.height, 1);
    EXPECT_EQ(m_color.pixels[32767 * 4], picture.at(32767, 0).b);
}

TEST_F(TextureTest, ResetMakesBothPlanesWhiteOpaqueOrTransparent) {
    const struct {
        PlainTexture kind;
        std::uint8_t alpha;
    } cases[] = {{PlainTexture::OpaqueWhite, 255}, {PlainTexture::Transparent, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        resetTexture(m_color, m_alpha, c.kind);
        ASSERT_EQ(m_color.width, 512);
        ASSERT_EQ(m_color.height, 512);
        ASSERT_EQ(m_alpha.width, 512);
        ASSERT_EQ(m_alpha.height, 512);
        ASSERT_EQ(m_color.pixels.size(), 512u * 512u * 4u);
        ASSERT_EQ(m_alpha.pixels.size(), 512u * 512u);
        for (std::size_t i = 0; i < m_alpha.pixels.size(); ++i) {
            ASSERT_EQ(m_alpha.pixels[i], c.alpha) << i;
            for (int k = 0; k < 3; ++k) ASSERT_EQ(m_color.pixels[i * 4 + k], 255) << i;
        }
    }
}

// A 3 x 5 picture composes to a 3 x 5 image, bottom row first, red-green-blue
// order, alpha from the alpha plane.
TEST_F(TextureTest, ComposedImageIsTurnedOverAndInRgbOrder) {
    const TestPicture picture = test::makePattern(3, 5, Tone::Colour, AlphaKind::Partial);
    const fs::path path = m_dir / "odd.png";
    test::writePng(path, picture);
    loadTextureFile(pictureDecoders(), path.string(), m_color, m_alpha);
    TextureImage image;
    image.width = 7;
    image.pixels.assign(99, 1);
    composeTextureImage(m_color, m_alpha, image);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 5);
    ASSERT_EQ(image.pixels.size(), 3u * 5u * 4u);
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
            const test::Rgba& want = picture.at(column, 4 - row);
            const std::uint8_t* got = image.pixel(column, row);
            EXPECT_EQ(got[0], want.r);
            EXPECT_EQ(got[1], want.g);
            EXPECT_EQ(got[2], want.b);
            EXPECT_EQ(got[3], want.a);
        }

    // An empty picture composes to an empty image.
    loadTextureFile(pictureDecoders(), (m_dir / "odd.unknown").string(), m_color, m_alpha);
    composeTextureImage(m_color, m_alpha, image);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.pixels.empty());
}

TEST_F(TextureTest, ApplyTextureGivesTheComposedImageToTheMesh) {
    Scene scene;
    int changes = 0;
    scene.onChange = [&changes] { ++changes; };
    const TestPicture picture = test::makePattern(3, 5, Tone::Colour, AlphaKind::Partial);
    const fs::path path = m_dir / "odd.tga";
    test::writeTga(path, picture);
    loadTextureFile(pictureDecoders(), path.string(), m_color, m_alpha);

    const std::uint64_t revision = scene.mesh.textureRevision();
    applyTexture(m_color, m_alpha, scene.mesh);
    TextureImage expected;
    composeTextureImage(m_color, m_alpha, expected);
    ASSERT_TRUE(scene.mesh.hasTextureImage());
    EXPECT_EQ(scene.mesh.getTextureImage().width, 3);
    EXPECT_EQ(scene.mesh.getTextureImage().height, 5);
    EXPECT_EQ(scene.mesh.getTextureImage().pixels, expected.pixels);
    EXPECT_GT(scene.mesh.textureRevision(), revision);
    EXPECT_GT(changes, 0);

    // A later reset replaces it with plain white.
    resetTexture(m_color, m_alpha, PlainTexture::OpaqueWhite);
    applyTexture(m_color, m_alpha, scene.mesh);
    EXPECT_EQ(scene.mesh.getTextureImage().width, 512);
    EXPECT_EQ(scene.mesh.getTextureImage().pixels[0], 255);
}

}  // namespace
}  // namespace vorlan::preview
