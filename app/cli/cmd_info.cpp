// vorlan-cli info: what an open would show of a file, as text or JSON. The file
// takes the window's road (ObjDocument): the source document, the conversion
// under --mode, the reader, and the texture steps.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/json_text.h"
#include "app/cli/module_loader.h"
#include "convert/path_rules.h"
#include "convert/text.h"
#include "model/obj_reader.h"
#include "model/base_mesh.h"
#include "model/mesh.h"
#include "preview/document/obj_document.h"
#include "preview/document/scene.h"

namespace vorlan::cli {

namespace {

using model::Vector3f;
using model::Vector3fList;
using model::IntList;
using model::ObjFaceGroup;

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "[" + std::string.
std::string joined(const Vector3f& v, char open, char close) {
    // JSON and plain text both take their numbers from here, so a vector differs between them only
    // in its brackets.
    std::string out(1, open);
    out.append(jsonNumber(v.x)).append(", ").append(jsonNumber(v.y)).append(", ").append(jsonNumber(v.z));
    out.push_back(close);
    return out;
}

std::string vector3(const Vector3f& v) { return joined(v, '[', ']'); }

std::string vectorList(const Vector3fList& list) {
    // The separator goes before each item except the first, so an empty list comes out as "[]" and
    // no comma trails.
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out.append(i ? ", " : "").append(vector3(list[i]));
    return out + "]";
}

// Written as (u, v, 0), as the texture coordinates were always shown.
std::string vectorList(const model::TexPointList& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out.append(i ? ", " : "").append(vector3({list[i].x, list[i].y, 0}));
    return out + "]";
}

std::string integerList(const IntList& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out.append(i ? ", " : "").append(std::to_string(list[i]));
    return out + "]";
}

// Min and max over the positions, NaN components left out; empty without positions.
std::optional<std::pair<Vector3f, Vector3f>> bounds(const Vector3fList& positions) {
    if (positions.empty()) return std::nullopt;
    // The limits start inverted, so the first number on an axis replaces both. fmin and fmax
    // return the other operand when one is NaN: (1, NaN, 0) and (3, 2, 0) give low (1, 2, 0) and
    // high (3, 2, 0). An axis with nothing but NaN keeps low at infinity and high at minus
    // infinity, and the box is still returned.
    const float inf = INFINITY;
    Vector3f low{inf, inf, inf}, high{-inf, -inf, -inf};
    for (const auto& p : positions) {
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    return std::pair{low, high};
}

struct Report {
    std::string file;
    std::size_t lines = 0;
    std::string materialLibrary;
    std::string texture;  // the picture the texture steps found, or empty
    std::pair<int, int> textureSize;  // the planes after the texture steps
    // Borrowed from the document, which must stay alive until the report has been printed.
    const model::MeshObject* mesh = nullptr;
    std::vector<std::string> warnings;  // what the read found that the document does not show
};

// Null when the group is of another class; both printers skip such a group.
const ObjFaceGroup* objGroup(const model::MeshObject& mesh, std::size_t i) {
    return dynamic_cast<const ObjFaceGroup*>(&mesh.faceGroups[i]);
}

// Writes the object by hand, so commas are the caller's care here: each part up to the groups ends
// with its own comma, while the bounds end without one because they may be the last entry.
void printJson(const Report& r, bool full, std::ostream& out) {
    const auto& mesh = *r.mesh;
    out << "{\n";
    out << "  \"file\": " << jsonString(r.file) << ",\n";
    out << "  \"lines\": " << r.lines << ",\n";
    out << "  \"material_library\": " << jsonString(r.materialLibrary) << ",\n";
    out << "  \"texture\": " << jsonString(r.texture) << ",\n";
    out << "  \"texture_size\": [" << r.textureSize.first << ", " << r.textureSize.second << "],\n";
    out << "  \"warnings\": [";
    for (std::size_t i = 0; i < r.warnings.size(); ++i) out << (i ? ", " : "") << jsonString(r.warnings[i]);
    out << "],\n";
    out << "  \"positions\": " << mesh.positions.size() << ", \"texcoords\": " << mesh.texCoords.size()
        << ", \"normals\": " << mesh.normals.size() << ",\n";
    out << "  \"groups\": [";
    // Tracks groups actually written rather than the index, so a skipped group at the start leaves
    // no stray comma.
    bool first = true;
    for (std::size_t i = 0; i < mesh.faceGroups.count(); ++i) {
        const auto* group = objGroup(mesh, i);
        if (!group) continue;
        const bool strip = group->mode() == model::ObjFaceGroupMode::Strip;
        out << (first ? "\n" : ",\n") << "    {\"name\": " << jsonString(group->groupName) << ", \"mode\": "
            << (strip ? "\"strip\"" : "\"polygons\"") << ", \"polygons\": " << group->polygonSizes().size()
            << ", \"corners\": " << group->vertexIndices.size() << ", \"pending\": " << group->pendingCorners();
        // The group's object is still open here; these entries begin with the comma that the
        // counts above left off.
        if (full) {
            out << ",\n     \"vertex_indices\": " << integerList(group->vertexIndices)
                << ",\n     \"normal_indices\": " << integerList(group->normalIndices)
                << ",\n     \"texcoord_indices\": " << integerList(group->texCoordIndices)
                << ",\n     \"polygon_sizes\": " << integerList(group->polygonSizes());
        }
        out << "}";
        first = false;
    }
    // With no group written the bracket closes on the same line, giving "groups": []; otherwise it
    // closes on a line of its own.
    out << (first ? "],\n" : "\n  ],\n");
    out << "  \"bounds\": ";
    // A mesh without positions has no box, and the key stays present with the value null.
    if (const auto box = bounds(mesh.positions))
        out << "{\"min\": " << vector3(box->first) << ", \"max\": " << vector3(box->second) << "}";
    else
        out << "null";
    // Each list starts with a comma and line break, which keeps the object valid whether or not
    // the lists follow the bounds.
    if (full) {
        out << ",\n  \"position_list\": " << vectorList(mesh.positions);
        out << ",\n  \"texcoord_list\": " << vectorList(mesh.texCoords);
        out << ",\n  \"normal_list\": " << vectorList(mesh.normals);
    }
    out << "\n}\n";
}

std::string plainVector(const Vector3f& v) { return joined(v, '(', ')'); }

void printText(const Report& r, std::ostream& out) {
    const auto& mesh = *r.mesh;
    out << "file:             " << r.file << "\n";
    out << "lines:            " << r.lines << "\n";
    out << "material library: " << (r.materialLibrary.empty() ? "(none)" : r.materialLibrary) << "\n";
    out << "texture:          " << (r.texture.empty() ? "(none)" : r.texture) << "\n";
    out << "texture size:     " << r.textureSize.first << "x" << r.textureSize.second << "\n";
    out << "positions:        " << mesh.positions.size() << "\n";
    out << "texcoords:        " << mesh.texCoords.size() << "\n";
    out << "normals:          " << mesh.normals.size() << "\n";
    // Counts every face group, while the lines below it describe only those that objGroup
    // recognises.
    out << "groups:           " << mesh.faceGroups.count() << "\n";
    for (std::size_t i = 0; i < mesh.faceGroups.count(); ++i) {
        const auto* group = objGroup(mesh, i);
        if (!group) continue;
        // Quoted as in JSON, so an empty name or one with spaces can still be made out.
        out << "  " << jsonString(group->groupName) << " "
            << (group->mode() == model::ObjFaceGroupMode::Strip ? "strip" : "polygons") << ": "
            << group->polygonSizes().size() << " polygons, " << group->vertexIndices.size() << " corners, "
            << group->pendingCorners() << " pending\n";
    }
    out << "bounds:           ";
    if (const auto box = bounds(mesh.positions))
        out << plainVector(box->first) << " to " << plainVector(box->second) << "\n";
    else
        out << "(none)\n";
}

// Checks the arguments before any file is touched, then opens the document, copies what the
// printers need into a Report and prints it in one of two forms. Errors are thrown on to the
// caller.
int runInfo(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw UsageError("info takes exactly one FILE");
    const bool json = args.has("--json");
    const bool full = args.has("--full");
    if (full && !json) throw UsageError("--full needs --json");
    // Presence is asked separately because mode() gives 0 when the option is missing: "--mode 0"
    // converts under mode 0, whereas no option passes nullopt and the file is opened without a
    // chosen mode.
    const bool convert = args.has("--mode");
    const int mode = args.mode();

    Report report;
    report.file = fullPathOrName(args.positionals[0]);

    preview::ObjDocument document(modulePictureReaders());
    document.openToShow(report.file, convert ? std::optional<int>(mode) : std::nullopt,
                         preview::PlainTexture::OpaqueWhite);
    report.lines = document.sourceLineCount();
    report.warnings = readWarnings(report.file, document.readNotes());
    // Goes to standard error, so the report on standard output stays parseable. The JSON form also
    // carries the warnings; the text form does not, so this is their only appearance there.
    for (const std::string& warning : report.warnings) printWarning(warning);
    report.materialLibrary = document.materialLibrary();
    report.texture = document.texturePath();
    report.textureSize = {int(document.colorPlane().width), int(document.colorPlane().height)};
    // Only the first mesh object is reported. The pointer leads into the document's scene, so the
    // document must not be reopened or destroyed before printing.
    report.mesh = &document.scene().mesh.meshObjects()[0];

    // Collected in memory first, so an exception while the report is being built leaves nothing
    // half-written on standard output.
    std::ostringstream out;
    if (json)
        printJson(report, full, out);
    else
        printText(report, out);
    std::cout << out.str();
    return 0;
}

// Constructed during static initialisation, which registers the command before main runs. Command
// keeps string views, so the texts must outlive it, as these literals do. An option read in
// runInfo needs its entry here too, since the command line is parsed from this table.
const Registrar info({
    "info",
    "[--mode N] [--json [--full]] FILE",
    "loads FILE as an open does and summarises what the preview's reader makes of it",
    {
        {"--mode", "N", "convert under mode N (0..7) first"},
        {"--json", "", "print one JSON object"},
        {"--full", "", "with --json: add the lists and every group's indices"},
    },
    runInfo,
});

}  // namespace

}  // namespace vorlan::cli
