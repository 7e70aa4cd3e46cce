// JSON pieces for vorlan-cli's --json output.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace vorlan::cli {

// The shortest text that reads back to the same float; JSON has no infinities
// or NaN, so those are written as the strings "inf", "-inf" and "nan".
inline std::string jsonNumber(float value) {
    if (std::isnan(value)) return "\"nan\"";
    if (std::isinf(value)) return value < 0 ? "\"-inf\"" : "\"inf\"";
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

inline std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (code < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", code);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace vorlan::cli
