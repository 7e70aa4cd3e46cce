#include "sculpt/grid_obj.h"

#include <cstddef>

#include "sculpt/number_text.h"

namespace vorlan::sculpt {

namespace {

// A mirrored zero is written as 0.
void appendNumber(std::string& line, float value) {
    line.push_back(' ');
    line.append(shortestText(value));
}

void appendIndex(std::string& line, std::size_t index) {
    const std::string number = std::to_string(index + 1);
    line.push_back(' ');
    line.append(number).append("/").append(number);
}

}  // namespace

std::string mapComment(const MapDescription& d) {
    // A line holds no line breaks, whatever the file's name holds.
    std::string name = d.MapName;
    for (char& ch : name)
        if (static_cast<unsigned char>(ch) < 0x20) ch = '?';
    std::string comment = "# Sculpt map \"" + name + "\": " + std::string(typeName(d.Type));
    if (d.Mirror) comment += ", mirrored";
    if (d.Invert) comment += ", inverted";
    comment += ", detail " + std::to_string(d.Detail);
    if (!d.TypeSource.empty()) comment += " (type " + d.TypeSource + ")";
    return comment;
}

LineList gridObjLines(const Grid& grid, const MapDescription& description) {
    LineList lines;
    const std::size_t vertices = grid.Positions.size();
    lines.reserve(1 + 2 * vertices + static_cast<std::size_t>(grid.S) * static_cast<std::size_t>(grid.T));
    lines.append(mapComment(description));
    std::string line;
    for (const Vec3& p : grid.Positions) {
        line.assign("v");
        appendNumber(line, p.X);
        appendNumber(line, p.Y);
        appendNumber(line, p.Z);
        lines.append(line);
    }
    for (int r = 0; r <= grid.S; ++r) {
        for (int c = 0; c <= grid.T; ++c) {
            line.assign("vt");
            appendNumber(line, static_cast<float>(c) / static_cast<float>(grid.T));
            appendNumber(line, static_cast<float>(r) / static_cast<float>(grid.S));
            lines.append(line);
        }
    }
    for (int r = 0; r < grid.S; ++r) {
        for (int c = 0; c < grid.T; ++c) {
            line.assign("f");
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
