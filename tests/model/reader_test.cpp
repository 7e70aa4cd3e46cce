// The OBJ reader: statements, numbers, corner indices, group selection, line
// ends, chunked reading and its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "model_test_util.h"

namespace vorlan::model::test {
namespace {

using namespace std::string_literals;
using Ints = std::vector<std::int32_t>;

// Copies the reader's list into a plain vector, so that an expectation can be written as `Ints({0,
// 1, 2})` and a mismatch shows both lists whole.
Ints ints(const IntList& list) { return Ints(list.begin(), list.end()); }

// Read numbers keep the sign of a zero; computed normals may carry either.
void expectVector(const Vector3f& actual, float x, float y, float z, bool zeroSign = true);

// A texture coordinate keeps no w: z must be 0.
void expectVector(const TexPoint& actual, float x, float y, float z) {
    EXPECT_EQ(z, 0.0f);
    // Zero signs are compared here too, since `zeroSign` defaults to true. The z on both sides is
    // the same literal 0, so that part cannot fail; a wrong expected z is caught by the check
    // above.
    expectVector(Vector3f{actual.x, actual.y, 0}, x, y, 0);
}

void expectVector(const Vector3f& actual, float x, float y, float z, bool zeroSign) {
    // The comparison is exact, with no tolerance, so an expected value has to be the very float
    // the reader rounds to: 0.1 must be written as 0.1f. A NaN would fail even against a NaN.
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
    // Equality treats -0.0f and 0.0f as the same number, so the sign needs its own comparison. It
    // matters for "v -. +1.5 1E+2", where x must come out as -0.0f.
    if (!zeroSign) return;
    EXPECT_EQ(std::signbit(actual.x), std::signbit(x));
    EXPECT_EQ(std::signbit(actual.y), std::signbit(y));
    EXPECT_EQ(std::signbit(actual.z), std::signbit(z));
}

// Four positions of a unit square (counter-clockwise seen from +z), three
// texture coordinates and three normals: ten lines, so the line under test is 11.
constexpr const char* kPreamble =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\n"
    "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\n";

// One statement, read directly after the preamble into a new mesh.
struct LineCase {
    const char* line;
    const char* error;  // the reader's message, or nullptr when the line is accepted
    // May be null. When set it runs for rejected lines too, so a case can show that the failed
    // statement appended nothing: "v 1 2 3 # note" must leave four positions.
    std::function<void(const MeshObject&)> check;
};

// The preamble fixes the numbers used below. An appended position lands at index 4, an appended
// texture coordinate or normal at index 3, and a relative index counts back from 4, 3 and 3
// entries.
TEST(ObjReaderLine, EachStatementAppendsOrFailsAsItsRuleSays) {
    // Overflow is not an error: 1e39 is above the largest float, about 3.4e38, and reads as
    // infinity, -1e39 as minus infinity, while 1e-50 underflows to 0.
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<LineCase> cases = {
        // Numbers: missing ones are 0, extra operands are not looked at.
        {"v 1 2", nullptr, [](auto& m) { ASSERT_EQ(m.positions.size(), 5u); expectVector(m.positions[4], 1, 2, 0); }},
        {"v", nullptr, [](auto& m) { ASSERT_EQ(m.positions.size(), 5u); expectVector(m.positions[4], 0, 0, 0); }},
        {"v 1 2 3 4 extra", nullptr, [](auto& m) { expectVector(m.positions.back(), 1, 2, 3); }},
        {"v 1 2 3 # note", "'#' is not a valid floating-point constant.",
         [](auto& m) { EXPECT_EQ(m.positions.size(), 4u); }},
        {"v 1 2 3 w", "'w' is not a valid floating-point constant.", nullptr},  // w is validated too
        {"v 1,5 0 0", "'1,5' is not a valid floating-point constant.", nullptr},
        {"v . -.5 2e1", nullptr, [](auto& m) { expectVector(m.positions.back(), 0, -0.5f, 20); }},
        {"v -. +1.5 1E+2", nullptr, [](auto& m) { expectVector(m.positions.back(), -0.0f, 1.5f, 100); }},
        {"v 1e 0 0", "'1e' is not a valid floating-point constant.", nullptr},
        {"v 1e+ 0 0", "'1e+' is not a valid floating-point constant.", nullptr},
        {"v 0x10 0 0", "'0x10' is not a valid floating-point constant.", nullptr},
        {"v inf 0 0", "'inf' is not a valid floating-point constant.", nullptr},
        {"v 1..2", "'1..2' is not a valid floating-point constant.", nullptr},
        {"v --1", "'--1' is not a valid floating-point constant.", nullptr},
        // Correct rounding to single precision, overflow and underflow.
        {"v 0.1 16777217 3.4028235e38", nullptr,
         [](auto& m) { expectVector(m.positions.back(), 0.1f, 16777216.0f, std::numeric_limits<float>::max()); }},
        {"v 1e39 -1e39 1e-50", nullptr, [=](auto& m) { expectVector(m.positions.back(), inf, -inf, 0); }},
        {"v 1.00000005960464477539062500000001 0.000000000000000000000000000000000000000000001 1e0000000000000000000002",
         nullptr, [](auto& m) { expectVector(m.positions.back(), 1.0000001f, 1e-45f, 100); }},
        {"v\t1\t2  \t 3", nullptr, [](auto& m) { expectVector(m.positions.back(), 1, 2, 3); }},
        {"vt 0.25 0.75 0.5", nullptr,
         [](auto& m) { ASSERT_EQ(m.texCoords.size(), 4u); expectVector(m.texCoords[3], 0.25f, 0.75f, 0); }},
        {"VT 1", nullptr, [](auto& m) { expectVector(m.texCoords.back(), 1, 0, 0); }},
        {"vt 1 2 x", "'x' is not a valid floating-point constant.", nullptr},
        {"Vn 0 0 1", nullptr, [](auto& m) { ASSERT_EQ(m.normals.size(), 4u); expectVector(m.normals[3], 0, 0, 1); }},
        {"vn 1 2 3 x", nullptr, [](auto& m) { expectVector(m.normals.back(), 1, 2, 3); }},
        // Keywords outside the table, and the empty keyword.
        {"l 1 2", "Unsupported Command 'L'", nullptr},
        {"p 1", "Unsupported Command 'P'", nullptr},
        {"curv 0 1 2", "Unsupported Command 'CURV'", nullptr},
        {"   ", "Unsupported Command ''", nullptr},
        {" v 1 2 3", "Unsupported Command ''", nullptr},
        {"v1 2 3", "Unsupported Command 'V1'", nullptr},
        // Lines that change nothing.
        {"", nullptr, [](auto& m) { EXPECT_EQ(m.positions.size(), 4u); EXPECT_EQ(m.faceGroups.count(), 0u); }},
        {"# v 1 2 3", nullptr, [](auto& m) { EXPECT_EQ(m.positions.size(), 4u); }},
        {"$ f 1 2 3", nullptr, [](auto& m) { EXPECT_EQ(m.faceGroups.count(), 0u); }},
        {"vp 1 x", nullptr, [](auto& m) { EXPECT_EQ(m.positions.size(), 4u); }},
        {"o name", nullptr, [](auto& m) { EXPECT_EQ(m.faceGroups.count(), 0u); }},
        {"s off", nullptr, [](auto& m) { EXPECT_EQ(m.faceGroups.count(), 0u); }},
        {"MtlLib x.mtl", nullptr, [](auto& m) { EXPECT_EQ(m.faceGroups.count(), 0u); }},
        // Faces and their corners.
        {"f 1/1/1 2/2/2 3/3/3", nullptr,
         [](auto& m) {
             // The first face creates the group it needs, with an empty name, because no g line
             // came before it.
             ASSERT_EQ(m.faceGroups.count(), 1u);
             const auto& g = group(m, 0);
             EXPECT_EQ(g.groupName, "");
             EXPECT_EQ(g.mode(), ObjFaceGroupMode::Polygons);
             // One entry for each finished polygon, holding its corner count. The corners of all
             // polygons of a group lie one after another in the index lists, so these sizes are
             // what separates them.
             EXPECT_EQ(ints(g.polygonSizes()), Ints({3}));
             // Indices count from 1 in the text and from 0 in the lists, so corner 1/1/1 is stored
             // as 0, 0, 0.
             EXPECT_EQ(ints(g.vertexIndices), Ints({0, 1, 2}));
             EXPECT_EQ(ints(g.texCoordIndices), Ints({0, 1, 2}));
             EXPECT_EQ(ints(g.normalIndices), Ints({0, 1, 2}));
             // Each corner named its normal, so none is computed and the preamble's three remain
             // alone.
             EXPECT_EQ(m.normals.size(), 3u);
         }},
        {"f 1//1 2//2 3//3", nullptr,
         [](auto& m) {
             // An empty field is stored as -1. For texture coordinates it stays so, since nothing
             // computes them.
             EXPECT_EQ(ints(group(m, 0).texCoordIndices), Ints({-1, -1, -1}));
             EXPECT_EQ(ints(group(m, 0).normalIndices), Ints({0, 1, 2}));
         }},
        {"f 1 2 3 4", nullptr,
         [](auto& m) {
             const auto& g = group(m, 0);
             EXPECT_EQ(ints(g.polygonSizes()), Ints({4}));
             // The corners name no normals, so each gets one of its own, appended after the
             // preamble's 0 to 2. Four corners take 3 to 6, even though the four vectors are
             // equal, and the list grows to 3 + 4 = 7.
             EXPECT_EQ(ints(g.normalIndices), Ints({3, 4, 5, 6}));
             ASSERT_EQ(m.normals.size(), 7u);
             for (std::size_t i = 3; i < 7; ++i) expectVector(m.normals[i], 0, 0, 1, false);
         }},
        {"f 4 3 2 1", nullptr,  // clockwise from +z: the normals point away
         [](auto& m) {
             for (std::size_t i = 3; i < 7; ++i) expectVector(m.normals[i], 0, 0, -1, false);
         }},
        {"f -3 -2 -1", nullptr, [](auto& m) { EXPECT_EQ(ints(group(m, 0).vertexIndices), Ints({1, 2, 3})); }},
        {"f", nullptr, [](auto& m) { EXPECT_EQ(m.faceGroups.count(), 0u); }},
        {"f 5", nullptr,
         [](auto& m) {
             const auto& g = group(m, 0);
             EXPECT_EQ(ints(g.polygonSizes()), Ints({1}));
             // Corner 5 is stored as 4, one past the last preamble position (3). The index is kept
             // as read, and computing the normal has to cope with a position that does not exist.
             EXPECT_EQ(ints(g.vertexIndices), Ints({4}));
             // A one-corner polygon has no direction: the zero vector.
             ASSERT_EQ(m.normals.size(), 4u);
             expectVector(m.normals[3], 0, 0, 0, false);
         }},
        {"f 0 1 2", nullptr, [](auto& m) { EXPECT_EQ(ints(group(m, 0).vertexIndices), Ints({-1, 0, 1})); }},
        {"f 1/$2/0X3 2/x1/-1 3/0x2/+1", nullptr,
         [](auto& m) {
             // `$`, `x`, `0x` and `0X` all introduce a hexadecimal index, so $2, x1 and 0x2 give
             // 1, 0 and 1.
             EXPECT_EQ(ints(group(m, 0).texCoordIndices), Ints({1, 0, 1}));
             // 0X3 gives 2, -1 counts back from the three normals to 3 - 1 = 2, and +1 gives 0.
             EXPECT_EQ(ints(group(m, 0).normalIndices), Ints({2, 2, 0}));
         }},
        {"f 1/2147483648 2/-2147483649 3/99999999999", nullptr,
         [](auto& m) { EXPECT_EQ(ints(group(m, 0).texCoordIndices), Ints({-1, -1, -1})); }},
        {"f 1/2147483647 2/-2147483648 3/$7FFFFFFF", nullptr,
         [](auto& m) {
             // These are the outermost values that fit 32 bits. The largest loses 1; the smallest
             // is added to the count of three texture coordinates, 3 - 2147483648 = -2147483645,
             // and is stored although it is negative. One step further out, as in the case before,
             // the field gives -1 instead.
             EXPECT_EQ(ints(group(m, 0).texCoordIndices), Ints({2147483646, 3 - 2147483647 - 1, 2147483646}));
         }},
        {"f 1/z/1 2/1x/1 3/-/1 4/$/1 1/0x/1", nullptr,
         [](auto& m) { EXPECT_EQ(ints(group(m, 0).texCoordIndices), Ints({-1, -1, -1, -1, -1})); }},
        {"f 0000000003/999999999/ 000000002/ 1//000000001 /2\t 2", nullptr,
         [](auto& m) {
             // Leading zeros, nine and ten digits, empty fields and a tab far into the line.
             EXPECT_EQ(ints(group(m, 0).vertexIndices), Ints({2, 1, 0, -1, 1}));
             // By corner: 999999999 becomes 999999998, the second and third have an empty field,
             // "/2" has a texture coordinate but no position, and the last corner is a bare
             // position.
             EXPECT_EQ(ints(group(m, 0).texCoordIndices), Ints({999999998, -1, -1, 1, -1}));
             // The third corner keeps its own normal 0. The computed ones are numbered from 3 in
             // corner order and skip it; the fourth corner gets one although its position is
             // absent (-1).
             EXPECT_EQ(ints(group(m, 0).normalIndices), Ints({3, 4, 0, 5, 6}));  // the others computed
         }},
        {"f 1/1/1/9 2/\x01" "2/2", nullptr,
         [](auto& m) {
             // A fourth field is ignored; a field's leading control characters are stripped.
             EXPECT_EQ(ints(group(m, 0).vertexIndices), Ints({0, 1}));
             // The literal in this case is split after \x01 because a hex escape takes in every
             // hex digit that follows, so an adjoining 2 would become part of the character.
             EXPECT_EQ(ints(group(m, 0).texCoordIndices), Ints({0, 1}));
         }},
        {"f 9 10 11", nullptr,  // not validated: a later line may append them
         [](auto& m) { EXPECT_EQ(ints(group(m, 0).vertexIndices), Ints({8, 9, 10})); }},
        // Groups.
        {"g a b", nullptr,
         [](auto& m) {
             ASSERT_EQ(m.faceGroups.count(), 1u);
             // The name ends at the first blank, so "b" is dropped. The group exists from the g
             // line on, before any face is read.
             EXPECT_EQ(group(m, 0).groupName, "a");
             EXPECT_TRUE(group(m, 0).vertexIndices.empty());
         }},
        {"usemtl m", nullptr,
         [](auto& m) {
             ASSERT_EQ(m.faceGroups.count(), 1u);
             EXPECT_EQ(group(m, 0).groupName, "");
             EXPECT_EQ(group(m, 0).mode(), ObjFaceGroupMode::Polygons);
             // The statement starts a group, but its operand "m" is not stored as the material
             // name.
             EXPECT_EQ(group(m, 0).materialName, "");
         }},
        {"t 1 2 3 4", nullptr,
         [](auto& m) {
             ASSERT_EQ(m.faceGroups.count(), 1u);
             EXPECT_EQ(group(m, 0).mode(), ObjFaceGroupMode::Strip);
             // Strip corners go into the same index list as polygon corners; the group's mode
             // tells how to read it.
             EXPECT_EQ(ints(group(m, 0).vertexIndices), Ints({0, 1, 2, 3}));
             EXPECT_EQ(ints(group(m, 0).normalIndices), Ints({-1, -1, -1, -1}));  // strips get no normals
             EXPECT_EQ(m.normals.size(), 3u);
         }},
        {"q 1 2", "q-line without preceding t-line.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line: ") + c.line);
        BaseMesh mesh;
        // The line end added here closes the statement. For the empty statement it directly
        // follows the preamble's last line end.
        const LoadFailure failure = loadFailure(std::string(kPreamble) + c.line + "\n", mesh);
        if (c.error) {
            EXPECT_EQ(failure.kind, LoadFailure::ObjError);
            EXPECT_EQ(failure.message, c.error);
            EXPECT_EQ(failure.line, 11);
        } else {
            EXPECT_EQ(failure.kind, LoadFailure::None) << failure.message;
        }
        // A failed read leaves its mesh object in the mesh as well, so this holds for accepted and
        // rejected lines alike. It also guards the `[0]` accesses below.
        ASSERT_EQ(mesh.meshObjects().count(), 1u);
        EXPECT_EQ(mesh.meshObjects()[0].mode, MeshObjectMode::FaceGroups);
        if (c.check) c.check(mesh.meshObjects()[0]);
    }
}

// A whole text that must be accepted. `check` must be set, because it is called without a test for
// null, unlike the one in `LineCase`.
struct TextCase {
    const char* name;
    // A std::string and not a char pointer, so that a text can contain a NUL byte; the `s` suffix
    // on that case's literal keeps the bytes after it.
    std::string text;
    std::function<void(const MeshObject&)> check;
};

// Names in the order the groups were created, so one comparison covers the number of groups, their
// order and the exact case of the names.
std::vector<std::string> groupNames(const MeshObject& m) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < m.faceGroups.count(); ++i) names.push_back(group(m, i).groupName);
    return names;
}

