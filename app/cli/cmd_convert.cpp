// vorlan-cli convert: loads each INPUT as the window's open does, converts it
// under the mode and writes the output document as Save does, the name's
// extension forced to ".obj".
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "convert/conversion.h"
#include "convert/error.h"
#include "convert/line_list.h"
#include "convert/number.h"
#include "convert/source_document.h"
#include "convert/text.h"

namespace vorlan::cli {

namespace {

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void writeToStandardOutput(const LineList& lines) {
    std::string bytes;
    encodeTextLines(lines, bytes);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        throw StreamWriteError("Stream write error");
}

int runConvert(const ParsedArgs& args) {
    const int mode = args.mode();
    const auto output = args.value("-o");
    if (!output) throw UsageError("missing -o OUTPUT");
    if (output->empty()) throw UsageError("-o needs a file name, a folder ending in '/', or '-'");
    if (args.positionals.empty()) throw UsageError("missing INPUT");
    const bool intoFolder = output->back() == '/';
    if (args.positionals.size() > 1 && !intoFolder)
        throw UsageError("several inputs need -o DIR/ (a folder name ending in '/')");

    const NumberFormat format;
    int status = 0;
    for (const auto& input : args.positionals) {
        // An error of one input is reported and the others are still converted.
        try {
            const std::string fileName = ExpandFileName(input);
            LineList source;
            TextReadNotes notes;
            LoadSourceDocument(source, fileName, &notes);
            for (const std::string& warning : readWarnings(fileName, notes)) std::cerr << "warning: " << warning << "\n";
            LineList converted;
            TransformSettings settings;
            ConvertDocument(mode, source, converted, format, settings);
            if (*output == "-") {
                writeToStandardOutput(converted);
                continue;
            }
            const std::string target = intoFolder ? ExpandFileName(*output + ChangeFileExt(baseName(fileName), ".obj"))
                                                  : ChangeFileExt(ExpandFileName(*output), ".obj");
            WriteTextLines(converted, target);
        } catch (const StreamWriteError& error) {
            // The window's "Stream write error" says neither which file nor why.
            if (error.file.empty())
                std::cerr << error.what() << "\n";
            else
                std::cerr << "Cannot write file \"" << error.file << "\". " << std::strerror(error.reason) << "\n";
            status = 1;
        } catch (const Error& error) {
            std::cerr << error.what() << "\n";
            status = 1;
        }
    }
    return status;
}

const Registrar registrar({
    "convert",
    "[--mode N] INPUT... -o OUTPUT",
    "Converts INPUT under mode N and writes it as Save does (extension .obj); "
    "several INPUTs need -o DIR/, '-o -' writes to standard output.",
    {
        {"--mode", "N", "conversion mode 0..7 (default 0), see 'vorlan-cli modes'"},
        {"-o", "OUTPUT", "output file, folder ending in '/', or '-' for standard output"},
    },
    runConvert,
});

}  // namespace

}  // namespace vorlan::cli
