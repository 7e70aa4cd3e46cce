/*
 * Passes arguments and standard error text through as they are and answers questions about the
 * standard streams from their descriptors.
 */
#include "platform/console.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace vorlan::platform {

std::vector<std::string> programArguments(int argc, char** argv) { return {argv, argv + argc}; }

void useBinaryStandardStreams() {}

void writeStandardError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

FileIdentity standardOutputIdentity() {
    struct stat info {};
    // A terminal, pipe or closed descriptor leaves here with `known` false.
    if (::fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return {true, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

std::size_t terminalColumns() {
    winsize size{};
    // A terminal may report 0 columns, which reaches the caller as unknown.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_col;
    return 0;
}

}  // namespace vorlan::platform
