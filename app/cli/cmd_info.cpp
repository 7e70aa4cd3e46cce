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
#include "model/GLFileObj.h"
#include "model/base_mesh.h"
#include "model/mesh.h"
#include "preview/document/obj_document.h"
#include "preview/document/scene.h"

namespace vorlan::cli {

namespace {

using model::TAffineVector;
using model::TAffineVectorList;
using model::TIntegerList;
using model::TOBJFGVertexNormalTexIndexList;

// Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "[" + std::string.
std::string joined(const TAffineVector& v, char open, char close) {
    std::string out(1, open);
    out.append(jsonNumber(v.X)).append(", ").append(jsonNumber(v.Y)).append(", ").append(jsonNumber(v.Z));
    out.push_back(close);
    return out;
}

std::string vector3(const TAffineVector& v) { return joined(v, '[', ']'); }

std::string vectorList(const TAffineVectorList& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out.append(i ? ", " : "").append(vector3(list[i]));
    return out + "]";
}

// Written as (u, v, 0), as the texture coordinates were always shown.
std::string vectorList(const model::TTexPointList& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out.append(i ? ", " : "").append(vector3({list[i].X, list[i].Y, 0}));
    return out + "]";
}

std::string integerList(const TIntegerList& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out.append(i ? ", " : "").append(std::to_string(list[i]));
    return out + "]";
}

// Min and max over the positions, NaN components left out; empty without positions.
std::optional<std::pair<TAffineVector, TAffineVector>> bounds(const TAffineVectorList& positions) {
    if (positions.empty()) return std::nullopt;
    const float inf = INFINITY;
    TAffineVector low{inf, inf, inf}, high{-inf, -inf, -inf};
    for (const auto& p : positions) {
        low = {std::fmin(low.X, p.X), std::fmin(low.Y, p.Y), std::fmin(low.Z, p.Z)};
        high = {std::fmax(high.X, p.X), std::fmax(high.Y, p.Y), std::fmax(high.Z, p.Z)};
    }
    return std::pair{low, high};
}

struct Report {
    std::string file;
    std::size_t lines = 0;
    std::string materialLibrary;
    std::string texture;  // the picture the texture steps found, or empty
    std::pair<int, int> textureSize;  // the planes after the texture steps
    const model::TMeshObject* mesh = nullptr;
    std::vector<std::string> warnings;  // what the read found that the document does not show
};

const TOBJFGVertexNormalTexIndexList* objGroup(const model::TMeshObject& mesh, std::size_t i) {
    return dynamic_cast<const TOBJFGVertexNormalTexIndexList*>(&mesh.FaceGroups[i]);
}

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
    out << "  \"positions\": " << mesh.Positions.size() << ", \"texcoords\": " << mesh.TexCoords.size()
        << ", \"normals\": " << mesh.Normals.size() << ",\n";
    out << "  \"groups\": [";
    bool first = true;
    for (std::size_t i = 0; i < mesh.FaceGroups.Count(); ++i) {
        const auto* group = objGroup(mesh, i);
        if (!group) continue;
        const bool strip = group->Mode() == model::objfgmmStrip;
        out << (first ? "\n" : ",\n") << "    {\"name\": " << jsonString(group->GroupName) << ", \"mode\": "
            << (strip ? "\"strip\"" : "\"polygons\"") << ", \"polygons\": " << group->PolygonSizes().size()
            << ", \"corners\": " << group->VertexIndices.size() << ", \"pending\": " << group->PendingCorners();
        if (full) {
            out << ",\n     \"vertex_indices\": " << integerList(group->VertexIndices)
                << ",\n     \"normal_indices\": " << integerList(group->NormalIndices)
                << ",\n     \"texcoord_indices\": " << integerList(group->TexCoordIndices)
                << ",\n     \"polygon_sizes\": " << integerList(group->PolygonSizes());
        }
        out << "}";
        first = false;
    }
    out << (first ? "],\n" : "\n  ],\n");
    out << "  \"bounds\": ";
    if (const auto box = bounds(mesh.Positions))
        out << "{\"min\": " << vector3(box->first) << ", \"max\": " << vector3(box->second) << "}";
    else
        out << "null";
    if (full) {
        out << ",\n  \"position_list\": " << vectorList(mesh.Positions);
        out << ",\n  \"texcoord_list\": " << vectorList(mesh.TexCoords);
        out << ",\n  \"normal_list\": " << vectorList(mesh.Normals);
    }
    out << "\n}\n";
}

std::string plainVector(const TAffineVector& v) { return joined(v, '(', ')'); }

void printText(const Report& r, std::ostream& out) {
    const auto& mesh = *r.mesh;
    out << "file:             " << r.file << "\n";
    out << "lines:            " << r.lines << "\n";
    out << "material library: " << (r.materialLibrary.empty() ? "(none)" : r.materialLibrary) << "\n";
    out << "texture:          " << (r.texture.empty() ? "(none)" : r.texture) << "\n";
    out << "texture size:     " << r.textureSize.first << "x" << r.textureSize.second << "\n";
    out << "positions:        " << mesh.Positions.size() << "\n";
    out << "texcoords:        " << mesh.TexCoords.size() << "\n";
    out << "normals:          " << mesh.Normals.size() << "\n";
    out << "groups:           " << mesh.FaceGroups.Count() << "\n";
    for (std::size_t i = 0; i < mesh.FaceGroups.Count(); ++i) {
        const auto* group = objGroup(mesh, i);
        if (!group) continue;
        out << "  " << jsonString(group->GroupName) << " "
            << (group->Mode() == model::objfgmmStrip ? "strip" : "polygons") << ": "
            << group->PolygonSizes().size() << " polygons, " << group->VertexIndices.size() << " corners, "
            << group->PendingCorners() << " pending\n";
    }
    out << "bounds:           ";
    if (const auto box = bounds(mesh.Positions))
        out << plainVector(box->first) << " to " << plainVector(box->second) << "\n";
    else
        out << "(none)\n";
}

int runInfo(const ParsedArgs& args) {
    if (args.positionals.size() != 1) throw UsageError("info takes exactly one FILE");
    const bool json = args.has("--json");
    const bool full = args.has("--full");
    if (full && !json) throw UsageError("--full needs --json");
    const bool convert = args.has("--mode");
    const int mode = args.mode();

    Report report;
    report.file = FullPathOrName(args.positionals[0]);

    preview::TGLScene scene;
    preview::ObjDocument document(scene.GLFreeForm1, modulePictureReaders());
    document.openToShow(report.file, convert ? std::optional<int>(mode) : std::nullopt,
                         preview::PlainTexture::OpaqueWhite);
    report.lines = document.sourceLineCount();
    report.warnings = readWarnings(report.file, document.readNotes());
    for (const std::string& warning : report.warnings) printWarning(warning);
    report.materialLibrary = document.materialLibrary();
    report.texture = document.texturePath();
    report.textureSize = {int(document.colorPlane().Width), int(document.colorPlane().Height)};
    report.mesh = &scene.GLFreeForm1.MeshObjects()[0];

    std::ostringstream out;
    if (json)
        printJson(report, full, out);
    else
        printText(report, out);
    std::cout << out.str();
    return 0;
}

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
