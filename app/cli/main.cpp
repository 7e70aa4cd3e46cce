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

#include "convert/error.h"
#include "platform/console.h"

namespace vorlan::cli {

namespace {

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
    return line.append(command.name).append(" ").append(command.usage);
}

void printHelp(std::ostream& out) {
    out << "usage: vorlan-cli COMMAND [OPTIONS] ARGS...\n"
           "       vorlan-cli --help | --version\n\n"
           "The VORLAN core from the command line, for scripts, batch work and the file\n"
           "manager's thumbnails. Every command loads a file exactly as the window's open\n"
           "does, so what it prints or writes is what the window would show or save.\n"
           "\ncommands:\n";
    for (const auto& command : commands()) {
        out << "  " << command.name << (command.usage.empty() ? "" : " ") << command.usage << "\n      "
            << command.summary << "\n";
        for (const auto& option : command.options) {
            std::string left = std::string(option.name);
            if (!option.valueName.empty()) left.append(" ").append(option.valueName);
            out << "      " << left << std::string(left.size() < 22 ? 22 - left.size() : 2, ' ') << option.help
                << "\n";
        }
    }
    out << "\nexit status:\n"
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
        const auto option = std::find_if(command.options.begin(), command.options.end(),
                                       [&](const OptionSpec& o) { return o.name == name; });
        if (option == command.options.end()) {
            std::vector<std::string_view> names;
            for (const auto& o : command.options) names.push_back(o.name);
            std::string message = "unknown option '" + std::string(name) + "'";
            if (auto hint = nearest(name, names); !hint.empty()) message += " (did you mean '" + hint + "'?)";
            throw UsageError(message);
        }
        if (option->valueName.empty()) {
            if (inlineValue) throw UsageError("option '" + std::string(name) + "' takes no value");
            parsed.options.emplace_back(std::string(name), std::string());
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
    const int argc = static_cast<int>(arguments.size());
    char** const argv = pointers.data();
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
                std::cout << usageLine(*command) << "\n";
                return 0;
            }
        }
        return command->run(parse(*command, argc - consumed, argv + consumed));
    } catch (const UsageError& e) {
        std::cerr << "vorlan-cli " << command->name << ": " << e.what() << "\n" << usageLine(*command) << "\n";
        return 2;
    } catch (const std::exception& e) {
        printError(e);
        return 1;
    }
}
