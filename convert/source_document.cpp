#include "source_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "line_storage.h"
#include "text.h"
#include "text_detail.h"

namespace vorlan {

std::string LoadSourceDocument(LineList& SourceLines, const std::string& fileName) {
    LineList lines;
    detail::readTextLines(lines, fileName, /*normalise=*/true);
    // Every qualifying line overwrites the name, so only the last one is resolved.
    std::optional<std::string> libraryName;
    const auto& storage = LineListAccess::storage(lines);
    for (const LineSpan& span : storage.lines) {
        const std::string_view line = span.view();
        if (line.empty() || line[0] != 'm' || !StartsWith(line, "mtllib")) continue;
        detail::FieldCursor fields(line);
        std::string_view field;
        if (fields.next(field) && fields.next(field)) libraryName = std::string(field);
    }
    SourceLines = std::move(lines);
    if (!libraryName) return {};
    return ExpandPathIn(ExtractFilePath(fileName), *libraryName);
}

std::string ExpandPathIn(std::string_view folder, std::string_view fileName) {
    if (folder.empty() || folder.find('\0') != std::string_view::npos) return {};
    const std::string directory = ExpandFileName(folder);
    if (directory.empty()) return {};
    // The folder could be made the working folder: an existing directory that
    // may be searched. The name is then resolved against it on the text alone.
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    if (::faccessat(AT_FDCWD, directory.c_str(), X_OK, AT_EACCESS) != 0) return {};
    return ExpandFileNameIn(directory, fileName);
}

std::string FindDiffuseMap(const std::string& materialLibraryPath) {
    LineList lines;
    ReadTextLines(lines, materialLibraryPath);
    std::optional<std::string> pictureName;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line(lines[i]);
        for (char& c : line) {
            if (c == '\t') c = ' ';
            else if (c == ',') c = '.';
        }
        const std::string_view trimmed = Trim(line);
        if (!StartsWith(trimmed, "map_Kd")) continue;
        detail::FieldCursor fields(trimmed);
        std::string_view field;
        if (fields.next(field) && fields.next(field)) pictureName = std::string(field);
    }
    if (!pictureName) return {};
    return ExpandPathIn(ExtractFilePath(materialLibraryPath), *pictureName);
}

}  // namespace vorlan
