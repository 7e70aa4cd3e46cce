/*
 * Turns a map picture into the OBJ lines of its grid, and a mesh into a map picture. Import flips
 * the decoded rows, settles the sculpt type, builds the grid and words it as OBJ text with a
 * description of the choices used. Export goes the other way, from mesh to grid to map to PNG, and
 * its result feeds the report. No state is kept between calls.
 */
#include "preview/document/sculpt_files.h"

#include <charconv>

#include "sculpt/grid_obj.h"
#include "sculpt/map_png.h"

namespace vorlan::preview {

// A map this program writes must be one it can open again.
static_assert(sculpt::kMaxMapSide == kMaxPictureSide);
// A fuzz build lowers kMaxPicturePixels to 1 << 22, so kMaxMapPixels has to follow it there or
// this stops compiling.
static_assert(sculpt::kMaxMapPixels == kMaxPicturePixels);

namespace {

// Needs 3 * width * height bytes in rgb, since the input pointer runs on through the rows
// unchecked. With height 64 the first row read lands in row 63 and the last in row 0.
sculpt::Pixels pixelsOf(const MapPicture& picture) {
    sculpt::Pixels pixels(picture.width, picture.height);
    const std::uint8_t* in = picture.rgb.data();
    // The file's top row is the map's row H - 1.
    for (int row = 0; row < picture.height; ++row)
        for (int x = 0; x < picture.width; ++x, in += 3) pixels.at(x, picture.height - 1 - row) = {in[0], in[1], in[2]};
    return pixels;
}

std::string number(float value) {
    char buffer[32];
    // Adding 0.0f turns -0 into 0, which would otherwise print as "-0". to_chars gives the
    // shortest text that reads back as the same float, which fits 32 characters, so the error code
    // needs no look.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0f);
    return std::string(buffer, result.ptr);
}

std::string vector3(const sculpt::Vec3& v) { return number(v.x) + ", " + number(v.y) + ", " + number(v.z); }

}  // namespace

ImportedSculptMap importSculptMap(const PictureReaders& pictures, const std::string& mapPath,
                                  const SculptImportOptions& options) {
    const MapPicture picture = pictures.readMapPicture(mapPath);
    const sculpt::Pixels pixels = pixelsOf(picture);

    ImportedSculptMap imported;
    if (options.type) {
        imported.type = *options.type;
        imported.typeSource = "given";
    } else {
        // The loop does not stop at a match, so of several chunks with the type keyword the last
        // one decides.
        std::optional<sculpt::SculptType> stored;
        for (const auto& [keyword, text] : picture.texts)
            if (keyword == sculpt::kTypeKeyword) stored = sculpt::parseType(text);
        if (stored) {
            imported.type = *stored;
            imported.typeSource = "from the map's text chunk";
        } else {
            const sculpt::TypeFinding guess = sculpt::guessType(pixels);
            imported.type = guess.type;
            imported.typeSource = "guessed: " + guess.reason;
        }
    }

    sculpt::ImportOptions read;
    read.type = imported.type;
    read.mirror = options.mirror;
    read.invert = options.invert;
    read.detail = options.detail;
    read.scale = options.scale;
    const sculpt::Grid grid = sculpt::gridFromPixels(pixels, read, mapPath);
    imported.grid = {grid.s, grid.t};

    sculpt::MapDescription description;
    description.mapName = mapPath;
    description.type = imported.type;
    description.typeSource = imported.typeSource;
    description.mirror = options.mirror;
    description.invert = options.invert;
    description.detail = options.detail;
    imported.lines = sculpt::gridObjLines(grid, description);
    return imported;
}

// The PNG is written last, so an exception from either step before it leaves a file at pngPath
// untouched. The type written is the one in the result, not one taken from the options.
sculpt::ExportResult exportSculptMap(const model::MeshObject& mesh, const std::string& modelName,
                                     const sculpt::ExportOptions& options, const std::string& pngPath) {
    const sculpt::Grid grid = sculpt::gridFromMesh(mesh, modelName);
    sculpt::ExportResult result = sculpt::exportMap(grid, options, modelName);
    sculpt::writeMapPng(result.map, result.type, pngPath);
    return result;
}

std::string exportReport(const sculpt::ExportResult& result) {
    std::string report = "Prim size: " + vector3(result.size) + "\n";
    report += "Offset: " + vector3(result.offset) + "\n";
    report += "Type: " + std::string(sculpt::typeName(result.type));
    // The reason is shown only when the type was not simply given; the comparison relies on that
    // exact word.
    if (result.typeReason != "given") report += " (" + result.typeReason + ")";
    report += "\nMap: " + std::to_string(result.map.width) + " x " + std::to_string(result.map.height) + " pixels, " +
              std::to_string(result.grid.t) + " x " + std::to_string(result.grid.s) + " quads";
    // Each note brings its own leading line break, so the report ends without one.
    for (const auto& warning : result.warnings) report += "\nNote: " + warning;
    return report;
}

}  // namespace vorlan::preview
