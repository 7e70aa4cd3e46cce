// Private number helpers shared by the number rules and their tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "number.h"

namespace vorlan::detail {

// (double)ParseNumber(text, format, 0): the converter's coordinates, on
// integers where that gives the identical double.
double parseNumberAsDouble(std::string_view text, const NumberFormat& format);

// 10^exponent correctly rounded to extended precision (0 or infinity beyond its range).
long double powerOfTen(int exponent);

// The 18-digit form of a finite magnitude of at least 10^-9: `digits` in
// [10^17, 10^18) is magnitude x 10^(18-k) rounded to an integer (ties to even)
// in extended precision; returns k.
int formatDigits(long double magnitude, std::uint64_t& digits);

// FormatNumber's text written at `out`, which has room for kMaxNumberText
// bytes; returns the end.
inline constexpr int kMaxNumberText = 32;
char* writeNumber(char* out, long double value, const NumberFormat& format);
// The same text for a double (the converter's positions), without x87 steps
// where integer arithmetic gives the identical digits.
char* writeNumber(char* out, double value, const NumberFormat& format);

}  // namespace vorlan::detail
