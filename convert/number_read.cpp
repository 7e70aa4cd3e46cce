#include "convert/number.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "convert/number_detail.h"
#include "convert/text_detail.h"

namespace vorlan {

namespace {

using detail::powerOfTen;
using detail::roundsUp;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What the syntax of a number gave: the digits as an integer (exact while they
// fit 64 bits, else in extended precision) and the power of ten to apply.
struct ScannedNumber {
    bool valid = false;
    bool negative = false;
    bool wide = false;
    std::uint64_t exact = 0;
    long double value = 0;
    long long scale = 0;
};

ScannedNumber scanNumber(std::string_view text, const NumberFormat& format) {
    ScannedNumber result;
    // A zero byte ends the text: no rule below accepts one, and the final test
    // takes it as the end.
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ') ++p;
    if (p < end && (*p == '+' || *p == '-')) result.negative = *p++ == '-';

    // The digits are accumulated exactly in 64 bits while they surely fit (19
    // digits, leading zeros counted): accumulating in extended precision is
    // exact there too. Beyond, the value is accumulated in extended precision,
    // rounding at every step.
    int digitsSeen = 0;
    auto scanDigits = [&]() {
        const char* const start = p;
        for (; p < end && digitsSeen < 19; ++p, ++digitsSeen) {
            const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
            if (digit > 9) return p - start;
            result.exact = result.exact * 10 + digit;
        }
        for (; p < end; ++p) {
            const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
            if (digit > 9) break;
            if (!result.wide) {
                result.value = static_cast<long double>(result.exact);
                result.wide = true;
            }
            result.value = result.value * 10 + static_cast<long double>(digit);
        }
        return p - start;
    };
    const char* const mantissaStart = p;
    scanDigits();
    long long fractionDigits = 0;
    if (p < end && *p == format.decimalSeparator) {
        ++p;
        fractionDigits = scanDigits();
    }
    if (p == mantissaStart) return result;

    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        while (p < end && isDigit(*p) && exponent < 500) exponent = exponent * 10 + (*p++ - '0');
        if (p < end && isDigit(*p)) return result;
        if (negativeExponent) exponent = -exponent;
    }
    while (p < end && *p == ' ') ++p;
    if (p != end && *p != '\0') return result;
    result.valid = true;
    result.scale = exponent - fractionDigits;
    return result;
}

// The syntax is over the text's bytes in the ANSI code page. A valid number
// is ASCII, which every code page writes as itself, so only an invalid text
// beyond ASCII is looked at again in that form: Windows writes some
// characters as ASCII ("1" for a full-width one in 1252). Out of line: valid
// numbers take the path they always took.
[[gnu::noinline]] ScannedNumber scanInAnsiBytes(std::string_view text, const NumberFormat& format) {
    if (std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return {};
    std::string bytes(text.size() + 2, '\0');
    bytes.resize(static_cast<std::size_t>(detail::encodeLine(text, bytes.data()) - bytes.data()) - 2);
    return scanNumber(bytes, format);
}

// The value of a valid number in extended precision.
long double extendedValue(const ScannedNumber& number, long double defaultValue) {
    long double value = number.wide ? number.value : static_cast<long double>(number.exact);
    if (number.wide && std::isinf(value)) return defaultValue;
    if (value != 0) {
        // Beyond these bounds the power is 0 or infinite in extended precision.
        if (number.scale > 5000) return defaultValue;
        value = number.scale < -5000 ? 0.0L : value * powerOfTen(static_cast<int>(number.scale));
        if (std::isinf(value)) return defaultValue;
    }
    return number.negative ? -value : value;
}

// 10^e (|e| <= 27) in extended precision as significand x 2^exponent.
struct ExtendedPower {
    std::uint64_t significand;
    int exponent;
};

const std::array<ExtendedPower, 55>& extendedPowers() {
    static const auto table = [] {
        std::array<ExtendedPower, 55> powers{};
        for (int e = -27; e <= 27; ++e) {
            const long double power = powerOfTen(e);
            std::uint64_t significand;
            std::memcpy(&significand, &power, sizeof significand);
            std::uint16_t biased;
            std::memcpy(&biased, reinterpret_cast<const char*>(&power) + 8, sizeof biased);
            powers[static_cast<std::size_t>(e + 27)] = {significand, (biased & 0x7FFF) - 16383 - 63};
        }
        return powers;
    }();
    return table;
}

}  // namespace

long double parseNumber(std::string_view text, const NumberFormat& format, long double defaultValue) {
    ScannedNumber number = scanNumber(text, format);
    if (!number.valid) [[unlikely]] {
        number = scanInAnsiBytes(text, format);
        if (!number.valid) return defaultValue;
    }
    return extendedValue(number, defaultValue);
}

namespace detail {

double parseNumberAsDouble(std::string_view text, const NumberFormat& format) {
    ScannedNumber number = scanNumber(text, format);
    if (!number.valid) [[unlikely]] {
        number = scanInAnsiBytes(text, format);
        if (!number.valid) return 0.0;
    }
    if (number.wide || number.scale < -27 || number.scale > 27)
        return static_cast<double>(extendedValue(number, 0.0L));
    if (number.exact == 0) return number.negative ? -0.0 : 0.0;
    // exact x 10^scale rounded to a 64-bit significand (ties to even), then to
    // 53 bits: the extended multiplication and the conversion to double, on
    // integers. 10^scale is the extended power (exact for scale >= 0).
    const ExtendedPower power = extendedPowers()[static_cast<std::size_t>(number.scale + 27)];
    const int leading = __builtin_clzll(number.exact);
    const unsigned __int128 product =
        static_cast<unsigned __int128>(number.exact << leading) * power.significand;
    auto high = static_cast<std::uint64_t>(product >> 64);
    auto low = static_cast<std::uint64_t>(product);
    int exponent = power.exponent - leading + 64;  // value = (high + low / 2^64) x 2^exponent
    if ((high >> 63) == 0) {
        high = (high << 1) | (low >> 63);
        low <<= 1;
        --exponent;
    }
    constexpr std::uint64_t kHalf = std::uint64_t(1) << 63;
    high += roundsUp(low, kHalf, high);
    if (high == 0) {
        high = kHalf;
        ++exponent;
    }
    std::uint64_t mantissa = high >> 11;
    const std::uint64_t rest = high & 0x7FF;
    mantissa += roundsUp(rest, 0x400, mantissa);
    if (mantissa == (std::uint64_t(1) << 53)) {
        mantissa >>= 1;
        ++exponent;
    }
    // value = mantissa x 2^(exponent + 11); 1e-27 .. 1e46 stay normal doubles.
    const std::uint64_t bits = (static_cast<std::uint64_t>(exponent + 11 + 52 + 1023) << 52) |
                               (mantissa & ((std::uint64_t(1) << 52) - 1)) |
                               (static_cast<std::uint64_t>(number.negative) << 63);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace detail

}  // namespace vorlan
