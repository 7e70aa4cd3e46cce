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

// Shared by import and export. What parseType does not recognise becomes a UsageError, so callers
// get a valid type or an exception.
SculptType typeOption(const std::string& text) {
    if (const auto type = sculpt::parseType(text)) return *type;
    throw UsageError("type must be sphere, torus, plane or cylinder (or 1 to 4), not '" + text + "'");
}

// Compares the text with the decimal spelling of each allowed detail instead of parsing it, so
// "08" or "+8" is refused although its value would be 8.
int detailOption(const std::string& text) {
    for (const int detail : sculpt::kDetails)
        if (text == std::to_string(detail)) return detail;
    throw UsageError("detail must be 32, 16, 8 or 6, not '" + text + "'");
}

// Cuts the text at its first two commas and gives the third axis all that is left. For "1,2,0.5"
// start is 0, 2 and 4, which yields 1, 2 and 0.5; "1,2" fails in the second round, where no comma
// is found.
sculpt::Vec3 scaleOption(const std::string& text) {
    float axes[3] = {};
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::size_t comma = i < 2 ? text.find(',', start) : text.size();
        // Infinity and NaN are values a float can hold, so being finite is tested apart from the
        // parse. Zero and negative factors pass here.
        if (comma == std::string::npos || !parseWhole(std::string_view(text).substr(start, comma - start), axes[i]) ||
            !std::isfinite(axes[i]))
            throw UsageError("scale must be three numbers X,Y,Z, not '" + text + "'");
        // Steps over the comma. After the third round this lies past the end of the text, but
        // start is not read again.
        start = comma + 1;
    }
    return {axes[0], axes[1], axes[2]};
}

// Takes only a small x as the separator. The callers' width and height are written before their
// range is tested, so after a UsageError they may hold refused values and must not be used.
void sizeOption(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos || !parseWhole(std::string_view(text).substr(0, x), width) ||
        !parseWhole(std::string_view(text).substr(x + 1), height) || width < 2 || height < 2 ||
        width > sculpt::kMaxMapSide || height > sculpt::kMaxMapSide)
        throw UsageError("size must be WxH, each from 2 to " + std::to_string(sculpt::kMaxMapSide) + ", not '" + text +
                         "'");
}

// A missing -o and an empty name get different messages. "-" is returned as it stands: runImport
// takes it as standard output, runExport refuses it.
std::string outputOption(const ParsedArgs& args) {
    const auto output = args.value("-o");
    if (!output) throw UsageError("missing -o OUTPUT");
    if (output->empty()) throw UsageError("-o needs a file name");
    return *output;
}

// Checks the arguments and all options before the map is read, so a usage error touches no file.
int runImport(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw UsageError("sculpt import takes exactly one MAP");
    // Options not given keep the defaults of this struct; the import then reports the type it used
    // and where that came from in type and typeSource.
    preview::SculptImportOptions options;
    if (const auto type = args.value("--type")) options.type = typeOption(*type);
    options.mirror = args.has("--mirror");
    options.invert = args.has("--invert");
    if (const auto detail = args.value("--detail")) options.detail = detailOption(*detail);
    if (const auto scale = args.value("--scale")) options.scale = scaleOption(*scale);
    const std::string output = outputOption(args);

    const preview::ImportedSculptMap imported = preview::importSculptMap(modulePictureReaders(), fullPathOrName(args.positionals[0]), options);
    // Here only the OBJ text goes to standard output. The type and grid report is left out, as it
    // would mix with the model in a pipe.
    if (output == "-") {
        std::string bytes;
        encodeTextLines(imported.lines, bytes);
        // fwrite may only fill the buffer, so a short count and a failed flush both count as a
        // write error.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            throw writeError();
        return 0;
    }
    // The extension is forced as Save forces it.
    writeTextLines(imported.lines, changeFileExt(fullPathOrName(output), ".obj"));
    // Reached only once writeTextLines has returned, so an exception from the write leaves no
    // report behind. The grid is given as t by s, the order printJson uses for "quads" too.
    std::cout << "type: " << sculpt::typeName(imported.type) << " (" << imported.typeSource << ")\n"
              << "grid: " << imported.grid.t << " x " << imported.grid.s << " quads at detail " << options.detail
              << "\n";
    return 0;
}

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "[" + std::string.
std::string jsonVector(const sculpt::Vec3& v) {
    std::string out = "[";
    out.append(jsonNumber(v.x)).append(", ").append(jsonNumber(v.y)).append(", ").append(jsonNumber(v.z));
    return out + "]";
}

// Writes the object by hand. Text values go through jsonString, which supplies the quotes, and
// vectors through jsonVector; a new value needs the same treatment for the output to stay valid
// JSON.
void printJson(const std::string& map, const sculpt::ExportResult& r, std::ostream& out) {
    out << "{\n";
    out << "  \"map\": " << jsonString(map) << ",\n";
    out << "  \"width\": " << r.map.width << ", \"height\": " << r.map.height << ",\n";
    out << "  \"quads\": [" << r.grid.t << ", " << r.grid.s << "],\n";
    out << "  \"type\": " << jsonString(std::string(sculpt::typeName(r.type))) << ",\n";
    out << "  \"type_reason\": " << jsonString(r.typeReason) << ",\n";
    out << "  \"size\": " << jsonVector(r.size) << ",\n";
    out << "  \"offset\": " << jsonVector(r.offset) << ",\n";
    out << "  \"warnings\": [";
    // The separator goes before each entry but the first, so no comma trails and an empty list
    // prints as [].
    for (std::size_t i = 0; i < r.warnings.size(); ++i) out << (i ? ", " : "") << jsonString(r.warnings[i]);
    out << "]\n}\n";
}

int runExport(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw UsageError("sculpt export takes exactly one MODEL");
    sculpt::ExportOptions options;
    if (const auto type = args.value("--type")) options.type = typeOption(*type);
    if (const auto size = args.value("--size")) sizeOption(*size, options.width, options.height);
    // The mode number alone cannot tell "--mode 0" from no --mode, so this flag decides below
    // whether the export gets a mode or nullopt, which stands for no conversion.
    const bool convert = args.has("--mode");
    const int mode = args.mode();
    const std::string output = outputOption(args);
    // Must precede the change of extension below, after which the name would no longer equal "-"
    // and would pass as a file.
    if (output == "-") throw UsageError("-o needs a file name: a map is not written to standard output");

    // The window's road: the source document, the conversion under --mode, the
    // preview's reader; no texture, which a map does not carry.
    const std::string map = changeFileExt(fullPathOrName(output), ".png");
    preview::ObjDocument document(modulePictureReaders());
    // The export gets the path with its extension already forced to .png, and the report names
    // that same path, so the user sees the file's real name.
    const sculpt::ExportResult result = document.exportSculptMapOfFile(
        fullPathOrName(args.positionals[0]), convert ? std::optional<int>(mode) : std::nullopt, options, map);

    // The report is built in memory first, so an exception while it is put together leaves
    // standard output empty.
    std::ostringstream out;
    if (args.has("--json"))
        printJson(map, result, out);
    else
        out << preview::exportReport(result) << "\n";
    std::cout << out.str();
    return 0;
}

// The space in the name matters: the command tree splits "sculpt import" into the group "sculpt"
// and its command "import", and the exporter joins the same group.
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

// An entry with an empty value name, such as --json, becomes a flag; the others take a value. The
// usage string is separate text, so a changed option has to be changed in both.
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
