// The mode table and the vertex rewriter: the worked lines under every mode.
#include "convert/conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace vorlan {
namespace {

// Passes OBJ lines through convertDocument under the conversion modes and compares the written
// text exactly. A mode becomes a TransformSettings, which names the source and the sign of each
// output axis and says whether texture coordinates are flipped. The table of settings is checked
// first, then single lines, then a whole document and the independence of LineList copies. A last
// test compares many positions with what formatNumber writes. All conversions share this default
// number format.
const NumberFormat kFormat;

std::string convertLine(const std::string& line, int mode) {
    LineList source;
    source.append(line);
    LineList output;
    TransformSettings settings;
    convertDocument(mode, source, output, kFormat, settings);
    EXPECT_EQ(output.size(), 1u);
    return output.empty() ? std::string() : std::string(output[0]);
}

// Output axis i is sign[i] times input coordinate source[i]. Mode 6 has signs -1, 1, -1 and
// sources 1, 2, 0, so (1, 2, 3) becomes (-2, 3, -1).
TEST(ConversionModes, Table) {
    struct Row {
        const char* caption;
        bool flip;
        int sign[3];
        int source[3];
    } const rows[] = {
        {"None", false, {1, 1, 1}, {0, 1, 2}},
        {"KELDRA 4.0 -> KELDRY 5.0", false, {-1, -1, -1}, {1, 0, 2}},
        {"KELDRA 5.0.137-140-> KELDRY 5.0", true, {1, 1, 1}, {0, 1, 2}},
        {"KELDRA 5.0.144 -> KELDRY 5.0", true, {1, -1, -1}, {0, 1, 2}},
        {"KELDRY 5.0 -> Right-Hand coordinate", false, {1, 1, 1}, {1, 2, 0}},
        {"Right-Hand coordinate -> KELDRY 5.0", false, {1, 1, 1}, {2, 0, 1}},
        {"KELDRY 5.0 -> Left Hand coordinate", false, {-1, 1, -1}, {1, 2, 0}},
        {"Left Hand coordinate -> KELDRY 5.0", false, {-1, 1, -1}, {2, 0, 1}},
    };
    for (int mode = 0; mode < kConversionModeCount; ++mode) {
        SCOPED_TRACE(mode);
        // The rows are indexed by mode, so a new mode needs its row here in the same position.
        const auto& row = rows[mode];
        EXPECT_EQ(kConversionModes[static_cast<std::size_t>(mode)].caption, row.caption);
        const TransformSettings settings = selectTransform(mode);
        EXPECT_EQ(settings.flipTexCoords, row.flip);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(settings.axisSign[axis], row.sign[axis]);
            EXPECT_EQ(settings.axisSource[axis], row.source[axis]);
        }
    }
    // A mode outside 0..7 gives mode 0's settings.
    for (int mode : {-1, 8, 1000}) EXPECT_EQ(selectTransform(mode).axisSource[0], 0);
}

