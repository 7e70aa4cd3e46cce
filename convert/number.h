// The number rules of the program's files: parseNumber reads a coordinate,
// formatNumber writes one ("%1.8f": fixed notation with 8 decimals).
// Both work in x87 extended precision (long double, 64-bit significand).
#pragma once

#include <string>
#include <string_view>

namespace vorlan {

// Only the decimal separator is ever read; the window sets it to ".".
struct NumberFormat {
    char decimalSeparator = '.';
};

// Returns `defaultValue` (0 in this program) for any invalid text; never throws.
long double parseNumber(std::string_view text, const NumberFormat& format, long double defaultValue = 0.0L);

// Fixed notation with 8 decimals; "INF", "-INF", "NAN"; scientific form
// ("1E18", "-2.5E20") from 10^18 up.
std::string formatNumber(long double value, const NumberFormat& format);
// Appends the same text to `out` (the converter's hot path).
void appendNumber(std::string& out, long double value, const NumberFormat& format);

}  // namespace vorlan
