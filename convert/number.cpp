/*
 * Converts between text and long double. ParseNumber gathers all digits into one integer and then
 * applies a single power of ten for the exponent and the decimals. In the other direction
 * formatDigits scales a magnitude to 18 significant digits, and writeNumber rounds those to eight
 * decimals or, from 10^18 up, writes the scientific form. Both directions take their powers from
 * one table, built on first use.
 */
#include "number.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "number_detail.h"

namespace vorlan {

namespace {

// 10^e correctly rounded to extended precision. Up to 10^27 the powers are
// exact; the others come from the C library's correctly rounded conversion.
struct PowerTable {
    static constexpr int kLow = -64;
    static constexpr int kHigh = 64;
    std::array<long double, kHigh - kLow + 1> powers{};
    PowerTable() {
        for (int e = kLow; e <= kHigh; ++e) powers[static_cast<std::size_t>(e - kLow)] = slow(e);
    }
    // The text has no decimal separator, so the C locale cannot change what strtold reads.
    // Exponents out of range come back as 0 or infinity.
    static long double slow(int e) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", e);
        return std::strtold(text, nullptr);
    }
    long double operator()(int e) const {
        if (e >= kLow && e <= kHigh) return powers[static_cast<std::size_t>(e - kLow)];
        return slow(e);
    }
};

const PowerTable& powerOfTen() {
    static const PowerTable table;
    return table;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Rounds to an integer, ties to even, in extended precision: adding 1.5 x 2^63
// leaves no fraction bits in the 64-bit significand.
long double roundToEven(long double x) {
    // Exact for 0 <= x < 2^62, where the sum stays below 2^64. A larger x may lose its lowest bit,
    // but formatDigits rejects such results anyway because they exceed 10^18.
    constexpr long double big = 0x1.8p63L;
    const long double shifted = x + big;
    return shifted - big;
}

}  // namespace

namespace detail {

// Unqualified, the name would find this function itself instead of the table accessor.
long double powerOfTen(int exponent) { return vorlan::powerOfTen()(exponent); }

// The estimate of k is right or one too low. For 1000, exponent2 is 10 and k starts at 3; scaling
// gives 10^18, so k becomes 4 and the digits 10^17. A magnitude that rounds up to 10^18 takes the
// same retry.
int formatDigits(long double magnitude, std::uint64_t& digits) {
    int exponent2 = 0;
    std::frexp(magnitude, &exponent2);
    // 10^(k-1) <= magnitude < 10^k, estimated from the binary exponent and
    // corrected on the rounded digits.
    int k = static_cast<int>(std::floor((exponent2 - 1) * 0.30102999566398119521)) + 1;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const long double scaled = roundToEven(magnitude * powerOfTen(18 - k));
        if (scaled >= 1e18L) {
            ++k;
            continue;
        }
        if (scaled < 1e17L) {
            --k;
            continue;
        }
        digits = static_cast<std::uint64_t>(scaled);
        return k;
    }
    // Unreachable for finite non-zero magnitudes; keeps the function total.
    digits = 100000000000000000ULL;
    return k;
}

}  // namespace detail

long double ParseNumber(std::string_view text, const NumberFormat& format, long double defaultValue) {
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && *p == ' ') ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    // Digits are gathered exactly while they fit 64 bits (19 digits); the value
    // is the same as accumulating in extended precision, which is exact there.
    const char* const mantissaStart = p;
    std::uint64_t exact = 0;
    int exactDigits = 0;
    long double value = 0;
    bool wide = false;
    long long fractionDigits = 0;
    auto addDigit = [&](unsigned digit) {
        if (!wide && exactDigits < 19) {
            exact = exact * 10 + digit;
            // Leading zeros leave exact at 0 and are not counted, so 0.0001 uses one of the 19
            // digits.
            if (exact != 0) ++exactDigits;
            return;
        }
        if (!wide) {
            value = static_cast<long double>(exact);
            wide = true;
        }
        value = value * 10 + static_cast<long double>(digit);
    };
    while (p < end && isDigit(*p)) addDigit(static_cast<unsigned>(*p++ - '0'));
    if (p < end && *p == format.DecimalSeparator) {
        ++p;
        while (p < end && isDigit(*p)) {
            addDigit(static_cast<unsigned>(*p++ - '0'));
            ++fractionDigits;
        }
    }
    // Stops only a text with neither digit nor separator here; a lone separator goes on as 0.
    if (p == mantissaStart) return defaultValue;

    int exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        while (p < end && isDigit(*p) && exponent < 500) exponent = exponent * 10 + (*p++ - '0');
        // The loop stops once the exponent reaches 500, so at most 4999 is accepted: 1e4999 is
        // read whole, while 1e5000 stops at 500 with a digit left and is invalid.
        if (p < end && isDigit(*p)) return defaultValue;
        if (negativeExponent) exponent = -exponent;
    }
    while (p < end && *p == ' ') ++p;
    if (p != end) return defaultValue;

    if (!wide) value = static_cast<long double>(exact);
    if (std::isinf(value)) return defaultValue;
    // Zero skips the scaling, since 0 times an infinite power would be NaN, as for 0e4999.
    if (value != 0) {
        // 12.345e2 has exact 12345 and scale 2 - 3 = -1, giving 1234.5 with one multiplication.
        const long long scale = exponent - fractionDigits;
        // Beyond these bounds the power is 0 or infinite in extended precision.
        if (scale > 5000) return defaultValue;
        value = scale < -5000 ? 0.0L : value * powerOfTen()(static_cast<int>(scale));
        if (std::isinf(value)) return defaultValue;
    }
    return negative ? -value : value;
}

