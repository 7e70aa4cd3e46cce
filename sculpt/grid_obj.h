// A grid as OBJ text: the text that opening a sculpt map makes the source
// document, as if a file of that text had been opened.
#pragma once

#include <string>
#include <string_view>

#include "convert/line_list.h"
#include "sculpt/sculpt_map.h"

namespace vorlan::sculpt {

// What the comment line says about the map the grid came from.
struct MapDescription {
    std::string mapName;     // the map's file name
    SculptType type = SculptType::Sphere;
    std::string typeSource;  // "given", "from the map's text chunk", "guessed: ..."
    bool mirror = false;
    bool invert = false;
    int detail = kHighestDetail;
};

// The comment line, then one `v` line per vertex (row 0 first, each row from
// column 0 to T), one `vt` line per vertex in the same order, then one `f` line
// per quad with v/vt pairs, corners (r, c), (r, c+1), (r+1, c+1), (r+1, c). No
// normals: the reader computes them. Numbers are the shortest fixed-point text
// that reads back to the same single-precision value.
LineList gridObjLines(const Grid& grid, const MapDescription& description);

// The comment line alone.
std::string mapComment(const MapDescription& description);

}  // namespace vorlan::sculpt
