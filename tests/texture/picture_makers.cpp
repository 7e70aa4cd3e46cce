/*
 * Computes small pictures with known pixels and writes them as files in many formats, so that what
 * a decoder returns can be compared with what went in. makePattern builds the pixels in memory,
 * and each writer takes them to a file in one of four ways: through Qt's image writer, through
 * Magick++, through a command-line tool fed with a temporary file beside the target, or as bytes
 * put together by hand. The helpers for these ways sit in unnamed namespaces, and their only
 * shared state is the one-time start of Magick. A failed Qt write or command ends in an exception,
 * so a test does not go on without its picture.
 */
#include "picture_makers.h"

#include <Magick++.h>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>

namespace vorlan::test {

namespace fs = std::filesystem;

// The same arguments give the same pixels, stored row by row. The tone sets the colour with alpha
// 255, and the alpha kind then replaces that alpha where asked, so colours stay the same whatever
// the alpha.
TestPicture makePattern(int width, int height, Tone tone, AlphaKind alpha) {
    TestPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int index = y * width + x;
            Rgba p;
            switch (tone) {
                case Tone::Colour:
                    // Each channel has its own steps in x and y, so swapped channels or axes show
                    // up: pixel (1, 1) is 87, 68, 165. The 256 added to blue makes up for a
                    // negative sum: at (7, 2), 220 - 210 - 50 is -40 and becomes 216.
                    p = {static_cast<std::uint8_t>((30 + 50 * x + 7 * y) % 256),
                         static_cast<std::uint8_t>((20 + 45 * y + 3 * x) % 256),
                         static_cast<std::uint8_t>((220 - 30 * x - 25 * y + 256) % 256), 255};
                    break;
                case Tone::Grey: {
                    // Steps of 15 wrap at 256: pixel 15 is 245 and pixel 16 is 4. As 15 and 256
                    // share no factor, a value comes back only after 256 pixels.
                    const auto v = static_cast<std::uint8_t>((20 + index * 15) % 256);
                    p = {v, v, v, 255};
                    break;
                }
                case Tone::Mono: {
                    // One pixel in three is black, moving one column to the right with each row: x
                    // = 0, 3 in row 0, x = 1, 4 in row 1. A mirrored or inverted picture is
                    // therefore noticed.
                    const std::uint8_t v = (x + 2 * y) % 3 == 0 ? 0 : 255;
                    p = {v, v, v, 255};
                    break;
                }
                case Tone::Flat: p = {200, 60, 30, 255}; break;
            }
            // Stays within 40 to 236, so no pixel is fully transparent or fully opaque: index 14
            // gives 40 + 196 = 236, index 15 wraps to 40 + 13 = 53.
            if (alpha == AlphaKind::Partial) p.a = static_cast<std::uint8_t>(40 + (index * 14) % 197);
            // A checkerboard that starts opaque at (0, 0), for formats whose pixels are either
            // seen or not.
            if (alpha == AlphaKind::Binary) p.a = (x + y) % 2 == 0 ? 255 : 0;
            picture.pixels.push_back(p);
        }
    }
    return picture;
}

// Throws when the file cannot be opened, unlike the readBytes for std::string in temp_folder.h,
// which then returns an empty string.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open stays failed through the write, so this one check covers both.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

namespace {

// One pixel below 255 is enough. The writers choose a layout with or without an alpha channel by
// this, so an opaque picture is stored without one.
bool hasAlpha(const TestPicture& picture) {
    for (const Rgba& p : picture.pixels)
        if (p.a != 255) return true;
    return false;
}

QImage toQImage(const TestPicture& picture) {
    // ARGB32 is not premultiplied, so the colours under alpha 0 are kept as they are.
    QImage image(picture.width, picture.height, hasAlpha(picture) ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& p = picture.at(x, y);
            image.setPixel(x, y, qRgba(p.r, p.g, p.b, p.a));
        }
    return image;
}

// The format is given by name, so the path may have any extension. A negative quality leaves Qt's
// default in place.
void saveQt(const fs::path& path, const QImage& image, const char* format, int quality = -1) {
    QImageWriter writer(QString::fromStdString(path.string()), format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image))
        throw std::runtime_error("Qt cannot write " + path.string() + ": " + writer.errorString().toStdString());
}

