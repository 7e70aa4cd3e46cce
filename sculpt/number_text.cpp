/*
 * Formats floats through std::to_chars, which ignores the locale; each function adds 0 first so
 * that a negative zero loses its sign.
 */
#include "sculpt/private/number_text.h"

#include <charconv>

namespace vorlan::sculpt {

std::string shortestText(float value) {
    char buffer[64];
    // Adding 0 turns -0 into 0.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0f, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::string decimalsText(float value, int decimals) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0f, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// An exponent appears once the integer part outgrows `digits`: 17740 with 4 digits gives
// 1.774e+04.
std::string significantText(float value, int digits) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value + 0.0f, std::chars_format::general, digits);
    return std::string(buffer, result.ptr);
}

}  // namespace vorlan::sculpt
