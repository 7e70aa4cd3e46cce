/*
 * Reads a regular grid of points out of a textured mesh and paints it as a picture whose colours
 * are positions. gridFromMesh works out rows and columns from the spacing of the texture
 * coordinates; exportMap takes the resulting Grid, scales it into its bounding box, settles the
 * type and fills the pixels. Scaled positions are kept twice: as unrounded shares for blending,
 * and as 8-bit colours for deciding whether seams and poles close. Input that cannot make a map
 * goes through refuse, which throws, while losses the map merely suffers come back as warnings.
 */
#include "sculpt/map_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "convert/error.h"
#include "convert/stream.h"
#include "convert/text.h"
#include "model/base_mesh.h"

namespace vorlan::sculpt {

namespace {

using model::ObjFaceGroup;

// Texture coordinates within this share of a step of a grid line lie on it;
// wide enough for texts written with four decimals, narrow enough that a
// corner half way between lines is refused.
constexpr double kOnGridTolerance = 0.05;
// Distinct values closer than this are the same value written twice.
constexpr float kSameValue = 1e-5f;

// Adding 0.0f turns -0 into plain 0. NaN and infinity come out as words, which the messages about
// such values count on.
std::string text(float value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0f);
    return std::string(buffer, result.ptr);
}

std::string text(const model::Vector3f& v) { return "(" + text(v.x) + ", " + text(v.y) + ", " + text(v.z) + ")"; }

[[noreturn]] void refuse(const std::string& modelName, const std::string& reason) {
    throw sculptExportError(modelName, reason);
}

// The number of steps the distinct values divide 0..1 into: the step count
// that most gaps between neighbouring values give, the smaller on a tie, so
// that a stray value does not decide it.
int stepsOf(std::vector<float> values) {
    // Sorting puts repeated values side by side, so each gap below is between neighbours. For 0,
    // 0.3333, 0.6667 and 1 the reciprocals of the gaps are 3.0003, 2.9994 and 3.0003, which all
    // round to 3 steps.
    std::sort(values.begin(), values.end());
    std::vector<long long> counts;
    for (std::size_t i = 1; i < values.size(); ++i) {
        const float gap = values[i] - values[i - 1];
        if (gap < kSameValue) continue;
        counts.push_back(std::llround(std::min(1.0 / static_cast<double>(gap), 1e9)));
    }
    if (counts.empty()) return 0;
    std::sort(counts.begin(), counts.end());
    long long best = 0;
    std::size_t bestRun = 0;
    // Sorted counts form runs of equal votes, and j finds the end of the run that starts at i. The
    // strict > below keeps the smaller count on a tie: votes 4, 4, 8, 8 give 4.
    for (std::size_t i = 0; i < counts.size();) {
        std::size_t j = i;
        while (j < counts.size() && counts[j] == counts[i]) ++j;
        if (j - i > bestRun) {
            bestRun = j - i;
            best = counts[i];
        }
        i = j;
    }
    return static_cast<int>(std::min<long long>(best, std::numeric_limits<int>::max() / 4));
}

// The whole grid line a coordinate lies on, or -1.
int gridLine(float value, int steps) {
    const double scaled = static_cast<double>(value) * steps;
    const double line = std::round(scaled);
    if (std::fabs(scaled - line) > kOnGridTolerance || line < 0 || line > steps) return -1;
    return static_cast<int>(line);
}

struct Corner {
    std::size_t face;  // 1-based, counted over all polygon groups
    std::size_t corner;
    std::int32_t position;
    std::int32_t texCoord;
};

// Per axis, each grid position as a share of the bounding box (0..1), and the box.
struct Quantised {
    // Shares keep full precision for paintMap to blend; colours are the same points rounded to 8
    // bits, which the seam and pole tests compare.
    std::vector<std::array<double, 3>> shares;
    std::vector<Rgb> colours;
    Vec3 min, max;
};

// The share must lie within 0..1 for the result to fit a byte. Halves round up: 0.5 gives 127.5,
// stored as 128.
std::uint8_t channel(double share) { return static_cast<std::uint8_t>(std::lround(255.0 * share)); }

Rgb colourOf(const std::array<double, 3>& share) { return {channel(share[0]), channel(share[1]), channel(share[2])}; }

Quantised quantise(const Grid& grid) {
    Quantised q;
    double low[3] = {INFINITY, INFINITY, INFINITY};
    double high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const Vec3& p : grid.positions) {
        const double v[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], v[a]);
            high[a] = std::max(high[a], v[a]);
        }
    }
    q.min = {static_cast<float>(low[0]), static_cast<float>(low[1]), static_cast<float>(low[2])};
    q.max = {static_cast<float>(high[0]), static_cast<float>(high[1]), static_cast<float>(high[2])};
    q.shares.reserve(grid.positions.size());
    q.colours.reserve(grid.positions.size());
    for (const Vec3& p : grid.positions) {
        const double v[3] = {p.x, p.y, p.z};
        std::array<double, 3> share{};
        for (int a = 0; a < 3; ++a) {
            // On an axis from 1 to 3, the value 1.5 gives the share 0.25, stored as colour 64
            // (63.75 rounded).
            const double extent = high[a] - low[a];
            // An axis of no extent sits in the middle of the colour range.
            share[a] = extent > 0 ? (v[a] - low[a]) / extent : 128.0 / 255.0;
        }
        q.shares.push_back(share);
        q.colours.push_back(colourOf(share));
    }
    return q;
}