void run(const std::string& command) {
    // The command goes through the shell with its output thrown away; any status but 0 becomes an
    // exception that quotes the command.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Single quotes keep the shell from splitting a path at spaces or expanding a dollar sign in it.
std::string quoted(const fs::path& path) {
    std::string text = "'";
    text += path.string();
    text += "'";
    return text;
}

void initialiseMagick() {
    // Static, so all calls share one flag and the library is started once, before its first
    // picture.
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

void saveMagick(const fs::path& path, const TestPicture& picture, const char* coder) {
    initialiseMagick();
    const bool alpha = hasAlpha(picture);
    std::vector<std::uint8_t> bytes;
    for (const Rgba& p : picture.pixels) {
        // Bytes are interleaved in the order that the "RGB" or "RGBA" map below names; the two
        // choices must agree, or the library would read the pixels out of step.
        bytes.insert(bytes.end(), {p.r, p.g, p.b});
        if (alpha) bytes.push_back(p.a);
    }
    Magick::Image image;
    image.read(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), alpha ? "RGBA" : "RGB",
               MagickLib::CharPixel, bytes.data());
    // The prefix, such as "GIF:", fixes the format whatever the extension of the path.
    image.write(std::string(coder) + ":" + path.string());
}

// PPM, PGM or PAM by hand: opj_compress reads them without any colour change.
void writeNetpbm(const fs::path& path, const TestPicture& picture, bool grey) {
    const bool alpha = hasAlpha(picture);
    std::string header;
    if (alpha)
        header = "P7\nWIDTH " + std::to_string(picture.width) + "\nHEIGHT " + std::to_string(picture.height) +
                 "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    else
        header = std::string(grey ? "P5" : "P6") + "\n" + std::to_string(picture.width) + " " +
                 std::to_string(picture.height) + "\n255\n";
    std::string bytes = header;
    for (const Rgba& p : picture.pixels) {
        if (grey && !alpha) {
            // In a grey picture the three channels are equal, so red stands for all of them.
            bytes.push_back(static_cast<char>(p.r));
            continue;
        }
        bytes.append({static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)});
        if (alpha) bytes.push_back(static_cast<char>(p.a));
    }
    writeBytes(path, bytes);
}

void writeJpeg2000(const fs::path& path, const TestPicture& picture) {
    bool grey = true;
    // A single pixel with unequal channels makes the whole picture a colour one.
    for (const Rgba& p : picture.pixels) grey = grey && p.r == p.g && p.g == p.b;
    fs::path source = path;
    // The extension is added to the full name, so a.jp2 gets a.jp2.pam. It must match the header
    // that writeNetpbm chooses, where alpha comes before grey.
    source += hasAlpha(picture) ? ".pam" : grey ? ".pgm" : ".ppm";
    writeNetpbm(source, picture, grey);
    // With no rate or quality option opj_compress codes without loss. Two resolutions mean a
    // single halving, which small pictures can bear.
    run(std::string(VORLAN_OPJ_COMPRESS) + " -i " + quoted(source) + " -o " + quoted(path) + " -n 2");
    fs::remove(source);
}

