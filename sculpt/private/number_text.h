// Numbers in the sculpt library's texts (OBJ lines, reports, the LSL script):
// the same bytes on every system, whatever the locale.
#pragma once

#include <string>

namespace vorlan::sculpt {

// The shortest fixed-point text that reads back to the same float ("1.8",
// "0.00001", "3"); -0 is written as 0.
std::string shortestText(float value);

// Fixed-point text with `decimals` decimals ("4.50").
std::string decimalsText(float value, int decimals);

// Up to `digits` significant digits, without trailing zeros ("3.183",
// "0.0001234", "1774", "0").
std::string significantText(float value, int digits);

}  // namespace vorlan::sculpt