// Compares the last column with column 0 in quantised colours, so positions that round to the same
// colour count as meeting. firstRow and count describe the rows that fail, for the warning texts;
// firstRow stays -1 when the result is true.
bool columnsMeet(const Grid& grid, const std::vector<Rgb>& colours, int& firstRow, int& count) {
    count = 0;
    firstRow = -1;
    for (int r = 0; r <= grid.s; ++r) {
        if (colours[grid.index(r, grid.t)] == colours[grid.index(r, 0)]) continue;
        if (count++ == 0) firstRow = r;
    }
    return count == 0;
}

bool rowsMeet(const Grid& grid, const std::vector<Rgb>& colours, int& firstColumn, int& count) {
    count = 0;
    firstColumn = -1;
    for (int c = 0; c <= grid.t; ++c) {
        if (colours[grid.index(grid.s, c)] == colours[grid.index(0, c)]) continue;
        if (count++ == 0) firstColumn = c;
    }
    return count == 0;
}

bool onePoint(const Grid& grid, const std::vector<Rgb>& colours, int r) {
    for (int c = 1; c <= grid.t; ++c)
        if (!(colours[grid.index(r, c)] == colours[grid.index(r, 0)])) return false;
    return true;
}

// The order of the tests decides: columns must wrap for anything but a plane, and torus comes
// before sphere, so a grid whose two poles are the same point, where the rows also meet, counts as
// a torus.
TypeFinding recognise(const Grid& grid, const std::vector<Rgb>& colours) {
    int first = 0, count = 0;
    if (!columnsMeet(grid, colours, first, count))
        return {SculptType::Plane, "column " + std::to_string(grid.t) + " does not meet column 0 (first at row " +
                                       std::to_string(first) + "): plane"};
    const std::string wraps = "column " + std::to_string(grid.t) + " meets column 0";
    if (rowsMeet(grid, colours, first, count))
        return {SculptType::Torus, wraps + " and row " + std::to_string(grid.s) + " meets row 0: torus"};
    if (onePoint(grid, colours, 0) && onePoint(grid, colours, grid.s))
        return {SculptType::Sphere, wraps + " and rows 0 and " + std::to_string(grid.s) + " are each one point: sphere"};
    return {SculptType::Cylinder, wraps + ", rows 0 and " + std::to_string(grid.s) +
                                      " neither meet nor are points: cylinder"};
}

