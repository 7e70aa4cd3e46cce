// The OBJ reader: statements, numbers, corner indices, group selection, line
// ends, chunked reading and its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model_test_util.h"

namespace vorlan::model::test {
namespace {

using namespace std::string_literals;
using Ints = std::vector<std::int32_t>;

Ints ints(const TIntegerList& list) { return Ints(list.begin(), list.end()); }

// Read numbers keep the sign of a zero; computed normals may carry either.
void expectVector(const TAffineVector& actual, float x, float y, float z, bool zeroSign = true);

// A texture coordinate keeps no w: z must be 0.
void expectVector(const TTexPoint& actual, float x, float y, float z) {
    EXPECT_EQ(z, 0.0f);
    expectVector(TAffineVector{actual.X, actual.Y, 0}, x, y, 0);
}

void expectVector(const TAffineVector& actual, float x, float y, float z, bool zeroSign) {
    EXPECT_EQ(actual.X, x);
    EXPECT_EQ(actual.Y, y);
    EXPECT_EQ(actual.Z, z);
    if (!zeroSign) return;
    EXPECT_EQ(std::signbit(actual.X), std::signbit(x));
    EXPECT_EQ(std::signbit(actual.Y), std::signbit(y));
    EXPECT_EQ(std::signbit(actual.Z), std::signbit(z));
}

// Four positions of a unit square (counter-clockwise seen from +z), three
// texture coordinates and three normals: ten lines, so the line under test is 11.
constexpr const char* kPreamble =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\n"
    "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\n";

struct LineCase {
    const char* line;
    const char* error;  // the reader's message, or nullptr when the line is accepted
    std::function<void(const TMeshObject&)> check;
};

TEST(ObjReaderLine, EachStatementAppendsOrFailsAsItsRuleSays) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<LineCase> cases = {
        // Numbers: missing ones are 0, extra operands are not looked at.
        {"v 1 2", nullptr, [](auto& m) { ASSERT_EQ(m.Positions.size(), 5u); expectVector(m.Positions[4], 1, 2, 0); }},
        {"v", nullptr, [](auto& m) { ASSERT_EQ(m.Positions.size(), 5u); expectVector(m.Positions[4], 0, 0, 0); }},
        {"v 1 2 3 4 extra", nullptr, [](auto& m) { expectVector(m.Positions.back(), 1, 2, 3); }},
        {"v 1 2 3 # note", "'#' is not a valid floating-point constant.",
         [](auto& m) { EXPECT_EQ(m.Positions.size(), 4u); }},
        {"v 1 2 3 w", "'w' is not a valid floating-point constant.", nullptr},  // w is validated too
        {"v 1,5 0 0", "'1,5' is not a valid floating-point constant.", nullptr},
        {"v . -.5 2e1", nullptr, [](auto& m) { expectVector(m.Positions.back(), 0, -0.5f, 20); }},
        {"v -. +1.5 1E+2", nullptr, [](auto& m) { expectVector(m.Positions.back(), -0.0f, 1.5f, 100); }},
        {"v 1e 0 0", "'1e' is not a valid floating-point constant.", nullptr},
        {"v 1e+ 0 0", "'1e+' is not a valid floating-point constant.", nullptr},
        {"v 0x10 0 0", "'0x10' is not a valid floating-point constant.", nullptr},
        {"v inf 0 0", "'inf' is not a valid floating-point constant.", nullptr},
        {"v 1..2", "'1..2' is not a valid floating-point constant.", nullptr},
        {"v --1", "'--1' is not a valid floating-point constant.", nullptr},
        // Correct rounding to single precision, overflow and underflow.
        {"v 0.1 16777217 3.4028235e38", nullptr,
         [](auto& m) { expectVector(m.Positions.back(), 0.1f, 16777216.0f, std::numeric_limits<float>::max()); }},
        {"v 1e39 -1e39 1e-50", nullptr, [=](auto& m) { expectVector(m.Positions.back(), inf, -inf, 0); }},
        {"v 1.00000005960464477539062500000001 0.000000000000000000000000000000000000000000001 1e0000000000000000000002",
         nullptr, [](auto& m) { expectVector(m.Positions.back(), 1.0000001f, 1e-45f, 100); }},
        {"v\t1\t2  \t 3", nullptr, [](auto& m) { expectVector(m.Positions.back(), 1, 2, 3); }},
        {"vt 0.25 0.75 0.5", nullptr,
         [](auto& m) { ASSERT_EQ(m.TexCoords.size(), 4u); expectVector(m.TexCoords[3], 0.25f, 0.75f, 0); }},
        {"VT 1", nullptr, [](auto& m) { expectVector(m.TexCoords.back(), 1, 0, 0); }},
        {"vt 1 2 x", "'x' is not a valid floating-point constant.", nullptr},
        {"Vn 0 0 1", nullptr, [](auto& m) { ASSERT_EQ(m.Normals.size(), 4u); expectVector(m.Normals[3], 0, 0, 1); }},
        {"vn 1 2 3 x", nullptr, [](auto& m) { expectVector(m.Normals.back(), 1, 2, 3); }},
        // Keywords outside the table, and the empty keyword.
        {"l 1 2", "Unsupported Command 'L'", nullptr},
        {"p 1", "Unsupported Command 'P'", nullptr},
        {"curv 0 1 2", "Unsupported Command 'CURV'", nullptr},
        {"   ", "Unsupported Command ''", nullptr},
        {" v 1 2 3", "Unsupported Command ''", nullptr},
        {"v1 2 3", "Unsupported Command 'V1'", nullptr},
        // Lines that change nothing.
        {"", nullptr, [](auto& m) { EXPECT_EQ(m.Positions.size(), 4u); EXPECT_EQ(m.FaceGroups.Count(), 0u); }},
        {"# v 1 2 3", nullptr, [](auto& m) { EXPECT_EQ(m.Positions.size(), 4u); }},
        {"$ f 1 2 3", nullptr, [](auto& m) { EXPECT_EQ(m.FaceGroups.Count(), 0u); }},
        {"vp 1 x", nullptr, [](auto& m) { EXPECT_EQ(m.Positions.size(), 4u); }},
        {"o name", nullptr, [](auto& m) { EXPECT_EQ(m.FaceGroups.Count(), 0u); }},
        {"s off", nullptr, [](auto& m) { EXPECT_EQ(m.FaceGroups.Count(), 0u); }},
        {"MtlLib x.mtl", nullptr, [](auto& m) { EXPECT_EQ(m.FaceGroups.Count(), 0u); }},
        // Faces and their corners.
        {"f 1/1/1 2/2/2 3/3/3", nullptr,
         [](auto& m) {
             ASSERT_EQ(m.FaceGroups.Count(), 1u);
             const auto& g = group(m, 0);
             EXPECT_EQ(g.GroupName, "");
             EXPECT_EQ(g.Mode(), objfgmmPolygons);
             EXPECT_EQ(ints(g.PolygonSizes()), Ints({3}));
             EXPECT_EQ(ints(g.VertexIndices), Ints({0, 1, 2}));
             EXPECT_EQ(ints(g.TexCoordIndices), Ints({0, 1, 2}));
             EXPECT_EQ(ints(g.NormalIndices), Ints({0, 1, 2}));
             EXPECT_EQ(m.Normals.size(), 3u);
         }},
        {"f 1//1 2//2 3//3", nullptr,
         [](auto& m) {
             EXPECT_EQ(ints(group(m, 0).TexCoordIndices), Ints({-1, -1, -1}));
             EXPECT_EQ(ints(group(m, 0).NormalIndices), Ints({0, 1, 2}));
         }},
        {"f 1 2 3 4", nullptr,
         [](auto& m) {
             const auto& g = group(m, 0);
             EXPECT_EQ(ints(g.PolygonSizes()), Ints({4}));
             EXPECT_EQ(ints(g.NormalIndices), Ints({3, 4, 5, 6}));
             ASSERT_EQ(m.Normals.size(), 7u);
             for (std::size_t i = 3; i < 7; ++i) expectVector(m.Normals[i], 0, 0, 1, false);
         }},
        {"f 4 3 2 1", nullptr,  // clockwise from +z: the normals point away
         [](auto& m) {
             for (std::size_t i = 3; i < 7; ++i) expectVector(m.Normals[i], 0, 0, -1, false);
         }},
        {"f -3 -2 -1", nullptr, [](auto& m) { EXPECT_EQ(ints(group(m, 0).VertexIndices), Ints({1, 2, 3})); }},
        {"f", nullptr, [](auto& m) { EXPECT_EQ(m.FaceGroups.Count(), 0u); }},
        {"f 5", nullptr,
         [](auto& m) {
             const auto& g = group(m, 0);
             EXPECT_EQ(ints(g.PolygonSizes()), Ints({1}));
             EXPECT_EQ(ints(g.VertexIndices), Ints({4}));
             // A one-corner polygon has no direction: the zero vector.
             ASSERT_EQ(m.Normals.size(), 4u);
             expectVector(m.Normals[3], 0, 0, 0, false);
         }},
        {"f 0 1 2", nullptr, [](auto& m) { EXPECT_EQ(ints(group(m, 0).VertexIndices), Ints({-1, 0, 1})); }},
        {"f 1/$2/0X3 2/x1/-1 3/0x2/+1", nullptr,
         [](auto& m) {
             EXPECT_EQ(ints(group(m, 0).TexCoordIndices), Ints({1, 0, 1}));
             EXPECT_EQ(ints(group(m, 0).NormalIndices), Ints({2, 2, 0}));
         }},
        {"f 1/2147483648 2/-2147483649 3/99999999999", nullptr,
         [](auto& m) { EXPECT_EQ(ints(group(m, 0).TexCoordIndices), Ints({-1, -1, -1})); }},
        {"f 1/2147483647 2/-2147483648 3/$7FFFFFFF", nullptr,
         [](auto& m) {
             EXPECT_EQ(ints(group(m, 0).TexCoordIndices), Ints({2147483646, 3 - 2147483647 - 1, 2147483646}));
         }},
        {"f 1/z/1 2/1x/1 3/-/1 4/$/1 1/0x/1", nullptr,
         [](auto& m) { EXPECT_EQ(ints(group(m, 0).TexCoordIndices), Ints({-1, -1, -1, -1, -1})); }},
        {"f 0000000003/999999999/ 000000002/ 1//000000001 /2\t 2", nullptr,
         [](auto& m) {
             // Leading zeros, nine and ten digits, empty fields and a tab far into the line.
             EXPECT_EQ(ints(group(m, 0).VertexIndices), Ints({2, 1, 0, -1, 1}));
             EXPECT_EQ(ints(group(m, 0).TexCoordIndices), Ints({999999998, -1, -1, 1, -1}));
             EXPECT_EQ(ints(group(m, 0).NormalIndices), Ints({3, 4, 0, 5, 6}));  // the others computed
         }},
        {"f 1/1/1/9 2/\x01" "2/2", nullptr,
         [](auto& m) {
             // A fourth field is ignored; a field's leading control characters are stripped.
             EXPECT_EQ(ints(group(m, 0).VertexIndices), Ints({0, 1}));
             EXPECT_EQ(ints(group(m, 0).TexCoordIndices), Ints({0, 1}));
         }},
        {"f 9 10 11", nullptr,  // not validated: a later line may append them
         [](auto& m) { EXPECT_EQ(ints(group(m, 0).VertexIndices), Ints({8, 9, 10})); }},
        // Groups.
        {"g a b", nullptr,
         [](auto& m) {
             ASSERT_EQ(m.FaceGroups.Count(), 1u);
             EXPECT_EQ(group(m, 0).GroupName, "a");
             EXPECT_TRUE(group(m, 0).VertexIndices.empty());
         }},
        {"usemtl m", nullptr,
         [](auto& m) {
             ASSERT_EQ(m.FaceGroups.Count(), 1u);
             EXPECT_EQ(group(m, 0).GroupName, "");
             EXPECT_EQ(group(m, 0).Mode(), objfgmmPolygons);
             EXPECT_EQ(group(m, 0).MaterialName, "");
         }},
        {"t 1 2 3 4", nullptr,
         [](auto& m) {
             ASSERT_EQ(m.FaceGroups.Count(), 1u);
             EXPECT_EQ(group(m, 0).Mode(), objfgmmStrip);
             EXPECT_EQ(ints(group(m, 0).VertexIndices), Ints({0, 1, 2, 3}));
             EXPECT_EQ(ints(group(m, 0).NormalIndices), Ints({-1, -1, -1, -1}));  // strips get no normals
             EXPECT_EQ(m.Normals.size(), 3u);
         }},
        {"q 1 2", "q-line without preceding t-line.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("line: ") + c.line);
        TGLBaseMesh mesh;
        const LoadFailure failure = loadFailure(std::string(kPreamble) + c.line + "\n", mesh);
        if (c.error) {
            EXPECT_EQ(failure.kind, LoadFailure::ObjError);
            EXPECT_EQ(failure.message, c.error);
            EXPECT_EQ(failure.line, 11);
        } else {
            EXPECT_EQ(failure.kind, LoadFailure::None) << failure.message;
        }
        ASSERT_EQ(mesh.MeshObjects().Count(), 1u);
        EXPECT_EQ(mesh.MeshObjects()[0].Mode, TMeshObjectMode::momFaceGroups);
        if (c.check) c.check(mesh.MeshObjects()[0]);
    }
}

struct TextCase {
    const char* name;
    std::string text;
    std::function<void(const TMeshObject&)> check;
};

std::vector<std::string> groupNames(const TMeshObject& m) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < m.FaceGroups.Count(); ++i) names.push_back(group(m, i).GroupName);
    return names;
}

