// parseNumber on random text, and formatNumber on what it gives and on random
// extended values: bounded text that reads back to within about half of the last decimal.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vorlan::NumberFormat format;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const long double parsed = vorlan::parseNumber(text, format, 0.0L);
    if (std::isnan(parsed)) std::abort();
    long double values[2] = {parsed, 0.0L};
    if (size >= 10) {
        // Any 80-bit pattern that arithmetic can produce: the explicit integer
        // bit is set exactly when the exponent is not zero.
        std::uint64_t significand;
        std::uint16_t signAndExponent;
        std::memcpy(&significand, data, 8);
        std::memcpy(&signAndExponent, data + 8, 2);
        const bool integerBit = (significand >> 63) != 0;
        if (integerBit == ((signAndExponent & 0x7FFF) != 0)) std::memcpy(&values[1], data, 10);
    }
    for (const long double value : values) {
        const std::string written = vorlan::formatNumber(value, format);
        if (written.empty() || written.size() > 32) std::abort();
        if (std::isfinite(value) && std::fabs(value) < 1e9L) {
            const long double back = vorlan::parseNumber(written, format, 1e30L);
            // Half the last decimal, plus what the 18-digit form may add below 10^9.
            if (std::fabs(back - value) > 0.5e-8L + 1e-9L) std::abort();
        }
    }
    return 0;
}
