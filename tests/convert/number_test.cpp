// parseNumber and formatNumber: the worked tables, and the fast implementation
// checked against a literal, step-by-step rendering of the rules over millions
// of random values.
#include "convert/number.h"
#include "convert/private/number_detail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>

namespace vorlan {
namespace {

const NumberFormat kFormat;  // decimal separator "."

bool sameBits(long double a, long double b) {
    // The 80-bit value: 64-bit significand and 16 bits of sign and exponent.
    return std::memcmp(&a, &b, 10) == 0;
}

std::string describe(long double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.21Lg", value);
    return text;
}

// 10^e correctly rounded, straight from the C library.
long double referencePower(long long e) {
    static std::map<long long, long double> cache;
    const auto found = cache.find(e);
    if (found != cache.end()) return found->second;
    const std::string text = "1e" + std::to_string(e);
    return cache[e] = std::strtold(text.c_str(), nullptr);
}

// parseNumber's rule, step by step: every digit accumulated in extended
// precision, then one multiplication by the power of ten.
long double referenceParse(std::string text, char separator) {
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto digit = [&](std::size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t mantissa = i;
    long double value = 0;
    long long fraction = 0;
    while (digit(i)) value = value * 10 + (text[i++] - '0');
    if (i < n && text[i] == separator) {
        ++i;
        while (digit(i)) {
            value = value * 10 + (text[i++] - '0');
            ++fraction;
        }
    }
    if (i == mantissa) return 0;
    long long exponent = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        while (digit(i) && exponent < 500) exponent = exponent * 10 + (text[i++] - '0');
        if (digit(i)) return 0;
        if (negativeExponent) exponent = -exponent;
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) return 0;
    if (value != 0) value *= referencePower(exponent - fraction);
    if (std::isinf(value)) return 0;
    return negative ? -value : value;
}

// formatNumber's rule, step by step, on a string of digits.
std::string referenceFormat(long double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0.00000000";
    const long double magnitude = std::fabs(value);
    // k: the magnitude's digits before the point, 10^(k-1) <= magnitude < 10^k.
    int k = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    while (magnitude >= referencePower(k)) ++k;
    while (magnitude < referencePower(k - 1)) --k;
    if (k + 8 < -1) return "0.00000000";  // not even the rounding digit is kept
    long double scaled = std::nearbyint(magnitude * referencePower(18 - k));
    if (scaled >= 1e18L) {
        scaled = std::nearbyint(scaled / 10);
        ++k;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(scaled));
    std::string digits = buffer;
    EXPECT_EQ(digits.size(), 18u) << describe(value);
    const int n = k + 8;
    if (n < 0) {
        digits.clear();
    } else if (n < 18) {
        const bool up = digits[static_cast<std::size_t>(n)] >= '5';
        digits.resize(static_cast<std::size_t>(n));
        if (up) {
            int i = n - 1;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                digits = "1";
                ++k;
            }
        }
    }
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) return "0.00000000";
    std::string text = value < 0 ? "-" : "";
    if (k > 18) {
        text += digits.substr(0, 1);
        if (digits.size() > 1) text += "." + digits.substr(1);
        return text + "E" + std::to_string(k - 1);
    }
    std::string integer;
    for (int i = 0; i < k; ++i) integer += i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
    text += integer.empty() ? "0" : integer;
    std::string decimals = k < 0 ? std::string(static_cast<std::size_t>(-k), '0') : "";
    if (static_cast<int>(digits.size()) > std::max(k, 0)) decimals += digits.substr(static_cast<std::size_t>(std::max(k, 0)));
    decimals.resize(8, '0');
    return text + "." + decimals;
}