Ints polygonCounts(const TMeshObject& m) {
    Ints counts;
    for (std::size_t i = 0; i < m.FaceGroups.Count(); ++i)
        counts.push_back(static_cast<std::int32_t>(group(m, i).PolygonSizes().size()));
    return counts;
}

using Names = std::vector<std::string>;

TEST(ObjReaderText, WholeTextsBuildTheGroupsTheirStatementsSelect) {
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    const std::vector<TextCase> cases = {
        {"empty text", "",
         [](auto& m) {
             EXPECT_EQ(m.Positions.size() + m.Normals.size() + m.TexCoords.size(), 0u);
             EXPECT_EQ(m.FaceGroups.Count(), 0u);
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
             ASSERT_EQ(m.FaceGroups.Count(), 2u);
             EXPECT_EQ(group(m, 0).Mode(), objfgmmStrip);
             EXPECT_EQ(group(m, 1).Mode(), objfgmmPolygons);
             EXPECT_EQ(polygonCounts(m), Ints({0, 1}));
         }},
        {"q continues a strip", tri + "t 1 2 3\nq 1 2\nq\n",
         [](auto& m) { EXPECT_EQ(ints(group(m, 0).VertexIndices), Ints({0, 1, 2, 0, 1})); }},
        {"q corners in a polygon group wait for the next f", tri + "g a\nq 1 2\nf 3\nq 1\n",
         [](auto& m) {
             const auto& g = group(m, 0);
             EXPECT_EQ(ints(g.PolygonSizes()), Ints({3}));
             EXPECT_EQ(ints(g.VertexIndices), Ints({0, 1, 2, 0}));
             EXPECT_EQ(g.PendingCorners(), 1);
             // Pending corners get no computed normal.
             EXPECT_EQ(ints(g.NormalIndices), Ints({0, 1, 2, -1}));
         }},
        {"negative indices count back at the moment the corner is read",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -3\nv 5 5 5\nf -1 -2 -3\n",
         [](auto& m) { EXPECT_EQ(ints(group(m, 0).VertexIndices), Ints({2, 1, 0, 3, 2, 1})); }},
        {"computed normals follow group order, then corner order", tri + "g a\nf 1 2 3\ng b\nf 3 2 1\nf 1//1 2 3\n",
         [](auto& m) {
             EXPECT_EQ(ints(group(m, 0).NormalIndices), Ints({0, 1, 2}));
             EXPECT_EQ(ints(group(m, 1).NormalIndices), Ints({3, 4, 5, 0, 6, 7}));
             ASSERT_EQ(m.Normals.size(), 8u);
             expectVector(m.Normals[0], 0, 0, 1, false);
             expectVector(m.Normals[3], 0, 0, -1, false);
             expectVector(m.Normals[7], 0, 0, 1, false);
         }},
        {"collinear corners get the zero vector", "v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\nf 1 1 2\n",
         [](auto& m) {
             ASSERT_EQ(m.Normals.size(), 6u);
             for (const auto& n : m.Normals) expectVector(n, 0, 0, 0, false);
         }},
        {"tiny triangles still get unit normals", "v 0 0 0\nv 1e-30 0 0\nv 0 1e-30 0\nf 1 2 3\n",
         [](auto& m) { expectVector(m.Normals[0], 0, 0, 1, false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGLBaseMesh mesh;
        const LoadFailure failure = loadFailure(c.text, mesh);
        ASSERT_EQ(failure.kind, LoadFailure::None) << failure.message;
        ASSERT_EQ(mesh.MeshObjects().Count(), 1u);
        c.check(mesh.MeshObjects()[0]);
    }
}

std::string withLineEnds(const std::string& lfText, const std::string& lineEnd) {
    std::string out;
    for (const char c : lfText) out += c == '\n' ? lineEnd : std::string(1, c);
    return out;
}

TEST(ObjReaderText, CrLfLfAndCrLineEndsReadTheSame) {
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1 2 3\nvt 1 1\ng b\nf 3/1 2/1 1/1\n";
    const auto reference = loadText(text);
    const auto& expected = reference->MeshObjects()[0];
    for (const std::string lineEnd : {"\r\n", "\r", "\n\r"}) {
        SCOPED_TRACE(testing::PrintToString(lineEnd));
        const auto mesh = loadText(withLineEnds(text, lineEnd));
        const auto& m = mesh->MeshObjects()[0];
        EXPECT_EQ(m.Positions, expected.Positions);
        EXPECT_EQ(m.TexCoords, expected.TexCoords);
        EXPECT_EQ(m.Normals, expected.Normals);
        EXPECT_EQ(groupNames(m), groupNames(expected));
        for (std::size_t i = 0; i < m.FaceGroups.Count(); ++i) {
            EXPECT_EQ(group(m, i).VertexIndices, group(expected, i).VertexIndices);
            EXPECT_EQ(group(m, i).TexCoordIndices, group(expected, i).TexCoordIndices);
        }
    }
}

struct FailureCase {
    const char* name;
    std::string text;
    LoadFailure::Kind kind;
    std::string message;
    std::int64_t line;
};

TEST(ObjReaderText, ErrorsCarryTheLineWhereReadingStopped) {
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
        TGLBaseMesh mesh;
        const LoadFailure failure = loadFailure(c.text, mesh);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.line, c.line);
    }
}

TEST(ObjReaderText, AFailedReadKeepsWhatCameBeforeAndComputesNoNormals) {
    TGLBaseMesh mesh;
    const auto failure = loadFailure("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nt 1 2\nf 3 2 1\nv 9 9 9\n", mesh);
    ASSERT_EQ(failure.kind, LoadFailure::Assertion);
    EXPECT_EQ(failure.line, 6);
    const auto& m = mesh.MeshObjects()[0];
    EXPECT_EQ(m.Positions.size(), 3u);
    EXPECT_TRUE(m.Normals.empty());
    ASSERT_EQ(m.FaceGroups.Count(), 2u);
    EXPECT_EQ(ints(group(m, 0).NormalIndices), Ints({-1, -1, -1}));
    // The offending f line's corners were added to the strip before it failed.
    EXPECT_EQ(ints(group(m, 1).VertexIndices), Ints({0, 1, 2, 1, 0}));
    EXPECT_EQ(mesh.StructureRevision(), 0u);
}

// A comment line of `size` bytes without its line end.
std::string comment(std::size_t size) {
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
    for (std::size_t at = 10225; at <= 10241; ++at) {
        SCOPED_TRACE(at);
        TGLBaseMesh mesh;
        const auto failure = loadFailure(textWithLineAt(at, "v 1.25 -2.5 3e1\r\n", "bad\r\n"), mesh);
        EXPECT_EQ(failure.message, "Unsupported Command 'BAD'");
        EXPECT_EQ(failure.line, 3);
        const auto& m = mesh.MeshObjects()[0];
        ASSERT_EQ(m.Positions.size(), 1u);
        expectVector(m.Positions[0], 1.25f, -2.5f, 30);
    }
}

TEST(ObjReaderChunks, ALineEndSplitByTheChunkBoundaryIsOneLineEnd) {
    // The first line's CR is the chunk's last byte (10239) and its LF the next chunk's first.
    for (const std::string lineEnd : {"\r\n", "\n\r", "\r\r", "\n\n"}) {
        SCOPED_TRACE(testing::PrintToString(lineEnd));
        TGLBaseMesh mesh;
        const std::string text = comment(10239) + lineEnd + "bad";
        ASSERT_EQ(text[10239], lineEnd[0]);
        const auto failure = loadFailure(text, mesh);
        EXPECT_EQ(failure.message, "Unsupported Command 'BAD'");
        EXPECT_EQ(failure.line, 2);
    }
    // A line end as the stream's very last byte at a chunk end: one more, empty, line.
    const auto exact = loadText(comment(10239) + "\r");
    EXPECT_EQ(exact->LastReadLineNumber(), 2);
    const auto twoChunks = loadText(comment(20479) + "\n");
    EXPECT_EQ(twoChunks->LastReadLineNumber(), 2);
}

TEST(ObjReaderChunks, ReadsFromTheStreamPositionToItsEnd) {
    const std::string skipped = "bad line\n";
    const std::string text = skipped + "v 1 2 3\n" + std::string(30000, '#') + "\nv 4 5 6";
    TMemoryStream stream;
    stream.Write(text.data(), text.size());
    stream.SetPosition(skipped.size());
    TGLBaseMesh mesh;
    mesh.LoadMeshFromStream("dummy.obj", stream);
    EXPECT_EQ(stream.Position(), text.size());
    EXPECT_EQ(mesh.MeshObjects()[0].Positions.size(), 2u);
    EXPECT_EQ(mesh.LastReadLineNumber(), 3);
    EXPECT_EQ(mesh.StructureRevision(), 1u);
}

TEST(ObjReaderChunks, AVeryLongLineIsOneLine) {
    std::string line = "g ";
    line += std::string(50000, 'n');
    const auto mesh = loadText("v 0 0 0\n" + line + "\nf 1 1 1\n");
    ASSERT_EQ(mesh->MeshObjects()[0].FaceGroups.Count(), 1u);
    EXPECT_EQ(group(mesh->MeshObjects()[0], 0).GroupName.size(), 50000u);
}

}  // namespace
}  // namespace vorlan::model::test
