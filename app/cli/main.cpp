// vorlan-cli: the conversion core, the OBJ reader and the renderer from the
// command line. Exit status: 0 success, 1 an error of the work (its text on
// standard error), 2 a usage error (with a usage line).
#include "app/cli/cli.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "convert/code_page.h"
#include "convert/error.h"
#include "platform/console.h"

namespace vorlan::cli {

namespace {

// Options that every command takes, before its name or among its own.
const std::vector<OptionSpec> kGlobalOptions = {
    {"--codepage", "N",
     "before or after the command's name: the ANSI code page of text without a byte-order mark and of all "
     "text written, 874, 932, 936, 949, 950 or 1250 to 1258 (default: VORLAN_CODEPAGE, else 1252, on "
     "Windows the system's)"},
};

const OptionSpec* findOption(const std::vector<OptionSpec>& options, std::string_view name) {
    const auto found =
        std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.name == name; });
    return found == options.end() ? nullptr : &*found;
}

std::vector<Command>& registry() {
    static std::vector<Command> commands;
    return commands;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The nearest of `candidates` to `word`, or empty when none is close.
std::string nearest(std::string_view word, const std::vector<std::string_view>& candidates) {
    std::string best;
    std::size_t bestDistance = 3;
    for (auto candidate : candidates) {
        const auto distance = editDistance(word, candidate);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::string(candidate);
        }
    }
    return best;
}

std::string usageLine(const Command& command) {
    std::string line = "usage: vorlan-cli ";
    line.append(command.name);
    if (!command.usage.empty()) line.append(" ").append(command.usage);
    return line;
}

void printOption(std::ostream& out, const OptionSpec& option, std::size_t indent) {
    std::string left = std::string(option.name);
    if (option.valueOptional)
        left.append("[=").append(option.valueName).append("]");
    else if (!option.valueName.empty())
        left.append(" ").append(option.valueName);
    out << std::string(indent, ' ') << left << std::string(left.size() < 22 ? 22 - left.size() : 2, ' ')
        << option.help << "\n";
}

// A command as the help lists it: its name and usage, its summary, its options.
void printCommand(std::ostream& out, const Command& command) {
    out << "  " << command.name << (command.usage.empty() ? "" : " ") << command.usage << "\n      " << command.summary
        << "\n";
    for (const auto& option : command.options) printOption(out, option, 6);
}

void printGlobalOptions(std::ostream& out) {
    out << "\nglobal options (every command):\n";
    for (const auto& option : kGlobalOptions) printOption(out, option, 2);
}

// `vorlan-cli COMMAND --help`: its usage line, what it does, its options.
void printCommandHelp(std::ostream& out, const Command& command) {
    out << usageLine(command) << "\n\n" << command.summary << "\n";
    if (!command.options.empty()) {
        out << "\noptions:\n";
        for (const auto& option : command.options) printOption(out, option, 2);
    }
    printGlobalOptions(out);
}

// `vorlan-cli GROUP --help` for a command of two words: each command of the group.
void printGroupHelp(std::ostream& out, std::string_view group, const std::vector<std::string_view>& seconds) {
    out << "usage: vorlan-cli " << group << " {";
    for (std::size_t i = 0; i < seconds.size(); ++i) out << (i ? "|" : "") << seconds[i];
    out << "} [OPTIONS] ARGS...\n\ncommands:\n";
    for (const auto& command : commands())
        if (command.name.starts_with(group) && command.name.size() > group.size() && command.name[group.size()] == ' ')
            printCommand(out, command);
    printGlobalOptions(out);
}

void printHelp(std::ostream& out) {
    out << "usage: vorlan-cli [--codepage N] COMMAND [OPTIONS] ARGS...\n"
           "       vorlan-cli --help | --version\n\n"
           "The VORLAN core from the command line, for scripts, batch work and the file\n"
           "manager's thumbnails. Every command loads a file exactly as the window's open\n"
           "does, so what it prints or writes is what the window would show or save.\n"
           "\ncommands:\n";
    for (const auto& command : commands()) printCommand(out, command);
    printGlobalOptions(out);
    out << "\nenvironment:\n"
           "  VORLAN_CODEPAGE=N     the code page when --codepage is not given. A byte the code page\n"
           "                        cannot map reads as Windows reads it; a character it cannot hold\n"
           "                        is written as \"?\" (on Windows as Windows writes it)\n"
           "\nexit status:\n"
           "  0  success\n"
           "  1  an error of the work, its text on standard error\n"
           "  2  a usage error, with a usage line on standard error\n";
}

