// Reads about two million vertices of seeded OBJ text (v, vt, vn, quad faces
// v/vt/vn) from memory: our reader into the mesh, tinyobjloader, and a plain
// std::istringstream reader. Prints MB/s, the ratios, and the bytes per vertex
// of our mesh and of tinyobjloader's result.
//   bench_obj_reader [--vertices=N] [google benchmark options]
#include <benchmark/benchmark.h>
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "convert/stream.h"
#include "model/base_mesh.h"
#include "model/mesh.h"

namespace {

std::size_t g_vertices = 2'000'000;
std::string g_text;
std::size_t g_gridVertices = 0;

void generate() {
    // The side is the largest whole number whose square does not exceed g_vertices, and 2 at the
    // least, so the divisions by side - 1 below never divide by zero. The default 2,000,000 gives
    // side 1414, as 1415 squared is 2,002,225, and g_gridVertices 1,999,396.
    std::size_t side = 2;
    while ((side + 1) * (side + 1) <= g_vertices) ++side;
    g_gridVertices = side * side;
    // The fixed seed makes runs of one build read the same text, so their figures can be compared.
    std::mt19937 random(20261215);
    std::uniform_real_distribution<float> jitter(-0.25f, 0.25f);
    char line[160];
    // An estimate of the four lines that belong to a vertex, not a limit: append still grows the
    // string if it falls short.
    g_text.reserve(g_gridVertices * 180);
    g_text += "# seeded grid of " + std::to_string(side) + " x " + std::to_string(side) + " vertices\n";
    for (std::size_t j = 0; j < side; ++j)
        for (std::size_t i = 0; i < side; ++i) {
            // snprintf is an argument of append, so it has filled the buffer and returned the
            // length before append copies from it. The jitter of up to 0.25 is much wider than the
            // 0.01 grid step, which varies the digits the readers must parse.
            g_text.append(line, std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", i * 0.01 + jitter(random),
                                              j * 0.01 + jitter(random), jitter(random)));
        }
    for (std::size_t j = 0; j < side; ++j)
        for (std::size_t i = 0; i < side; ++i)
            g_text.append(line, std::snprintf(line, sizeof line, "vt %.6f %.6f\n", double(i) / (side - 1),
                                              double(j) / (side - 1)));
    // One normal per vertex, in the same number as the positions and texture coordinates, lets a
    // face corner below use a single index for all three.
    for (std::size_t k = 0; k < g_gridVertices; ++k) {
        const float x = jitter(random), y = jitter(random);
        g_text.append(line, std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", x, y, 1.0));
    }
    g_text += "g grid\nusemtl surface\n";
    for (std::size_t j = 0; j + 1 < side; ++j)
        for (std::size_t i = 0; i + 1 < side; ++i) {
            // OBJ indices count from 1, hence the + 1. The corners run round the quad: with side
            // 3, the first one has a = 1, b = 2, c = 5, d = 4. The loops stop one short of the
            // last row and column, where no further neighbour exists.
            const std::size_t a = j * side + i + 1, b = a + 1, c = a + side + 1, d = a + side;
            g_text.append(line, std::snprintf(line, sizeof line, "f %zu/%zu/%zu %zu/%zu/%zu %zu/%zu/%zu %zu/%zu/%zu\n",
                                              a, a, a, b, b, b, c, c, c, d, d, d));
        }
}

// An istream over the text without copying it.
struct MemoryBuffer : std::streambuf {
    // setg takes a non-const pointer, but only the get area is set, so reading never writes to the
    // text. The string must outlive the buffer and stay unchanged, as the buffer keeps pointers
    // into it. When the area is used up, the base class reports the end of the input.
    explicit MemoryBuffer(const std::string& text) {
        char* p = const_cast<char*>(text.data());
        setg(p, p, p + text.size());
    }
};

// Counts the capacity rather than the size, so the slack left by a growing list is part of the
// result's cost.
template <class T>
std::size_t bytes(const std::vector<T>& v) { return v.capacity() * sizeof(T); }

// Adds up the capacity of the lists of one mesh object, with the index and polygon size entries of
// its face groups taken as four bytes. The cast to a reference throws std::bad_cast if a group is
// of another type.
std::size_t meshBytes(const vorlan::model::MeshObject& m) {
    std::size_t total = (m.positions.capacity() + m.normals.capacity()) * sizeof(vorlan::model::Vector3f) +
                        m.texCoords.capacity() * sizeof(vorlan::model::TexPoint);
    for (std::size_t g = 0; g < m.faceGroups.count(); ++g) {
        const auto& fg = dynamic_cast<const vorlan::model::ObjFaceGroup&>(m.faceGroups[g]);
        total += (fg.vertexIndices.capacity() + fg.normalIndices.capacity() + fg.texCoordIndices.capacity() +
                  fg.polygonSizes().capacity()) * 4;
    }
    return total;
}

// The counterpart of meshBytes for tinyobjloader's result. It covers the element storage of the
// listed vectors; what a tag holds on the heap itself, and the shape names, are not added.
std::size_t tinyobjBytes(const tinyobj::attrib_t& a, const std::vector<tinyobj::shape_t>& shapes) {
    std::size_t total = bytes(a.vertices) + bytes(a.vertex_weights) + bytes(a.normals) + bytes(a.texcoords) +
                        bytes(a.texcoord_ws) + bytes(a.colors) + bytes(a.skin_weights);
    for (const auto& s : shapes)
        total += bytes(s.mesh.indices) + bytes(s.mesh.num_face_vertices) + bytes(s.mesh.material_ids) +
                 bytes(s.mesh.smoothing_group_ids) + bytes(s.mesh.tags) + bytes(s.lines.indices) +
                 bytes(s.points.indices);
    return total;
}

// Set by the two readers in every iteration, so the last one stands. They stay 0 if a reader did
// not run, and main then leaves out the line on memory.
double g_oursBytesPerVertex = 0, g_tinyobjBytesPerVertex = 0;

// The stream is filled once, before the timed loop, so copying the text is not measured; each
// iteration rewinds it and reads into a new mesh.
void readByVorlan(benchmark::State& state) {
    vorlan::MemoryStream stream;
    stream.write(g_text.data(), g_text.size());
    for (auto _ : state) {
        stream.setPosition(0);
        auto mesh = std::make_unique<vorlan::model::BaseMesh>();
        mesh->loadMeshFromStream("dummy.obj", stream);
        benchmark::DoNotOptimize(mesh->meshObjects()[0].positions.data());
        // Counting the bytes and freeing the mesh are kept out of the time. The explicit reset
        // matters: left to the end of the scope, the mesh would be destroyed after timing resumes.
        state.PauseTiming();
        g_oursBytesPerVertex = double(meshBytes(mesh->meshObjects()[0])) / g_gridVertices;
        mesh.reset();
        state.ResumeTiming();
    }
    // Every iteration reads the whole text, so the total is the iterations times its size; the
    // library derives bytes per second from it.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_text.size()));
}

// The stream buffer is made anew in each iteration, which costs little as it copies nothing. The
// last argument of LoadObj turns triangulation off, so the quads stay quads as in the text.
void readByTinyobjloader(benchmark::State& state) {
    for (auto _ : state) {
        MemoryBuffer buffer(g_text);
        std::istream in(&buffer);
        // Held by pointer so that both results can be freed while the timer is paused.
        auto attrib = std::make_unique<tinyobj::attrib_t>();
        auto shapes = std::make_unique<std::vector<tinyobj::shape_t>>();
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        // No material library is read: the reader gets no MaterialReader.
        if (!tinyobj::LoadObj(attrib.get(), shapes.get(), &materials, &warn, &err, &in, nullptr, false))
            state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(attrib->vertices.data());
        state.PauseTiming();
        g_tinyobjBytesPerVertex = double(tinyobjBytes(*attrib, *shapes)) / g_gridVertices;
        attrib.reset();
        shapes.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_text.size()));
}