// The pixel column (or row) of each grid column 0..n on a picture `size` wide,
// before the type's edge rule: the viewer's single-precision step, so that
// every vertex sits on the pixel it is read from. Entry n is always `size`.
std::vector<int> latticeOf(int n, int size) {
    // For n = 4 and size = 8 the entries are 0, 2, 4, 6, 8. The division comes before the
    // multiplication as in samplePixel; another order could round differently and truncate to a
    // neighbouring pixel.
    std::vector<int> at(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i)
        at[static_cast<std::size_t>(i)] =
            static_cast<int>(static_cast<unsigned>(static_cast<float>(i) / static_cast<float>(n) * static_cast<float>(size)));
    return at;
}

// The lattice cell a pixel lies in and its place across it (0 at line i).
struct Span {
    int i;
    double t;
};

// Gives each pixel along one side its cell and blend weight. distinct must have passed for the
// same lattice and clampLast, since two lines on one pixel would make the divisor to - from zero.
std::vector<Span> spansOf(const std::vector<int>& lattice, int size, bool clampLast) {
    const int n = static_cast<int>(lattice.size()) - 1;
    std::vector<int> at = lattice;
    // A type that does not wrap keeps its last line on the last pixel.
    if (clampLast) at[static_cast<std::size_t>(n)] = size - 1;
    std::vector<Span> spans(static_cast<std::size_t>(size));
    int i = 0;
    for (int p = 0; p < size; ++p) {
        while (i + 1 < n && p >= at[static_cast<std::size_t>(i) + 1]) ++i;
        const int from = at[static_cast<std::size_t>(i)];
        const int to = at[static_cast<std::size_t>(i) + 1];
        spans[static_cast<std::size_t>(p)] = {i, std::min(1.0, static_cast<double>(p - from) / (to - from))};
    }
    return spans;
}

// Whether the lines lie on distinct pixels, the last one counted as the type puts it.
bool distinct(const std::vector<int>& lattice, int size, bool clampLast) {
    const std::size_t n = lattice.size() - 1;
    for (std::size_t i = 1; i < n; ++i)
        if (lattice[i] <= lattice[i - 1]) return false;
    const int last = clampLast ? size - 1 : size;
    return last > lattice[n - 1];
}

}  // namespace

