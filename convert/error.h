// The program's exceptions and the texts of the messages that several places
// raise. Every error is an exception carrying the text that the user sees;
// only the application's one error handler and vorlan-cli's main turn them
// into a message box or standard error and an exit status.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vorlan {

class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// "Cannot open file "<full path>". <system reason>"
class FileOpenError : public Error {
public:
    using Error::Error;
};

// "Cannot create file "<full path>". <system reason>"
class FileCreateError : public Error {
public:
    using Error::Error;
};

// "Stream write error". When the failed write went to a file, `file` names it
// and `reason` holds the system's failure, for a front end that says more
// than the window's message does (describeError).
class StreamWriteError : public Error {
public:
    using Error::Error;
    StreamWriteError(const std::string& message, std::string fileName, std::error_code failure)
        : Error(message), file(std::move(fileName)), reason(failure) {}
    std::string file;
    std::error_code reason;
};

// The message texts, built here only. A file is named by its full path
// (ExpandFileName; as given when none can be formed); `error` is the system's
// failure (an errno value, or a Windows error; platform/system_error.h) told
// in the system's words, `reason` a text of its own (an image library's words,
// say).
FileOpenError openError(const std::string& path, int error);
FileOpenError openError(const std::string& path, const std::error_code& error);
FileOpenError openError(const std::string& path, const std::string& reason);
FileCreateError createError(const std::string& path, int error);
FileCreateError createError(const std::string& path, const std::error_code& error);
FileCreateError createError(const std::string& path, const std::string& reason);
// "Stream write error", of a stream or of the file `path` that failed with `error`.
StreamWriteError writeError();
StreamWriteError writeError(const std::string& path, const std::error_code& error);
// "Cannot read picture "<full path>": <reason>"
Error pictureError(const std::string& path, const std::string& reason);
// "Cannot read sculpt map "<name>": <reason>"
Error sculptMapError(const std::string& mapName, const std::string& reason);
// "Cannot export a sculpt map from "<name>": <reason>"
Error sculptExportError(const std::string& modelName, const std::string& reason);
// "The world will not draw sculpt map "<name>" as intended:" and one line
// "  <finding>" for each finding.
Error sculptCheckError(const std::string& mapName, const std::vector<std::string>& findings);
// "Cannot load the preview module: <reason>"
Error previewModuleError(const std::string& reason);
// "Unknown code page "<text>" (<source>): accepted are 874, 932, ... and 1258",
// `source` naming the variable or option that gave the text.
Error codePageError(const std::string& text, const std::string& source);

// The text vorlan-cli prints for an error: the window's text, except that a
// write error names its file and the system's reason ("Cannot write file
// "<path>". <reason>"), and running out of memory is "Out of memory".
std::string describeError(const std::exception& error);

}  // namespace vorlan
