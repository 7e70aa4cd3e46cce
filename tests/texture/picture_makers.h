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
    int Width = 0;
    int Height = 0;
    std::vector<Rgba> Pixels;  // rows top-down
    const Rgba& At(int x, int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
};

// Every pixel differs from its neighbours (Colour, Grey); Mono is black and
// white; Flat one colour. Partial alpha runs from 40 to 236 (never 0, so the
// colour under it survives every writer); Binary alpha alternates 0 and 255.
TestPicture MakePattern(int width, int height, Tone tone, AlphaKind alpha);

using Maker = void (*)(const std::filesystem::path&, const TestPicture&);

void WritePng(const std::filesystem::path&, const TestPicture&);
void WritePng16(const std::filesystem::path&, const TestPicture&);
void WriteBmp(const std::filesystem::path&, const TestPicture&);
// A palette bitmap with run-length coded rows (ImageMagick's convert).
void WriteRleBmp(const std::filesystem::path&, const TestPicture&);
void WriteTiff(const std::filesystem::path&, const TestPicture&);
void WriteJpeg(const std::filesystem::path&, const TestPicture&);
void WriteIco(const std::filesystem::path&, const TestPicture&);
void WriteCur(const std::filesystem::path&, const TestPicture&);
void WritePpm(const std::filesystem::path&, const TestPicture&);
void WritePgm(const std::filesystem::path&, const TestPicture&);
void WritePbm(const std::filesystem::path&, const TestPicture&);
void WriteWbmp(const std::filesystem::path&, const TestPicture&);
void WriteGif(const std::filesystem::path&, const TestPicture&);
void WriteTga(const std::filesystem::path&, const TestPicture&);
void WritePcx(const std::filesystem::path&, const TestPicture&);
void WriteDcx(const std::filesystem::path&, const TestPicture&);
void WriteDicom(const std::filesystem::path&, const TestPicture&);
// Run-length coded pixel data (RLE Lossless transfer syntax), written by hand.
void WriteRleDicom(const std::filesystem::path&, const TestPicture&);
void WriteJp2(const std::filesystem::path&, const TestPicture&);
void WriteJ2k(const std::filesystem::path&, const TestPicture&);
// Stores the composite blended against white, as Photoshop does.
void WritePsd(const std::filesystem::path&, const TestPicture&);
// A placeable metafile of one rectangle of the picture's first colour over
// the whole frame, at 72 units an inch (one pixel a unit).
void WriteWmf(const std::filesystem::path&, const TestPicture&);

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// A PNG of a signature, an IHDR claiming the size, an empty IDAT and IEND: no pixels.
std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height);

}  // namespace vorlan::test
