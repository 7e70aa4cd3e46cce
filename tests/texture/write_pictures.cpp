// texture_write_pictures FOLDER: one picture of every format the texture
// reader decodes, written by the same writers as the texture tests, for the
// comparison of the Windows decoders with the Linux ones (scripts/windows
// test). Prints the names written, one a line.
#include <cstdio>
#include <filesystem>
#include <exception>

#include "picture_makers.h"

namespace {

using vorlan::test::AlphaKind;
using vorlan::test::Maker;
using vorlan::test::Tone;

struct Picture {
    const char* name;
    Maker make;
    Tone tone;
    AlphaKind alpha;
};

// 16 x 12, so every file is larger than the smallest one any decoder refuses.
const Picture kPictures[] = {
    {"rgba.png", vorlan::test::writePng, Tone::Colour, AlphaKind::Partial},
    {"deep.png", vorlan::test::writePng16, Tone::Colour, AlphaKind::Partial},
    {"binary.gif", vorlan::test::writeGif, Tone::Colour, AlphaKind::Binary},
    {"grey.jpg", vorlan::test::writeJpeg, Tone::Grey, AlphaKind::None},
    {"rgba.tif", vorlan::test::writeTiff, Tone::Colour, AlphaKind::Partial},
    {"rgb.bmp", vorlan::test::writeBmp, Tone::Colour, AlphaKind::None},
    {"coded.rle", vorlan::test::writeRleBmp, Tone::Colour, AlphaKind::None},
    {"rgba.ico", vorlan::test::writeIco, Tone::Colour, AlphaKind::Partial},
    {"rgba.cur", vorlan::test::writeCur, Tone::Colour, AlphaKind::Partial},
    {"rgb.ppm", vorlan::test::writePpm, Tone::Colour, AlphaKind::None},
    {"grey.pgm", vorlan::test::writePgm, Tone::Grey, AlphaKind::None},
    {"mono.pbm", vorlan::test::writePbm, Tone::Mono, AlphaKind::None},
    {"mono.wbmp", vorlan::test::writeWbmp, Tone::Mono, AlphaKind::None},
    {"rgba.tga", vorlan::test::writeTga, Tone::Colour, AlphaKind::Partial},
    {"rgb.pcx", vorlan::test::writePcx, Tone::Colour, AlphaKind::None},
    {"rgb.dcx", vorlan::test::writeDcx, Tone::Colour, AlphaKind::None},
    {"rgb.dcm", vorlan::test::writeDicom, Tone::Colour, AlphaKind::None},
    {"coded.dcm", vorlan::test::writeRleDicom, Tone::Colour, AlphaKind::None},
    {"rgba.jp2", vorlan::test::writeJp2, Tone::Colour, AlphaKind::Partial},
    {"rgba.j2k", vorlan::test::writeJ2k, Tone::Colour, AlphaKind::Partial},
    {"rgba.psd", vorlan::test::writePsd, Tone::Colour, AlphaKind::Partial},
    {"flat.wmf", vorlan::test::writeWmf, Tone::Flat, AlphaKind::None},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: texture_write_pictures FOLDER\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        for (const Picture& picture : kPictures) {
            picture.make(folder / picture.name, vorlan::test::makePattern(16, 12, picture.tone, picture.alpha));
            std::printf("%s\n", picture.name);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "texture_write_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
