#include "preview/document/sculpt_files.h"

#include <charconv>

#include "convert/path_rules.h"
#include "convert/text_file.h"
#include "sculpt/grid_obj.h"
#include "sculpt/map_png.h"

namespace vorlan::preview {

// A map this program writes must be one it can open again.
static_assert(sculpt::kMaxMapSide == kMaxPictureSide);
static_assert(sculpt::kMaxMapPixels == kMaxPicturePixels);

namespace {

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
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0f);
    return std::string(buffer, result.ptr);
}

std::string vector3(const sculpt::Vec3& v) { return number(v.x) + ", " + number(v.y) + ", " + number(v.z); }

sculpt::Vec3 scaled(const sculpt::Vec3& v, const sculpt::Vec3& scale) {
    return {v.x * scale.x, v.y * scale.y, v.z * scale.z};
}

// The type as given, else the map's text chunk's, else a guess from its pixels.
void decideType(const std::optional<sculpt::SculptType>& given, const MapPicture& picture, const sculpt::Pixels& pixels,
                sculpt::SculptType& type, std::string& source) {
    if (given) {
        type = *given;
        source = "given";
        return;
    }
    std::optional<sculpt::SculptType> stored;
    for (const auto& [keyword, text] : picture.texts)
        if (keyword == sculpt::kTypeKeyword) stored = sculpt::parseType(text);
    if (stored) {
        type = *stored;
        source = "from the map's text chunk";
        return;
    }
    const sculpt::TypeFinding guess = sculpt::guessType(pixels);
    type = guess.type;
    source = "guessed: " + guess.reason;
}

}  // namespace

sculpt::Pixels readSculptMapPixels(const PictureReaders& pictures, const std::string& mapPath) {
    return pixelsOf(pictures.readMapPicture(mapPath));
}

ImportedSculptMap importSculptMap(const PictureReaders& pictures, const std::string& mapPath,
                                  const SculptImportOptions& options) {
    const MapPicture picture = pictures.readMapPicture(mapPath);
    const sculpt::Pixels pixels = pixelsOf(picture);

    ImportedSculptMap imported;
    decideType(options.type, picture, pixels, imported.type, imported.typeSource);

    sculpt::ImportOptions read;
    read.type = imported.type;
    read.mirror = options.mirror;
    read.invert = options.invert;
    read.detail = options.detail;
    read.scale = options.scale;
    sculpt::Grid grid = sculpt::gridFromPixels(pixels, read, mapPath);
    imported.grid = {grid.s, grid.t};
    if (options.placeholder) {
        grid = sculpt::placeholderGrid(imported.grid);
        for (auto& p : grid.positions) p = scaled(p, options.scale);
    }

    sculpt::MapDescription description;
    description.mapName = mapPath;
    description.type = imported.type;
    description.typeSource = imported.typeSource;
    description.mirror = options.mirror;
    description.invert = options.invert;
    description.detail = options.detail;
    description.placeholder = options.placeholder;
    imported.lines = sculpt::gridObjLines(grid, description);
    return imported;
}

CheckedSculptMap checkSculptMap(const PictureReaders& pictures, const std::string& mapPath,
                                const SculptCheckOptions& options) {
    const MapPicture picture = pictures.readMapPicture(mapPath);
    const sculpt::Pixels pixels = pixelsOf(picture);
    CheckedSculptMap checked;
    decideType(options.type, picture, pixels, checked.type, checked.typeSource);
    sculpt::CheckOptions check;
    check.type = checked.type;
    check.mirror = options.mirror;
    check.invert = options.invert;
    check.primSize = options.primSize;
    checked.check = sculpt::checkMap(pixels, check, mapPath);
    return checked;
}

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
    if (result.typeReason != "given") report += " (" + result.typeReason + ")";
    report += "\nMap: " + std::to_string(result.map.width) + " x " + std::to_string(result.map.height) + " pixels, " +
              std::to_string(result.grid.t) + " x " + std::to_string(result.grid.s) + " quads";
    for (const auto& warning : result.warnings) report += "\nNote: " + warning;
    return report;
}

sculpt::WorldCheck checkExportedMap(const sculpt::ExportResult& result, const SculptPrimOptions& prim) {
    sculpt::CheckOptions options;
    options.type = result.type;
    options.mirror = prim.mirror;
    options.invert = prim.invert;
    options.primSize = scaled(result.size, prim.scale);
    return sculpt::checkMap(result.map, options, "the exported map");
}

sculpt::LslSetup lslSetupOf(const sculpt::ExportResult& result, const std::string& pngPath,
                            const SculptPrimOptions& prim) {
    sculpt::LslSetup setup;
    setup.mapName = changeFileExt(pngPath.substr(extractFilePath(pngPath).size()), "");
    setup.type = result.type;
    setup.mirror = prim.mirror;
    setup.invert = prim.invert;
    setup.size = scaled(result.size, prim.scale);
    setup.offset = scaled(result.offset, prim.scale);
    return setup;
}

void writeLslScript(const sculpt::ExportResult& result, const std::string& pngPath, const SculptPrimOptions& prim,
                    const std::string& lslPath) {
    writeFileBytes(sculpt::lslSetupScript(lslSetupOf(result, pngPath, prim)), lslPath);
}

}  // namespace vorlan::preview
