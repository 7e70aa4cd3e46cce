// Runs build/bin/vorlan-cli as a child process and captures what it does.
// cli_runner_posix.cpp and cli_runner_windows.cpp start it the system's way.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vorlan::test {

struct CliResult {
    int status = -1;  // the exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs vorlan-cli with `args` (UTF-8) in the folder `cwd` (the test's own when
// empty), `environment` added to the test's own.
CliResult runCli(const std::vector<std::string>& args, const std::string& cwd = {},
                 const std::vector<std::pair<std::string, std::string>>& environment = {});

// A name as JSON text writes it (the backslashes of Windows names doubled).
inline std::string jsonText(const std::string& name) {
    std::string text;
    for (const char c : name) {
        if (c == '\\') text += '\\';
        text += c;
    }
    return text;
}

}  // namespace vorlan::test
