// Private number helpers shared by number reading, number writing, the
// converter and the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "convert/number.h"

namespace vorlan::detail {

// (double)parseNumber(text, format, 0): the converter's coordinates, on
// integers where that gives the identical double.
double parseNumberAsDouble(std::string_view text, const NumberFormat& format);

// 10^e correctly rounded to extended precision (0 or infinity beyond its
// range). For -64 <= e <= 64 from a table: the
// compiler rounds each literal correctly (and 10^0..10^27 are exact).
inline constexpr int kTableLow = -64;
inline constexpr int kTableHigh = 64;
inline constexpr long double kPowerTable[kTableHigh - kTableLow + 1] = {
    1e-64L, 1e-63L, 1e-62L, 1e-61L, 1e-60L, 1e-59L, 1e-58L, 1e-57L,
    1e-56L, 1e-55L, 1e-54L, 1e-53L, 1e-52L, 1e-51L, 1e-50L, 1e-49L,
    1e-48L, 1e-47L, 1e-46L, 1e-45L, 1e-44L, 1e-43L, 1e-42L, 1e-41L,
    1e-40L, 1e-39L, 1e-38L, 1e-37L, 1e-36L, 1e-35L, 1e-34L, 1e-33L,
    1e-32L, 1e-31L, 1e-30L, 1e-29L, 1e-28L, 1e-27L, 1e-26L, 1e-25L,
    1e-24L, 1e-23L, 1e-22L, 1e-21L, 1e-20L, 1e-19L, 1e-18L, 1e-17L,
    1e-16L, 1e-15L, 1e-14L, 1e-13L, 1e-12L, 1e-11L, 1e-10L, 1e-9L,
    1e-8L, 1e-7L, 1e-6L, 1e-5L, 1e-4L, 1e-3L, 1e-2L, 1e-1L,
    1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L,
    1e8L, 1e9L, 1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L,
    1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L,
    1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L,
    1e32L, 1e33L, 1e34L, 1e35L, 1e36L, 1e37L, 1e38L, 1e39L,
    1e40L, 1e41L, 1e42L, 1e43L, 1e44L, 1e45L, 1e46L, 1e47L,
    1e48L, 1e49L, 1e50L, 1e51L, 1e52L, 1e53L, 1e54L, 1e55L,
    1e56L, 1e57L, 1e58L, 1e59L, 1e60L, 1e61L, 1e62L, 1e63L,
    1e64L};

// The same beyond the table, from the C library's correctly rounded conversion.
inline long double slowPowerOfTen(int e) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", e);
    return std::strtold(text, nullptr);
}

inline long double powerOfTen(int e) {
    if (e >= kTableLow && e <= kTableHigh) return kPowerTable[e - kTableLow];
    return slowPowerOfTen(e);
}

// 1 when a value whose dropped part is `rest` (half of its unit is `half`)
// rounds up to nearest, ties to even (`kept` is the part that stays).
inline std::uint64_t roundsUp(std::uint64_t rest, std::uint64_t half, std::uint64_t kept) {
    return static_cast<std::uint64_t>(rest > half) | (static_cast<std::uint64_t>(rest == half) & kept & 1);
}

// The 18-digit form of a finite magnitude of at least 10^-9: `digits` in
// [10^17, 10^18) is magnitude x 10^(18-k) rounded to an integer (ties to even)
// in extended precision; returns k.
int formatDigits(long double magnitude, std::uint64_t& digits);

// formatNumber's text written at `out`, which has room for kMaxNumberText
// bytes; returns the end.
inline constexpr int kMaxNumberText = 32;
char* writeNumber(char* out, long double value, const NumberFormat& format);
// The same text for a double (the converter's positions), without x87 steps
// where integer arithmetic gives the identical digits.
char* writeNumber(char* out, double value, const NumberFormat& format);

}  // namespace vorlan::detail
