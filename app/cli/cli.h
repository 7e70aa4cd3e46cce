// vorlan-cli's subcommand table. Each subcommand lives in its own cmd_*.cpp and
// registers itself with a static `Registrar`; options are declared once in the
// command's table, from which CLI11 parses them and --help lists them
// (command_line.cpp). A command throws vorlan::UsageError (usageError,
// convert/error.h) for a usage error, vorlan::Error for an error of the work.
#pragma once

#include <charconv>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlan {
struct TextReadNotes;
}

namespace vorlan::cli {

struct OptionEntry {
    std::string_view name;       // "--mode" or "-o"
    std::string_view valueName;  // "N"; empty for a flag without value
    std::string_view help;
    // The value may be left out; given, it is joined by "=" ("--lsl=FILE.lsl"),
    // and the option alone has the empty value.
    bool valueOptional = false;
};

class ParsedArgs {
public:
    std::vector<std::pair<std::string, std::string>> options;  // in command-line order
    std::vector<std::string> positionals;

    bool has(std::string_view name) const;
    // The last value given for the option.
    std::optional<std::string> value(std::string_view name) const;
    // Every value given for the option, in order.
    std::vector<std::string> values(std::string_view name) const;
    // The value as a conversion mode 0..7 (default 0); UsageError otherwise.
    int mode() const;
};

struct Command {
    std::string_view name;
    std::string_view usage;    // after "vorlan-cli NAME "
    std::string_view summary;  // one line for --help
    std::vector<OptionEntry> options;
    int (*run)(const ParsedArgs& args);  // returns the exit status; throws vorlan::Error for work errors
};

struct Registrar {
    explicit Registrar(Command command);
};

const std::vector<Command>& commands();

// Parses the whole text as one number of type T into `value`, or returns false.
template <class T>
bool parseWhole(std::string_view text, T& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// vorlan-cli's warnings and errors, written to standard error only by these
// two (main.cpp): "warning: <text>" lines, and an error's text as
// describeError gives it (a usage error's with its command and usage line).
// A command that goes on after a warning or an error of one input hands it
// over here; every other error it throws to main.
void printWarning(const std::string& warning);
void printError(const std::exception& error);

// What a read found that the document does not show (a text cut at a zero
// byte, an invalid UTF-8 file emptied), one sentence each naming the file; the
// window keeps quiet about these, the commands print them on standard error.
std::vector<std::string> readWarnings(const std::string& fileName, const TextReadNotes& notes);

}  // namespace vorlan::cli
