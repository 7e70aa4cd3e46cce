/*
 * Reads an OBJ file into normalised lines and follows its references: from the OBJ text to a
 * material library path, and from a library to a picture path. The second function can take the
 * path the first returns. Both let the last entry with a name win and resolve it against the
 * folder of the file that names it.
 */
#include "convert/source_document.h"

#include <optional>

#include "convert/line_storage.h"
#include "convert/path_rules.h"
#include "convert/text_detail.h"
#include "convert/text_file.h"
#include "convert/text_rules.h"

namespace vorlan {

std::string loadSourceDocument(LineList& sourceLines, const std::string& fileName, TextReadNotes* notes) {
    LineList lines;
    detail::readNormalisedTextLines(lines, fileName, notes);
    // Every qualifying line overwrites the name, so only the last one is resolved.
    std::optional<std::string> libraryName;
    const auto& storage = LineListAccess::storage(lines);
    for (const LineSpan& span : storage.lines) {
        const std::string_view line = span.view();
        if (line.empty() || line[0] != 'm' || !startsWith(line, "mtllib")) continue;
        detail::FieldCursor fields(line);
        std::string_view field;
        // The name is copied because `field` may point into the cursor, which ends with this pass
        // of the loop.
        if (fields.next(field) && fields.next(field)) libraryName = std::string(field);
    }
    sourceLines = std::move(lines);
    if (!libraryName) return {};
    return expandPathIn(extractFilePath(fileName), *libraryName);
}

std::string findDiffuseMap(const std::string& materialLibraryPath) {
    LineList lines;
    readTextLines(lines, materialLibraryPath);
    std::optional<std::string> pictureName;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line(lines[i]);
        for (char& c : line) {
            // A picture written as `skin,png` is therefore looked up as `skin.png`.
            if (c == '\t') c = ' ';
            else if (c == ',') c = '.';
        }
        const std::string_view trimmed = trim(line);
        if (!startsWith(trimmed, "map_Kd")) continue;
        detail::FieldCursor fields(trimmed);
        std::string_view field;
        if (fields.next(field) && fields.next(field)) pictureName = std::string(field);
    }
    if (!pictureName) return {};
    return expandPathIn(extractFilePath(materialLibraryPath), *pictureName);
}

}  // namespace vorlan
