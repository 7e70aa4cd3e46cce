// vorlan-cli modes: the mode selector's entries, one per line, INDEX<TAB>CAPTION.
#include <cstdio>

#include "app/cli/cli.h"
#include "convert/conversion.h"

namespace vorlan::cli {

namespace {

// Takes no arguments: a positional raises UsageError before a line is printed.
int runModes(const ParsedArgs& args) {
    if (!args.positionals.empty()) throw UsageError("unexpected argument '" + args.positionals.front() + "'");
    for (int mode = 0; mode < kConversionModeCount; ++mode) {
        const auto caption = kConversionModes[static_cast<std::size_t>(mode)].caption;
        // The caption goes out by its length, so it need not end in a null byte; printf takes that
        // length as an int.
        std::printf("%d\t%.*s\n", mode, static_cast<int>(caption.size()), caption.data());
    }
    // The flush brings a failed write of buffered output into the exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const Registrar registrar({
    "modes",
    "",
    "Lists the eight conversion modes as INDEX<TAB>CAPTION.",
    {},
    runModes,
});

}  // namespace

}  // namespace vorlan::cli
