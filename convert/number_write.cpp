#include "convert/number.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "convert/number_detail.h"

namespace vorlan {

namespace detail {

namespace {

// x (0 <= x < 2^62) rounded to an integer, ties to even, in extended
// precision (the x87 default rounding, which the program never changes).
std::uint64_t roundToInteger(long double x) {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // FISTP stores the rounded integer straight away; reading the significand
    // of a stored 80-bit value back would stall on store forwarding.
    std::int64_t result;
    __asm__("fistpll %0" : "=m"(result) : "t"(x) : "st");
    return static_cast<std::uint64_t>(result);
#else
    // After adding 1.5 x 2^63 the 64-bit significand holds no fraction bits,
    // and its low bits are the integer.
    const long double shifted = x + 0x1.8p63L;
    std::uint64_t significand;
    std::memcpy(&significand, &shifted, sizeof significand);
    return significand - 0xC000000000000000ULL;
#endif
}

// About the exponent e of a finite non-zero value, 2^e <= |x| < 2^(e+1); it may
// be one too high (an estimate, corrected by the caller).
int binaryExponent(long double x) {
    const double narrow = static_cast<double>(x);
    std::uint64_t bits;
    std::memcpy(&bits, &narrow, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased != 0 && biased != 0x7FF) return biased - 1023;
    int exponent = 0;
    std::frexp(x, &exponent);  // beyond the double range
    return exponent - 1;
}

// floor(e x log10(2)) + 1: the digits before the point of 2^e (or one fewer
// than those of numbers just below 2^(e+1)).
int estimateDigits(int exponent2) { return static_cast<int>((static_cast<long long>(exponent2) * 78913) >> 18) + 1; }

constexpr std::uint64_t kPow10[] = {1ULL,
                                    10ULL,
                                    100ULL,
                                    1000ULL,
                                    10000ULL,
                                    100000ULL,
                                    1000000ULL,
                                    10000000ULL,
                                    100000000ULL,
                                    1000000000ULL,
                                    10000000000ULL,
                                    100000000000ULL,
                                    1000000000000ULL,
                                    10000000000000ULL,
                                    100000000000000ULL,
                                    1000000000000000ULL,
                                    10000000000000000ULL,
                                    100000000000000000ULL,
                                    1000000000000000000ULL};

constexpr std::uint64_t kPow5[] = {1ULL,
                                   5ULL,
                                   25ULL,
                                   125ULL,
                                   625ULL,
                                   3125ULL,
                                   15625ULL,
                                   78125ULL,
                                   390625ULL,
                                   1953125ULL,
                                   9765625ULL,
                                   48828125ULL,
                                   244140625ULL,
                                   1220703125ULL,
                                   6103515625ULL,
                                   30517578125ULL,
                                   152587890625ULL,
                                   762939453125ULL,
                                   3814697265625ULL,
                                   19073486328125ULL,
                                   95367431640625ULL,
                                   476837158203125ULL,
                                   2384185791015625ULL,
                                   11920928955078125ULL,
                                   59604644775390625ULL,
                                   298023223876953125ULL,
                                   1490116119384765625ULL};

// 10^k as doubles, correctly rounded by the compiler; only for estimates.
constexpr int kDoubleTableLow = -12;
constexpr int kDoubleTableHigh = 20;
constexpr double kPow10Double[] = {
    1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5,
    1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3,
    1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19,
    1e20};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of n (no leading zeros; "0" for 0).
char* writeUnsigned(char* out, std::uint64_t n) {
    char buffer[20];
    char* p = buffer + sizeof buffer;
    while (n >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + (n % 100) * 2, 2);
        n /= 100;
    }
    if (n >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + n * 2, 2);
    } else {
        *--p = static_cast<char>('0' + n);
    }
    const std::size_t length = static_cast<std::size_t>(buffer + sizeof buffer - p);
    std::memcpy(out, p, length);
    return out + length;
}

// Division of a number below 2^61 by 10^s as a multiplication: with
// L = floor(log2(10^s)) and m = ceil(2^(64+L) / 10^s) (below 2^64), the error
// m x 10^s - 2^(64+L) < 10^s keeps floor(n x m / 2^(64+L)) exact.
struct Reciprocal {
    std::uint64_t multiplier;
    int shift;
};

constexpr Reciprocal reciprocalOf(int s) {
    const unsigned __int128 divisor = kPow10[s];
    int log2 = 0;
    while ((divisor >> (log2 + 1)) != 0) ++log2;
    const unsigned __int128 numerator = static_cast<unsigned __int128>(1) << (64 + log2);
    return {static_cast<std::uint64_t>((numerator + divisor - 1) / divisor), log2};
}

constexpr auto kReciprocals = [] {
    std::array<Reciprocal, 19> table{};
    for (int s = 1; s <= 18; ++s) table[static_cast<std::size_t>(s)] = reciprocalOf(s);
    return table;
}();

// digits / 10^shift rounded half up (digits below 10^18, 1 <= shift <= 18):
// floor((digits + 10^shift / 2) / 10^shift), without a division instruction.
std::uint64_t roundedUnits(std::uint64_t digits, int shift) {
    const Reciprocal r = kReciprocals[static_cast<std::size_t>(shift)];
    const std::uint64_t n = digits + kPow10[shift] / 2;
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(n) * r.multiplier) >> 64) >> r.shift;
}

