// Writes a seeded OBJ model for the benchmarks, the same bytes for the same
// arguments on every machine:
//   bench_make_obj VERTICES OUTPUT [SEED]
//     N `v`, N `vt` and N `vn` lines and N/2 triangles whose corners name all
//     three, chosen at random: 2000000 vertices give about 243 MB, 300000
//     about 35 MB.
//   bench_make_obj --grid VERTICES OUTPUT [SEED]
//     the shape of sculpt grids and most real models: quads in grid patches of
//     kGridSide x kGridSide vertices, each vertex shared by the quads around
//     it, with its own `v`, `vt` and `vn` line (corners "i/i/i"); 2000000
//     vertices give about 243 MB.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Uniform in [low, high) from the raw generator, so the bytes do not depend on
// the standard library's distribution algorithms.
double uniform(std::mt19937_64& random, double low, double high) {
    return low + (high - low) * static_cast<double>(random() >> 11) * 0x1.0p-53;
}

void writeRandomTriangles(std::FILE* out, long vertices, std::mt19937_64& random) {
    for (long i = 0; i < vertices; ++i) {
        const double x = uniform(random, -100, 100), y = uniform(random, -100, 100), z = uniform(random, -100, 100);
        std::fprintf(out, "v %.6f %.6f %.6f\n", x, y, z);
    }
    for (long i = 0; i < vertices; ++i) {
        const double u = uniform(random, 0, 1), v = uniform(random, 0, 1);
        std::fprintf(out, "vt %.6f %.6f\n", u, v);
    }
    for (long i = 0; i < vertices; ++i) {
        const double x = uniform(random, -1, 1), y = uniform(random, -1, 1), z = uniform(random, -1, 1);
        const double length = std::sqrt(x * x + y * y + z * z) + 1e-9;
        std::fprintf(out, "vn %.6f %.6f %.6f\n", x / length, y / length, z / length);
    }
    std::fprintf(out, "usemtl skin\n");
    for (long i = 0; i < vertices / 2; ++i) {
        const long a = static_cast<long>(random() % static_cast<std::uint64_t>(vertices)) + 1;
        const long b = static_cast<long>(random() % static_cast<std::uint64_t>(vertices)) + 1;
        const long c = static_cast<long>(random() % static_cast<std::uint64_t>(vertices)) + 1;
        std::fprintf(out, "f %ld/%ld/%ld %ld/%ld/%ld %ld/%ld/%ld\n", a, a, a, b, b, b, c, c, c);
    }
}

// Vertices a side of one grid patch; the last patch may have fewer rows, and
// its last row fewer vertices (those of a quad it cannot close are drawn by none).
constexpr long kGridSide = 5;

// One patch: a gently bent sheet at a random place and turn in a 20-unit box.
struct Patch {
    double origin[3], across[3], down[3], normal[3];
};

Patch randomPatch(std::mt19937_64& random) {
    Patch p{};
    for (double& c : p.origin) c = uniform(random, -10, 10);
    double a[3], b[3];
    for (double& c : a) c = uniform(random, -1, 1);
    for (double& c : b) c = uniform(random, -1, 1);
    // The sheet's two edges: a, and b made square to it; 0.05 units a quad.
    const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + 1e-9;
    const double ab = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / aa;
    for (int i = 0; i < 3; ++i) b[i] -= ab * a[i];
    const double la = std::sqrt(aa), lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]) + 1e-9;
    for (int i = 0; i < 3; ++i) {
        p.across[i] = 0.05 * a[i] / la;
        p.down[i] = 0.05 * b[i] / lb;
    }
    p.normal[0] = a[1] * b[2] - a[2] * b[1];
    p.normal[1] = a[2] * b[0] - a[0] * b[2];
    p.normal[2] = a[0] * b[1] - a[1] * b[0];
    const double ln = std::sqrt(p.normal[0] * p.normal[0] + p.normal[1] * p.normal[1] + p.normal[2] * p.normal[2]) + 1e-9;
    for (double& c : p.normal) c /= ln;
    return p;
}

void writeGrid(std::FILE* out, long vertices, std::mt19937_64& random) {
    const long perPatch = kGridSide * kGridSide;
    const long patches = (vertices + perPatch - 1) / perPatch;
    std::vector<Patch> placed;
    placed.reserve(static_cast<std::size_t>(patches));
    for (long p = 0; p < patches; ++p) placed.push_back(randomPatch(random));
    // The bend: a bump across the sheet, so neighbouring normals differ.
    const auto bump = [](long row, long column) {
        return 0.02 * std::sin(0.9 * static_cast<double>(row)) * std::cos(0.7 * static_cast<double>(column));
    };
    for (long i = 0; i < vertices; ++i) {
        const Patch& p = placed[static_cast<std::size_t>(i / perPatch)];
        const long row = i % perPatch / kGridSide, column = i % kGridSide;
        const double h = bump(row, column);
        double x[3];
        for (int k = 0; k < 3; ++k) x[k] = p.origin[k] + column * p.across[k] + row * p.down[k] + h * p.normal[k];
        std::fprintf(out, "v %.4f %.4f %.4f\n", x[0], x[1], x[2]);
    }
    for (long i = 0; i < vertices; ++i) {
        const long row = i % perPatch / kGridSide, column = i % kGridSide;
        std::fprintf(out, "vt %.4f %.4f\n", static_cast<double>(column) / (kGridSide - 1),
                     static_cast<double>(row) / (kGridSide - 1));
    }
    for (long i = 0; i < vertices; ++i) {
        const Patch& p = placed[static_cast<std::size_t>(i / perPatch)];
        const long row = i % perPatch / kGridSide, column = i % kGridSide;
        // The bent sheet's normal: the bump's slope along each edge tilts it.
        const double r = static_cast<double>(row), c = static_cast<double>(column);
        const double slopeAcross = -0.014 * std::sin(0.9 * r) * std::sin(0.7 * c) / 0.05;
        const double slopeDown = 0.018 * std::cos(0.9 * r) * std::cos(0.7 * c) / 0.05;
        double n[3];
        for (int k = 0; k < 3; ++k) n[k] = p.normal[k] - slopeAcross * p.across[k] / 0.05 - slopeDown * p.down[k] / 0.05;
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        std::fprintf(out, "vn %.4f %.4f %.4f\n", n[0] / length, n[1] / length, n[2] / length);
    }
    std::fprintf(out, "usemtl skin\n");
    for (long i = 0; i < vertices; ++i) {
        const long row = i % perPatch / kGridSide, column = i % kGridSide;
        // The quad whose first corner is vertex i, when all four exist.
        if (column + 1 >= kGridSide || row + 1 >= kGridSide || i + kGridSide + 1 >= vertices) continue;
        const long a = i + 1, b = i + 2, c = i + kGridSide + 2, d = i + kGridSide + 1;
        std::fprintf(out, "f %ld/%ld/%ld %ld/%ld/%ld %ld/%ld/%ld %ld/%ld/%ld\n", a, a, a, b, b, b, c, c, c, d, d, d);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool grid = argc > 1 && std::strcmp(argv[1], "--grid") == 0;
    if (grid) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_make_obj [--grid] VERTICES OUTPUT [SEED]\n");
        return 2;
    }
    const long vertices = std::strtol(argv[1], nullptr, 10);
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 240;
    if (vertices < 1) {
        std::fprintf(stderr, "VERTICES must be at least 1\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    std::mt19937_64 random(seed);
    std::fprintf(out, "# generated benchmark model\nmtllib model.mtl\no model\n");
    if (grid)
        writeGrid(out, vertices, random);
    else
        writeRandomTriangles(out, vertices, random);
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