// What one writes first: getline, then a std::istringstream per line.
struct PlainMesh {
    // Flat lists: three floats for a position or normal, two for a texture coordinate.
    std::vector<float> positions, texcoords, normals;
    std::vector<int> corners;  // v, vt, vn per corner
    std::vector<int> faceSizes;
};

void readByIstringstream(benchmark::State& state) {
    for (auto _ : state) {
        MemoryBuffer buffer(g_text);
        std::istream in(&buffer);
        auto mesh = std::make_unique<PlainMesh>();
        // Declared outside the line loop so that their storage is reused; the std::istringstream
        // is still built for every line.
        std::string line, keyword, corner;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            // A line without a keyword is blank. Comments and the g and usemtl lines do yield a
            // keyword, but match no branch below and are dropped.
            if (!(fields >> keyword)) continue;
            if (keyword == "v" || keyword == "vn") {
                float x = 0, y = 0, z = 0;
                fields >> x >> y >> z;
                auto& list = keyword == "v" ? mesh->positions : mesh->normals;
                list.insert(list.end(), {x, y, z});
            } else if (keyword == "vt") {
                float u = 0, v = 0;
                fields >> u >> v;
                mesh->texcoords.insert(mesh->texcoords.end(), {u, v});
            } else if (keyword == "f") {
                int size = 0;
                while (fields >> corner) {
                    // Turns the 1-based indices into 0-based ones: "5/5/5" becomes 4, 4, 4. An
                    // index that sscanf does not reach stays 0 and is stored as -1, so "5" alone
                    // becomes 4, -1, -1.
                    int v = 0, t = 0, n = 0;
                    std::sscanf(corner.c_str(), "%d/%d/%d", &v, &t, &n);
                    mesh->corners.insert(mesh->corners.end(), {v - 1, t - 1, n - 1});
                    ++size;
                }
                // The corners of all faces lie in one list, so the sizes are needed to tell where
                // a face ends.
                mesh->faceSizes.push_back(size);
            }
        }
        benchmark::DoNotOptimize(mesh->positions.data());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_text.size()));
}

