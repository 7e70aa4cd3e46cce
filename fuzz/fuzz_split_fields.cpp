// splitFields and the small text rules on random lines.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto fields = vorlan::splitFields(line);
    std::size_t total = 0;
    for (const auto& field : fields) {
        total += field.size();
        if (field.find('\0') != std::string::npos) std::abort();
    }
    // Splitting may drop bytes but not add them, so the fields together can't be longer than the
    // line.
    if (total > size) std::abort();
    const auto trimmed = vorlan::trim(line);
    // A line of blanks alone trims to nothing, and front() and back() need at least one character.
    if (!trimmed.empty() && (static_cast<unsigned char>(trimmed.front()) <= 0x20 ||
                             static_cast<unsigned char>(trimmed.back()) <= 0x20))
        std::abort();
    (void)vorlan::startsWith(line, "mtllib");
    (void)vorlan::replaceAll(line, "\t", " ");
    (void)vorlan::changeFileExt(line, ".obj");
    (void)vorlan::extractFilePath(line);
    // With an absolute base folder, relative names must come out absolute too; only the empty line
    // is exempt.
    const auto full = vorlan::expandFileName(line, "/base/");
    if (!line.empty() && (full.empty() || full.front() != '/')) std::abort();
    return 0;
}
