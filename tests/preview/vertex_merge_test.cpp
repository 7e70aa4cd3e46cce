// Merging identical vertices must leave every triangle's corners exactly as
// the model's drawing function made them.
#include "preview/core/vertex_merge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace vorlan::preview {
namespace {

using model::DrawGeometry;
using model::DrawVertex;

bool same(const DrawVertex& a, const DrawVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSameTriangles(const DrawGeometry& before, const DrawGeometry& after) {
    ASSERT_EQ(before.indices.size(), after.indices.size());
    for (std::size_t k = 0; k < before.indices.size(); ++k) {
        ASSERT_LT(after.indices[k], after.vertices.size());
        EXPECT_TRUE(same(before.vertices[before.indices[k]], after.vertices[after.indices[k]])) << "corner " << k;
    }
}

TEST(MergeIdenticalVertices, SharedCornersOfAGridAreStoredOnce) {
    // A 3 x 3 grid of quads, one vertex per polygon corner as the model draws
    // them: 36 corners on 16 distinct points.
    DrawGeometry geometry;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const auto base = std::uint32_t(geometry.vertices.size());
            const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            for (const auto& c : corners)
                geometry.vertices.push_back({{float(c[0]), float(c[1]), 0}, {0, 0, 1}, {c[0] / 3.0f, c[1] / 3.0f}});
            geometry.indices.insert(geometry.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    const DrawGeometry before = geometry;
    MergeIdenticalVertices(geometry);
    EXPECT_EQ(geometry.vertices.size(), 16u);
    expectSameTriangles(before, geometry);
    // The first of each set is kept, in order.
    EXPECT_TRUE(same(geometry.vertices[0], before.vertices[0]));
    EXPECT_TRUE(same(geometry.vertices[1], before.vertices[1]));
}

TEST(MergeIdenticalVertices, DifferentAttributesAndSignedZerosStayApart) {
    // The same position with another normal, texture coordinate or a -0 is
    // another vertex: it may light or texture differently.
    DrawGeometry geometry;
    geometry.vertices = {
        {{1, 2, 3}, {0, 0, 1}, {0, 0}},  {{1, 2, 3}, {0, 1, 0}, {0, 0}}, {{1, 2, 3}, {0, 0, 1}, {0.5f, 0}},
        {{1, 2, 3}, {0, 0, 1}, {-0.0f, 0}}, {{1, 2, 3}, {0, 0, 1}, {0, 0}}, {{NAN, 0, 0}, {0, 0, 1}, {0, 0}},
    };
    geometry.indices = {0, 1, 2, 3, 4, 5};
    const DrawGeometry before = geometry;
    MergeIdenticalVertices(geometry);
    EXPECT_EQ(geometry.vertices.size(), 5u);
    expectSameTriangles(before, geometry);
    EXPECT_EQ(geometry.indices[4], 0u);
}

TEST(MergeIdenticalVertices, ManyRandomRepeats) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 499);
    DrawGeometry geometry;
    for (int i = 0; i < 30000; ++i) {
        const int p = pick(random);
        geometry.vertices.push_back({{float(p), float(p % 7), 0}, {0, 0, float(p % 3)}, {float(p % 11), 0}});
        geometry.indices.push_back(std::uint32_t(i));
    }
    const DrawGeometry before = geometry;
    MergeIdenticalVertices(geometry);
    EXPECT_LE(geometry.vertices.size(), 500u);
    expectSameTriangles(before, geometry);
}

}  // namespace
}  // namespace vorlan::preview