// Coordinates are rewritten with eight decimals, and a field that is not a number counts as 0.
// Fields beyond the ones used are dropped, while a line with too few is copied as it stands. The
// flip replaces each texture coordinate by 1 minus itself and is no swap: 0.1 0.2 gives 0.9 0.8. A
// zero never keeps a minus sign, even when it comes from rounding a small negative value.
TEST(ConvertDocument, WorkedLines) {
    struct Case {
        const char* line;
        std::vector<int> modes;
        const char* output;
    } const cases[] = {
        {"v 1 2 3", {0, 2}, "v 1.00000000 2.00000000 3.00000000"},
        {"v 1 2 3", {1}, "v -2.00000000 -1.00000000 -3.00000000"},
        {"v 1 2 3", {3}, "v 1.00000000 -2.00000000 -3.00000000"},
        {"v 1 2 3", {4}, "v 2.00000000 3.00000000 1.00000000"},
        {"v 1 2 3", {5}, "v 3.00000000 1.00000000 2.00000000"},
        {"v 1 2 3", {6}, "v -2.00000000 3.00000000 -1.00000000"},
        {"v 1 2 3", {7}, "v -3.00000000 1.00000000 -2.00000000"},
        {"vt 0.25 0.75", {2, 3}, "vt 0.75000000 0.25000000"},
        {"vt 0.25 0.75", {0, 1, 4, 5, 6, 7}, "vt 0.25 0.75"},
        {"vt 0.1 0.2 0.3", {2}, "vt 0.90000000 0.80000000"},
        {"v 1 2 3 1", {0}, "v 1.00000000 2.00000000 3.00000000"},
        {"v 1 x 3", {0}, "v 1.00000000 0.00000000 3.00000000"},
        {"v 1,5 0 0", {0}, "v 0.00000000 0.00000000 0.00000000"},
        {"v 1 2 3 # note", {0}, "v 1.00000000 2.00000000 3.00000000"},
        {"v 1 2", {0, 1, 2, 3, 4, 5, 6, 7}, "v 1 2"},
        {"vt 0.5", {2}, "vt 0.5"},
        {"V 1 2 3", {0, 1, 2, 3, 4, 5, 6, 7}, "V 1 2 3"},
        {"vn 0 0 1", {0, 1, 2, 3, 4, 5, 6, 7}, "vn 0 0 1"},
        {"f 1/1 2/2 3/3", {0, 1, 2, 3, 4, 5, 6, 7}, "f 1/1 2/2 3/3"},
        {"v 0 -0.000000001 2", {1}, "v 0.00000000 0.00000000 -2.00000000"},
        // Further cases: colours after the coordinates, zeros negated, odd fields.
        {"v 1 2 3 0.5 0.25 1", {0}, "v 1.00000000 2.00000000 3.00000000"},
        {"v 0 0 0", {1, 6}, "v 0.00000000 0.00000000 0.00000000"},
        {"v -0 -0 -0", {0}, "v 0.00000000 0.00000000 0.00000000"},
        {"v 1e400 -1e400 nan", {0}, "v INF -INF 0.00000000"},
        {"v 1e18 0.999999995 5e-9", {0}, "v 1E18 1.00000000 0.00000001"},
        {"v  1  2  3", {0}, "v 1.00000000 2.00000000 3.00000000"},
        {"v \"1\" \"2\"\"\" 3", {0}, "v 1.00000000 0.00000000 3.00000000"},
        {"vt 1e400 0", {3}, "vt -INF 1.00000000"},
        {"vt 0.3 0.7", {3}, "vt 0.70000000 0.30000000"},
        {"vt", {2}, "vt"},
        {"v", {0}, "v"},
        {"vt 0.25 0.75", {8}, "vt 0.25 0.75"},  // out of range: mode 0
        {"v 1 2 3", {-1}, "v 1.00000000 2.00000000 3.00000000"},
    };
    for (const auto& c : cases) {
        // One expected text serves each mode listed with it, which is how a line that must stay
        // untouched is tried under all eight.
        for (int mode : c.modes) {
            SCOPED_TRACE(std::string(c.line) + " under mode " + std::to_string(mode));
            EXPECT_EQ(convertLine(c.line, mode), c.output);
        }
    }
}

TEST(ConvertDocument, KeepsEveryLineInPlaceAndNeverChangesTheSource) {
    LineList source;
    for (const char* line : {"# head", "mtllib m.mtl", "v 1 2 3", "vt 0.25 0.75", "", "vn 0 0 1", "v 4 5 6",
                             "f 1/1/1 2/1/1 3/1/1", "v 7 8"})
        source.append(line);
    const LineList before = source;
    LineList output;
    // convertDocument must replace what the output held; if it appended, there would be ten lines
    // instead of nine.
    output.append("stale");
    TransformSettings settings;
    convertDocument(3, source, output, kFormat, settings);
    const std::vector<std::string> expected = {
        "# head", "mtllib m.mtl", "v 1.00000000 -2.00000000 -3.00000000", "vt 0.75000000 0.25000000", "",
        "vn 0 0 1", "v 4.00000000 -5.00000000 -6.00000000", "f 1/1/1 2/1/1 3/1/1", "v 7 8",
    };
    ASSERT_EQ(output.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(output[i], expected[i]) << i;
    // The settings are an output as well: after the call they hold mode 3's flip and signs.
    EXPECT_TRUE(settings.flipTexCoords);
    EXPECT_EQ(settings.axisSign[1], -1);
    ASSERT_EQ(source.size(), before.size());
    for (std::size_t i = 0; i < source.size(); ++i) EXPECT_EQ(source[i], before[i]);

    // Converting again, under another mode and back, gives the same output.
    LineList other;
    convertDocument(6, source, other, kFormat, settings);
    LineList again;
    // Starts from the source again and not from the converted lines, so neither rounding nor the
    // settings left by mode 6 may show in the result.
    convertDocument(3, source, again, kFormat, settings);
    ASSERT_EQ(again.size(), output.size());
    for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i], output[i]);

    // The output outlives the source it copied its lines from.
    LineList kept;
    {
        // This copy is destroyed at the end of the block, so the lines in kept must not depend on
        // its lifetime.
        LineList temporary = source;
        convertDocument(0, temporary, kept, kFormat, settings);
    }
    // Both lines checked are ones that mode 0 passes through unchanged, so their text comes
    // straight from the destroyed list.
    EXPECT_EQ(kept[0], "# head");
    EXPECT_EQ(kept[8], "v 7 8");

    LineList empty;
    convertDocument(4, LineList(), empty, kFormat, settings);
    EXPECT_TRUE(empty.empty());
    // Even without any lines the settings are filled in: mode 4 takes its first axis from
    // coordinate 1.
    EXPECT_EQ(settings.axisSource[0], 1);
}