ParsedArgs parse(const Command& command, int argc, char** argv) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        std::string_view arg = argv[i];
        // "-" alone is a value (standard output), "--" ends the options.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.positionals.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string> inlineValue;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            inlineValue = std::string(arg.substr(eq + 1));
        }
        const OptionSpec* option = findOption(command.options, name);
        if (option == nullptr) option = findOption(kGlobalOptions, name);
        if (option == nullptr) {
            std::vector<std::string_view> names;
            for (const auto& o : command.options) names.push_back(o.name);
            for (const auto& o : kGlobalOptions) names.push_back(o.name);
            std::string message = "unknown option '" + std::string(name) + "'";
            if (auto hint = nearest(name, names); !hint.empty()) message += " (did you mean '" + hint + "'?)";
            throw UsageError(message);
        }
        if (option->valueName.empty()) {
            if (inlineValue) throw UsageError("option '" + std::string(name) + "' takes no value");
            parsed.options.emplace_back(std::string(name), std::string());
            continue;
        }
        if (option->valueOptional) {
            if (inlineValue && inlineValue->empty())
                throw UsageError("option '" + std::string(name) + "=' needs a value after '='");
            parsed.options.emplace_back(std::string(name), inlineValue.value_or(std::string()));
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= argc) throw UsageError("option '" + std::string(name) + "' needs a value");
            inlineValue = std::string(argv[++i]);
        }
        parsed.options.emplace_back(std::string(name), *inlineValue);
    }
    return parsed;
}

// The global options given before the command's name, from argv[1] on; `next`
// becomes the index of the command's name. Throws UsageError.
ParsedArgs parseLeadingOptions(int argc, char** argv, int& next) {
    ParsedArgs leading;
    for (next = 1; next < argc; ++next) {
        const std::string_view arg = argv[next];
        if (!arg.starts_with("--") || arg == "--help" || arg == "--version") break;
        const auto eq = arg.find('=');
        const std::string_view name = arg.substr(0, eq);
        if (findOption(kGlobalOptions, name) == nullptr) {
            std::vector<std::string_view> names{"--help", "--version"};
            for (const auto& o : kGlobalOptions) names.push_back(o.name);
            std::string message = "unknown option '" + std::string(name) + "'";
            if (auto hint = nearest(name, names); !hint.empty()) message += " (did you mean '" + hint + "'?)";
            throw UsageError(message);
        }
        if (eq != std::string_view::npos) {
            leading.options.emplace_back(std::string(name), std::string(arg.substr(eq + 1)));
        } else {
            if (next + 1 >= argc) throw UsageError("option '" + std::string(name) + "' needs a value");
            leading.options.emplace_back(std::string(name), argv[++next]);
        }
    }
    return leading;
}

// The code page of the run: the last --codepage, before or after the
// command's name, else VORLAN_CODEPAGE. Throws UsageError for one not offered.
void useChosenCodePage(const ParsedArgs& leading, const ParsedArgs& parsed) {
    try {
        std::optional<std::string> chosen = parsed.value("--codepage");
        if (!chosen) chosen = leading.value("--codepage");
        if (chosen)
            useAnsiCodePage(parseCodePage(*chosen, "--codepage"));
        else
            useCodePageFromEnvironment();
    } catch (const Error& e) {
        throw UsageError(e.what());
    }
}

}  // namespace

Registrar::Registrar(Command command) {
    auto& commands = registry();
    const auto at = std::lower_bound(commands.begin(), commands.end(), command.name,
                                     [](const Command& c, std::string_view n) { return c.name < n; });
    commands.insert(at, std::move(command));
}

