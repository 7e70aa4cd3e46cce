/*
 * Builds the exceptions and message texts that the program raises or shows. The factories return
 * their exception by value and leave the throwing to the caller. System failures pass through a
 * chain of overloads, from errno value to error code to reason text, so the wording stands only in
 * the last one. The command line's texts come from a constant table indexed by enum value, whose
 * order is checked while compiling. At the other end of the path, describeError turns a caught
 * exception back into text, adding the file details that a write error carries in its fields.
 */
#include "convert/error.h"

#include <cstdio>
#include <new>
#include <utility>

#include "convert/code_page.h"
#include "convert/path_rules.h"
#include "platform/system_error.h"

namespace vorlan {

// The errno value becomes an error code here, the next overload turns that into the system's
// words, and the string overload puts them behind the path. createError is chained the same way.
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

// The empty path marks a failure without a file: describeError tests for it and then falls back to
// the plain message.
StreamWriteError writeError() { return writeError({}, std::error_code()); }

// Path and error code travel as fields and not in the message, so what() stays "Stream write
// error" even when the file is known.
StreamWriteError writeError(const std::string& path, const std::error_code& error) {
    return StreamWriteError("Stream write error", path, error);
}

Error readError() { return Error("Stream read error"); }

Error pictureError(const std::string& path, const std::string& reason) {
    return Error("Cannot read picture \"" + fullPathOrName(path) + "\": " + reason);
}

// The result is an Error and not a std::bad_alloc, so describeError prints this text with the
// picture's name instead of "Out of memory".
Error pictureMemoryError(const std::string& path) { return pictureError(path, "not enough memory"); }

// The map's name goes in as given, whereas pictureError expands its path first.
Error sculptMapError(const std::string& mapName, const std::string& reason) {
    return Error("Cannot read sculpt map \"" + mapName + "\": " + reason);
}

Error sculptExportError(const std::string& modelName, const std::string& reason) {
    return Error("Cannot export a sculpt map from \"" + modelName + "\": " + reason);
}

Error sculptCheckError(const std::string& mapName, const std::vector<std::string>& findings) {
    std::string message = "The world will not draw sculpt map \"" + mapName + "\" as intended:";
    // The line break goes in front of each finding, so the message ends without one; with no
    // findings only the heading remains.
    for (const std::string& finding : findings) message += "\n  " + finding;
    return Error(message);
}

Error detailLevelError(int level) {
    return Error("there is no level of detail " + std::to_string(level) + ": the levels are 0 to 3");
}

Error mapCompressionError(int status) {
    return Error("Cannot compress the sculpt map: zlib error " + std::to_string(status));
}

Error codePageError(const std::string& text, const std::string& source) {
    std::string message = "Unknown code page \"" + text + "\" (" + source + "): accepted are ";
    for (std::size_t i = 0; i < kOfferedCodePages.size(); ++i) {
        // The separator goes before every entry but the first, and the last one gets " and ". With
        // three pages, i = 1 gives ", " (2 < 3) and i = 2 gives " and " (3 < 3 fails): "a, b and
        // c".
        if (i > 0) message += i + 1 < kOfferedCodePages.size() ? ", " : " and ";
        message += std::to_string(kOfferedCodePages[i]);
    }
    return Error(message);
}

// "a.obj", 12 and "bad face" give "a.obj:12: bad face". The result is a plain Error, so a handler
// can't tell from it which type of error the message came from.
Error locatedError(const std::string& fileName, std::int64_t line, const std::string& message) {
    return Error(fileName + ":" + std::to_string(line) + ": " + message);
}

Error texturePlanesError() { return Error("The texture planes do not match in size"); }

// append returns a reference to the temporary string, and the return by value copies the text out
// before that temporary dies. A std::string_view as return type would dangle.
std::string unsupportedCommandText(const std::string& keyword) {
    return std::string("Unsupported Command '").append(keyword).append("'");
}

std::string invalidNumberText(const std::string& operand) {
    return std::string("'").append(operand).append("' is not a valid floating-point constant.");
}

std::string qLineWithoutTLineText() { return "q-line without preceding t-line."; }

std::string modeAfterVerticesText() { return "Decide on the mode before adding vertices."; }

std::string polygonCompleteText() {
    return "PolygonComplete may only be called for Facegroups with Mode=objfgmmPolygons.";
}

std::string drawingCountsText() {
    return "Number of Vertices does not match number of Normals or Texture coordinates.";
}

std::string holdCompactlyText() { return "Hold the lists compactly before adding vertices."; }

std::string unknownModelFormatText(const std::string& extension) {
    return "No reader is registered for the file extension \"" + extension + "\".";
}

Error glFunctionError(const std::string& name) {
    return Error("The OpenGL context does not offer gl" + name + ".");
}

Error glVersionError(const char* version) {
    // Null has to be handled first, because appending a null pointer to a std::string is
    // undefined.
    if (version == nullptr) return Error("The preview needs OpenGL 3.3; the OpenGL context reports no version.");
    return Error(std::string("The preview needs OpenGL 3.3; the OpenGL context offers ") + version + ".");
}

Error glNoApplicationError() { return Error("Cannot create an OpenGL context: no QGuiApplication."); }

Error glContextError(const std::string& through, const std::string& reason) {
    // The colon belongs to the reason, so an empty reason leaves "... through Qt." with no stray
    // punctuation.
    const std::string because = reason.empty() ? std::string() : ": " + reason;
    return Error("Cannot create an OpenGL 3.3 core context through " + through + because + ".");
}

Error displayWithoutOpenGLError() { return Error("The preview needs OpenGL, which this display does not offer"); }

Error eglContextError(const std::string& reason, unsigned code) {
    char hex[16];
    // At least four digits, padded with zeros: 12289 gives "0x3001" and 5 gives "0x0005". Eight
    // digits, the most a 32-bit code needs, take 11 bytes with the prefix and the terminator,
    // which fits the buffer.
    std::snprintf(hex, sizeof hex, "0x%04X", code);
    return glContextError("EGL", reason + " (EGL error " + hex + ")");
}

Error shaderCompileError(const std::string& what, const std::string& log) {
    return Error("Cannot compile the preview's " + what + ": " + log);
}

Error shaderLinkError(const std::string& what, const std::string& log) {
    return Error("Cannot link the preview's " + what + " shaders: " + log);
}

Error renderSizeError(int width, int height, int largestWidth, int largestHeight) {
    return Error("Cannot render a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels: the OpenGL driver renders at most " + std::to_string(largestWidth) + " x " +
                 std::to_string(largestHeight) + ".");
}

Error framebufferError(int width, int height) {
    return Error("Cannot create an OpenGL framebuffer of " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels.");
}

// This literal is not ASCII, so its bytes depend on the encoding this file is saved in and on the
// compiler's character set settings.
Error hookTargetError() { return Error("フック先を特定できません。"); }

Error previewModuleError(const std::string& reason) { return Error("Cannot load the preview module: " + reason); }

Error previewModuleMissingError(const std::string& tried) {
    return Error("Cannot find the preview module (looked for " + tried + ")");
}

Error drawingStartError(const std::string& reason) { return Error("Cannot start the drawing: " + reason); }

namespace {

// "Gave up on "<file>": <reason>"
Error gaveUpError(const std::string& fileName, const std::string& reason) {
    // The file name is quoted as given, without expanding it to a full path.
    return Error("Gave up on \"" + fileName + "\": " + reason);
}

}  // namespace

Error drawingTimeError(const std::string& fileName, int seconds) {
    return gaveUpError(fileName, "no picture after " + std::to_string(seconds) + " s");
}

Error drawingSignalError(const std::string& fileName, int signal) {
    return gaveUpError(fileName, "the drawing stopped with signal " + std::to_string(signal));
}

namespace {

// usageText finds an entry by its position alone; the enum value beside each text is there for
// inEnumOrder to check. A new text therefore needs its enumerator and its table line at the same
// place in both lists.
constexpr std::pair<UsageText, std::string_view> kUsageTexts[] = {
    {UsageText::ProgramUsage, "usage: vorlan-cli [--codepage N] COMMAND [OPTIONS] ARGS..."},
    {UsageText::CommandsUsage, "usage: vorlan-cli COMMAND [OPTIONS] ARGS..."},
    {UsageText::GroupUsage, "usage: vorlan-cli {} {{}} [OPTIONS] ARGS..."},
    {UsageText::CommandUsage, "usage: vorlan-cli {} {}"},
    {UsageText::SeeHelp, " (see vorlan-cli --help)"},
    {UsageText::UnknownOption, "unknown option '{}'"},
    {UsageText::UnknownCommand, "unknown command '{}'"},
    {UsageText::UnknownSubcommand, "unknown subcommand '{}'"},
    {UsageText::MissingSubcommand, "missing subcommand"},
    {UsageText::DidYouMean, " (did you mean '{}'?)"},
    {UsageText::OptionTakesNoValue, "option '{}' takes no value"},
    {UsageText::OptionNeedsValue, "option '{}' needs a value"},
    {UsageText::OptionNeedsValueAfterEquals, "option '{}=' needs a value after '='"},
    {UsageText::UnexpectedArgument, "unexpected argument '{}'"},
    {UsageText::TakesExactlyOne, "{} takes exactly one {}"},
    {UsageText::Mode, "mode must be a number from 0 to 7, not '{}'"},
    {UsageText::Jobs, "jobs must be a whole number of at least 1, not '{}'"},
    {UsageText::RenderSize, "size must be WIDTHxHEIGHT in pixels, each at least 1, not '{}'"},
    {UsageText::Orbit, "orbit must be PITCH,TURN in degrees, not '{}'"},
    {UsageText::Wheel, "wheel must be a whole number, not '{}'"},
    {UsageText::SculptType, "type must be sphere, torus, plane or cylinder (or 1 to 4), not '{}'"},
    {UsageText::Detail, "detail must be 32, 16, 8 or 6, not '{}'"},
    {UsageText::Scale, "scale must be three numbers X,Y,Z (or one for all three), not '{}'"},
    {UsageText::PrimSize, "size must be three positive numbers X,Y,Z (or one for all three), not '{}'"},
    {UsageText::MapSize, "size must be WxH, each from 2 to {}, not '{}'"},
    {UsageText::WholeNumberRange, "{} must be a whole number from 1 to {}, not '{}'"},
    {UsageText::MissingOutput, "missing -o OUTPUT"},
    {UsageText::ConvertOutputName, "-o needs a file name, a folder ending in '/', or '-'"},
    {UsageText::OutputName, "-o needs a file name"},
    {UsageText::MapNotToStandardOutput, "-o needs a file name: a map is not written to standard output"},
    {UsageText::MissingInput, "missing INPUT"},
    {UsageText::SeveralInputs, "several inputs need -o DIR/ (a folder name ending in '/')"},
    {UsageText::FullNeedsJson, "--full needs --json"},
    {UsageText::RenderNeedsOutput, "render needs -o OUT.png"},
    {UsageText::ThumbnailArguments, "thumbnail takes INPUT and OUTPUT.png"},
};

// The loop catches swapped, repeated or skipped entries, and the size comparison catches a table
// that stops early, which the loop alone would accept. The size is tied to ThumbnailArguments as
// the last enumerator, so one added behind it must take its place here.
constexpr bool inEnumOrder() {
    for (std::size_t i = 0; i < std::size(kUsageTexts); ++i)
        if (kUsageTexts[i].first != static_cast<UsageText>(i)) return false;
    return std::size(kUsageTexts) == static_cast<std::size_t>(UsageText::ThumbnailArguments) + 1;
}
static_assert(inEnumOrder(), "kUsageTexts lists every UsageText once, in the enum's order");

}  // namespace

// Fills the placeholders in one pass from left to right. MapSize with "8192" and "1x1" gives "size
// must be WxH, each from 2 to 8192, not '1x1'". Fields left over are ignored, and placeholders
// without a field stay in the text as "{}".
std::string usageText(UsageText text, std::initializer_list<std::string_view> fields) {
    const std::string_view pattern = kUsageTexts[static_cast<std::size_t>(text)].second;
    std::string filled;
    auto field = fields.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Only an exact "{}" is replaced, so "{{}}" in GroupUsage keeps its outer braces: with
        // "import|export" it becomes "{import|export}". At the last character compare sees just
        // one byte and can't match.
        if (field != fields.end() && pattern.compare(i, 2, "{}") == 0) {
            // The field goes straight to the output and is not scanned again, so a "{}" typed by
            // the user inside a value takes no later field.
            filled.append(*field++);
            // Steps over the closing brace; the loop's own increment passes the opening one.
            ++i;
        } else {
            filled.push_back(pattern[i]);
        }
    }
    return filled;
}

UsageError usageError(UsageText text, std::initializer_list<std::string_view> fields) {
    // Only the message is set here; `command` and `usage` stay empty until they are filled in
    // higher up.
    return UsageError(usageText(text, fields));
}

std::string unknownErrorText() { return "Unknown error"; }

std::string windowNotMadeText(const std::string& reason) { return "The window cannot be made: " + reason; }

// The tests run from special to general, and the pointer form of dynamic_cast gives null on a
// mismatch instead of throwing. std::bad_alloc comes first because the wording of its what() is
// left to the standard library.
std::string describeError(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return "Out of memory";
    // Only a write error that names a file gets the longer text. Its path is expanded now, when
    // the text is made, while openError expands the path when the exception is built.
    if (const auto* write = dynamic_cast<const StreamWriteError*>(&error); write && !write->file.empty())
        return "Cannot write file \"" + fullPathOrName(write->file) + "\". " + platform::errorText(write->reason);
    return error.what();
}

}  // namespace vorlan