TEST(LineList, EditingOneCopyLeavesTheOtherAlone) {
    LineList a;
    a.append("one");
    a.append("two");
    LineList b = a;
    b.replace(0, "changed");
    b.append("three");
    // Both lists have now appended a third line after the copy was made. If they still shared
    // their storage, one of "four" and "three" would overwrite the other.
    a.append("four");
    EXPECT_EQ(a[0], "one");
    EXPECT_EQ(a[2], "four");
    EXPECT_EQ(b[0], "changed");
    EXPECT_EQ(b[2], "three");
    LineList moved = std::move(b);
    EXPECT_EQ(moved.size(), 3u);
    b = a;  // a moved-from list can be assigned again
    EXPECT_EQ(b.size(), 3u);
    // b was assigned from a, and clearing a must not take away b's lines.
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b[1], "two");
    a.append(std::string(200000, 'x'));  // larger than a block
    EXPECT_EQ(a[0].size(), 200000u);
}

}  // namespace
}  // namespace vorlan

namespace vorlan {
namespace {

// The generator has a fixed seed, so each run tries the same 300000 values. They rotate through
// four kinds chosen for where rounding to eight decimals, or the switch to an exponent, is
// delicate.
TEST(ConvertDocument, PositionsAreWrittenAsFormatNumberWritesTheirDoubles) {
    // The rewriter formats positions from doubles by its own route; it must give
    // formatNumber's text for the same value in extended precision.
    std::mt19937_64 random(4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    LineList source;
    std::vector<double> values;
    for (int i = 0; i < 300000; ++i) {
        double value;
        switch (i % 4) {
            // The exponent runs from -12 to 18, from values that round to zero up to ones written
            // like 1E18.
            case 0: value = std::pow(10.0, unit(random) * 30.0 - 12.0); break;        // many magnitudes
            // Puts the value at the midpoint between two eight-decimal results: 123 gives 1235 *
            // 1e-9 = 0.000001235. The double is usually slightly off that midpoint, and the side
            // it falls on decides the rounding.
            case 1: value = static_cast<double>((random() % 100000000000ULL) * 10 + 5) * 1e-9; break;  // ninth decimal 5
            // The double right next to a power of ten, on either side, where rounding can add a
            // digit: just below 1 has to come out as 1.00000000.
            case 2: value = std::nextafter(std::pow(10.0, static_cast<double>(random() % 30) - 10.0), random() & 1 ? 0.0 : 1e300); break;
            // Multiples of 1/64 between -15625 and 15625. They have at most six decimals, so eight
            // show them exactly.
            default: value = static_cast<double>(static_cast<long long>(random() % 2000001) - 1000000) / 64.0; break;
        }
        if (random() & 1) value = -value;
        values.push_back(value);
        char text[64];
        // Seventeen significant digits are enough for a double to be read back unchanged, so the
        // converter starts from the same value that is kept in values.
        std::snprintf(text, sizeof text, "v %.17g 0 0", value);
        source.append(text);
    }
    LineList output;
    TransformSettings settings;
    // Mode 0 neither moves nor negates a coordinate, which leaves the formatting as the only thing
    // under test.
    convertDocument(0, source, output, kFormat, settings);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string expected = "v " + formatNumber(values[i], kFormat) + " 0.00000000 0.00000000";
        // Compares by hand and stops at the first difference, since a general fault would
        // otherwise report up to 300000 failures.
        if (output[i] != expected) {
            ADD_FAILURE() << source[i] << " gives " << output[i] << ", formatNumber " << expected;
            return;
        }
    }
}

}  // namespace
}  // namespace vorlan
