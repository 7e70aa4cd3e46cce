// Reading a sculpt map picture: its red, green and blue exactly as stored (no
// premultiplied alpha, no gamma), and its text chunks, which may name the type.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorlan::preview {

struct MapPicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Rgb;  // 3 bytes a pixel, rows from the top down as stored
    std::vector<std::pair<std::string, std::string>> Texts;  // (keyword, text), by keyword
};

// True when the file starts with the 8 bytes of the PNG signature; false for
// anything else, a file that cannot be read included.
bool hasPngSignature(const std::string& path);

// A PNG (known by its signature) through Qt's PNG reader; any other picture
// through the reader Qt's content detection picks. Alpha is ignored and never
// applied to the colours. Throws vorlan::Error naming the file: a file that
// cannot be opened or decoded, a picture beyond the program's size limit,
// smaller than 2 x 2, or without colour channels (grey, black and white).
MapPicture readMapPicture(const std::string& path);

}  // namespace vorlan::preview
