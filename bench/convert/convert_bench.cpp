// The conversion core against the alternatives, in one run, on a generated OBJ
// of about 240 MB (2M v, 2M vt, 2M vn lines and 1M faces, seeded):
//   - the whole conversion as `vorlan-cli convert --mode 4` does it;
//   - the physical limit: reading the file whole and writing the same bytes;
//   - the straightforward alternative: std::getline, strtod, snprintf("%.8f");
//   - parseNumber and formatNumber alone against strtold and snprintf("%.8Lf").
// Prints the ratios at the end. `bench_convert --generate FILE` only writes the
// input (used by peak_memory.sh).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/number.h"
#include "convert/source_document.h"
#include "convert/text.h"

namespace {

// Writes the whole model in file order: positions, texture coordinates, normals, then faces. The
// generator's seed is fixed, so repeated runs of one build convert the same input. A path that
// cannot be opened ends the process, so callers need no failure path.
void generateModel(const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::mt19937_64 random(240);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::fprintf(out, "# generated benchmark model\nmtllib model.mtl\no model\n");
    constexpr int kVertices = 2000000;
    for (int i = 0; i < kVertices; ++i)
        std::fprintf(out, "v %.6f %.6f %.6f\n", coordinate(random), coordinate(random), coordinate(random));
    for (int i = 0; i < kVertices; ++i) std::fprintf(out, "vt %.6f %.6f\n", unit(random), unit(random));
    for (int i = 0; i < kVertices; ++i) {
        double x = coordinate(random), y = coordinate(random), z = coordinate(random);
        // The small addend keeps the divisions below finite even if all three draws are zero; at
        // ordinary lengths it vanishes in the six printed decimals.
        const double length = std::sqrt(x * x + y * y + z * z) + 1e-9;
        std::fprintf(out, "vn %.6f %.6f %.6f\n", x / length, y / length, z / length);
    }
    std::fprintf(out, "usemtl skin\n");
    for (int i = 0; i < kVertices / 2; ++i) {
        // OBJ indices start at 1: the remainder lies in 0..1999999, so the sum lies in 1..2000000
        // and names an existing line. Two corners may coincide, which gives a degenerate but
        // well-formed face.
        int a = static_cast<int>(random() % kVertices) + 1, b = static_cast<int>(random() % kVertices) + 1,
            c = static_cast<int>(random() % kVertices) + 1;
        // Each corner uses one index for position, texture coordinate and normal. That is valid
        // only because the three loops above write the same number of lines.
        std::fprintf(out, "f %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c);
    }
    std::fclose(out);
}

// Tells main whether there is a folder to delete. Asking input() instead would generate the whole
// model just to remove it, for instance when a filter ran only the number benchmarks.
bool inputMade = false;

struct Input {
    std::string folder;
    std::string model;
    std::string output;
    double megabytes = 0;
};

// The first call creates the folder and the model, and later calls return the same object. The
// file benchmarks call it ahead of their timed loops, so generation is not part of any measured
// time.
const Input& input() {
    static const Input value = [] {
        Input in;
        std::string pattern = (std::filesystem::temp_directory_path() / "vorlan-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the string itself, so from here on pattern
        // holds the name of the real folder.
        if (::mkdtemp(pattern.data()) == nullptr) std::exit(1);
        in.folder = pattern + "/";
        in.model = in.folder + "model.obj";
        in.output = in.folder + "converted.obj";
        generateModel(in.model);
        // Decimal megabytes (1e6 bytes), the unit behind the MB/s counter.
        in.megabytes = static_cast<double>(std::filesystem::file_size(in.model)) / 1e6;
        std::fprintf(stderr, "input: %s, %.1f MB\n", in.model.c_str(), in.megabytes);
        inputMade = true;
        return in;
    }();
    return value;
}

// Hands the library the total megabytes processed; the rate flag divides them by the measured
// time. One iteration over 240 MB in 0.5 s shows as 480 MB/s.
void setThroughput(benchmark::State& state) {
    state.counters["MB/s"] = benchmark::Counter(input().megabytes * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

// What `vorlan-cli convert --mode 4 model.obj -o converted.obj` does.
void wholeConversion(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        // Both line lists are made and destroyed inside the loop, so allocating and freeing the
        // document count towards the time, as in the alternatives below.
        vorlan::LineList source;
        vorlan::loadSourceDocument(source, in.model);
        vorlan::LineList output;
        vorlan::TransformSettings settings;
        vorlan::convertDocument(4, source, output, vorlan::NumberFormat(), settings);
        vorlan::writeTextLines(output, in.output);
    }
    setThroughput(state);
}

// The physical limit: the file read whole into fresh memory and the same bytes written.
void rawReadWrite(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        const int fd = ::open(in.model.c_str(), O_RDONLY);
        struct stat info {};
        ::fstat(fd, &info);
        // Plain new char[] leaves the bytes uninitialised, so read is the first to touch them. A
        // zeroing allocation would add a pass over the memory that does not belong to the limit
        // being measured.
        std::unique_ptr<char[]> bytes(new char[static_cast<std::size_t>(info.st_size)]);
        std::size_t done = 0;
        // One read may return less than was asked for, so the loop continues from done until the
        // file is complete. An error or an early end stops it, and only the bytes received are
        // written.
        while (done < static_cast<std::size_t>(info.st_size)) {
            const ssize_t n = ::read(fd, bytes.get() + done, static_cast<std::size_t>(info.st_size) - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        const int out = ::open(in.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (std::size_t written = 0; written < done;) {
            const ssize_t n = ::write(out, bytes.get() + written, done - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(out);
        benchmark::DoNotOptimize(bytes.get());
    }
    setThroughput(state);
}

// What a developer would write first: getline, strtod and snprintf("%.8f").
void straightforward(benchmark::State& state) {
    const auto& in = input();
    for (auto _ : state) {
        std::ifstream file(in.model, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line)) {
            for (char& c : line)
                if (c == '\t') c = ' ';
            // Trims spaces and carriage returns at both ends. After the tab replacement, "v\t1 2
            // 3\r" gives first 0 and last 6, hence "v 1 2 3". A blank line finds no such character
            // and becomes empty, avoiding substr with npos.
            const auto first = line.find_first_not_of(" \r");
            const auto last = line.find_last_not_of(" \r");
            line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test; "vt" and "vn" lines fail it on their second character.
            if (line.rfind("v ", 0) == 0) {
                char* p = line.data() + 2;
                // Each strtod moves p past the number it read, and the declarations are evaluated
                // left to right, so x, y and z follow the line's order. The output order y z x is
                // the one mode 4 produces.
                const double x = std::strtod(p, &p), y = std::strtod(p, &p), z = std::strtod(p, &p);
                char text[128];
                std::snprintf(text, sizeof text, "v %.8f %.8f %.8f", y, z, x);
                line = text;
            }
            lines.push_back(line);
        }
        std::ofstream out(in.output, std::ios::binary);
        for (const auto& l : lines) out << l << "\r\n";
    }
    setThroughput(state);
}

// Makes a million texts shaped like the model's coordinates. The fixed seed gives parseNumber and
// strtold identical inputs although each benchmark holds its own copy.
std::vector<std::string> numberTexts() {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::vector<std::string> texts;
    for (int i = 0; i < 1000000; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", coordinate(random));
        texts.emplace_back(text);
    }
    return texts;
}

void parseNumberAlone(benchmark::State& state) {
    // Static because the function runs again for every repetition; the texts are built once,
    // before the timed loop.
    static const auto texts = numberTexts();
    const vorlan::NumberFormat format;
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(vorlan::parseNumber(text, format));
    // The rate flag gives numbers per second and the invert flag turns that into time per number:
    // 3 million numbers in 0.15 s come out as 50 ns.
    state.counters["ns/number"] = benchmark::Counter(static_cast<double>(texts.size()) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void viaStrtold(benchmark::State& state) {
    static const auto texts = numberTexts();
    for (auto _ : state)
        for (const auto& text : texts) benchmark::DoNotOptimize(std::strtold(text.c_str(), nullptr));
    state.counters["ns/number"] = benchmark::Counter(static_cast<double>(texts.size()) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The values are doubles widened to long double, so they carry no more than a double's precision.
// Both formatting benchmarks get the same sequence from the fixed seed.
std::vector<long double> numberValues() {
    std::mt19937_64 random(8);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::vector<long double> values;
    for (int i = 0; i < 1000000; ++i) values.push_back(static_cast<double>(coordinate(random)));
    return values;
}

void formatNumberAlone(benchmark::State& state) {
    static const auto values = numberValues();
    const vorlan::NumberFormat format;
    std::string text;
    for (auto _ : state) {
        for (const long double value : values) {
            // Clearing keeps the string's capacity, so after the first few numbers the loop
            // measures formatting rather than allocation.
            text.clear();
            vorlan::appendNumber(text, value, format);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.counters["ns/number"] = benchmark::Counter(static_cast<double>(values.size()) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void snprintfLf(benchmark::State& state) {
    static const auto values = numberValues();
    char text[64];
    for (auto _ : state) {
        for (const long double value : values) {
            std::snprintf(text, sizeof text, "%.8Lf", value);
            benchmark::DoNotOptimize(text);
        }
    }
    state.counters["ns/number"] = benchmark::Counter(static_cast<double>(values.size()) * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints through the base class, then keeps only the "min" aggregate of runs without an error.
    // The key is the bare function name, without the suffixes for iterations and repetitions, so
    // main can look results up by the names used at registration.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min" && !run.error_occurred)
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    // The values are in each benchmark's display unit, milliseconds for all those registered
    // below. The unit cancels in a ratio, so a benchmark registered with another unit would
    // distort its ratios.
    std::map<std::string, double> seconds;
};

}  // namespace

// The machine is shared: every figure is the fastest of several runs, which is
// the least disturbed one, and the ratios compare those.
double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// Each repetition converts the file once, and "min" keeps the fastest of five. Real time is used
// because waiting for the disk would not show up in CPU time.
BENCHMARK(wholeConversion)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()
    ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(rawReadWrite)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()
    ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(straightforward)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()
    ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
// A single iteration already handles a million numbers, so three are enough.
BENCHMARK(parseNumberAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(viaStrtold)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(formatNumberAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(snprintfLf)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);

// On these machines the first touch of memory the system has never handed out
// is slow, and memory freed by one benchmark is fast for the next. Touching a
// few gigabytes once before measuring gives every alternative the same start.
void warmUpMemory() {
    // The cast comes before the shift because 3 << 30 does not fit in a 32-bit int.
    constexpr std::size_t kBytes = std::size_t(3) << 30;
    void* memory = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // Warming up is optional: without the mapping the benchmarks still run, only with a less even
    // start.
    if (memory == MAP_FAILED) return;
    ::madvise(memory, kBytes, MADV_HUGEPAGE);
    // Writing makes the system back every page with real memory; merely reading could be served
    // from a shared zero page.
    std::memset(memory, 1, kBytes);
    ::munmap(memory, kBytes);
}

int main(int argc, char** argv) {
    // Handled before the library sees the arguments, so this mode neither warms up memory nor runs
    // a benchmark.
    if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) {
        generateModel(argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    warmUpMemory();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints a's time over b's: 2000 ms against 400 ms gives 5.00x. The count checks skip a pair
    // when a filter left one out; indexing alone would insert a zero and divide by it.
    auto ratio = [&](const char* what, const char* a, const char* b) {
        if (reporter.seconds.count(a) && reporter.seconds.count(b))
            std::printf("%-58s %6.2fx\n", what, reporter.seconds[a] / reporter.seconds[b]);
    };
    std::printf("\nratios (fastest run / fastest run)\n");
    // The targets are only printed beside the figures; missing one does not change the exit
    // status.
    ratio("straightforward / whole conversion (target >= 5)", "straightforward", "wholeConversion");
    ratio("whole conversion / raw read+write (target <= 3)", "wholeConversion", "rawReadWrite");
    ratio("strtold / parseNumber", "viaStrtold", "parseNumberAlone");
    ratio("snprintf(\"%.8Lf\") / formatNumber", "snprintfLf", "formatNumberAlone");
    // Removes the model and the converted output together, since both live in the temporary
    // folder.
    if (inputMade) std::filesystem::remove_all(input().folder);
    benchmark::Shutdown();
    return 0;
}
