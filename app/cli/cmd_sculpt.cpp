// vorlan-cli sculpt import, export and check: a sculpt map read into the OBJ
// text of its grid, and a grid model written as a sculpt map, as the window's
// "Open Sculpt Map ..." and "Export Sculpt Map ..." do, and what the world
// will make of a map (sculpt/world_check.h).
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
#include "sculpt/lsl_script.h"
#include "sculpt/sculpt_map.h"
#include "sculpt/world_check.h"

namespace vorlan::cli {

namespace {

using sculpt::SculptType;

SculptType typeOption(const std::string& text) {
    if (const auto type = sculpt::parseType(text)) return *type;
    throw usageError(UsageText::SculptType, {text});
}

int detailOption(const std::string& text) {
    for (const int detail : sculpt::kDetails)
        if (text == std::to_string(detail)) return detail;
    throw usageError(UsageText::Detail, {text});
}

// Three numbers X,Y,Z, or one for all three: a scale, or a prim size (`positive`).
sculpt::Vec3 axesOption(const std::string& text, bool positive) {
    float axes[3] = {};
    const bool one = text.find(',') == std::string::npos;
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        if (one && i > 0) {
            axes[i] = axes[0];
            continue;
        }
        const std::size_t comma = i < 2 && !one ? text.find(',', start) : text.size();
        if (comma == std::string::npos || !parseWhole(std::string_view(text).substr(start, comma - start), axes[i]) ||
            !std::isfinite(axes[i]) || (positive && !(axes[i] > 0)))
            throw usageError(positive ? UsageText::PrimSize : UsageText::Scale, {text});
        start = comma + 1;
    }
    return {axes[0], axes[1], axes[2]};
}

sculpt::Vec3 scaleOption(const std::string& text) { return axesOption(text, false); }

void sizeOption(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos || !parseWhole(std::string_view(text).substr(0, x), width) ||
        !parseWhole(std::string_view(text).substr(x + 1), height) || width < 2 || height < 2 ||
        width > sculpt::kMaxMapSide || height > sculpt::kMaxMapSide)
        throw usageError(UsageText::MapSize, {std::to_string(sculpt::kMaxMapSide), text});
}

std::string outputOption(const ParsedArgs& args) {
    const auto output = args.value("-o");
    if (!output) throw usageError(UsageText::MissingOutput);
    if (output->empty()) throw usageError(UsageText::OutputName);
    return *output;
}

int runImport(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw usageError(UsageText::TakesExactlyOne, {"sculpt import", "MAP"});
    preview::SculptImportOptions options;
    if (const auto type = args.value("--type")) options.type = typeOption(*type);
    options.mirror = args.has("--mirror");
    options.invert = args.has("--invert");
    if (const auto detail = args.value("--detail")) options.detail = detailOption(*detail);
    if (const auto scale = args.value("--scale")) options.scale = scaleOption(*scale);
    const std::string output = outputOption(args);

    const preview::ImportedSculptMap imported = preview::importSculptMap(modulePictureReaders(), fullPathOrName(args.positionals[0]), options);
    if (output == "-") {
        std::string bytes;
        encodeTextLines(imported.lines, bytes);
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            throw writeError();
        return 0;
    }
    // The extension is forced as Save forces it.
    writeTextLines(imported.lines, changeFileExt(fullPathOrName(output), ".obj"));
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

std::string jsonStrings(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) out.append(i ? ", " : "").append(jsonString(texts[i]));
    return out + "]";
}

std::string jsonBool(bool value) { return value ? "true" : "false"; }

std::string jsonSize(const sculpt::MapSize& size) {
    return "{\"width\": " + std::to_string(size.width) + ", \"height\": " + std::to_string(size.height);
}

const char* verdictName(sculpt::AreaVerdict verdict) {
    switch (verdict) {
        case sculpt::AreaVerdict::NotTested: return "not tested";
        case sculpt::AreaVerdict::Drawn: return "drawn";
        case sculpt::AreaVerdict::TooSmall: return "too small";
        case sculpt::AreaVerdict::TooLarge: return "too large";
    }
    return "drawn";
}

