/*
 * Writes a sculpt grid as OBJ lines, headed by a comment that describes the map. gridObjLines
 * emits positions, then texture coordinates, then quads, and the quads refer to the first two by
 * their place in the output. The order of the vertex loops therefore has to agree with
 * Grid::index.
 */
#include "sculpt/grid_obj.h"

#include <cstddef>

#include "sculpt/private/number_text.h"

namespace vorlan::sculpt {

namespace {

// A mirrored zero is written as 0.
void appendNumber(std::string& line, float value) {
    line.push_back(' ');
    line.append(shortestText(value));
}

// OBJ counts from 1, so index 0 becomes " 1/1". One number serves both halves because the `v` and
// `vt` lines come in the same order.
void appendIndex(std::string& line, std::size_t index) {
    const std::string number = std::to_string(index + 1);
    line.push_back(' ');
    line.append(number).append("/").append(number);
}

}  // namespace

std::string mapComment(const MapDescription& d) {
    // A line holds no line breaks, whatever the file's name holds.
    std::string name = d.mapName;
    // A line break in the name would end the comment and let the rest be read as OBJ statements.
    // The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed, from being replaced.
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
    std::string comment = "# Sculpt map \"" + name + "\": " + std::string(typeName(d.type));
    if (d.mirror) comment += ", mirrored";
    if (d.invert) comment += ", inverted";
    comment += ", detail " + std::to_string(d.detail);
    if (d.placeholder) comment += ", drawn as the placeholder sphere";
    if (!d.typeSource.empty()) comment += " (type " + d.typeSource + ")";
    return comment;
}

LineList gridObjLines(const Grid& grid, const MapDescription& description) {
    LineList lines;
    const std::size_t vertices = grid.positions.size();
    // One comment, a `v` and a `vt` line per vertex, and a face per quad: 2 x 2 quads with 9
    // vertices make 1 + 18 + 4 = 23 lines.
    lines.reserve(1 + 2 * vertices + static_cast<std::size_t>(grid.s) * static_cast<std::size_t>(grid.t));
    lines.append(mapComment(description));
    std::string line;
    for (const Vec3& p : grid.positions) {
        line.assign("v");
        appendNumber(line, p.x);
        appendNumber(line, p.y);
        appendNumber(line, p.z);
        lines.append(line);
    }
    // Both ends are included, so the coordinates reach exactly 1: with t = 4 the columns give 0,
    // 0.25, 0.5, 0.75 and 1. The divisions need s and t to be at least 1.
    for (int r = 0; r <= grid.s; ++r) {
        for (int c = 0; c <= grid.t; ++c) {
            line.assign("vt");
            appendNumber(line, static_cast<float>(c) / static_cast<float>(grid.t));
            appendNumber(line, static_cast<float>(r) / static_cast<float>(grid.s));
            lines.append(line);
        }
    }
    for (int r = 0; r < grid.s; ++r) {
        for (int c = 0; c < grid.t; ++c) {
            line.assign("f");
            // The corners run round the quad's edge. Swapping two neighbours would make it cross
            // itself, and reversing them all would flip the side it faces.
            appendIndex(line, grid.index(r, c));
            appendIndex(line, grid.index(r, c + 1));
            appendIndex(line, grid.index(r + 1, c + 1));
            appendIndex(line, grid.index(r + 1, c));
            lines.append(line);
        }
    }
    return lines;
}

}  // namespace vorlan::sculpt
