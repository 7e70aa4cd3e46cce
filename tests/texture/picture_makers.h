// Pictures with known pixels, written at test time by the real writers: Qt,
// GraphicsMagick, ImageMagick's convert (PSD) and opj_compress (JPEG 2000), or
// by hand where no writer exists here (DICOM, WMF, the CUR variant of ICO).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorlan::test {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

enum class Tone { Colour, Grey, Mono, Flat };
enum class AlphaKind { None, Partial, Binary };

struct TestPicture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // rows top-down
    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Every pixel differs from its neighbours (Colour, Grey); Mono is black and
// white; Flat one colour. Partial alpha runs from 40 to 236 (never 0, so the
// colour under it survives every writer); Binary alpha alternates 0 and 255.
TestPicture makePattern(int width, int height, Tone tone, AlphaKind alpha);

using Maker = void (*)(const std::filesystem::path&, const TestPicture&);

void writePng(const std::filesystem::path&, const TestPicture&);
void writePng16(const std::filesystem::path&, const TestPicture&);
void writeBmp(const std::filesystem::path&, const TestPicture&);
// A palette bitmap with run-length coded rows (ImageMagick's convert).
void writeRleBmp(const std::filesystem::path&, const TestPicture&);
void writeTiff(const std::filesystem::path&, const TestPicture&);
void writeJpeg(const std::filesystem::path&, const TestPicture&);
void writeIco(const std::filesystem::path&, const TestPicture&);
void writeCur(const std::filesystem::path&, const TestPicture&);
void writePpm(const std::filesystem::path&, const TestPicture&);
void writePgm(const std::filesystem::path&, const TestPicture&);
void writePbm(const std::filesystem::path&, const TestPicture&);
void writeWbmp(const std::filesystem::path&, const TestPicture&);
void writeGif(const std::filesystem::path&, const TestPicture&);
void writeTga(const std::filesystem::path&, const TestPicture&);
void writePcx(const std::filesystem::path&, const TestPicture&);
void writeDcx(const std::filesystem::path&, const TestPicture&);
void writeDicom(const std::filesystem::path&, const TestPicture&);
// Run-length coded pixel data (RLE Lossless transfer syntax), written by hand.
void writeRleDicom(const std::filesystem::path&, const TestPicture&);
void writeJp2(const std::filesystem::path&, const TestPicture&);
void writeJ2k(const std::filesystem::path&, const TestPicture&);
// Stores the composite blended against white, as Photoshop does.
void writePsd(const std::filesystem::path&, const TestPicture&);
// A placeable metafile of one rectangle of the picture's first colour over
// the whole frame, at 72 units an inch (one pixel a unit).
void writeWmf(const std::filesystem::path&, const TestPicture&);

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

// A PNG of a signature, an IHDR claiming the size, an empty IDAT and IEND: no pixels.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height);

}  // namespace vorlan::test
