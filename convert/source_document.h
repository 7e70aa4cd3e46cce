// The source document: an OBJ file read into a line list, every line
// normalised (tabs to blanks, trimmed), and its material library found.
#pragma once

#include <string>
#include <string_view>

#include "convert/line_list.h"
#include "convert/text_file.h"

namespace vorlan {

// Replaces `sourceLines` by the normalised lines of the file and returns the
// full path of the material library named by the last `mtllib` line that has
// a name (empty when none, or none that resolves). Read errors reach the caller
// and leave `sourceLines` unchanged.
// `notes`, when given, receives what the read found (readTextLines).
std::string loadSourceDocument(LineList& sourceLines, const std::string& fileName, TextReadNotes* notes = nullptr);

// The material library's last `map_Kd` name that carries a name, resolved
// against the library's folder (commas read as full stops), or empty. Read
// errors of the library reach the caller.
std::string findDiffuseMap(const std::string& materialLibraryPath);

}  // namespace vorlan