// Low byte first, and bits above the sixteenth are dropped: 0x1234 is written as 34 12.
void put16(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t value) {
    // The low half goes first, so 0x12345678 becomes 78 56 34 12.
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
// High byte first, as PNG stores its numbers; the other formats written by hand here use put16 and
// put32.
void put32be(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// One DICOM data element in explicit VR little endian.
void dicomElement(std::string& out, unsigned group, unsigned element, const char* vr, const std::string& value) {
    put16(out, group);
    put16(out, element);
    out.append(vr, 2);
    // DICOM values have even length: a UI value is filled up with a NUL, others with a space. The
    // 19 characters of "1.2.840.10008.1.2.1" become 20, and "RGB" becomes "RGB ".
    const std::string v = value.size() % 2 ? value + std::string(1, vr[0] == 'U' && vr[1] == 'I' ? '\0' : ' ') : value;
    const std::string kind(vr, 2);
    // These kinds have two reserved bytes and a 32-bit length; the others used here have a 16-bit
    // length straight after the two letters.
    if (kind == "OB" || kind == "OW" || kind == "OF" || kind == "SQ" || kind == "UT" || kind == "UN") {
        put16(out, 0);
        put32(out, static_cast<std::uint32_t>(v.size()));
    } else {
        put16(out, static_cast<unsigned>(v.size()));
    }
    out += v;
}
// The two-byte binary value of a US element: 3 becomes 03 00.
std::string us(unsigned value) {
    std::string out;
    put16(out, value);
    return out;
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the polynomial
        // is mixed in only when a 1 is shifted out, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, while the checksum covers the type and the data. Empty data is
// allowed and gives a chunk of 12 bytes.
void pngChunk(std::string& out, const char* type, const std::string& data) {
    put32be(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    put32be(out, crc32(body));
}

}  // namespace

void writePng(const fs::path& path, const TestPicture& picture) { saveQt(path, toQImage(picture), "png"); }
void writePng16(const fs::path& path, const TestPicture& picture) {
    const QImage image = toQImage(picture);
    // Qt's PNG writer stores 16 bits a channel only for an image that has them, hence the
    // conversion; the format without alpha keeps an opaque picture opaque.
    saveQt(path, image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA64 : QImage::Format_RGBX64), "png");
}
void writeBmp(const fs::path& path, const TestPicture& picture) { saveQt(path, toQImage(picture), "bmp"); }
void writeTiff(const fs::path& path, const TestPicture& picture) { saveQt(path, toQImage(picture), "tiff"); }
// Quality 100 keeps the loss small, but JPEG still rounds and holds no alpha, so pixels come back
// near the originals, not equal.
void writeJpeg(const fs::path& path, const TestPicture& picture) { saveQt(path, toQImage(picture), "jpeg", 100); }
void writeIco(const fs::path& path, const TestPicture& picture) { saveQt(path, toQImage(picture), "ico"); }
void writeCur(const fs::path& path, const TestPicture& picture) {
    // A cursor file is an icon file of type 2 whose entries hold a hot spot.
    writeIco(path, picture);
    std::string bytes = readBytes(path);
    // The type is the little-endian number in bytes 2 and 3, 1 for an icon; byte 3 is already 0.
    // The planes and bit count that the icon's entries hold are read as the hot spot from now on.
    bytes[2] = 2;
    writeBytes(path, bytes);
}
void writePpm(const fs::path& path, const TestPicture& picture) { saveQt(path, toQImage(picture), "ppm"); }
void writePgm(const fs::path& path, const TestPicture& picture) {
    saveQt(path, toQImage(picture).convertToFormat(QImage::Format_Grayscale8), "pgm");
}
void writePbm(const fs::path& path, const TestPicture& picture) {
    // Threshold dithering decides each pixel by itself, so the 0 and 255 of Tone::Mono come
    // through unchanged; a diffusing dither could spread other tones to their neighbours.
    saveQt(path, toQImage(picture).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), "pbm");
}
void writeWbmp(const fs::path& path, const TestPicture& picture) {
    saveQt(path, toQImage(picture).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither), "wbmp");
}
// GIF holds at most 256 colours a frame and no partial alpha, so AlphaKind::Partial cannot come
// back as it was.
void writeGif(const fs::path& path, const TestPicture& picture) { saveMagick(path, picture, "GIF"); }
void writeTga(const fs::path& path, const TestPicture& picture) { saveMagick(path, picture, "TGA"); }
void writePcx(const fs::path& path, const TestPicture& picture) { saveMagick(path, picture, "PCX"); }
void writeDcx(const fs::path& path, const TestPicture& picture) { saveMagick(path, picture, "DCX"); }

namespace {
// An RGB DICOM file of 8-bit samples up to the pixel data element.
std::string dicomHeader(const TestPicture& picture, const char* transferSyntax) {
    std::string meta;
    // Built before the rest because its size, 8 + 20 = 28 bytes for a 19-character syntax, is the
    // value of the group length element that stands in front of it.
    dicomElement(meta, 0x0002, 0x0010, "UI", transferSyntax);
    std::string bytes(128, '\0');
    bytes += "DICM";
    dicomElement(bytes, 0x0002, 0x0000, "UL", [&] {
        std::string v;
        put32(v, static_cast<std::uint32_t>(meta.size()));
        return v;
    }());
    bytes += meta;
    // Elements must follow in rising order of their tags. These say three samples a pixel, stored
    // pixel by pixel, 8 bits each with bit 7 the highest, unsigned.
    dicomElement(bytes, 0x0028, 0x0002, "US", us(3));
    dicomElement(bytes, 0x0028, 0x0004, "CS", "RGB");
    dicomElement(bytes, 0x0028, 0x0006, "US", us(0));
    dicomElement(bytes, 0x0028, 0x0010, "US", us(static_cast<unsigned>(picture.height)));
    dicomElement(bytes, 0x0028, 0x0011, "US", us(static_cast<unsigned>(picture.width)));
    dicomElement(bytes, 0x0028, 0x0100, "US", us(8));
    dicomElement(bytes, 0x0028, 0x0101, "US", us(8));
    dicomElement(bytes, 0x0028, 0x0102, "US", us(7));
    dicomElement(bytes, 0x0028, 0x0103, "US", us(0));
    return bytes;
}
}  // namespace