namespace detail {

// Writes no terminating zero; callers use the returned end. The longest text takes 28 bytes: sign,
// 18 integer digits, separator and 8 decimals.
char* writeNumber(char* out, long double value, const NumberFormat& format) {
    if (std::isnan(value)) {
        std::memcpy(out, "NAN", 3);
        return out + 3;
    }
    if (std::isinf(value)) {
        if (value < 0) *out++ = '-';
        std::memcpy(out, "INF", 3);
        return out + 3;
    }
    auto zero = [&] {
        *out++ = '0';
        *out++ = format.DecimalSeparator;
        std::memcpy(out, "00000000", 8);
        return out + 8;
    };
    const long double magnitude = std::fabs(value);
    // Below 10^-9 not even the eighth decimal can round up.
    if (magnitude < 1e-9L) return zero();
    std::uint64_t digits18 = 0;
    int k = formatDigits(magnitude, digits18);
    char digits[18];
    for (int i = 17; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + digits18 % 10);
        digits18 /= 10;
    }
    // Digits up to the eighth decimal: 1.5 has k = 1 and keeps 9, while 5e-9 has k = -8 and keeps
    // none, so its first digit alone decides the rounding.
    int kept = k + 8;
    if (kept < 0) kept = 0;
    if (kept < 18) {
        if (digits[kept] >= '5') {
            int i = kept - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            // If every kept digit was 9, the number becomes a 1 one place higher: 9.999999999
            // turns into digit 1 with k = 2 and prints as 10.00000000.
            if (i >= 0) {
                ++digits[i];
            } else {
                // A carry out of the first digit (also when no digit was kept).
                digits[0] = '1';
                kept = 1;
                ++k;
            }
        }
    } else {
        kept = 18;
    }
    while (kept > 0 && digits[kept - 1] == '0') --kept;
    // The sign is written only after this test, so -4e-9 gives 0.00000000 without a minus.
    if (kept == 0) return zero();
    if (value < 0) *out++ = '-';
    if (k > 18) {
        *out++ = digits[0];
        if (kept > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, static_cast<std::size_t>(kept - 1));
            out += kept - 1;
        }
        *out++ = 'E';
        char exponent[8];
        int length = 0;
        // Digits come out lowest first and are then copied backwards.
        for (int e = k - 1; e > 0; e /= 10) exponent[length++] = static_cast<char>('0' + e % 10);
        while (length > 0) *out++ = exponent[--length];
        return out;
    }
    if (k <= 0) {
        *out++ = '0';
    } else {
        // Puts back the zeros dropped above: 1000 is left with the digit 1 and k = 4.
        for (int i = 0; i < k; ++i) *out++ = i < kept ? digits[i] : '0';
    }
    *out++ = format.DecimalSeparator;
    int decimals = 0;
    // For 0.05, k is -1: one zero here, then the digit 5, then six zeros of padding.
    for (int i = k; i < 0 && decimals < 8; ++i, ++decimals) *out++ = '0';
    for (int i = k > 0 ? k : 0; i < kept && decimals < 8; ++i, ++decimals) *out++ = digits[i];
    for (; decimals < 8; ++decimals) *out++ = '0';
    return out;
}

}  // namespace detail

void AppendNumber(std::string& out, long double value, const NumberFormat& format) {
    char text[detail::kMaxNumberText];
    const char* end = detail::writeNumber(text, value, format);
    out.append(text, static_cast<std::size_t>(end - text));
}

std::string FormatNumber(long double value, const NumberFormat& format) {
    std::string text;
    AppendNumber(text, value, format);
    return text;
}

}  // namespace vorlan