// Collects each benchmark's wall and CPU seconds per iteration for the ratios.
// The machine is shared, so both are printed: CPU time is the steadier one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::pair<double, double>> seconds;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Skips aggregates such as the mean or median of repetitions. With repetitions, the
            // last run of a name replaces the earlier ones.
            if (run.run_type != Run::RT_Iteration) continue;
            // A fixed iteration count is appended to the name, as in
            // "read/vorlan_mesh/iterations:3". Cutting it off leaves the name main looks up;
            // without the suffix, find returns npos and the whole name is kept.
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find("/iterations"));
            // The accumulated times are seconds over all iterations: 1.5 s in 3 iterations is
            // stored as 0.5.
            seconds[name] = {run.real_accumulated_time / double(run.iterations),
                             run.cpu_accumulated_time / double(run.iterations)};
        }
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
};

// Takes seconds per iteration, where 0 means the benchmark did not run: without ours nothing is
// printed, and without one of the others its speed shows as 0 and its ratio is left out. A ratio
// is their time over ours, so 1.25 s against 0.5 s prints 2.50x.
void printRatios(const char* what, double ours, double tiny, double plain) {
    if (ours <= 0) return;
    const double mb = g_text.size() / 1e6;
    std::printf("%s: MB/s vorlan %.0f, tinyobjloader %.0f, istringstream %.0f", what, mb / ours,
                tiny > 0 ? mb / tiny : 0.0, plain > 0 ? mb / plain : 0.0);
    if (tiny > 0) std::printf("; vorlan/tinyobjloader %.2fx (target >= 2x)", tiny / ours);
    if (plain > 0) std::printf("; vorlan/istringstream %.2fx", plain / ours);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        // Our own option is taken out here, and the remaining arguments, the program name
        // included, go to the benchmark library.
        if (std::strncmp(argv[i], "--vertices=", 11) == 0)
            g_vertices = std::strtoull(argv[i] + 11, nullptr, 10);
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    // Must follow the parsing of the options, which sets the size, and come before the benchmarks
    // run, as they all read g_text.
    generate();
    // g_gridVertices is a perfect square, so its root gives the side back: 1414 by default, and
    // 1413 x 1413 = 1,996,569 quads.
    std::printf("OBJ text: %zu vertices (with vt and vn each), %zu quads, %.1f MB\n", g_gridVertices,
                (std::size_t(std::sqrt(double(g_gridVertices))) - 1) * (std::size_t(std::sqrt(double(g_gridVertices))) - 1),
                g_text.size() / 1e6);
    // Fixed iteration counts keep the library from choosing its own number of passes over this
    // large text.
    benchmark::RegisterBenchmark("read/vorlan_mesh", readByVorlan)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("read/tinyobjloader", readByTinyobjloader)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("read/istringstream", readByIstringstream)->Unit(benchmark::kMillisecond)->Iterations(2);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter has no entry; operator[] then yields a pair of zeros, which
    // printRatios takes as not run.
    const auto ours = reporter.seconds["read/vorlan_mesh"];
    const auto tiny = reporter.seconds["read/tinyobjloader"];
    const auto plain = reporter.seconds["read/istringstream"];
    std::printf("\n");
    printRatios("wall", ours.first, tiny.first, plain.first);
    printRatios("cpu ", ours.second, tiny.second, plain.second);
    if (g_oursBytesPerVertex > 0 && g_tinyobjBytesPerVertex > 0)
        std::printf("result bytes per vertex: vorlan %.1f, tinyobjloader %.1f, ratio %.2f (target <= 1)\n",
                    g_oursBytesPerVertex, g_tinyobjBytesPerVertex, g_oursBytesPerVertex / g_tinyobjBytesPerVertex);
    benchmark::Shutdown();
    return 0;
}
