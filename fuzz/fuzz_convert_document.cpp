// convertDocument on random text under a random mode: one output line for
// every input line, every line that is no v or vt line copied unchanged, and
// rewritten positions as formatNumber writes them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/conversion.h"
#include "convert/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 10 - 1;  // also the modes outside 0..7
    vorlan::LineList source;
    vorlan::decodeTextLines(source, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    vorlan::LineList output;
    vorlan::TransformSettings settings;
    vorlan::convertDocument(mode, source, output, vorlan::NumberFormat(), settings);
    if (output.size() != source.size()) std::abort();
    const vorlan::NumberFormat format;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::string_view line = source[i];
        if (!line.starts_with("v ") && !line.starts_with("vt ") && output[i] != line) std::abort();
        if (!line.starts_with("v ")) continue;
        // Positions take the converter's own formatting route; they must read as
        // formatNumber writes the same values.
        const auto fields = vorlan::splitFields(line);
        if (fields.size() < 4) continue;
        std::string expected = "v";
        for (int axis = 0; axis < 3; ++axis) {
            const double value = static_cast<double>(vorlan::parseNumber(fields[1 + settings.axisSource[axis]], format));
            expected += ' ';
            expected += vorlan::formatNumber(static_cast<long double>(settings.axisSign[axis]) * value, format);
        }
        if (output[i] != expected) std::abort();
    }
    return 0;
}
