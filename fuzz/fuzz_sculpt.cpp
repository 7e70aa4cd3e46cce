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
    options.Type = static_cast<SculptType>(1 + flags % 4);
    options.Mirror = flags & 4;
    options.Invert = flags & 8;
    options.Detail = kDetails[(flags >> 4) % 4];
    Pixels map(width, height);
    for (auto& pixel : map.Data) pixel = {in.next(), in.next(), in.next()};
    guessType(map);

    Grid grid;
    try {
        grid = gridFromPixels(map, options, "fuzz.png");
    } catch (const vorlan::Error&) {
        // Fewer than 16 pixels make no row.
        check(width * height < 16);
        return;
    }
    check(grid.S >= 1 && grid.T >= 1 && grid.Positions.size() == grid.index(grid.S, grid.T) + 1);

    const vorlan::LineList lines = gridObjLines(grid, {});
    const Grid back = vorlan::test::gridFromObjLines(lines, "fuzz.obj");
    check(back.S == grid.S && back.T == grid.T);
    for (std::size_t i = 0; i < grid.Positions.size(); ++i) {
        const Vec3& p = grid.Positions[i];
        check(back.Positions[i] == (Vec3{p.X + 0.0f, p.Y + 0.0f, p.Z + 0.0f}));
    }

    const ExportResult result = exportMap(grid, {}, "fuzz.obj");
    check(result.Map.Width == 2 * grid.T && result.Map.Height == 2 * grid.S);
    encodeMapPng(result.Map, result.Type);
    if (!result.Warnings.empty()) return;
    ImportOptions read;
    read.Type = result.Type;
    const Grid again = gridFromPixels(result.Map, read, "fuzz.png");
    check(again.S == grid.S && again.T == grid.T);
    const float size[3] = {result.Size.X, result.Size.Y, result.Size.Z};
    const float offset[3] = {result.Offset.X, result.Offset.Y, result.Offset.Z};
    for (std::size_t i = 0; i < grid.Positions.size(); ++i) {
        const float got[3] = {again.Positions[i].X, again.Positions[i].Y, again.Positions[i].Z};
        const float want[3] = {grid.Positions[i].X, grid.Positions[i].Y, grid.Positions[i].Z};
        for (int a = 0; a < 3; ++a)
            check(std::fabs(got[a] * size[a] + offset[a] - want[a]) <= size[a] / 255 / 2 * 1.001f + 1e-6f);
    }
}

void textRoad(Bytes in) {
    ExportOptions options;
    const std::uint8_t choice = in.next();
    if (choice & 1) options.Type = static_cast<SculptType>(1 + (choice >> 1) % 4);
    if (choice & 8) {
        options.Width = in.next();
        options.Height = in.next();
    }
    vorlan::LineList lines;
    vorlan::decodeTextLines(lines, std::string_view(reinterpret_cast<const char*>(in.data + in.at), in.size - in.at));
    try {
        const Grid grid = vorlan::test::gridFromObjLines(lines, "fuzz.obj");
        check(grid.S >= 1 && grid.T >= 1 && grid.Positions.size() == grid.index(grid.S, grid.T) + 1);
        const ExportResult result = exportMap(grid, options, "fuzz.obj");
        check(result.Map.Data.size() == static_cast<std::size_t>(result.Map.Width) * result.Map.Height);
        encodeMapPng(result.Map, result.Type);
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
        check(picture.Width >= 2 && picture.Height >= 2);
        check(picture.Rgb.size() == static_cast<std::size_t>(picture.Width) * picture.Height * 3);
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