// Counts finished polygons, not corners. A strip has none and shows up as 0, as does a group that
// no face followed.
Ints polygonCounts(const MeshObject& m) {
    Ints counts;
    for (std::size_t i = 0; i < m.faceGroups.count(); ++i)
        counts.push_back(static_cast<std::int32_t>(group(m, i).polygonSizes().size()));
    return counts;
}

using Names = std::vector<std::string>;

TEST(ObjReaderText, WholeTextsBuildTheGroupsTheirStatementsSelect) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // The g cases trace one rule. Two g a lines in a row share a group, but a face between them
    // makes the second start a new one. With a, A, a the last lookup ignores case and finds A; its
    // exact name differs from a, so a third group is made and takes the face, giving counts 0, 0,
    // 1.
    const std::vector<TextCase> cases = {
        {"empty text", "",
         [](auto& m) {
             EXPECT_EQ(m.positions.size() + m.normals.size() + m.texCoords.size(), 0u);
             EXPECT_EQ(m.faceGroups.count(), 0u);
         }},
        {"g a twice shares one group", tri + "g a\ng a\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"a"})); EXPECT_EQ(polygonCounts(m), Ints({1})); }},
        {"g a after a face starts a second group a", tri + "g a\nf 1 2 3\ng a\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"a", "a"})); EXPECT_EQ(polygonCounts(m), Ints({1, 1})); }},
        {"names differing in case are different groups", tri + "g Leg\nf 1 2 3\ng leg\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"Leg", "leg"})); }},
        {"the lookup ignores case and finds the group registered last", tri + "g a\ng A\ng a\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"a", "A", "a"})); EXPECT_EQ(polygonCounts(m), Ints({0, 0, 1})); }},
        {"Latin-1 letters fold too", tri + "g \xE9\ng \xC9\ng \xE9\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"\u00e9", "\u00c9", "\u00e9"})); }},
        {"byte 233 is U+00E9", tri + "g caf\xE9\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"caf\u00e9"})); }},
        {"a NUL byte is a character like any other", tri + "g a\0b\nf 1 2 3\n"s,
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"a\0b"s})); }},
        {"a group that no face follows stays, empty", tri + "g a\ng b\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"a", "b"})); EXPECT_EQ(polygonCounts(m), Ints({0, 1})); }},
        {"g without a name", tri + "f 1 2 3\ng\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"", ""})); EXPECT_EQ(polygonCounts(m), Ints({1, 1})); }},
        {"usemtl first starts an unnamed group", tri + "usemtl m\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({""})); EXPECT_EQ(polygonCounts(m), Ints({1})); }},
        {"usemtl right after g changes nothing", tri + "g a\nusemtl m\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"a"})); }},
        {"usemtl after faces starts a group of the same name", tri + "g a\nf 1 2 3\nusemtl m\nf 1 2 3\n",
         [](auto& m) { EXPECT_EQ(groupNames(m), Names({"a", "a"})); EXPECT_EQ(polygonCounts(m), Ints({1, 1})); }},
        {"t then usemtl starts an unnamed polygon group", tri + "t 1 2 3\nusemtl m\nf 1 2 3\n",
         [](auto& m) {
             ASSERT_EQ(m.faceGroups.count(), 2u);
             EXPECT_EQ(group(m, 0).mode(), ObjFaceGroupMode::Strip);
             // The usemtl line has to leave the strip group behind: an f line that lands in a
             // strip fails an assertion. Here the face finds a polygon group, so the counts are 0
             // for the strip and 1 for it.
             EXPECT_EQ(group(m, 1).mode(), ObjFaceGroupMode::Polygons);
             EXPECT_EQ(polygonCounts(m), Ints({0, 1}));
         }},
        {"q continues a strip", tri + "t 1 2 3\nq 1 2\nq\n",
         [](auto& m) { EXPECT_EQ(ints(group(m, 0).vertexIndices), Ints({0, 1, 2, 0, 1})); }},
        {"q corners in a polygon group wait for the next f", tri + "g a\nq 1 2\nf 3\nq 1\n",
         [](auto& m) {
             const auto& g = group(m, 0);
             // The q line leaves corners 1 and 2 pending; "f 3" adds the third and closes a
             // polygon over all three. The last q leaves its corner open, hence four indices but a
             // single polygon of size 3.
             EXPECT_EQ(ints(g.polygonSizes()), Ints({3}));
             EXPECT_EQ(ints(g.vertexIndices), Ints({0, 1, 2, 0}));
             EXPECT_EQ(g.pendingCorners(), 1);
             // Pending corners get no computed normal.
             EXPECT_EQ(ints(g.normalIndices), Ints({0, 1, 2, -1}));
         }},
        {"negative indices count back at the moment the corner is read",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -3\nv 5 5 5\nf -1 -2 -3\n",
         [](auto& m) { EXPECT_EQ(ints(group(m, 0).vertexIndices), Ints({2, 1, 0, 3, 2, 1})); }},
        {"computed normals follow group order, then corner order", tri + "g a\nf 1 2 3\ng b\nf 3 2 1\nf 1//1 2 3\n",
         [](auto& m) {
             EXPECT_EQ(ints(group(m, 0).normalIndices), Ints({0, 1, 2}));
             // "1//1" names normal 0 although the text has no vn line. The index is kept as read
             // and ends up pointing at the first computed normal. The other five corners of this
             // group take 3 to 7, after the three of group a, for 8 normals in all.
             EXPECT_EQ(ints(group(m, 1).normalIndices), Ints({3, 4, 5, 0, 6, 7}));
             ASSERT_EQ(m.normals.size(), 8u);
             expectVector(m.normals[0], 0, 0, 1, false);
             // Group b's first face lists the corners clockwise, so its normals point to -z; its
             // second face turns the other way again.
             expectVector(m.normals[3], 0, 0, -1, false);
             expectVector(m.normals[7], 0, 0, 1, false);
         }},
        {"collinear corners get the zero vector", "v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\nf 1 1 2\n",
         [](auto& m) {
             // Two faces of three corners still append six normals. The second face is degenerate
             // in another way: it uses position 1 twice.
             ASSERT_EQ(m.normals.size(), 6u);
             for (const auto& n : m.normals) expectVector(n, 0, 0, 0, false);
         }},
        {"tiny triangles still get unit normals", "v 0 0 0\nv 1e-30 0 0\nv 0 1e-30 0\nf 1 2 3\n",
         [](auto& m) { expectVector(m.normals[0], 0, 0, 1, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BaseMesh mesh;
        const LoadFailure failure = loadFailure(c.text, mesh);
        // A failed ASSERT leaves the whole test function, so a text that does not load also keeps
        // the cases after it from running.
        ASSERT_EQ(failure.kind, LoadFailure::None) << failure.message;
        ASSERT_EQ(mesh.meshObjects().count(), 1u);
        c.check(mesh.meshObjects()[0]);
    }
}

std::string withLineEnds(const std::string& lfText, const std::string& lineEnd) {
    std::string out;
    // Both arms of the conditional must be strings, which is why the single character is wrapped
    // in one.
    for (const char c : lfText) out += c == '\n' ? lineEnd : std::string(1, c);
    return out;
}

TEST(ObjReaderText, CrLfLfAndCrLineEndsReadTheSame) {
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1 2 3\nvt 1 1\ng b\nf 3/1 2/1 1/1\n";
    const auto reference = loadText(text);
    // Refers into the mesh held by `reference`, which therefore has to outlive the loop.
    const auto& expected = reference->meshObjects()[0];
    for (const std::string lineEnd : {"\r\n", "\r", "\n\r"}) {
        // PrintToString escapes the control characters; raw CR and LF would garble the trace.
        SCOPED_TRACE(testing::PrintToString(lineEnd));
        const auto mesh = loadText(withLineEnds(text, lineEnd));
        const auto& m = mesh->meshObjects()[0];
        EXPECT_EQ(m.positions, expected.positions);
        EXPECT_EQ(m.texCoords, expected.texCoords);
        EXPECT_EQ(m.normals, expected.normals);
        EXPECT_EQ(groupNames(m), groupNames(expected));
        for (std::size_t i = 0; i < m.faceGroups.count(); ++i) {
            EXPECT_EQ(group(m, i).vertexIndices, group(expected, i).vertexIndices);
            EXPECT_EQ(group(m, i).texCoordIndices, group(expected, i).texCoordIndices);
        }
    }
}

// `kind` tells an error the reader reports about the text from a broken rule of the model's own
// code, such as closing a polygon in a strip. `line` counts from 1.
struct FailureCase {
    const char* name;
    std::string text;
    LoadFailure::Kind kind;
    std::string message;
    std::int64_t line;
};

TEST(ObjReaderText, ErrorsCarryTheLineWhereReadingStopped) {
    // Bytes are read as Latin-1, so a byte-order mark becomes three characters at the front of the
    // keyword. The message shows the v in upper case but leaves U+00EF as it is, although the
    // group lookup does fold such letters.
    const std::vector<FailureCase> cases = {
        {"q before any group", "v 0 0 0\nq 1 2\n", LoadFailure::ObjError, "q-line without preceding t-line.", 2},
        {"f in a strip group", "v 0 0 0\nt 1 1 1\nf 1 1 1\n", LoadFailure::Assertion,
         "PolygonComplete may only be called for Facegroups with Mode=objfgmmPolygons.", 3},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFv 1 2 3\n", LoadFailure::ObjError,
         "Unsupported Command '\u00ef\u00bb\u00bfV'", 1},
        {"LF text: an empty line pairs with the line end before it", "v 1 2 3\n\nbad\n", LoadFailure::ObjError,
         "Unsupported Command 'BAD'", 2},
        {"CR LF text: an empty line counts", "v 1 2 3\r\n\r\nbad\r\n", LoadFailure::ObjError,
         "Unsupported Command 'BAD'", 3},
        {"CR CR is one line end", "v 1 2 3\r\rbad", LoadFailure::ObjError, "Unsupported Command 'BAD'", 2},
        {"three LFs: one pair and one line end", "v 1 2 3\n\n\nbad", LoadFailure::ObjError,
         "Unsupported Command 'BAD'", 3},
        {"last line without line end", "v 1 2 3\nv 1 2 x", LoadFailure::ObjError,
         "'x' is not a valid floating-point constant.", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BaseMesh mesh;
        const LoadFailure failure = loadFailure(c.text, mesh);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.line, c.line);
    }
}

TEST(ObjReaderText, AFailedReadKeepsWhatCameBeforeAndComputesNoNormals) {
    BaseMesh mesh;
    const auto failure = loadFailure("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nt 1 2\nf 3 2 1\nv 9 9 9\n", mesh);
    ASSERT_EQ(failure.kind, LoadFailure::Assertion);
    EXPECT_EQ(failure.line, 6);
    const auto& m = mesh.meshObjects()[0];
    EXPECT_EQ(m.positions.size(), 3u);
    EXPECT_TRUE(m.normals.empty());
    ASSERT_EQ(m.faceGroups.count(), 2u);
    EXPECT_EQ(ints(group(m, 0).normalIndices), Ints({-1, -1, -1}));
    // The offending f line's corners were added to the strip before it failed.
    EXPECT_EQ(ints(group(m, 1).vertexIndices), Ints({0, 1, 2, 1, 0}));
    // A failed read does not raise the revision; a completed one moves it from 0 to 1.
    EXPECT_EQ(mesh.structureRevision(), 0u);
}

// While reading, a normal or texture-coordinate list that repeats the
// position list ("f 7/7/7") is held compactly: a drawing that takes the lists
// finds it so; whoever asks for the mesh's lists gets every list in full, with
// the entries a reader holding them in full makes.
TEST(ObjReaderText, ListsInStepAreHeldCompactlyAndFilledInForWhoeverReadsThem) {
    struct Case {
        const char* name;
        std::string text;
        Ints normals, texCoords;  // of the first group, in full
        bool normalsCompact, texCoordsCompact;  // as a drawing takes them
    };
    // A list counts as in step when each entry equals the stored position index, not the text.
    // "-3/-3/-3" gives position 4 - 3 = 1 but normal 3 - 3 = 0, so it is held in full. "0/0/0" is
    // -1 in every list and stays in step for texture coordinates, while its computed normal 3
    // breaks the step for normals.
    const Case cases[] = {
        {"every corner in step", std::string(kPreamble) + "f 1/1/1 2/2/2 3/3/3\n", {0, 1, 2}, {0, 1, 2}, true, true},
        {"a later corner's normal differs", std::string(kPreamble) + "f 1/1/1 2/2/2 3/3/3\nf 1/1/2 2/2/2 3/3/3\n",
         {0, 1, 2, 1, 1, 2}, {0, 1, 2, 0, 1, 2}, false, true},
        {"no texture coordinates", std::string(kPreamble) + "f 1//1 2//2 3//3\n", {0, 1, 2}, {-1, -1, -1}, true, false},
        {"no normals: computed ones", std::string(kPreamble) + "f 1/1 2/2 3/3\n", {3, 4, 5}, {0, 1, 2}, false, true},
        {"an absent position gets a computed normal", std::string(kPreamble) + "f 1/1/1 2/2/2 0/0/0\n", {0, 1, 3},
         {0, 1, -1}, false, true},
        {"relative indices into lists of other lengths", std::string(kPreamble) + "f -3/-3/-3 -2/-2/-2 -1/-1/-1\n",
         {0, 1, 2}, {0, 1, 2}, false, false},
        {"a strip in step", std::string(kPreamble) + "t 1/1/1 2/2/2 3/3/3\nq 2/2/2\n", {0, 1, 2, 1}, {0, 1, 2, 1}, true,
         true},
        {"a strip without normals", std::string(kPreamble) + "t 1/1 2/2 3/3\n", {-1, -1, -1}, {0, 1, 2}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BaseMesh mesh;
        ASSERT_EQ(loadFailure(c.text, mesh).kind, LoadFailure::None);
        // The same bytes again for the lists once a drawing has taken them.
        const std::string text = c.text;
        // The callback captures its own copy of the text, so it does not depend on the loop
        // variable when it is called later.
        mesh.setSource("dummy.obj", [text] {
            auto stream = std::make_unique<MemoryStream>();
            stream->write(text.data(), text.size());
            // Writing leaves the position at the end, and the reader starts at the stream's
            // current position, so without this it would find no text.
            stream->setPosition(0);
            return stream;
        });
        // This has to come before `meshObjects()`, which fills the lists in; afterwards the
        // compact form could no longer be observed.
        const ObjFaceGroup& taken = group((*mesh.meshObjectsToConsume())[0], 0);
        EXPECT_EQ(taken.normalsRepeatPositions(), c.normalsCompact);
        // A compact list holds no entries at all and the flag stands in for them, so code that
        // takes the lists must look at the flag before indexing.
        EXPECT_EQ(taken.normalIndices.empty(), c.normalsCompact);
        EXPECT_EQ(taken.texCoordsRepeatPositions(), c.texCoordsCompact);
        EXPECT_EQ(taken.texCoordIndices.empty(), c.texCoordsCompact);

        const ObjFaceGroup& full = group(mesh.meshObjects()[0], 0);
        EXPECT_FALSE(full.normalsRepeatPositions() || full.texCoordsRepeatPositions());
        EXPECT_EQ(ints(full.normalIndices), c.normals);
        EXPECT_EQ(ints(full.texCoordIndices), c.texCoords);
    }

    // A read that fails leaves its lists filled in too.
    BaseMesh failed;
    ASSERT_EQ(loadFailure(std::string(kPreamble) + "f 1/1/1 2/2/2 3/3/3\nt 1 2\nf 3 2 1\n", failed).kind,
              LoadFailure::Assertion);
    // No source was set for this mesh, so the full lists must come from the failed read itself.
    // The indices are the ones given in the text, not computed normals.
    EXPECT_EQ(ints(group(failed.meshObjects()[0], 0).normalIndices), Ints({0, 1, 2}));
    EXPECT_EQ(ints(group(failed.meshObjects()[0], 0).texCoordIndices), Ints({0, 1, 2}));
}

// A comment line of `size` bytes without its line end.
std::string comment(std::size_t size) {
    // `size` must be at least 1, because the first byte is overwritten with the comment sign.
    std::string text(size, 'x');
    text[0] = '#';
    return text;
}

// Builds a text whose line `line` starts at byte offset `at`: a comment line
// pads the text up to there.
std::string textWithLineAt(std::size_t at, const std::string& line, const std::string& after) {
    std::string text(1, '#');
    text.append(at - 2, 'x').append("\n").append(line).append(after);
    return text;
}

TEST(ObjReaderChunks, ALineAcrossTheChunkBoundaryReadsWhole) {
    // The chunk boundary lies before byte 10240. At 10225 the 15 characters of the statement fill
    // the chunk and its CR opens the next; at 10239 only the "v" is in the first chunk; at 10240
    // and 10241 the line starts in the second, with the LF before it on either side of the
    // boundary.
    for (std::size_t at = 10225; at <= 10241; ++at) {
        SCOPED_TRACE(at);
        BaseMesh mesh;
        const auto failure = loadFailure(textWithLineAt(at, "v 1.25 -2.5 3e1\r\n", "bad\r\n"), mesh);
        EXPECT_EQ(failure.message, "Unsupported Command 'BAD'");
        // The rejected line is there to expose the count: a CR LF counted twice or a statement cut
        // in two would give another number or another message.
        EXPECT_EQ(failure.line, 3);
        const auto& m = mesh.meshObjects()[0];
        ASSERT_EQ(m.positions.size(), 1u);
        expectVector(m.positions[0], 1.25f, -2.5f, 30);
    }
}

TEST(ObjReaderChunks, ALineEndSplitByTheChunkBoundaryIsOneLineEnd) {
    // The first line's CR is the chunk's last byte (10239) and its LF the next chunk's first.
    for (const std::string lineEnd : {"\r\n", "\n\r", "\r\r", "\n\n"}) {
        SCOPED_TRACE(testing::PrintToString(lineEnd));
        BaseMesh mesh;
        const std::string text = comment(10239) + lineEnd + "bad";
        // Checks the test's own layout: with the first line-end character anywhere else, the pair
        // would not be split and the case would prove nothing.
        ASSERT_EQ(text[10239], lineEnd[0]);
        const auto failure = loadFailure(text, mesh);
        EXPECT_EQ(failure.message, "Unsupported Command 'BAD'");
        EXPECT_EQ(failure.line, 2);
    }
    // A line end as the stream's very last byte at a chunk end: one more, empty, line.
    const auto exact = loadText(comment(10239) + "\r");
    EXPECT_EQ(exact->lastReadLineNumber(), 2);
    // 20479 + 1 = 20480 bytes fill two chunks exactly, so the search for a second line-end
    // character runs into the end of the stream.
    const auto twoChunks = loadText(comment(20479) + "\n");
    EXPECT_EQ(twoChunks->lastReadLineNumber(), 2);
}

TEST(ObjReaderChunks, ReadsFromTheStreamPositionToItsEnd) {
    const std::string skipped = "bad line\n";
    // The 30000 comment signs stretch over several chunks of 10240 bytes, and the last statement
    // ends with the stream instead of a line end.
    const std::string text = skipped + "v 1 2 3\n" + std::string(30000, '#') + "\nv 4 5 6";
    MemoryStream stream;
    stream.write(text.data(), text.size());
    // Starting at byte 9 skips "bad line", which would be rejected as an unsupported command if it
    // were read.
    stream.setPosition(skipped.size());
    BaseMesh mesh;
    mesh.loadMeshFromStream("dummy.obj", stream);
    EXPECT_EQ(stream.position(), text.size());
    EXPECT_EQ(mesh.meshObjects()[0].positions.size(), 2u);
    // Lines are counted from where reading began, so the skipped one is not included.
    EXPECT_EQ(mesh.lastReadLineNumber(), 3);
    EXPECT_EQ(mesh.structureRevision(), 1u);
}

TEST(ObjReaderChunks, AVeryLongLineIsOneLine) {
    std::string line = "g ";
    // With "g " in front the line is 50002 bytes long and touches five chunks, so it has to be put
    // together from several reads.
    line += std::string(50000, 'n');
    const auto mesh = loadText("v 0 0 0\n" + line + "\nf 1 1 1\n");
    // Were the line cut at a chunk boundary, its rest would be taken for an unsupported keyword
    // and the load would fail. One group with the full name shows it was neither split nor
    // shortened.
    ASSERT_EQ(mesh->meshObjects()[0].faceGroups.count(), 1u);
    EXPECT_EQ(group(mesh->meshObjects()[0], 0).groupName.size(), 50000u);
}

}  // namespace
}  // namespace vorlan::model::test
