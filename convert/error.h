// The program's exceptions and every message text they carry. Every error is
// an exception carrying the text that the user sees, built here by its
// factory; only the application's one error handler and vorlan-cli's main turn
// them into a message box or standard error and an exit status.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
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

// A failed write (writeError). When it went to a file, `file` names it and
// `reason` holds the system's failure, for a front end that says more than
// the window's message does (describeError).
class StreamWriteError : public Error {
public:
    using Error::Error;
    StreamWriteError(const std::string& message, std::string fileName, std::error_code failure)
        : Error(message), file(std::move(fileName)), reason(failure) {}
    std::string file;
    std::error_code reason;
};

// A usage error of vorlan-cli: exit status 2, the text after "vorlan-cli
// COMMAND: " and the usage line below it. `command` names the command it
// belongs to ("convert", "sculpt import", the group "sculpt"; empty for the
// program itself); vorlan-cli's main fills in `command` and `usage` for an
// error a command raises.
class UsageError : public Error {
public:
    using Error::Error;
    std::string command;
    std::string usage;  // without its line end; may be several lines (the program's help)
};

// The message texts, built here only. A file is named by its full path
// (expandFileName; as given when none can be formed); `error` is the system's
// failure (an errno value, or a Windows error; platform/system_error.h) told
// in the system's words, `reason` a text of its own (an image library's words,
// say) that only the place raising it knows.
FileOpenError openError(const std::string& path, int error);
FileOpenError openError(const std::string& path, const std::error_code& error);
FileOpenError openError(const std::string& path, const std::string& reason);
FileCreateError createError(const std::string& path, int error);
FileCreateError createError(const std::string& path, const std::error_code& error);
FileCreateError createError(const std::string& path, const std::string& reason);
// A stream's write failed, or that of the file `path` with `error`.
StreamWriteError writeError();
StreamWriteError writeError(const std::string& path, const std::error_code& error);
// A stream asked to go back over what it has released.
Error readError();
// "Cannot read picture "<full path>": <reason>"
Error pictureError(const std::string& path, const std::string& reason);
// A picture's decoded planes do not fit in memory (pictureError's reason).
Error pictureMemoryError(const std::string& path);
// "Cannot read sculpt map "<name>": <reason>"
Error sculptMapError(const std::string& mapName, const std::string& reason);
// "Cannot export a sculpt map from "<name>": <reason>"
Error sculptExportError(const std::string& modelName, const std::string& reason);
// "The world will not draw sculpt map "<name>" as intended:" and one line
// "  <finding>" for each finding.
Error sculptCheckError(const std::string& mapName, const std::vector<std::string>& findings);
// "there is no level of detail <level>: the levels are 0 to 3"
Error detailLevelError(int level);
// "Cannot compress the sculpt map: zlib error <status>"
Error mapCompressionError(int status);
// "Unknown code page "<text>" (<source>): accepted are 874, 932, ... and 1258",
// `source` naming the variable or option that gave the text.
Error codePageError(const std::string& text, const std::string& source);
// "<file>:<line>: <message>": a reader's error located in the file it read.
Error locatedError(const std::string& fileName, std::int64_t line, const std::string& message);
// The colour and alpha planes of a texture differ in size.
Error texturePlanesError();

// The model's texts, which its own exceptions carry (model/mesh.h, model/obj_reader.h).
std::string unsupportedCommandText(const std::string& keyword);
std::string invalidNumberText(const std::string& operand);
std::string qLineWithoutTLineText();
std::string modeAfterVerticesText();
std::string polygonCompleteText();
std::string drawingCountsText();
std::string holdCompactlyText();
std::string unknownModelFormatText(const std::string& extension);

// The preview's OpenGL: a function ("gl" + `name`) or version the context
// lacks (`version` null when it reports none), a context that cannot be made
// (`through` says how, "Qt" or "EGL"; EGL's error `code` in hexadecimal), a
// shader that does not compile or link (`what` names it, `log` is the
// driver's), a picture or framebuffer the driver does not give.
Error glFunctionError(const std::string& name);
Error glVersionError(const char* version);
Error glNoApplicationError();
Error glContextError(const std::string& through, const std::string& reason = {});
// "The preview needs OpenGL, which this display does not offer": the window's
// preview on a display without OpenGL.
Error displayWithoutOpenGLError();
Error eglContextError(const std::string& reason, unsigned code);
Error shaderCompileError(const std::string& what, const std::string& log);
Error shaderLinkError(const std::string& what, const std::string& log);
Error renderSizeError(int width, int height, int largestWidth, int largestHeight);
Error framebufferError(int width, int height);

// The drop target's hook finds no control of the form to hook.
Error hookTargetError();

// vorlan-cli's preview module: "Cannot load the preview module: <reason>", or
// none found where it was looked for (`tried`, the paths).
Error previewModuleError(const std::string& reason);
Error previewModuleMissingError(const std::string& tried);
// vorlan-cli thumbnail: the drawing's process could not start, or gave no
// picture in time, or ended by a signal.
Error drawingStartError(const std::string& reason);
Error drawingTimeError(const std::string& fileName, int seconds);
Error drawingSignalError(const std::string& fileName, int signal);

// vorlan-cli's usage texts, one table (error.cpp); "{}" in a text stands for
// the next of `fields`.
enum class UsageText {
    // the command line itself
    ProgramUsage,       // the program's usage line (its help's first line)
    CommandsUsage,      // the usage line of an unknown command
    GroupUsage,         // the usage line of a command group: name, "a|b"
    CommandUsage,       // a command's usage line: name, usage
    SeeHelp,            // after the usage line of an error that names no command
    UnknownOption,
    UnknownCommand,
    UnknownSubcommand,
    MissingSubcommand,
    DidYouMean,         // appended to the three above
    OptionTakesNoValue,
    OptionNeedsValue,
    OptionNeedsValueAfterEquals,  // an option whose value may be left out, given "--name="
    UnexpectedArgument,
    TakesExactlyOne,    // command, argument
    // values of options
    Mode,
    Jobs,
    RenderSize,
    Orbit,
    Wheel,
    SculptType,
    Detail,
    Scale,
    PrimSize,
    MapSize,            // largest side, value
    WholeNumberRange,   // what, largest, value
    // arguments
    MissingOutput,
    ConvertOutputName,
    OutputName,
    MapNotToStandardOutput,
    MissingInput,
    SeveralInputs,
    FullNeedsJson,
    RenderNeedsOutput,
    ThumbnailArguments,
};
std::string usageText(UsageText text, std::initializer_list<std::string_view> fields = {});
UsageError usageError(UsageText text, std::initializer_list<std::string_view> fields = {});

// The text of an exception that is none of the program's or the standard library's.
std::string unknownErrorText();

// The window's text when Qt gives up while the window is being made (no
// display to connect to, no screen): "The window cannot be made: <Qt's words>".
std::string windowNotMadeText(const std::string& reason);

// The text vorlan-cli prints for an error: the window's text, except that a
// write error names its file and the system's reason ("Cannot write file
// "<path>". <reason>"), and running out of memory is told in two words.
std::string describeError(const std::exception& error);

}  // namespace vorlan
