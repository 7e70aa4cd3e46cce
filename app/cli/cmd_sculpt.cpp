// vorlan-cli sculpt import and sculpt export: a sculpt map read into the OBJ
// text of its grid, and a grid model written as a sculpt map, as the window's
// "Open Sculpt Map ..." and "Export Sculpt Map ..." do.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/json_text.h"
#include "app/cli/module_loader.h"
#include "convert/error.h"
#include "convert/line_list.h"
#include "convert/text.h"
#include "preview/document/obj_document.h"
#include "preview/document/scene.h"
#include "preview/document/sculpt_files.h"
#include "sculpt/sculpt_map.h"

namespace vorlan::cli {

namespace {

using sculpt::SculptType;

SculptType typeOption(const std::string& text) {
    if (const auto type = sculpt::parseType(text)) return *type;
    throw UsageError("type must be sphere, torus, plane or cylinder (or 1 to 4), not '" + text + "'");
}

int detailOption(const std::string& text) {
    for (const int detail : sculpt::kDetails)
        if (text == std::to_string(detail)) return detail;
    throw UsageError("detail must be 32, 16, 8 or 6, not '" + text + "'");
}

sculpt::Vec3 scaleOption(const std::string& text) {
    float axes[3] = {};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = i < 2 ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !parseWhole(std::string_view(text).substr(start, comma - start), axes[i]) ||
            !std::isfinite(axes[i]))
            throw UsageError("scale must be three numbers X,Y,Z, not '" + text + "'");
        start = comma + 1;
    }
    return {axes[0], axes[1], axes[2]};
}

void sizeOption(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos || !parseWhole(std::string_view(text).substr(0, x), width) ||
        !parseWhole(std::string_view(text).substr(x + 1), height) || width < 2 || height < 2 ||
        width > sculpt::kMaxMapSide || height > sculpt::kMaxMapSide)
        throw UsageError("size must be WxH, each from 2 to " + std::to_string(sculpt::kMaxMapSide) + ", not '" + text +
                         "'");
}

std::string outputOption(const ParsedArgs& args) {
    const auto output = args.value("-o");
    if (!output) throw UsageError("missing -o OUTPUT");
    if (output->empty()) throw UsageError("-o needs a file name");
    return *output;
}

int runImport(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw UsageError("sculpt import takes exactly one MAP");
    preview::SculptImportOptions options;
    if (const auto type = args.value("--type")) options.Type = typeOption(*type);
    options.Mirror = args.has("--mirror");
    options.Invert = args.has("--invert");
    if (const auto detail = args.value("--detail")) options.Detail = detailOption(*detail);
    if (const auto scale = args.value("--scale")) options.Scale = scaleOption(*scale);
    const std::string output = outputOption(args);

    const preview::ImportedSculptMap imported = preview::importSculptMap(modulePictureReaders(), FullPathOrName(args.positionals[0]), options);
    if (output == "-") {
        std::string bytes;
        encodeTextLines(imported.Lines, bytes);
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            throw writeError();
        return 0;
    }
    // The extension is forced as Save forces it.
    WriteTextLines(imported.Lines, ChangeFileExt(FullPathOrName(output), ".obj"));
    std::cout << "type: " << sculpt::typeName(imported.Type) << " (" << imported.TypeSource << ")\n"
              << "grid: " << imported.Grid.T << " x " << imported.Grid.S << " quads at detail " << options.Detail
              << "\n";
    return 0;
}

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "[" + std::string.
std::string jsonVector(const sculpt::Vec3& v) {
    std::string out = "[";
    out.append(jsonNumber(v.X)).append(", ").append(jsonNumber(v.Y)).append(", ").append(jsonNumber(v.Z));
    return out + "]";
}

void printJson(const std::string& map, const sculpt::ExportResult& r, std::ostream& out) {
    out << "{\n";
    out << "  \"map\": " << jsonString(map) << ",\n";
    out << "  \"width\": " << r.Map.Width << ", \"height\": " << r.Map.Height << ",\n";
    out << "  \"quads\": [" << r.Grid.T << ", " << r.Grid.S << "],\n";
    out << "  \"type\": " << jsonString(std::string(sculpt::typeName(r.Type))) << ",\n";
    out << "  \"type_reason\": " << jsonString(r.TypeReason) << ",\n";
    out << "  \"size\": " << jsonVector(r.Size) << ",\n";
    out << "  \"offset\": " << jsonVector(r.Offset) << ",\n";
    out << "  \"warnings\": [";
    for (std::size_t i = 0; i < r.Warnings.size(); ++i) out << (i ? ", " : "") << jsonString(r.Warnings[i]);
    out << "]\n}\n";
}

int runExport(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw UsageError("sculpt export takes exactly one MODEL");
    sculpt::ExportOptions options;
    if (const auto type = args.value("--type")) options.Type = typeOption(*type);
    if (const auto size = args.value("--size")) sizeOption(*size, options.Width, options.Height);
    const bool convert = args.has("--mode");
    const int mode = args.mode();
    const std::string output = outputOption(args);
    if (output == "-") throw UsageError("-o needs a file name: a map is not written to standard output");

    // The window's road: the source document, the conversion under --mode, the
    // preview's reader; no texture, which a map does not carry.
    const std::string map = ChangeFileExt(FullPathOrName(output), ".png");
    preview::TGLScene scene;
    preview::ObjDocument document(scene.GLFreeForm1, modulePictureReaders());
    const sculpt::ExportResult result = document.exportSculptMapOfFile(
        FullPathOrName(args.positionals[0]), convert ? std::optional<int>(mode) : std::nullopt, options, map);

    std::ostringstream out;
    if (args.has("--json"))
        printJson(map, result, out);
    else
        out << preview::exportReport(result) << "\n";
    std::cout << out.str();
    return 0;
}

const Registrar importer({
    "sculpt import",
    "[--type T] [--mirror] [--invert] [--detail N] [--scale X,Y,Z] MAP -o OUT.obj",
    "Reads the sculpt map MAP as the world's viewer does and writes its grid as OBJ text (extension .obj; "
    "'-o -' writes to standard output).",
    {
        {"--type", "T", "sphere, torus, plane or cylinder (default: the map's stored type, else a guess)"},
        {"--mirror", "", "mirror the map as the world's mirror flag does"},
        {"--invert", "", "turn the map inside out as the world's invert flag does"},
        {"--detail", "N", "sides of the grid the viewer draws: 32 (default), 16, 8 or 6"},
        {"--scale", "X,Y,Z", "scale per axis (default 1,1,1)"},
        {"-o", "OUT", "the OBJ file to write, or '-' for standard output"},
    },
    runImport,
});

const Registrar exporter({
    "sculpt export",
    "[--type T] [--size WxH] [--mode N] MODEL -o OUT.png [--json]",
    "Writes the grid model MODEL as a sculpt map (8-bit RGB PNG, extension .png) and reports the prim size, "
    "the centre offset and the type.",
    {
        {"--type", "T", "sphere, torus, plane or cylinder (default: recognised from the grid)"},
        {"--size", "WxH", "picture size (default twice the grid's quads each way)"},
        {"--mode", "N", "convert under mode N (0..7) first"},
        {"-o", "OUT", "the PNG file to write"},
        {"--json", "", "print the report as one JSON object"},
    },
    runExport,
});

}  // namespace

}  // namespace vorlan::cli
