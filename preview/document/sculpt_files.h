// Sculpt map files for the document's opens and vorlan-cli: a map picture read
// into the OBJ text of its grid, and a model written as a map picture.
#pragma once

#include <optional>
#include <string>

#include "convert/line_list.h"
#include "model/mesh.h"
#include "preview/document/picture_readers.h"
#include "sculpt/lsl_script.h"
#include "sculpt/map_export.h"
#include "sculpt/sculpt_map.h"
#include "sculpt/world_check.h"

namespace vorlan::preview {

struct SculptImportOptions {
    std::optional<sculpt::SculptType> type;  // the map's text chunk, else a guess, when not given
    bool mirror = false;
    bool invert = false;
    int detail = sculpt::kHighestDetail;
    sculpt::Vec3 scale{1, 1, 1};
    // The grid's points replaced by the world's placeholder sphere
    // (sculpt::placeholderGrid), as the world draws a level whose surface
    // area it refuses; the grid keeps its size.
    bool placeholder = false;
};

struct ImportedSculptMap {
    LineList lines;  // the grid's OBJ text, to become the source document
    sculpt::SculptType type = sculpt::SculptType::Sphere;
    std::string typeSource;  // "given", "from the map's text chunk" or "guessed: ..."
    sculpt::GridSize grid;
};

// The map picture's pixels, row 0 the bottom row, read with `pictures`
// (errors name the file).
sculpt::Pixels readSculptMapPixels(const PictureReaders& pictures, const std::string& mapPath);

// Reads the map picture with `pictures` (errors name the file) and makes the
// OBJ text of the grid the viewer reads from it.
ImportedSculptMap importSculptMap(const PictureReaders& pictures, const std::string& mapPath,
                                  const SculptImportOptions& options);

struct SculptCheckOptions {
    std::optional<sculpt::SculptType> type;  // the map's text chunk, else a guess, when not given
    bool mirror = false;
    bool invert = false;
    sculpt::Vec3 primSize{1, 1, 1};  // metres
};

struct CheckedSculptMap {
    sculpt::SculptType type = sculpt::SculptType::Sphere;
    std::string typeSource;  // as ImportedSculptMap's
    sculpt::WorldCheck check;
};

// Reads the map picture with `pictures` (errors name the file) and checks it
// as the world will store, sample and draw it (sculpt::checkMap).
CheckedSculptMap checkSculptMap(const PictureReaders& pictures, const std::string& mapPath,
                                const SculptCheckOptions& options);

// The grid found in a mesh that the preview's reader made (`modelName` names
// the model in errors) as a map picture written to `pngPath`, replacing a file
// there in one step. Nothing is written when the model is refused.
sculpt::ExportResult exportSculptMap(const model::MeshObject& mesh, const std::string& modelName,
                                     const sculpt::ExportOptions& options, const std::string& pngPath);
// The report of an export: prim size, centre offset, type and warnings, one a line.
std::string exportReport(const sculpt::ExportResult& result);

// How a prim wears an exported map: the world's flags (the map itself is
// written as the model is) and the model's units in metres, per axis.
struct SculptPrimOptions {
    bool mirror = false;
    bool invert = false;
    sculpt::Vec3 scale{1, 1, 1};
};

// The world's check of an exported map on such a prim, of the export's size
// times the scale.
sculpt::WorldCheck checkExportedMap(const sculpt::ExportResult& result, const SculptPrimOptions& prim);

// The set-up script of an exported map written to `pngPath`: the map named as
// the world names an uploaded picture (its file name without extension), the
// flags, the export's size and offset times the scale.
sculpt::LslSetup lslSetupOf(const sculpt::ExportResult& result, const std::string& pngPath,
                            const SculptPrimOptions& prim);
// Writes lslSetupOf's script to `lslPath`, replacing a file there in one step.
void writeLslScript(const sculpt::ExportResult& result, const std::string& pngPath, const SculptPrimOptions& prim,
                    const std::string& lslPath);

}  // namespace vorlan::preview