TEST(ParseNumber, WorkedTable) {
    const long double negativeZero = -0.0L;
    struct Case {
        const char* text;
        long double value;
    } const cases[] = {
        {"1.5", 1.5L},
        {"-2", -2.0L},
        {"+.5", 0.5L},
        {"5.", 5.0L},
        {".", 0.0L},           // a lone decimal point is a mantissa
        {"-0", negativeZero},  // negated at the end
        {"1e3", 1000.0L},
        {"1E+3", 1000.0L},
        {"2.5e-1", 0.25L},
        {"1e", 1.0L},  // exponent without digits counts as 0
        {"1e+", 1.0L},
        {"1,5", 0.0L},  // comma is no decimal separator
        {"1.2.3", 0.0L},
        {"", 0.0L},
        {"0x10", 0.0L},
        {"1e4999", 0.0L},   // overflows the extended range
        {"1e5000", 0.0L},   // a fourth exponent digit after 500 was reached
        {"1e0500", 1e500L}, // leading zeros cost nothing
        {"1e05000", 0.0L},
        {"  1.25  ", 1.25L},  // blanks around the number
        {"\t1", 0.0L},        // tabs are not skipped
        {"1\t", 0.0L},
        {"- 1", 0.0L},
        {"-", 0.0L},  // a sign alone is no mantissa
        {"e5", 0.0L},
        {".e5", 0.0L},
        {"1 2", 0.0L},
        {"INF", 0.0L},
        {"NAN", 0.0L},
        {"1.5\xC3\xA9", 0.0L},  // a non-ASCII character after the number
        {"12345678901234567890", 12345678901234567890.0L},  // 20 digits, still exact in 64 bits
        {"0.000000000000000000000000000001", 1e-30L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const long double value = parseNumber(c.text, kFormat, 0.0L);
        EXPECT_TRUE(sameBits(value, c.value)) << describe(value) << " expected " << describe(c.value);
    }
}

TEST(ParseNumber, EdgesOfTheText) {
    // The text ends at its first zero byte.
    EXPECT_EQ(parseNumber(std::string_view("2.5\0garbage", 11), kFormat), 2.5L);
    // The default value stands for invalid text only.
    EXPECT_EQ(parseNumber("x", kFormat, 7.0L), 7.0L);
    EXPECT_EQ(parseNumber("3", kFormat, 7.0L), 3.0L);
    // Only the format's decimal separator is read.
    const NumberFormat comma{','};
    EXPECT_EQ(parseNumber("1,5", comma), 1.5L);
    EXPECT_EQ(parseNumber("1.5", comma), 0.0L);
    // Kept as doubles by the callers: beyond the double range is infinity.
    EXPECT_TRUE(std::isinf(static_cast<double>(parseNumber("1e400", kFormat))));
    EXPECT_EQ(static_cast<double>(parseNumber("-1e-400", kFormat)), 0.0);
}

TEST(ParseNumber, AgreesWithTheLiteralRuleOnRandomTexts) {
    std::mt19937_64 random(20261215);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char alphabet[] = "0123456789.eE+- x,";
    for (int round = 0; round < 1000000; ++round) {
        std::string text;
        if (round % 10 == 0) {
            // Noise from the number alphabet.
            const int length = pick(12);
            for (int i = 0; i < length; ++i) text += alphabet[pick(sizeof alphabet - 1)];
        } else {
            if (pick(8) == 0) text += ' ';
            if (pick(3) == 0) text += pick(2) ? '-' : '+';
            const int integerDigits = pick(4) == 0 ? pick(30) : pick(6);
            for (int i = 0; i < integerDigits; ++i) text += static_cast<char>('0' + pick(10));
            if (pick(4) != 0) {
                text += '.';
                const int fractionDigits = pick(4) == 0 ? pick(30) : pick(10);
                for (int i = 0; i < fractionDigits; ++i) text += static_cast<char>('0' + pick(10));
            }
            if (pick(4) == 0) {
                text += pick(2) ? 'e' : 'E';
                if (pick(2)) text += pick(2) ? '-' : '+';
                const int exponentDigits = pick(5);
                for (int i = 0; i < exponentDigits; ++i) text += static_cast<char>('0' + pick(10));
            }
            if (pick(8) == 0) text += ' ';
        }
        const long double expected = referenceParse(text, '.');
        const long double actual = parseNumber(text, kFormat);
        if (!sameBits(actual, expected)) {
            ADD_FAILURE() << "\"" << text << "\" gives " << describe(actual) << ", the rule " << describe(expected);
            return;
        }
        // The converter's own route to the double that its callers keep.
        const double kept = static_cast<double>(expected);
        const double converted = detail::parseNumberAsDouble(text, kFormat);
        if (std::memcmp(&kept, &converted, sizeof kept) != 0) {
            ADD_FAILURE() << "\"" << text << "\" gives the double " << converted << ", the rule " << kept;
            return;
        }
    }
}

TEST(FormatNumber, WorkedTable) {
    struct Case {
        long double value;
        const char* text;
    } const cases[] = {
        {0.0L, "0.00000000"},
        {-0.0L, "0.00000000"},
        {1.0L, "1.00000000"},
        {-1.5L, "-1.50000000"},
        {0.125L, "0.12500000"},
        {1.0L / 3.0L, "0.33333333"},
        {5e-9L, "0.00000001"},
        {-5e-9L, "-0.00000001"},
        {-4e-9L, "0.00000000"},
        {static_cast<double>(0.999999995), "1.00000000"},
        {static_cast<double>(0.123456785), "0.12345678"},  // just below the half as a double
        {static_cast<double>(1234567890123.4567), "1234567890123.45679000"},  // ...456787109375 as a double
        {1e17L, "100000000000000000.00000000"},
        {1e18L, "1E18"},
        {-2.5e20L, "-2.5E20"},
        {std::numeric_limits<long double>::infinity(), "INF"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
        {999999.999999995L, "1000000.00000000"},  // the carry runs through every digit
        {static_cast<double>(999999.999999995), "999999.99999999"},  // ...994994 as a double
        {0.99999999L, "0.99999999"},
        {123.0L, "123.00000000"},
        {static_cast<double>(1.0 / 3.0) * 1e12, "333333333333.33331300"},  // 12 digits, 6 decimals of the 18
        {1.5e300L, "1.5E300"},
        // Exactly ...176.502 at 18 digits, but the extended product with the
        // rounded 10^-4915 is ...176.5, a tie that goes to the even digit.
        {std::numeric_limits<long double>::max(), "1.18973149535723176E4932"},
        {std::numeric_limits<long double>::denorm_min(), "0.00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.value));
        EXPECT_EQ(formatNumber(c.value, kFormat), c.text);
        std::string appended = "v";
        appendNumber(appended, c.value, kFormat);
        EXPECT_EQ(appended, std::string("v") + c.text);
    }
    EXPECT_EQ(formatNumber(2.5L, NumberFormat{','}), "2,50000000");
}

TEST(FormatNumber, ThirteenDigitsBeforeThePoint) {
    // The 18-digit form leaves five decimals, rounded there, then three zeros.
    EXPECT_EQ(formatNumber(static_cast<double>(9876543210987.654321), kFormat), "9876543210987.65430000");
}

TEST(FormatNumber, AgreesWithTheLiteralRuleOnRandomValues) {
    std::mt19937_64 random(1215);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto check = [&](long double value) {
        const std::string expected = referenceFormat(value);
        const std::string actual = formatNumber(value, kFormat);
        if (actual != expected) {
            ADD_FAILURE() << describe(value) << " gives " << actual << ", the rule " << expected;
            return false;
        }
        return true;
    };
    for (int round = 0; round < 500000; ++round) {
        // Doubles over many magnitudes, as parseNumber's results are kept.
        const double magnitude = std::pow(10.0, unit(random) * 34.0 - 12.0);
        if (!check(static_cast<long double>(random() & 1 ? -magnitude : magnitude))) return;
        // Coordinates with a few decimals, read as the converter reads them.
        const long long units = static_cast<long long>(random() % 2000000001) - 1000000000;
        const int decimals = static_cast<int>(random() % 10);
        const std::string text = std::to_string(units) + "e-" + std::to_string(decimals);
        if (!check(static_cast<double>(parseNumber(text, kFormat)))) return;
        // A ninth decimal of 5: the rounding decided on the 18-digit form.
        const double tie = static_cast<double>((random() % 100000000000ULL) * 10 + 5) * 1e-9;
        if (!check(static_cast<long double>(tie))) return;
        // 1 - t in extended precision, as the texture coordinate rule forms it.
        if (!check(1.0L - static_cast<long double>(unit(random)))) return;
        // Arbitrary extended values, any exponent.
        long double wide = std::ldexp(static_cast<long double>(random()), static_cast<int>(random() % 32000) - 16000);
        if (!check(random() & 1 ? -wide : wide)) return;
    }
    // Neighbours of the powers of ten, where k and the digit count change.
    for (int e = -10; e <= 22; ++e) {
        long double value = referencePower(e);
        for (int step = 0; step < 64; ++step) value = std::nextafter(value, 0.0L);
        for (int step = 0; step < 128; ++step) {
            if (!check(value)) return;
            value = std::nextafter(value, std::numeric_limits<long double>::infinity());
        }
    }
}

TEST(FormatNumber, MatchesExactRoundingAwayFromTies) {
    // Where the 18-digit form cannot change the eighth decimal, the text is the
    // exactly rounded one that the C library prints.
    std::mt19937_64 random(77);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int round = 0; round < 200000; ++round) {
        // Below 10^10 all eight decimals come from the 18-digit form.
        const double value = unit(random) * std::pow(10.0, static_cast<double>(random() % 11));
        char exact[128];
        std::snprintf(exact, sizeof exact, "%.30f", value);
        const std::string digits(exact);
        const std::string afterEighth = digits.substr(digits.find('.') + 9, 10);
        // Near a half the extended product (rounded to 1/16 of its last digit
        // for ten digits before the point) may decide either way.
        if (afterEighth[0] == '4' || afterEighth[0] == '5') continue;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.8f", value);
        std::string text = expected;
        if (text == "-0.00000000") text = "0.00000000";
        if (formatNumber(value, kFormat) != text) {
            ADD_FAILURE() << exact << " gives " << formatNumber(value, kFormat) << ", exact " << text;
            return;
        }
    }
}

}  // namespace
}  // namespace vorlan
