// Random pictures and random OBJ texts through the sculpt map import and
// export. The first byte picks the road:
//  0: the rest is a picture's pixels (size, type, flags and detail from the
//     next bytes): the grid it makes must read back from its own OBJ text bit
//     for bit, and its exported map must give every vertex back within half a
//     step wherever the export raised no warning;
//  1: the rest is OBJ text: found as a grid and exported at a random size, or
//     refused with the program's error;
//  2: the rest is a picture file read as a map by the preview's decoders.
// Only vorlan::Error may come out; a crash, a hang or a broken property is a finding.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "convert/error.h"
#include "convert/line_list.h"
#include "convert/text.h"
#include "preview/pictures/picture_decoders.h"
#include "sculpt/grid_obj.h"
#include "tests/support/grid_text.h"
#include "sculpt/map_export.h"
#include "sculpt/map_png.h"
#include "sculpt/sculpt_map.h"

namespace {

using namespace vorlan::sculpt;

void check(bool condition) {
    if (!condition) std::abort();
}

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t next() { return at < size ? data[at++] : 0; }
};

void pixelsRoad(Bytes in) {
    const int width = 2 + in.next() % 47;
    const int height = 2 + in.next() % 47;
    const std::uint8_t flags = in.next();
    ImportOptions options;
    options.type = static_cast<SculptType>(1 + flags % 4);
    options.mirror = flags & 4;
    options.invert = flags & 8;
    options.detail = kDetails[(flags >> 4) % 4];
    Pixels map(width, height);
    for (auto& pixel : map.data) pixel = {in.next(), in.next(), in.next()};
    guessType(map);

    Grid grid;
    try {
        grid = gridFromPixels(map, options, "fuzz.png");
    } catch (const vorlan::Error&) {
        // Fewer than 16 pixels make no row.
        check(width * height < 16);
        return;
    }
    check(grid.s >= 1 && grid.t >= 1 && grid.positions.size() == grid.index(grid.s, grid.t) + 1);

    const vorlan::LineList lines = gridObjLines(grid, {});
    const Grid back = vorlan::test::gridFromObjLines(lines, "fuzz.obj");
    check(back.s == grid.s && back.t == grid.t);
    for (std::size_t i = 0; i < grid.positions.size(); ++i) {
        const Vec3& p = grid.positions[i];
        check(back.positions[i] == (Vec3{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f}));
    }

    const ExportResult result = exportMap(grid, {}, "fuzz.obj");
    check(result.map.width == 2 * grid.t && result.map.height == 2 * grid.s);
    encodeMapPng(result.map, result.type);
    if (!result.warnings.empty()) return;
    ImportOptions read;
    read.type = result.type;
    const Grid again = gridFromPixels(result.map, read, "fuzz.png");
    check(again.s == grid.s && again.t == grid.t);
    const float size[3] = {result.size.x, result.size.y, result.size.z};
    const float offset[3] = {result.offset.x, result.offset.y, result.offset.z};
    for (std::size_t i = 0; i < grid.positions.size(); ++i) {
        const float got[3] = {again.positions[i].x, again.positions[i].y, again.positions[i].z};
        const float want[3] = {grid.positions[i].x, grid.positions[i].y, grid.positions[i].z};
        for (int a = 0; a < 3; ++a)
            check(std::fabs(got[a] * size[a] + offset[a] - want[a]) <= size[a] / 255 / 2 * 1.001f + 1e-6f);
    }
}

void textRoad(Bytes in) {
    ExportOptions options;
    const std::uint8_t choice = in.next();
    if (choice & 1) options.type = static_cast<SculptType>(1 + (choice >> 1) % 4);
    if (choice & 8) {
        options.width = in.next();
        options.height = in.next();
    }
    vorlan::LineList lines;
    vorlan::decodeTextLines(lines, std::string_view(reinterpret_cast<const char*>(in.data + in.at), in.size - in.at));
    try {
        const Grid grid = vorlan::test::gridFromObjLines(lines, "fuzz.obj");
        check(grid.s >= 1 && grid.t >= 1 && grid.positions.size() == grid.index(grid.s, grid.t) + 1);
        const ExportResult result = exportMap(grid, options, "fuzz.obj");
        check(result.map.data.size() == static_cast<std::size_t>(result.map.width) * result.map.height);
        encodeMapPng(result.map, result.type);
    } catch (const vorlan::Error&) {
    }
}

void fileRoad(Bytes in) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("vorlan-fuzz-sculpt-" + std::to_string(::getpid()) + ".map")).string();
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return;
        std::fwrite(in.data + in.at, 1, in.size - in.at, file);
        std::fclose(file);
    }
    try {
        const vorlan::preview::MapPicture picture = vorlan::preview::readMapPicture(path);
        check(picture.width >= 2 && picture.height >= 2);
        check(picture.rgb.size() == static_cast<std::size_t>(picture.width) * picture.height * 3);
    } catch (const vorlan::Error&) {
    }
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Bytes in{data, size, 1};
    switch (data[0] % 3) {
        case 0: pixelsRoad(in); break;
        case 1: textRoad(in); break;
        default: fileRoad(in); break;
    }
    return 0;
}
