// vorlan-cli convert: loads each INPUT as the window's open does, converts it
// under the mode and writes the output document as Save does, the name's
// extension forced to ".obj". One file is rewritten on every core; several
// files are shared out, one file to a core.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/cli.h"
#include "convert/conversion.h"
#include "convert/conversion_text.h"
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

struct Job {
    int mode = 0;
    std::string output;
    bool intoFolder = false;
};

// Converts one input; `threads` rewrite its lines (0: one per core). What the
// read found that the document does not show goes into `warnings`.
void convertFile(const Job& job, const std::string& input, unsigned threads, std::vector<std::string>& warnings) {
    const std::string fileName = ExpandFileName(input);
    LineList source;
    TextReadNotes notes;
    LoadSourceDocument(source, fileName, &notes);
    warnings = readWarnings(fileName, notes);
    const NumberFormat format;
    TransformSettings settings;
    // The text is written as it is made: it never sits whole in memory.
    if (job.output == "-") {
        writeConvertedText(job.mode, source, format, settings, [](std::string_view bytes) {
            if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
                throw StreamWriteError("Stream write error");
        }, threads);
        if (std::fflush(stdout) != 0) throw StreamWriteError("Stream write error");
        return;
    }
    const std::string target = job.intoFolder ? ExpandFileName(job.output + ChangeFileExt(baseName(fileName), ".obj"))
                                              : ChangeFileExt(ExpandFileName(job.output), ".obj");
    writeTextFile(target, [&](const TextSink& sink) {
        writeConvertedText(job.mode, source, format, settings, sink, threads);
    });
}

// What one input has to say on standard error: its warnings, then its error.
struct Outcome {
    std::string text;
    bool failed = false;
};

// Errors other than the program's own (out of memory) pass on.
Outcome convertReporting(const Job& job, const std::string& input, unsigned threads) {
    std::vector<std::string> warnings;
    Outcome outcome;
    try {
        convertFile(job, input, threads, warnings);
    } catch (const StreamWriteError& error) {
        // The window's "Stream write error" says neither which file nor why.
        outcome.failed = true;
        outcome.text = error.file.empty() ? std::string(error.what())
                                          : "Cannot write file \"" + error.file + "\". " + std::strerror(error.reason);
    } catch (const Error& error) {
        outcome.failed = true;
        outcome.text = error.what();
    }
    std::string said;
    for (const std::string& warning : warnings) said += "warning: " + warning + "\n";
    if (outcome.failed) said += outcome.text + "\n";
    outcome.text = said;
    return outcome;
}

unsigned parseJobs(const ParsedArgs& args) {
    const auto text = args.value("--jobs");
    if (!text) return std::max(1u, std::thread::hardware_concurrency());
    unsigned jobs = 0;
    const auto result = std::from_chars(text->data(), text->data() + text->size(), jobs);
    if (result.ec != std::errc() || result.ptr != text->data() + text->size() || jobs < 1)
        throw UsageError("jobs must be a whole number of at least 1, not '" + *text + "'");
    return jobs;
}

int runConvert(const ParsedArgs& args) {
    Job job;
    job.mode = args.mode();
    const auto output = args.value("-o");
    if (!output) throw UsageError("missing -o OUTPUT");
    if (output->empty()) throw UsageError("-o needs a file name, a folder ending in '/', or '-'");
    if (args.positionals.empty()) throw UsageError("missing INPUT");
    job.output = *output;
    job.intoFolder = output->back() == '/';
    if (args.positionals.size() > 1 && !job.intoFolder)
        throw UsageError("several inputs need -o DIR/ (a folder name ending in '/')");
    const unsigned jobs = parseJobs(args);
    const auto& inputs = args.positionals;

    if (inputs.size() == 1 || jobs == 1) {
        // An error of one input is reported and the others are still converted.
        int status = 0;
        for (const auto& input : inputs) {
            const Outcome outcome = convertReporting(job, input, inputs.size() == 1 ? jobs : 1);
            std::cerr << outcome.text;
            if (outcome.failed) status = 1;
        }
        return status;
    }

    // One worker per core, each converting whole files on its own; the
    // results are reported in input order as they become known.
    std::vector<std::promise<Outcome>> results(inputs.size());
    std::vector<std::future<Outcome>> reports;
    for (auto& result : results) reports.push_back(result.get_future());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        for (std::size_t i; !stop && (i = next++) < inputs.size();) {
            try {
                results[i].set_value(convertReporting(job, inputs[i], 1));
            } catch (...) {
                results[i].set_exception(std::current_exception());
            }
        }
    };
    std::vector<std::jthread> workers;
    for (unsigned i = 0; i < std::min<std::size_t>(jobs, inputs.size()); ++i) workers.emplace_back(work);
    int status = 0;
    for (auto& report : reports) {
        Outcome outcome;
        try {
            outcome = report.get();
        } catch (...) {
            // As a single thread would: the run ends at this input.
            stop = true;
            for (auto& worker : workers) worker.join();
            throw;
        }
        std::cerr << outcome.text;
        if (outcome.failed) status = 1;
    }
    return status;
}

const Registrar registrar({
    "convert",
    "[--mode N] [--jobs N] INPUT... -o OUTPUT",
    "Converts INPUT under mode N and writes it as Save does (extension .obj); "
    "several INPUTs need -o DIR/, '-o -' writes to standard output.",
    {
        {"--mode", "N", "conversion mode 0..7 (default 0), see 'vorlan-cli modes'"},
        {"--jobs", "N", "files converted at once, or threads for one file (default: one per core)"},
        {"-o", "OUTPUT", "output file, folder ending in '/', or '-' for standard output"},
    },
    runConvert,
});

}  // namespace

}  // namespace vorlan::cli
