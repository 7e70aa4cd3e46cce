#include "convert/error.h"

#include <cstring>
#include <new>

#include "convert/code_page.h"
#include "convert/path_rules.h"

namespace vorlan {

FileOpenError openError(const std::string& path, int error) { return openError(path, std::string(std::strerror(error))); }

FileOpenError openError(const std::string& path, const std::string& reason) {
    return FileOpenError("Cannot open file \"" + FullPathOrName(path) + "\". " + reason);
}

FileCreateError createError(const std::string& path, int error) {
    return createError(path, std::string(std::strerror(error)));
}

FileCreateError createError(const std::string& path, const std::string& reason) {
    return FileCreateError("Cannot create file \"" + FullPathOrName(path) + "\". " + reason);
}

StreamWriteError writeError() { return writeError({}, 0); }

StreamWriteError writeError(const std::string& path, int error) {
    return StreamWriteError("Stream write error", path, error);
}

Error pictureError(const std::string& path, const std::string& reason) {
    return Error("Cannot read picture \"" + FullPathOrName(path) + "\": " + reason);
}

Error sculptMapError(const std::string& mapName, const std::string& reason) {
    return Error("Cannot read sculpt map \"" + mapName + "\": " + reason);
}

Error sculptExportError(const std::string& modelName, const std::string& reason) {
    return Error("Cannot export a sculpt map from \"" + modelName + "\": " + reason);
}

Error previewModuleError(const std::string& reason) { return Error("Cannot load the preview module: " + reason); }

Error codePageError(const std::string& text, const std::string& source) {
    std::string message = "Unknown code page \"" + text + "\" (" + source + "): accepted are ";
    for (std::size_t i = 0; i < kOfferedCodePages.size(); ++i) {
        if (i > 0) message += i + 1 < kOfferedCodePages.size() ? ", " : " and ";
        message += std::to_string(kOfferedCodePages[i]);
    }
    return Error(message);
}

std::string describeError(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return "Out of memory";
    if (const auto* write = dynamic_cast<const StreamWriteError*>(&error); write && !write->file.empty())
        return "Cannot write file \"" + FullPathOrName(write->file) + "\". " + std::strerror(write->reason);
    return error.what();
}

}  // namespace vorlan