// The world's check as JSON members, each line indented by `indent`, the
// last without its comma; `warnings` are the ones this output lists.
void printWorldMembers(const sculpt::WorldCheck& check, const std::vector<std::string>& warnings,
                       const std::string& indent, std::ostream& out) {
    out << indent << "\"upload\": " << jsonSize(check.upload.size)
        << ", \"may_be_lossless\": " << jsonBool(check.upload.mayBeLossless)
        << ", \"fitted_to_region\": " << jsonBool(check.upload.fittedToRegion) << "},\n";
    out << indent << "\"sampled\": " << jsonSize(check.sampled.size) << ", \"halvings\": " << check.sampled.halvings
        << "},\n";
    out << indent << "\"sampled_by_older_viewers\": " << jsonSize(check.olderSampled.size)
        << ", \"halvings\": " << check.olderSampled.halvings << "},\n";
    out << indent << "\"areas_estimated\": " << jsonBool(check.areasEstimated) << ",\n";
    out << indent << "\"levels\": [\n";
    for (int level = sculpt::kHighestLevel; level >= 0; --level) {
        const sculpt::LevelCheck& l = check.levels[static_cast<std::size_t>(level)];
        out << indent << "  {\"level\": " << l.level << ", \"sides\": " << l.sides << ", \"quads\": [" << l.grid.t
            << ", " << l.grid.s << "], \"surface_area\": " << jsonNumber(l.area) << ", \"verdict\": \""
            << verdictName(l.verdict) << "\", \"placeholder\": " << jsonBool(sculpt::isPlaceholder(l.verdict))
            << ",\n" << indent << "   \"pixels\": [";
        for (std::size_t i = 0; i < l.pixels.size(); ++i)
            out << (i ? ", " : "") << "[" << l.pixels[i].x << ", " << l.pixels[i].y << "]";
        out << "]}" << (level > 0 ? "," : "") << "\n";
    }
    out << indent << "],\n";
    out << indent << "\"prim_size\": " << jsonVector(check.primSize) << ",\n";
    out << indent << "\"distances\": [";
    for (std::size_t i = 0; i < check.reach.size(); ++i) {
        const sculpt::LodReach& r = check.reach[i];
        out << (i ? ", " : "") << "{\"lod_factor\": " << jsonNumber(r.lodFactor) << ", \"level_up_to\": {\"3\": "
            << jsonNumber(r.reach[2]) << ", \"2\": " << jsonNumber(r.reach[1]) << ", \"1\": " << jsonNumber(r.reach[0])
            << "}}";
    }
    out << "],\n";
    out << indent << "\"findings\": " << jsonStrings(check.findings) << ",\n";
    out << indent << "\"warnings\": " << jsonStrings(warnings) << ",\n";
    out << indent << "\"drawn_as_intended\": " << jsonBool(check.drawnAsIntended()) << "\n";
}

// The report's notes: what the world changes, then what it will not draw.
std::string worldNotes(const std::vector<std::string>& warnings, const std::vector<std::string>& findings) {
    std::string notes;
    for (const auto& warning : warnings) notes += "Note: " + warning + "\n";
    for (const auto& finding : findings) notes += "Note: " + finding + "\n";
    return notes;
}

void printJson(const std::string& map, const sculpt::ExportResult& r, const sculpt::WorldCheck& world,
               const std::optional<std::string>& lsl, const std::string& lslWarning, std::ostream& out) {
    out << "{\n";
    out << "  \"map\": " << jsonString(map) << ",\n";
    out << "  \"width\": " << r.map.width << ", \"height\": " << r.map.height << ",\n";
    out << "  \"quads\": [" << r.grid.t << ", " << r.grid.s << "],\n";
    out << "  \"type\": " << jsonString(std::string(sculpt::typeName(r.type))) << ",\n";
    out << "  \"type_reason\": " << jsonString(r.typeReason) << ",\n";
    out << "  \"size\": " << jsonVector(r.size) << ",\n";
    out << "  \"offset\": " << jsonVector(r.offset) << ",\n";
    out << "  \"warnings\": " << jsonStrings(r.warnings) << ",\n";
    out << "  \"lsl\": ";
    if (lsl)
        out << "{\"file\": " << jsonString(*lsl) << ", \"warnings\": "
            << jsonStrings(lslWarning.empty() ? std::vector<std::string>{} : std::vector<std::string>{lslWarning}) << "},\n";
    else
        out << "null,\n";
    out << "  \"world\": {\n";
    printWorldMembers(world, world.warnings, "    ", out);
    out << "  }\n}\n";
}

int runExport(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw usageError(UsageText::TakesExactlyOne, {"sculpt export", "MODEL"});
    sculpt::ExportOptions options;
    if (const auto type = args.value("--type")) options.type = typeOption(*type);
    if (const auto size = args.value("--size")) sizeOption(*size, options.width, options.height);
    const bool convert = args.has("--mode");
    const int mode = args.mode();
    const std::string output = outputOption(args);
    if (output == "-") throw usageError(UsageText::MapNotToStandardOutput);
    preview::SculptPrimOptions prim;
    prim.mirror = args.has("--mirror");
    prim.invert = args.has("--invert");
    if (const auto given = args.value("--scale")) prim.scale = scaleOption(*given);

    // The window's road: the source document, the conversion under --mode, the
    // preview's reader; no texture, which a map does not carry.
    const std::string map = changeFileExt(fullPathOrName(output), ".png");
    std::optional<std::string> lsl;
    if (const auto given = args.value("--lsl")) lsl = given->empty() ? changeFileExt(map, ".lsl") : fullPathOrName(*given);
    preview::ObjDocument document(modulePictureReaders());
    const sculpt::ExportResult result = document.exportSculptMapOfFile(
        fullPathOrName(args.positionals[0]), convert ? std::optional<int>(mode) : std::nullopt, options, map);
    const sculpt::WorldCheck world = preview::checkExportedMap(result, prim);
    if (lsl) preview::writeLslScript(result, map, prim, *lsl);

    const std::string lslWarning = lsl ? sculpt::primSizeWarning(preview::lslSetupOf(result, map, prim).size) : "";
    std::ostringstream out;
    if (args.has("--json")) {
        printJson(map, result, world, lsl, lslWarning, out);
    } else {
        out << preview::exportReport(result) << "\n" << sculpt::checkReport(world) << "\n"
            << worldNotes(world.warnings, world.findings);
        if (!lslWarning.empty()) out << "Note: " << lslWarning << "\n";
        if (lsl) out << "LSL: " << *lsl << "\n";
    }
    std::cout << out.str();
    // The map is written; what the world will not draw is said, not refused.
    for (const auto& finding : world.findings) printWarning(finding);
    return 0;
}

