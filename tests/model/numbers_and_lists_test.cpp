// The reader's numbers against the C library's correctly rounded strtof, and
// the growable lists across the size where they become mappings of their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/pod_list.h"
#include "model_test_util.h"

namespace vorlan::model::test {
namespace {

// Comparing bits tells -0 from 0, which compare equal as floats, and the random texts can contain
// "-0".
std::uint32_t bits(float value) {
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

TEST(ObjReaderNumbers, EveryNumberIsTheNearestFloat) {
    // With a fixed seed, and remainders in place of a library distribution, the numbers are the
    // same on every run and platform.
    std::mt19937_64 random(7);
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
        return text;
    };
    // Edge cases of rounding: 16777217 lies halfway between two floats and goes to the even one,
    // 16777216; 7e-46 is just under half the smallest subnormal and becomes 0.
    std::vector<std::string> numbers = {"16777217", "16777216.5", "0.1", "3.4028235e38", "1.17549435e-38",
                                        "1.4e-45",  "7e-46",      "0.30000001192092896", "9999999999999999999999"};
    for (int i = 0; i < 30000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        text += digits(1 + random() % 9);
        // Shape 0 is a whole number, 1 has up to 11 decimals, 2 adds an exponent from -45 to 44,
        // and 3 lengthens the decimals to at most 35. Large exponents overflow, and there the
        // reader has to match strtof's infinity.
        const int shape = static_cast<int>(random() % 4);
        if (shape >= 1) text += "." + digits(static_cast<int>(random() % 12));
        if (shape == 2) text += "e" + std::to_string(static_cast<int>(random() % 90) - 45);
        if (shape == 3) text += digits(static_cast<int>(random() % 25));  // long fractions
        numbers.push_back(text);
    }
    std::string text;
    // Each "v" line takes three numbers, with zeros filling up the last one if needed.
    for (std::size_t i = 0; i < numbers.size(); i += 3) {
        text += "v";
        for (std::size_t k = i; k < i + 3; ++k) text += " " + (k < numbers.size() ? numbers[k] : std::string("0"));
        text += "\n";
    }
    const auto mesh = loadText(text);
    const auto& positions = mesh->meshObjects()[0].positions;
    ASSERT_EQ(positions.size(), (numbers.size() + 2) / 3);
    int mismatches = 0;
    for (std::size_t k = 0; k < numbers.size() && mismatches < 10; ++k) {
        const Vector3f& p = positions[k / 3];
        // Number k is coordinate k % 3 of position k / 3: number 7 is the y of position 2.
        const float read = k % 3 == 0 ? p.x : k % 3 == 1 ? p.y : p.z;
        const float expected = std::strtof(numbers[k].c_str(), nullptr);
        if (bits(read) != bits(expected)) {
            ++mismatches;
            ADD_FAILURE() << numbers[k] << " read as " << read << ", nearest float " << expected;
        }
    }
}

TEST(PodListGrowth, KeepsItsElementsAcrossMappedGrowthShrinkCopyAndMove) {
    // 3 million ints (12 MB) pass the size from which a list is its own mapping.
    PodList<std::int32_t> list;
    // push_back returns the index of the new element.
    for (std::int32_t i = 0; i < 3'000'000; ++i) ASSERT_EQ(list.push_back(i * 7), static_cast<std::size_t>(i));
    EXPECT_GE(list.capacity(), list.size());
    list.shrink_to_fit();
    EXPECT_GE(list.capacity(), list.size());
    // Copied before the move, so that the moved list has separate storage to be compared with.
    PodList<std::int32_t> copy = list;
    const PodList<std::int32_t> moved = std::move(list);
    // The source of a move has to end up empty, not just in some valid state.
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(moved.size(), 3'000'000u);
    EXPECT_TRUE(copy == moved);
    for (std::size_t i = 0; i < moved.size(); i += 999) ASSERT_EQ(moved[i], static_cast<std::int32_t>(i * 7));
    EXPECT_EQ(moved.back(), 2'999'999 * 7);

    // Back below the mapped size: the kept elements survive the move to malloc.
    copy.resize(10);
    copy.shrink_to_fit();
    // At this size the capacity is exact, while for the large list above it only has to be large
    // enough.
    EXPECT_EQ(copy.capacity(), 10u);
    EXPECT_EQ(copy[9], 63);
    copy.resize(12);
    EXPECT_EQ(copy[11], 0);  // new elements are zero
    copy.resize(0);
    // Shrinking an empty list gives up its storage altogether, so the push_back below has to start
    // from nothing.
    copy.shrink_to_fit();
    EXPECT_EQ(copy.capacity(), 0u);
    copy.push_back(5);
    EXPECT_EQ(copy[0], 5);
}

}  // namespace
}  // namespace vorlan::model::test
