// Sculpt maps as PNG files: 8-bit RGB, no gamma, colour-space or ICC chunk (the
// world's viewer would apply a gamma chunk to the positions), and the type in
// a text chunk, which the viewer ignores and this program reads back.
#pragma once

#include <string>
#include <string_view>

#include "sculpt/sculpt_map.h"

namespace vorlan::sculpt {

// The text chunk's keyword; its text is the type's name ("torus").
inline constexpr std::string_view kTypeKeyword = "Sculpt type";

// The PNG file's bytes: signature, IHDR, tEXt, IDAT, IEND.
std::string encodeMapPng(const Pixels& map, SculptType type);

// Writes the PNG, replacing an existing file in one step as Save does. Throws
// the program's file errors (FileCreateError, StreamWriteError).
void writeMapPng(const Pixels& map, SculptType type, const std::string& fileName);

}  // namespace vorlan::sculpt
