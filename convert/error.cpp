#include "convert/error.h"

#include <new>

#include "convert/code_page.h"
#include "convert/path_rules.h"
#include "platform/system_error.h"

namespace vorlan {

FileOpenError openError(const std::string& path, int error) { return openError(path, platform::errnoError(error)); }

FileOpenError openError(const std::string& path, const std::error_code& error) {
    return openError(path, platform::errorText(error));
}

FileOpenError openError(const std::string& path, const std::string& reason) {
    return FileOpenError("Cannot open file \"" + fullPathOrName(path) + "\". " + reason);
}

FileCreateError createError(const std::string& path, int error) {
    return createError(path, platform::errnoError(error));
}

FileCreateError createError(const std::string& path, const std::error_code& error) {
    return createError(path, platform::errorText(error));
}

FileCreateError createError(const std::string& path, const std::string& reason) {
    return FileCreateError("Cannot create file \"" + fullPathOrName(path) + "\". " + reason);
}

StreamWriteError writeError() { return writeError({}, std::error_code()); }

StreamWriteError writeError(const std::string& path, const std::error_code& error) {
    return StreamWriteError("Stream write error", path, error);
}

Error pictureError(const std::string& path, const std::string& reason) {
    return Error("Cannot read picture \"" + fullPathOrName(path) + "\": " + reason);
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
        return "Cannot write file \"" + fullPathOrName(write->file) + "\". " + platform::errorText(write->reason);
    return error.what();
}

}  // namespace vorlan