void writeDicom(const fs::path& path, const TestPicture& picture) {
    std::string bytes = dicomHeader(picture, "1.2.840.10008.1.2.1");
    std::string pixels;
    for (const Rgba& p : picture.pixels) pixels.append({static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)});
    // Padded here with a NUL, because dicomElement would fill an odd OB value with a space: 3 x 3
    // pixels are 27 bytes and become 28.
    if (pixels.size() % 2) pixels.push_back('\0');
    dicomElement(bytes, 0x7FE0, 0x0010, "OB", pixels);
    writeBytes(path, bytes);
}

void writeRleDicom(const fs::path& path, const TestPicture& picture) {
    std::string bytes = dicomHeader(picture, "1.2.840.10008.1.2.5");
    // One frame: a 64-byte table of segment offsets, then one segment per
    // colour plane, each row a PackBits literal run (rows are at most 128 wide).
    std::string segments[3];
    for (int plane = 0; plane < 3; ++plane) {
        for (int y = 0; y < picture.height; ++y) {
            // A PackBits count byte n below 128 announces n + 1 literal bytes, so a row of 4
            // pixels starts with 3.
            segments[plane].push_back(static_cast<char>(picture.width - 1));
            for (int x = 0; x < picture.width; ++x) {
                const Rgba& p = picture.at(x, y);
                segments[plane].push_back(static_cast<char>(plane == 0 ? p.r : plane == 1 ? p.g : p.b));
            }
        }
        // Segments have even length, so the next one starts at an even offset: 4 x 3 pixels give 3
        // * (1 + 4) = 15 bytes, padded to 16.
        if (segments[plane].size() % 2) segments[plane].push_back('\0');
    }
    std::string frame;
    put32(frame, 3);
    // The first segment follows the 64-byte table. With segments of 16 bytes the offsets are 64,
    // 80 and 96.
    std::uint32_t offset = 64;
    for (const std::string& segment : segments) {
        put32(frame, offset);
        offset += static_cast<std::uint32_t>(segment.size());
    }
    // The count and three offsets fill 16 bytes; the offsets of segments that do not exist stay
    // zero.
    frame.resize(64, '\0');
    for (const std::string& segment : segments) frame += segment;
    // Items carry a tag and a 32-bit length but no two-letter kind, so dicomElement cannot write
    // them. It cannot write the element around them either, as it always stores the real length.
    auto item = [&bytes](unsigned element, const std::string& value) {
        put16(bytes, 0xFFFE);
        put16(bytes, element);
        put32(bytes, static_cast<std::uint32_t>(value.size()));
        bytes += value;
    };
    put16(bytes, 0x7FE0);
    put16(bytes, 0x0010);
    bytes += "OB";
    put16(bytes, 0);
    put32(bytes, 0xFFFFFFFFu);  // undefined length: encapsulated fragments
    item(0xE000, "");           // empty table of frame offsets
    item(0xE000, frame);
    item(0xE0DD, "");           // end of the fragments
    writeBytes(path, bytes);
}

// Both names run the same command: opj_compress picks the boxed file or the bare codestream by the
// target's extension, so the path must end in .jp2 or .j2k to match.
void writeJp2(const fs::path& path, const TestPicture& picture) { writeJpeg2000(path, picture); }
void writeJ2k(const fs::path& path, const TestPicture& picture) { writeJpeg2000(path, picture); }

void writePsd(const fs::path& path, const TestPicture& picture) {
    TestPicture blended = picture;
    for (Rgba& p : blended.pixels) {
        const double a = p.a / 255.0;
        // Mixes the colour with white by its alpha and rounds: 16 under alpha 128 becomes 135, any
        // colour under alpha 0 becomes 255, and opaque pixels keep theirs. The alpha itself is
        // stored unchanged.
        auto blend = [a](std::uint8_t c) { return static_cast<std::uint8_t>(c * a + 255.0 * (1.0 - a) + 0.5); };
        p = {blend(p.r), blend(p.g), blend(p.b), p.a};
    }
    fs::path source = path;
    source += ".png";
    writePng(source, blended);
    run(std::string(VORLAN_IMAGEMAGICK_CONVERT) + " " + quoted(source) + " " + quoted(path));
    fs::remove(source);
}