// Works in two passes over the face corners: the first checks the indices and collects u and v to
// find the step counts, the second puts positions on the grid points those counts make. u runs
// along the columns and v along the rows.
Grid gridFromMesh(const model::MeshObject& mesh, const std::string& modelName) {
    std::vector<Corner> corners;
    std::size_t faces = 0;
    for (std::size_t g = 0; g < mesh.faceGroups.count(); ++g) {
        const auto* group = dynamic_cast<const ObjFaceGroup*>(&mesh.faceGroups[g]);
        // Groups of other kinds and modes are skipped and not counted, so the face numbers in
        // messages run over polygons alone.
        if (group == nullptr || group->mode() != model::ObjFaceGroupMode::Polygons) continue;
        std::size_t k = 0;
        for (const std::int32_t size : group->polygonSizes()) {
            ++faces;
            for (std::int32_t i = 0; i < size; ++i, ++k)
                corners.push_back({faces, static_cast<std::size_t>(i) + 1, group->vertexIndices[k], group->texCoordIndices[k]});
        }
    }
    if (corners.empty()) refuse(modelName, "the model has no faces");
    if (mesh.texCoords.empty()) refuse(modelName, "the model has no texture coordinates");

    const auto where = [](const Corner& c) {
        return "corner " + std::to_string(c.corner) + " of face " + std::to_string(c.face);
    };
    std::vector<float> us, vs;
    us.reserve(corners.size());
    vs.reserve(corners.size());
    for (const Corner& c : corners) {
        if (c.texCoord < 0) refuse(modelName, where(c) + " has no texture coordinate");
        if (static_cast<std::size_t>(c.texCoord) >= mesh.texCoords.size())
            refuse(modelName, where(c) + " names texture coordinate " + std::to_string(c.texCoord + 1) + ", which the model does not have");
        if (c.position < 0 || static_cast<std::size_t>(c.position) >= mesh.positions.size())
            refuse(modelName, where(c) + " names vertex " + std::to_string(c.position + 1) + ", which the model does not have");
        const auto& tc = mesh.texCoords[static_cast<std::size_t>(c.texCoord)];
        // A NaN would break the ordering that the sort in stepsOf relies on, so it is caught
        // before the values are used.
        if (!std::isfinite(tc.x) || !std::isfinite(tc.y))
            refuse(modelName, where(c) + " has the texture coordinate (" + text(tc.x) + ", " + text(tc.y) + ")");
        us.push_back(tc.x);
        vs.push_back(tc.y);
    }
    const int t = stepsOf(us);
    const int s = stepsOf(vs);
    if (t < 1) refuse(modelName, "every corner has the same texture coordinate u, so there are no grid columns");
    if (s < 1) refuse(modelName, "every corner has the same texture coordinate v, so there are no grid rows");
    // Each grid point needs a corner of its own, so more points than corners can never be filled.
    // The test must come before the allocation: two step counts near 100000 would ask for some 10
    // billion points, a product that needs 64 bits.
    const auto points = (static_cast<std::uint64_t>(s) + 1) * (static_cast<std::uint64_t>(t) + 1);
    if (points > corners.size())
        refuse(modelName, "the texture coordinates make a grid of " + std::to_string(t) + " x " + std::to_string(s) +
                              " quads, which has more points than the model has face corners");

    Grid grid;
    grid.s = s;
    grid.t = t;
    grid.positions.resize(static_cast<std::size_t>(points));
    // The vertex that first claimed each grid point, or -1 while none has; kept to find conflicts
    // and name both vertices.
    std::vector<std::int32_t> source(static_cast<std::size_t>(points), -1);
    for (const Corner& c : corners) {
        const auto& tc = mesh.texCoords[static_cast<std::size_t>(c.texCoord)];
        const int column = gridLine(tc.x, t);
        const int row = gridLine(tc.y, s);
        if (column < 0 || row < 0)
            refuse(modelName, where(c) + " has the texture coordinate (" + text(tc.x) + ", " + text(tc.y) +
                                  "), which is off the grid of " + std::to_string(t) + " x " + std::to_string(s) +
                                  " quads that the other corners make");
        const std::size_t node = grid.index(row, column);
        const auto& p = mesh.positions[static_cast<std::size_t>(c.position)];
        if (source[node] < 0) {
            source[node] = c.position;
            grid.positions[node] = {p.x, p.y, p.z};
            continue;
        }
        // Vertices are compared by coordinates, not by index, so faces that carry their own copies
        // of a shared vertex are accepted.
        const auto& q = mesh.positions[static_cast<std::size_t>(source[node])];
        if (!(p == q))
            refuse(modelName, "grid point (" + std::to_string(row) + ", " + std::to_string(column) +
                                  ") has two positions: " + text(q) + " of vertex " + std::to_string(source[node] + 1) +
                                  " and " + text(p) + " of vertex " + std::to_string(c.position + 1) + " (" + where(c) + ")");
    }
    // Enough corners do not prove the grid full, since several may share a point; a hole would
    // otherwise pass as a real position.
    for (int r = 0; r <= s; ++r)
        for (int c = 0; c <= t; ++c)
            if (source[grid.index(r, c)] < 0)
                refuse(modelName, "no face corner lies on grid point (" + std::to_string(r) + ", " + std::to_string(c) +
                                      ") of the " + std::to_string(t) + " x " + std::to_string(s) + " quads");
    return grid;
}

// Uses the same quantising and tests as exportMap, so both name the same type. The grid must be
// complete, as its edges are looked up by index.
TypeFinding recognizeType(const Grid& grid) { return recognise(grid, quantise(grid).colours); }