// Exactly `count` digits of n, with leading zeros.
char* writeFixedWidth(char* out, std::uint64_t n, int count) {
    int i = count;
    for (; i >= 2; i -= 2) {
        std::memcpy(out + i - 2, kDigitPairs + (n % 100) * 2, 2);
        n /= 100;
    }
    if (i == 1) out[0] = static_cast<char>('0' + n % 10);
    return out + count;
}

char* writeZero(char* out, const NumberFormat& format) {
    *out++ = '0';
    *out++ = format.decimalSeparator;
    std::memcpy(out, "00000000", 8);
    return out + 8;
}

// The text of a value from its 18-digit form: digits18 in [10^17, 10^18) and k.
char* writeDigits(char* out, bool negative, std::uint64_t digits18, int k, const NumberFormat& format) {
    if (k <= 18) {
        // Fixed form, on integers. Below 10 digits before the point, N = k + 8
        // digits are kept, rounded half up on digit N + 1: the result counts
        // units of 10^-8 (a carry out of the first digit is then just 10^k).
        // From 10 digits on, all 18 digits are kept and zeros pad the decimals.
        std::uint64_t integerPart;
        std::uint64_t decimals;
        int decimalDigits;
        if (k < 10) {
            if (k < -8) return writeZero(out, format);
            const std::uint64_t units = roundedUnits(digits18, 10 - k);
            if (units == 0) return writeZero(out, format);
            integerPart = units / 100000000;
            decimals = units % 100000000;
            decimalDigits = 8;
        } else {
            integerPart = digits18 / kPow10[18 - k];
            decimals = digits18 % kPow10[18 - k];
            decimalDigits = 18 - k;
        }
        if (negative) *out++ = '-';
        out = writeUnsigned(out, integerPart);
        *out++ = format.decimalSeparator;
        out = writeFixedWidth(out, decimals, decimalDigits);
        for (int i = decimalDigits; i < 8; ++i) *out++ = '0';
        return out;
    }
    // Scientific form from 10^18 on: all 18 digits are kept, trailing zeros dropped.
    char digits[18];
    writeFixedWidth(digits, digits18, 18);
    int kept = 18;
    while (digits[kept - 1] == '0') --kept;
    if (negative) *out++ = '-';
    *out++ = digits[0];
    if (kept > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, static_cast<std::size_t>(kept - 1));
        out += kept - 1;
    }
    *out++ = 'E';
    return writeUnsigned(out, static_cast<std::uint64_t>(k - 1));
}

