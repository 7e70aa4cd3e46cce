// ParseNumber on random text, and FormatNumber on what it gives and on random
// extended values: bounded text that reads back to within half of the last decimal.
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
    const long double parsed = vorlan::ParseNumber(text, format, 0.0L);
    if (std::isnan(parsed)) std::abort();
    long double values[2] = {parsed, 0.0L};
    if (size >= 10) std::memcpy(&values[1], data, 10);  // any 80-bit pattern
    for (const long double value : values) {
        const std::string written = vorlan::FormatNumber(value, format);
        if (written.empty() || written.size() > 32) std::abort();
        if (std::isfinite(value) && std::fabs(value) < 1e9L) {
            const long double back = vorlan::ParseNumber(written, format, 1e30L);
            if (std::fabs(back - value) > 0.5000001e-8L) std::abort();
        }
    }
    return 0;
}