int runCheck(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw usageError(UsageText::TakesExactlyOne, {"sculpt check", "MAP"});
    preview::SculptCheckOptions options;
    if (const auto type = args.value("--type")) options.type = typeOption(*type);
    options.mirror = args.has("--mirror");
    options.invert = args.has("--invert");
    if (const auto size = args.value("--size")) options.primSize = axesOption(*size, true);

    const std::string map = fullPathOrName(args.positionals[0]);
    const preview::CheckedSculptMap checked = preview::checkSculptMap(modulePictureReaders(), map, options);
    const sculpt::WorldCheck& check = checked.check;
    std::vector<std::string> warnings = check.warnings;
    warnings.insert(warnings.end(), check.shapeWarnings.begin(), check.shapeWarnings.end());

    std::ostringstream out;
    if (args.has("--json")) {
        out << "{\n";
        out << "  \"map\": " << jsonString(map) << ",\n";
        out << "  \"width\": " << check.map.width << ", \"height\": " << check.map.height << ",\n";
        out << "  \"type\": " << jsonString(std::string(sculpt::typeName(checked.type))) << ",\n";
        out << "  \"type_source\": " << jsonString(checked.typeSource) << ",\n";
        out << "  \"mirror\": " << jsonBool(options.mirror) << ", \"invert\": " << jsonBool(options.invert) << ",\n";
        printWorldMembers(check, warnings, "  ", out);
        out << "}\n";
    } else {
        out << "Map: " << map << ", " << check.map.width << " x " << check.map.height << " pixels\n";
        out << "Type: " << sculpt::typeName(checked.type);
        if (checked.typeSource != "given") out << " (" << checked.typeSource << ")";
        if (options.mirror) out << ", mirrored";
        if (options.invert) out << ", inverted";
        out << "\n" << sculpt::checkReport(check) << "\n";
        for (const auto& warning : warnings) out << "Note: " << warning << "\n";
    }
    std::cout << out.str() << std::flush;
    if (!check.drawnAsIntended()) throw sculptCheckError(map, check.findings);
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
        {"--scale", "X,Y,Z", "scale per axis, or one number for all three (default 1,1,1)"},
        {"-o", "OUT", "the OBJ file to write, or '-' for standard output"},
    },
    runImport,
});

const Registrar exporter({
    "sculpt export",
    "[--type T] [--size WxH] [--mode N] [--mirror] [--invert] [--scale X,Y,Z] [--lsl[=FILE.lsl]] MODEL -o OUT.png "
    "[--json]",
    "Writes the grid model MODEL as a sculpt map (8-bit RGB PNG, extension .png) and reports the prim size, "
    "the centre offset, the type, and what the world will make of the map (as sculpt check does).",
    {
        {"--type", "T", "sphere, torus, plane or cylinder (default: recognised from the grid)"},
        {"--size", "WxH", "picture size (default twice the grid's quads each way)"},
        {"--mode", "N", "convert under mode N (0..7) first"},
        {"--mirror", "", "the prim wears the map with the world's mirror flag (the check and the script)"},
        {"--invert", "", "the prim wears the map with the world's invert flag (the check and the script)"},
        {"--scale", "X,Y,Z", "metres per model unit, per axis or one number for all three (default 1): the prim size "
                             "is the model's size times this"},
        {"--lsl", "FILE.lsl", "also write the LSL script that sets a prim up with the uploaded map (default: the "
                              "map's name with .lsl)", true},
        {"-o", "OUT", "the PNG file to write"},
        {"--json", "", "print the report as one JSON object"},
    },
    runExport,
});

const Registrar checker({
    "sculpt check",
    "MAP [--type T] [--mirror] [--invert] [--size X,Y,Z] [--json]",
    "Says what the world will make of the sculpt map MAP: the picture it stores (power-of-two sides, lossless "
    "or not), the size the viewer samples, the grid and the surface area at each level of detail with the "
    "placeholder sphere where the area is out of bounds, the distances at which the level changes, seams and "
    "poles. Exit status 1, the findings on standard error, when a level draws the placeholder.",
    {
        {"--type", "T", "sphere, torus, plane or cylinder (default: the map's stored type, else a guess)"},
        {"--mirror", "", "the world's mirror flag"},
        {"--invert", "", "the world's invert flag"},
        {"--size", "X,Y,Z", "the prim's size in metres, for the distances (default 1,1,1)"},
        {"--json", "", "print the check as one JSON object, with the pixels each level reads"},
    },
    runCheck,
});

}  // namespace

}  // namespace vorlan::cli