// The 18-digit form of a double's magnitude as formatDigits forms it in
// extended precision, but on integers: for 0 <= s <= 26, 10^s is exact in
// extended precision, so magnitude x 10^s rounded to a 64-bit significand and
// then to an integer is m x 5^s x 2^(q+s) with those two roundings done here.
// Returns false where it does not apply (the caller then takes the x87 path).
bool formatDigitsOfDouble(double magnitude, std::uint64_t& digits, int& k) {
    std::uint64_t bits;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0 || biased >= 0x7FF) return false;
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(1) << 52);
    const int q = biased - 1075;
    // The estimate from the binary exponent, made exact in almost every case by
    // one comparison with 10^k (the loop below still checks the digits).
    k = estimateDigits(biased - 1023);
    if (k >= kDoubleTableLow && k <= kDoubleTableHigh) k += magnitude >= kPow10Double[k - kDoubleTableLow] ? 1 : 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int s = 18 - k;
        if (s < 0 || s > 26) return false;
        const unsigned __int128 product = static_cast<unsigned __int128>(m) * kPow5[s];
        auto high = static_cast<std::uint64_t>(product >> 64);
        auto low = static_cast<std::uint64_t>(product);
        // Round to the 64-bit significand of extended precision: the top 64
        // of the product's bits, ties to even.
        std::uint64_t significand = low;
        int exponent = q + s;
        if (high != 0) {
            const int shift = 64 - __builtin_clzll(high);  // 1..50 bits to drop
            significand = (high << (64 - shift)) | (low >> shift);
            const std::uint64_t rest = low & ((std::uint64_t(1) << shift) - 1);
            const std::uint64_t half = std::uint64_t(1) << (shift - 1);
            // Branch-free: the rest is random, a branch would mispredict half the time.
            significand += roundsUp(rest, half, significand);
            if (significand == 0) {
                significand = std::uint64_t(1) << 63;
                ++exponent;
            }
            exponent += shift;
        }
        // Then to an integer, ties to even.
        std::uint64_t rounded;
        if (exponent >= 0) {
            if (exponent > 63 || (64 - __builtin_clzll(significand)) + exponent > 63) {
                ++k;  // 2^63 or more: far above 10^18
                continue;
            }
            rounded = significand << exponent;
        } else if (exponent <= -64) {
            rounded = 0;  // below one half
        } else {
            const int shift = -exponent;
            rounded = significand >> shift;
            const std::uint64_t rest = significand & ((std::uint64_t(1) << shift) - 1);
            const std::uint64_t half = std::uint64_t(1) << (shift - 1);
            rounded += roundsUp(rest, half, rounded);
        }
        if (rounded >= 1000000000000000000ULL) {
            ++k;
            continue;
        }
        if (rounded < 100000000000000000ULL) {
            --k;
            continue;
        }
        digits = rounded;
        return true;
    }
    return false;
}

}  // namespace

int formatDigits(long double magnitude, std::uint64_t& digits) {
    // 10^(k-1) <= magnitude < 10^k, estimated from the binary exponent and
    // corrected on the rounded digits.
    const int exponent2 = binaryExponent(magnitude);
    int k = estimateDigits(exponent2);
    if (magnitude >= powerOfTen(k)) ++k;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const long double scaled = magnitude * powerOfTen(18 - k);
        if (scaled >= 1e18L) {
            ++k;
            continue;
        }
        const std::uint64_t rounded = roundToInteger(scaled);
        if (rounded >= 1000000000000000000ULL) {
            // Rounded up to 10^18: one digit more before the point.
            digits = 100000000000000000ULL;
            return k + 1;
        }
        if (rounded < 100000000000000000ULL) {
            --k;
            continue;
        }
        digits = rounded;
        return k;
    }
    // Unreachable for finite non-zero magnitudes; keeps the function total.
    digits = 100000000000000000ULL;
    return k;
}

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
    const long double magnitude = std::fabs(value);
    // Below 10^-9 not even the eighth decimal can round up.
    if (magnitude < 1e-9L) return writeZero(out, format);
    std::uint64_t digits18 = 0;
    const int k = formatDigits(magnitude, digits18);
    return writeDigits(out, value < 0, digits18, k, format);
}

char* writeNumber(char* out, double value, const NumberFormat& format) {
    const double magnitude = std::fabs(value);
    std::uint64_t digits18 = 0;
    int k = 0;
    if (magnitude >= 1e-9 && magnitude < 1e17 && formatDigitsOfDouble(magnitude, digits18, k))
        return writeDigits(out, value < 0, digits18, k, format);
    return writeNumber(out, static_cast<long double>(value), format);
}

}  // namespace detail

void appendNumber(std::string& out, long double value, const NumberFormat& format) {
    char text[detail::kMaxNumberText];
    const char* end = detail::writeNumber(text, value, format);
    out.append(text, static_cast<std::size_t>(end - text));
}

std::string formatNumber(long double value, const NumberFormat& format) {
    std::string text;
    appendNumber(text, value, format);
    return text;
}

}  // namespace vorlan
