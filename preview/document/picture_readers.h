// What the document's steps need of the picture decoders, as data and two
// functions handed to the document. The decoders themselves need Qt and the
// image libraries; the programs that draw hand over theirs
// (preview/pictures/picture_decoders.h: pictureDecoders()), while vorlan-cli
// hands over functions that load its preview module first, so its other
// commands start without loading those libraries.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorlan::preview {

// The program's own picture limit: a header claiming more is refused before
// anything of that size is allocated. Sculpt maps are held to it too.
inline constexpr std::int64_t kMaxPictureSide = 32768;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 28;
#else
// A fuzz build reads at most 4 M pixels. A header of a few bytes may claim
// any size within the limit (a 300-byte metafile drew 18144 x 6037), and such
// a picture, decoded under the sanitizers, outlasts the fuzzer's hang timeout;
// the bounded fuzz runs of the test suite then failed or passed by how fast
// the machine reached that input. Size is not what fuzzing looks for.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 22;
#endif

// A decoded picture. Color is B G R x a pixel, Alpha one byte a pixel; rows top-down.
struct DecodedPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> color;
    std::vector<std::uint8_t> alpha;
};

// The decoding libraries behind the texture's extension table.
enum class Decoder { None, Qt, Magick, Jp2, J2k, Raw, Psd };

// A sculpt map picture: its red, green and blue exactly as stored (no
// premultiplied alpha, no gamma), and its text chunks, which may name the type.
struct MapPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, rows from the top down as stored
    std::vector<std::pair<std::string, std::string>> texts;  // (keyword, text), by keyword
};

struct PictureReaders {
    // The picture at `path` through the library of `kind` (`name` is its Qt
    // format or GraphicsMagick coder); None gives an empty picture. Throws
    // vorlan::Error naming the file when it cannot be read or decoded, or
    // exceeds the picture limit.
    DecodedPicture (*decodePicture)(const std::string& path, Decoder kind, const char* name);
    // A PNG (known by its signature) through Qt's PNG reader; any other picture
    // through the reader Qt's content detection picks; alpha ignored. Throws
    // vorlan::Error naming the file: unreadable, undecodable, beyond the limit,
    // smaller than 2 x 2, or without colour channels.
    MapPicture (*readMapPicture)(const std::string& path);
};

// The image libraries open a file themselves and report an unreadable one in
// their own words; this gives it the program's usual open-error text first
// (FileOpenError "Cannot open file "<path>". <system reason>").
void checkReadable(const std::string& path);

inline constexpr char kPngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};

// True when the file starts with the 8 bytes of the PNG signature; false for
// anything else, a file that cannot be read included. A file dropped or named
// that passes opens as a sculpt map.
bool hasPngSignature(const std::string& path);

}  // namespace vorlan::preview
