// The program's command line and standard streams: arguments as UTF-8 on
// every system (Windows hands them over as UTF-16), standard output as raw
// bytes, and the file that standard output writes to.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file.h"

namespace vorlan::platform {

// The program's arguments, the program's name first, in UTF-8. POSIX systems:
// argv as it is. Windows: the wide command line, converted.
std::vector<std::string> programArguments(int argc, char** argv);

// Standard output and standard error carry the program's bytes unchanged
// (Windows: binary mode, so LF stays LF; text written to a console is UTF-8).
void useBinaryStandardStreams();

// Writes `text` (UTF-8) to standard error as it is, where the program has one:
// a Windows console shows it in its own characters; a window program started
// without one (Windows) writes nothing.
void writeStandardError(const std::string& text);

// The file standard output writes to; unknown for a terminal, pipe or none.
FileIdentity standardOutputIdentity();

// Whether standard output, standard error is a terminal (a console).
bool standardOutputIsTerminal();
bool standardErrorIsTerminal();
// The width of the terminal standard error shows on; 0 when unknown.
std::size_t terminalColumns();

}  // namespace vorlan::platform
