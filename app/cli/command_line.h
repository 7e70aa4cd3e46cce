// vorlan-cli's command line read by CLI11: the commands' option tables made
// into CLI11 apps, the arguments parsed by them, and the help they print.
#pragma once

#include <string>
#include <vector>

#include "app/cli/cli.h"

namespace vorlan::cli {

// What the command line asks for.
struct Invocation {
    enum class Kind { Run, Help, Version };
    Kind kind = Kind::Run;
    const Command* command = nullptr;  // Run: the command
    ParsedArgs args;                   // Run: its options (the global ones given before it first) and arguments
    std::string help;                  // Help: the text for standard output
};

// Reads the arguments after the program's name. Throws UsageError, its
// `command` and `usage` filled in, for a command line that asks for nothing
// vorlan-cli does (no command at all: the program's help as its usage).
Invocation readCommandLine(const std::vector<std::string>& arguments);

// The usage line of `command`, as a usage error prints it below its text.
std::string usageLine(const Command& command);

}  // namespace vorlan::cli