const std::vector<Command>& commands() { return registry(); }

void printWarning(const std::string& warning) { std::cerr << "warning: " << warning << "\n"; }

void printError(const std::exception& error) { std::cerr << describeError(error) << "\n"; }

}  // namespace vorlan::cli

int main(int rawArgc, char** rawArgv) {
    using namespace vorlan::cli;
    // `-o -` writes the very bytes Save writes, and names are UTF-8 on every
    // system (Windows hands them over as UTF-16).
    vorlan::platform::useBinaryStandardStreams();
    std::vector<std::string> arguments = vorlan::platform::programArguments(rawArgc, rawArgv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int argc = static_cast<int>(arguments.size());
    char** argv = pointers.data();
    int at = 1;
    ParsedArgs leading;
    try {
        leading = parseLeadingOptions(argc, argv, at);
    } catch (const UsageError& e) {
        std::cerr << "vorlan-cli: " << e.what() << "\nusage: vorlan-cli [--codepage N] COMMAND [OPTIONS] ARGS... (see vorlan-cli --help)\n";
        return 2;
    }
    // The command's name and what follows it, as if no global option came first.
    argv += at - 1;
    argc -= at - 1;
    if (argc < 2) {
        printHelp(std::cerr);
        return 2;
    }
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h" || first == "help") {
        printHelp(std::cout);
        return 0;
    }
    if (first == "--version") {
        std::cout << "VORLAN " VORLAN_VERSION_TEXT "\n";
        return 0;
    }
    const auto& all = commands();
    auto command = std::find_if(all.begin(), all.end(), [&](const Command& c) { return c.name == first; });
    // A command of two words ("sculpt import") takes the next argument as its second word.
    int consumed = 2;
    if (command == all.end() && argc > 2) {
        const std::string twoWords = std::string(first) + " " + argv[2];
        command = std::find_if(all.begin(), all.end(), [&](const Command& c) { return c.name == twoWords; });
        if (command != all.end()) consumed = 3;
    }
    if (command == all.end()) {
        std::vector<std::string_view> second;
        for (const auto& c : all)
            if (c.name.size() > first.size() && c.name.starts_with(first) && c.name[first.size()] == ' ')
                second.push_back(c.name.substr(first.size() + 1));
        if (!second.empty() && argc > 2 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
            printGroupHelp(std::cout, first, second);
            return 0;
        }
        if (!second.empty()) {
            std::cerr << "vorlan-cli " << first << ": "
                      << (argc > 2 ? "unknown subcommand '" + std::string(argv[2]) + "'" : std::string("missing subcommand"));
            if (argc > 2)
                if (auto hint = nearest(argv[2], second); !hint.empty()) std::cerr << " (did you mean '" << hint << "'?)";
            std::cerr << "\nusage: vorlan-cli " << first << " {";
            for (std::size_t i = 0; i < second.size(); ++i) std::cerr << (i ? "|" : "") << second[i];
            std::cerr << "} [OPTIONS] ARGS... (see vorlan-cli --help)\n";
            return 2;
        }
        std::vector<std::string_view> names;
        for (const auto& c : all) names.push_back(c.name);
        std::cerr << "vorlan-cli: unknown command '" << first << "'";
        if (auto hint = nearest(first, names); !hint.empty()) std::cerr << " (did you mean '" << hint << "'?)";
        std::cerr << "\nusage: vorlan-cli COMMAND [OPTIONS] ARGS... (see vorlan-cli --help)\n";
        return 2;
    }
    try {
        for (int i = consumed; i < argc; ++i) {
            if (std::strcmp(argv[i], "--help") == 0) {
                printCommandHelp(std::cout, *command);
                return 0;
            }
        }
        const ParsedArgs parsed = parse(*command, argc - consumed, argv + consumed);
        useChosenCodePage(leading, parsed);
        return command->run(parsed);
    } catch (const UsageError& e) {
        std::cerr << "vorlan-cli " << command->name << ": " << e.what() << "\n" << usageLine(*command) << "\n";
        return 2;
    } catch (const std::exception& e) {
        printError(e);
        return 1;
    }
}
