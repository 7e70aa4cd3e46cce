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
    sculpt::Pixels pixels(picture.Width, picture.Height);
    const std::uint8_t* in = picture.Rgb.data();
    // The file's top row is the map's row H - 1.
    for (int row = 0; row < picture.Height; ++row)
        for (int x = 0; x < picture.Width; ++x, in += 3) pixels.at(x, picture.Height - 1 - row) = {in[0], in[1], in[2]};
    return pixels;
}

std::string number(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0f);
    return std::string(buffer, result.ptr);
}

std::string vector3(const sculpt::Vec3& v) { return number(v.X) + ", " + number(v.Y) + ", " + number(v.Z); }

sculpt::Vec3 scaled(const sculpt::Vec3& v, const sculpt::Vec3& scale) {
    return {v.X * scale.X, v.Y * scale.Y, v.Z * scale.Z};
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
    for (const auto& [keyword, text] : picture.Texts)
        if (keyword == sculpt::kTypeKeyword) stored = sculpt::parseType(text);
    if (stored) {
        type = *stored;
        source = "from the map's text chunk";
        return;
    }
    const sculpt::TypeFinding guess = sculpt::guessType(pixels);
    type = guess.Type;
    source = "guessed: " + guess.Reason;
}

}  // namespace

ImportedSculptMap importSculptMap(const PictureReaders& pictures, const std::string& mapPath,
                                  const SculptImportOptions& options) {
    const MapPicture picture = pictures.readMapPicture(mapPath);
    const sculpt::Pixels pixels = pixelsOf(picture);

    ImportedSculptMap imported;
    decideType(options.Type, picture, pixels, imported.Type, imported.TypeSource);

    sculpt::ImportOptions read;
    read.Type = imported.Type;
    read.Mirror = options.Mirror;
    read.Invert = options.Invert;
    read.Detail = options.Detail;
    read.Scale = options.Scale;
    const sculpt::Grid grid = sculpt::gridFromPixels(pixels, read, mapPath);
    imported.Grid = {grid.S, grid.T};

    sculpt::MapDescription description;
    description.MapName = mapPath;
    description.Type = imported.Type;
    description.TypeSource = imported.TypeSource;
    description.Mirror = options.Mirror;
    description.Invert = options.Invert;
    description.Detail = options.Detail;
    imported.Lines = sculpt::gridObjLines(grid, description);
    return imported;
}

CheckedSculptMap checkSculptMap(const PictureReaders& pictures, const std::string& mapPath,
                                const SculptCheckOptions& options) {
    const MapPicture picture = pictures.readMapPicture(mapPath);
    const sculpt::Pixels pixels = pixelsOf(picture);
    CheckedSculptMap checked;
    decideType(options.Type, picture, pixels, checked.Type, checked.TypeSource);
    sculpt::CheckOptions check;
    check.type = checked.Type;
    check.mirror = options.Mirror;
    check.invert = options.Invert;
    check.primSize = options.PrimSize;
    checked.Check = sculpt::checkMap(pixels, check, mapPath);
    return checked;
}

sculpt::ExportResult exportSculptMap(const model::TMeshObject& mesh, const std::string& modelName,
                                     const sculpt::ExportOptions& options, const std::string& pngPath) {
    const sculpt::Grid grid = sculpt::gridFromMesh(mesh, modelName);
    sculpt::ExportResult result = sculpt::exportMap(grid, options, modelName);
    sculpt::writeMapPng(result.Map, result.Type, pngPath);
    return result;
}

std::string exportReport(const sculpt::ExportResult& result) {
    std::string report = "Prim size: " + vector3(result.Size) + "\n";
    report += "Offset: " + vector3(result.Offset) + "\n";
    report += "Type: " + std::string(sculpt::typeName(result.Type));
    if (result.TypeReason != "given") report += " (" + result.TypeReason + ")";
    report += "\nMap: " + std::to_string(result.Map.Width) + " x " + std::to_string(result.Map.Height) + " pixels, " +
              std::to_string(result.Grid.T) + " x " + std::to_string(result.Grid.S) + " quads";
    for (const auto& warning : result.Warnings) report += "\nNote: " + warning;
    return report;
}

sculpt::WorldCheck checkExportedMap(const sculpt::ExportResult& result, const SculptPrimOptions& prim) {
    sculpt::CheckOptions options;
    options.type = result.Type;
    options.mirror = prim.Mirror;
    options.invert = prim.Invert;
    options.primSize = scaled(result.Size, prim.Scale);
    return sculpt::checkMap(result.Map, options, "the exported map");
}

sculpt::LslSetup lslSetupOf(const sculpt::ExportResult& result, const std::string& pngPath,
                            const SculptPrimOptions& prim) {
    sculpt::LslSetup setup;
    setup.mapName = ChangeFileExt(pngPath.substr(ExtractFilePath(pngPath).size()), "");
    setup.type = result.Type;
    setup.mirror = prim.Mirror;
    setup.invert = prim.Invert;
    setup.size = scaled(result.Size, prim.Scale);
    setup.offset = scaled(result.Offset, prim.Scale);
    return setup;
}

void writeLslScript(const sculpt::ExportResult& result, const std::string& pngPath, const SculptPrimOptions& prim,
                    const std::string& lslPath) {
    WriteFileBytes(sculpt::lslSetupScript(lslSetupOf(result, pngPath, prim)), lslPath);
}

}  // namespace vorlan::preview