void writeRleBmp(const fs::path& path, const TestPicture& picture) {
    fs::path source = path;
    source += ".png";
    writePng(source, picture);
    // Run-length BMP needs palette indices, hence the palette type; a picture of more than 256
    // colours would lose some. The bmp3: prefix sets the format whatever the path ends in.
    run(std::string(VORLAN_IMAGEMAGICK_CONVERT) + " " + quoted(source) + " -type palette -compress RLE bmp3:" +
        quoted(path));
    fs::remove(source);
}

void writeWmf(const fs::path& path, const TestPicture& picture) {
    // The first pixel colours the one rectangle drawn, so only a picture of a single colour is
    // reproduced, and it must have at least one pixel.
    const Rgba colour = picture.pixels.front();
    const auto w = static_cast<unsigned>(picture.width);
    const auto h = static_cast<unsigned>(picture.height);
    std::string records;
    auto record = [&records](unsigned function, std::initializer_list<unsigned> words) {
        // Sizes count 16-bit words and include the three of the size and function: a rectangle
        // with four parameters is 7.
        put32(records, static_cast<std::uint32_t>(3 + words.size()));
        put16(records, function);
        for (unsigned word : words) put16(records, word);
    };
    // Red is the low byte and green the high byte of the first word: 200, 60, 30 gives 0x3CC8 and
    // then 0x001E.
    const unsigned colourLow = colour.r | (colour.g << 8);
    const unsigned colourHigh = colour.b;
    record(0x020B, {0, 0});                             // SETWINDOWORG y, x
    record(0x020C, {h, w});                             // SETWINDOWEXT y, x
    // Objects are numbered in the order they are created, brush 0 and pen 1, which the two
    // SELECTOBJECT records rely on.
    record(0x02FC, {0, colourLow, colourHigh, 0});      // CREATEBRUSHINDIRECT solid
    record(0x012D, {0});                                // SELECTOBJECT brush
    record(0x02FA, {5, 0, 0, 0, 0});                    // CREATEPENINDIRECT null pen
    record(0x012D, {1});                                // SELECTOBJECT pen
    // 0xFFFF is -1 as a signed word, so the rectangle reaches one unit past the window on every
    // side and leaves no bare edge.
    record(0x041B, {(h + 1) & 0xFFFF, (w + 1) & 0xFFFF, 0xFFFF, 0xFFFF});  // RECTANGLE b, r, t, l
    record(0x0000, {});                                 // EOF

    std::string placeable;
    put32(placeable, 0x9AC6CDD7u);
    put16(placeable, 0);
    for (unsigned v : {0u, 0u, w, h}) put16(placeable, v);
    put16(placeable, 72);
    put32(placeable, 0);
    unsigned checksum = 0;
    // The exclusive or of the ten words written so far, 4 + 2 + 8 + 2 + 4 = 20 bytes, so it can
    // only be computed once they are all in place.
    for (std::size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<unsigned char>(placeable[i]) | (static_cast<unsigned char>(placeable[i + 1]) << 8);
    put16(placeable, checksum);

    std::string header;
    put16(header, 1);
    put16(header, 9);
    put16(header, 0x0300);
    // In words, with the 18-byte header but without the placeable part: the records take 86 bytes,
    // so this is 52.
    put32(header, static_cast<std::uint32_t>((18 + records.size()) / 2));
    // Two objects, the brush and the pen, and a largest record of 8 words, the pen's 3 + 5. Both
    // numbers must follow a change to the records.
    put16(header, 2);
    put32(header, 8);
    put16(header, 0);
    writeBytes(path, placeable + header + records);
}

// A complete chunk structure of 57 bytes with no pixel data, so any size can be claimed without
// making the picture, as for a test of size limits.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32be(ihdr, width);
    put32be(ihdr, height);
    // The length is given because the text holds NULs, which would end it after two bytes; IHDR
    // needs all 13.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    pngChunk(bytes, "IHDR", ihdr);
    pngChunk(bytes, "IDAT", "");
    pngChunk(bytes, "IEND", "");
    return bytes;
}

}  // namespace vorlan::test
