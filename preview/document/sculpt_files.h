// Sculpt map files for the document's opens and vorlan-cli: a map picture read
// into the OBJ text of its grid, and a model written as a map picture.
#pragma once

#include <optional>
#include <string>

#include "convert/line_list.h"
#include "model/mesh.h"
#include "preview/document/picture_readers.h"
#include "sculpt/map_export.h"
#include "sculpt/sculpt_map.h"

namespace vorlan::preview {

struct SculptImportOptions {
    std::optional<sculpt::SculptType> type;  // the map's text chunk, else a guess, when not given
    bool mirror = false;
    bool invert = false;
    int detail = sculpt::kHighestDetail;
    sculpt::Vec3 scale{1, 1, 1};
};

struct ImportedSculptMap {
    LineList lines;  // the grid's OBJ text, to become the source document
    sculpt::SculptType type = sculpt::SculptType::Sphere;
    std::string typeSource;  // "given", "from the map's text chunk" or "guessed: ..."
    sculpt::GridSize grid;
};

// Reads the map picture with `pictures` (errors name the file) and makes the
// OBJ text of the grid the viewer reads from it.
ImportedSculptMap importSculptMap(const PictureReaders& pictures, const std::string& mapPath,
                                  const SculptImportOptions& options);

// The grid found in a mesh that the preview's reader made (`modelName` names
// the model in errors) as a map picture written to `pngPath`, replacing a file
// there in one step. Nothing is written when the model is refused.
sculpt::ExportResult exportSculptMap(const model::MeshObject& mesh, const std::string& modelName,
                                     const sculpt::ExportOptions& options, const std::string& pngPath);
// The report of an export: prim size, centre offset, type and warnings, one a line.
std::string exportReport(const sculpt::ExportResult& result);

}  // namespace vorlan::preview
