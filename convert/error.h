// The program's exceptions. Every error is an exception carrying the text that
// the user sees; only the application's one error handler (and vorlan-cli's
// main) turns them into a message box or an exit status.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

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
// and `reason` holds the system's errno value, for a front end that says more
// than the window's message does.
class StreamWriteError : public Error {
public:
    using Error::Error;
    StreamWriteError(const std::string& message, std::string fileName, int errorNumber)
        : Error(message), file(std::move(fileName)), reason(errorNumber) {}
    std::string file;
    int reason = 0;
};

// The texts of the file errors, built here only. `path` is named by its full
// path (ExpandFileName; as given when that cannot be formed); `error` is an
// errno value, `reason` a text of its own (an image library's words).
FileOpenError fileOpenError(const std::string& path, int error);
FileOpenError fileOpenError(const std::string& path, const std::string& reason);
FileCreateError fileCreateError(const std::string& path, int error);
FileCreateError fileCreateError(const std::string& path, const std::string& reason);

}  // namespace vorlan