namespace {

// Tests the shape before later steps index into the grid. Node (s, t) is the last one, so its
// index plus 1 is the number of positions expected.
void checkGrid(const Grid& grid, const std::string& modelName) {
    if (grid.s < 1 || grid.t < 1 || grid.positions.size() != grid.index(grid.s, grid.t) + 1)
        refuse(modelName, "the grid is empty");
    for (const Vec3& p : grid.positions)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            refuse(modelName, "a grid position is not a finite number: (" + text(p.x) + ", " + text(p.y) + ", " + text(p.z) + ")");
}

// The picture's size: as given, or twice the grid each way.
Pixels blankMap(const Grid& grid, const ExportOptions& options, const std::string& modelName) {
    // Each side is defaulted by itself, zero or less meaning not given: a grid of 32 columns and
    // 16 rows with only height 64 set becomes 64 x 64. The long long type keeps the doubling from
    // overflowing before the limits are tested.
    const long long width = options.width > 0 ? options.width : 2LL * grid.t;
    const long long height = options.height > 0 ? options.height : 2LL * grid.s;
    if (width > kMaxMapSide || height > kMaxMapSide || width * height > kMaxMapPixels)
        refuse(modelName, "a map of " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels is more than this program writes (" + std::to_string(kMaxMapSide) +
                              " pixels a side, " + std::to_string(kMaxMapPixels) + " pixels in all)");
    if (width < 2 || height < 2) refuse(modelName, "a map needs at least 2 x 2 pixels");
    return Pixels(static_cast<int>(width), static_cast<int>(height));
}

// The prim size (the box's extent) and the offset of its centre.
void measureBox(const Quantised& q, ExportResult& result) {
    // Differences and sums are taken in double and rounded once. An axis from 1 to 4 gives size 3
    // and offset 2.5.
    result.size = {static_cast<float>(static_cast<double>(q.max.x) - q.min.x),
                   static_cast<float>(static_cast<double>(q.max.y) - q.min.y),
                   static_cast<float>(static_cast<double>(q.max.z) - q.min.z)};
    result.offset = {static_cast<float>((static_cast<double>(q.max.x) + q.min.x) / 2),
                     static_cast<float>((static_cast<double>(q.max.y) + q.min.y) / 2),
                     static_cast<float>((static_cast<double>(q.max.z) + q.min.z) / 2)};
}

// Each vertex on the pixel the viewer reads for it, the pixels between blended.
void paintMap(const Grid& grid, const Quantised& q, SculptType type, const std::string& modelName, Pixels& map) {
    // Columns wrap for all types but the plane, rows for the torus alone. A wrapping side has its
    // last line one past the last pixel, where the viewer goes back to pixel 0.
    const int w = map.width, h = map.height;
    const bool wraps = wrapsAround(type);
    const bool torus = type == SculptType::Torus;
    const std::vector<int> columns = latticeOf(grid.t, w);
    const std::vector<int> rows = latticeOf(grid.s, h);
    if (!distinct(columns, w, !wraps) || !distinct(rows, h, !torus))
        refuse(modelName, "a map of " + std::to_string(w) + " x " + std::to_string(h) + " pixels is too small for " +
                              std::to_string(grid.t) + " x " + std::to_string(grid.s) +
                              " quads: two vertices would share a pixel");

    const std::vector<Span> across = spansOf(columns, w, !wraps);
    const std::vector<Span> up = spansOf(rows, h, !torus);
    for (int y = 0; y < h; ++y) {
        const Span sy = up[static_cast<std::size_t>(y)];
        for (int x = 0; x < w; ++x) {
            const Span sx = across[static_cast<std::size_t>(x)];
            // a and b are the cell's corners on its lower row, c and d on the upper. On a pixel
            // where a cell starts both weights are 0, so the vertex keeps exactly its own share.
            const auto& a = q.shares[grid.index(sy.i, sx.i)];
            const auto& b = q.shares[grid.index(sy.i, sx.i + 1)];
            const auto& c = q.shares[grid.index(sy.i + 1, sx.i)];
            const auto& d = q.shares[grid.index(sy.i + 1, sx.i + 1)];
            std::array<double, 3> share{};
            for (int k = 0; k < 3; ++k) {
                const double bottom = (1 - sx.t) * a[k] + sx.t * b[k];
                const double top = (1 - sx.t) * c[k] + sx.t * d[k];
                share[k] = (1 - sy.t) * bottom + sy.t * top;
            }
            map.at(x, y) = colourOf(share);
        }
    }
}

// What the map cannot keep: a seam that does not close, a pole that is no
// point, a picture size the viewer reads as another grid.
std::vector<std::string> mapWarnings(const Grid& grid, const Quantised& q, SculptType type, int w, int h) {
    std::vector<std::string> warnings;
    // When recognise chose the type, the seam and pole tests below have already passed on these
    // same colours; they can fail only for a type given in the options.
    int first = 0, count = 0;
    if (wrapsAround(type) && !columnsMeet(grid, q.colours, first, count))
        warnings.push_back("column " + std::to_string(grid.t) + " does not meet column 0 in " + std::to_string(count) +
                           " of " + std::to_string(grid.s + 1) + " rows (first row " + std::to_string(first) +
                           "): the " + std::string(typeName(type)) + " closes its seam with column 0");
    if (type == SculptType::Torus && !rowsMeet(grid, q.colours, first, count))
        warnings.push_back("row " + std::to_string(grid.s) + " does not meet row 0 in " + std::to_string(count) +
                           " of " + std::to_string(grid.t + 1) + " columns (first column " + std::to_string(first) +
                           "): the torus closes its seam with row 0");
    if (type == SculptType::Sphere) {
        for (const int r : {0, grid.s}) {
            if (onePoint(grid, q.colours, r)) continue;
            // On these rows samplePixel ignores a sphere's column, so column 0 stands for the
            // whole row: the pixel is (w / 2, 0) for row 0 and (w / 2, h - 1) for row s.
            const auto pole = samplePixel(r, 0, {grid.s, grid.t}, w, h, type, false, false);
            warnings.push_back("row " + std::to_string(r) + " is not one point: the sphere draws it as the pole at pixel (" +
                               std::to_string(pole.x) + ", " + std::to_string(pole.y) + ")");
        }
    }
    // A picture can hold all the vertices and still be read as another grid, since the vertex
    // count is capped: a 48 x 48 grid makes a 96 x 96 map, which at detail 32 is read as 32 x 32.
    const GridSize read = mapGridSize(w, h, kHighestDetail);
    if (read.s != grid.s || read.t != grid.t)
        warnings.push_back("the world reads a " + std::to_string(w) + " x " + std::to_string(h) + " map as " +
                           std::to_string(read.t) + " x " + std::to_string(read.s) + " quads, not the model's " +
                           std::to_string(grid.t) + " x " + std::to_string(grid.s));
    return warnings;
}

}  // namespace

// The order matters: checkGrid makes the later indexing valid, the type must be settled before
// paintMap because it decides the edge pixels, and the warnings need the final type and picture
// size.
ExportResult exportMap(const Grid& grid, const ExportOptions& options, const std::string& modelName) {
    checkGrid(grid, modelName);
    ExportResult result;
    result.map = blankMap(grid, options, modelName);
    result.grid = {grid.s, grid.t};
    const Quantised q = quantise(grid);
    measureBox(q, result);
    // A given type is taken even when the grid's shape contradicts it; a seam or pole that does
    // not close then shows up as a warning.
    if (options.type) {
        result.type = *options.type;
        result.typeReason = "given";
    } else {
        const TypeFinding recognised = recognise(grid, q.colours);
        result.type = recognised.type;
        result.typeReason = recognised.reason;
    }
    paintMap(grid, q, result.type, modelName, result.map);
    result.warnings = mapWarnings(grid, q, result.type, result.map.width, result.map.height);
    return result;
}

}  // namespace vorlan::sculpt
