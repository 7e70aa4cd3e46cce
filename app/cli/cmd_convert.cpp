// vorlan-cli convert: loads each INPUT as the window's open does, converts it
// under the mode and writes the output document as Save does, the name's
// extension forced to ".obj". One file is rewritten on every core; several
// files are shared out, one file to a core.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/progress.h"
#include "convert/conversion.h"
#include "convert/conversion_text.h"
#include "convert/error.h"
#include "convert/line_list.h"
#include "convert/number.h"
#include "convert/source_document.h"
#include "convert/text.h"
#include "convert/text_chunks.h"
#include "platform/console.h"
#include "platform/path.h"

namespace vorlan::cli {

namespace {

std::string baseName(const std::string& path) { return path.substr(extractFilePath(path).size()); }

// "DIR/" (Windows also "DIR\\"): a folder the outputs go into.
bool namesFolder(const std::string& output) {
    return output.back() == '/' || (output.back() != ':' && platform::pathDelimiters().find(output.back()) != std::string_view::npos);
}

struct Job {
    int mode = 0;
    std::string output;
    bool intoFolder = false;
    ProgressLine* progress = nullptr;
};

// Converts one input; `threads` rewrite its lines (0: one per core). What the
// read found that the document does not show goes into `warnings`.
void convertFile(const Job& job, const std::string& input, unsigned threads, std::vector<std::string>& warnings) {
    const std::string fileName = expandFileName(input);
    const bool toStdout = job.output == "-";
    const std::string target = toStdout ? std::string()
                               : job.intoFolder ? expandFileName(job.output + changeFileExt(baseName(fileName), ".obj"))
                                                : changeFileExt(expandFileName(job.output), ".obj");
    const NumberFormat format;
    TransformSettings settings;
    // The text is written as it is made: it never sits whole in memory.
    const TextSink toStandardOutput = [](std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
            throw writeError();
    };
    auto write = [&](const TextProducer& uncounted) {
        const TextProducer produce = job.progress ? job.progress->counting(uncounted) : uncounted;
        if (!toStdout) return writeTextFile(target, produce);
        produce(toStandardOutput);
        if (std::fflush(stdout) != 0) throw writeError();
    };

    // Most files are read piece by piece while the pieces read before are
    // converted and written. Standard output appending to the input itself
    // would feed the read without end: that input is read whole first.
    std::unique_ptr<TextChunkReader> reader = TextChunkReader::open(fileName);
    if (reader && toStdout && reader->sameFileAs(platform::standardOutputIdentity())) reader.reset();
    if (reader) {
        try {
            write([&](const TextSink& sink) { writeConvertedFile(job.mode, *reader, format, settings, sink, threads); });
        } catch (...) {
            // Reported as if the whole file had been read before the writing
            // began: a read error of the rest comes first, and what the read
            // found is told either way.
            reader->finish();
            warnings = readWarnings(fileName, reader->notes());
            throw;
        }
        warnings = readWarnings(fileName, reader->notes());
        return;
    }

    LineList source;
    TextReadNotes notes;
    loadSourceDocument(source, fileName, &notes);
    warnings = readWarnings(fileName, notes);
    write([&](const TextSink& sink) { writeConvertedText(job.mode, source, format, settings, sink, threads); });
}

// What one input has to say on standard error: its warnings, then its error.
struct Outcome {
    std::vector<std::string> warnings;
    std::exception_ptr error;
};

// The program's own errors end this input only; others (out of memory) pass on.
Outcome convertReporting(const Job& job, const std::string& input, unsigned threads) {
    Outcome outcome;
    try {
        convertFile(job, input, threads, outcome.warnings);
    } catch (const Error&) {
        outcome.error = std::current_exception();
    }
    return outcome;
}

// Says what the input had to say, the progress line held off; true when it failed.
bool reportOutcome(const Outcome& outcome, ProgressLine& progress) {
    return progress.aside([&] {
        for (const std::string& warning : outcome.warnings) printWarning(warning);
        if (!outcome.error) return false;
        try {
            std::rethrow_exception(outcome.error);
        } catch (const Error& error) {
            printError(error);
        }
        return true;
    });
}

unsigned parseJobs(const ParsedArgs& args) {
    const auto text = args.value("--jobs");
    if (!text) return std::max(1u, std::thread::hardware_concurrency());
    unsigned jobs = 0;
    if (!parseWhole(*text, jobs) || jobs < 1)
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
    job.intoFolder = namesFolder(*output);
    if (args.positionals.size() > 1 && !job.intoFolder)
        throw UsageError("several inputs need -o DIR/ (a folder name ending in '/')");
    const unsigned jobs = parseJobs(args);
    const auto& inputs = args.positionals;
    ProgressLine progress(inputs.size(), ProgressLine::wanted(args.has("--quiet") || args.has("-q"), *output == "-"));
    job.progress = &progress;

    if (inputs.size() == 1 || jobs == 1) {
        // An error of one input is reported and the others are still converted.
        int status = 0;
        for (const auto& input : inputs) {
            const Outcome outcome = convertReporting(job, input, inputs.size() == 1 ? jobs : 1);
            progress.fileDone();
            if (reportOutcome(outcome, progress)) status = 1;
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
                progress.fileDone();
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
        if (reportOutcome(outcome, progress)) status = 1;
    }
    return status;
}

const Registrar registrar({
    "convert",
    "[--mode N] [--jobs N] [--quiet] INPUT... -o OUTPUT",
    "Converts INPUT under mode N and writes it as Save does (extension .obj); "
    "several INPUTs need -o DIR/, '-o -' writes to standard output.",
    {
        {"--mode", "N", "conversion mode 0..7 (default 0), see 'vorlan-cli modes'"},
        {"--jobs", "N", "files converted at once, or threads for one file (default: one per core)"},
        {"-o", "OUTPUT", "output file, folder ending in '/', or '-' for standard output"},
        {"--quiet", "", "no progress line on a terminal (shown for several files or a slow one)"},
        {"-q", "", "the same as --quiet"},
    },
    runConvert,
});

}  // namespace

}  // namespace vorlan::cli
