// Writes a seeded OBJ model for the whole-command benchmarks: N `v`, N `vt`
// and N `vn` lines and N/2 triangles whose corners name all three, the same
// bytes for the same arguments on every machine.
//   bench_make_obj VERTICES OUTPUT [SEED]
// 2000000 vertices give about 243 MB, 300000 about 35 MB.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// Uniform in [low, high) from the raw generator, so the bytes do not depend on
// the standard library's distribution algorithms.
double uniform(std::mt19937_64& random, double low, double high) {
    return low + (high - low) * static_cast<double>(random() >> 11) * 0x1.0p-53;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_make_obj VERTICES OUTPUT [SEED]\n");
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
    if (std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
