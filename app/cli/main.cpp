// vorlan-cli: the conversion core, the OBJ reader and the renderer from the
// command line. Exit status: 0 success, 1 an error of the work (its text on
// standard error), 2 a usage error (with a usage line). Only printWarning and
// printError here write warnings and errors.
#include "app/cli/cli.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "convert/code_page.h"
#include "convert/error.h"
#include "platform/console.h"

namespace vorlan::cli {

namespace {

std::vector<Command>& registry() {
    static std::vector<Command> commands;
    return commands;
}

// The code page of the run: the last --codepage, before or after the
// command's name, else VORLAN_CODEPAGE. Throws UsageError for one not offered.
void useChosenCodePage(const ParsedArgs& args) {
    try {
        if (const std::optional<std::string> chosen = args.value("--codepage"))
            useAnsiCodePage(parseCodePage(*chosen, "--codepage"));
        else
            useCodePageFromEnvironment();
    } catch (const Error& e) {
        throw UsageError(e.what());
    }
}

int run(const std::vector<std::string>& arguments) {
    const Invocation invocation = readCommandLine(arguments);
    switch (invocation.kind) {
        case Invocation::Kind::Help:
            std::cout << invocation.help;
            return 0;
        case Invocation::Kind::Version:
            std::cout << "VORLAN " VORLAN_VERSION_TEXT "\n";
            return 0;
        case Invocation::Kind::Run:
            break;
    }
    const Command& command = *invocation.command;
    try {
        useChosenCodePage(invocation.args);
        return command.run(invocation.args);
    } catch (UsageError& error) {
        error.command = command.name;
        error.usage = usageLine(command);
        throw;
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

void printError(const std::exception& error) {
    const auto* usage = dynamic_cast<const UsageError*>(&error);
    if (!usage) {
        std::cerr << describeError(error) << "\n";
        return;
    }
    if (*usage->what() != '\0')
        std::cerr << "vorlan-cli" << (usage->command.empty() ? "" : " ") << usage->command << ": " << usage->what()
                  << "\n";
    std::cerr << usage->usage << "\n";
}

}  // namespace vorlan::cli

int main(int argc, char** argv) {
    using namespace vorlan::cli;
    // `-o -` writes the very bytes Save writes, and names are UTF-8 on every
    // system (Windows hands them over as UTF-16).
    vorlan::platform::useBinaryStandardStreams();
    std::vector<std::string> arguments = vorlan::platform::programArguments(argc, argv);
    if (!arguments.empty()) arguments.erase(arguments.begin());
    try {
        return run(arguments);
    } catch (const vorlan::UsageError& error) {
        printError(error);
        return 2;
    } catch (const std::exception& error) {
        printError(error);
        return 1;
    }
}
