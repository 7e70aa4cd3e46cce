// The material-library readers on random files: the mtllib scan of
// loadSourceDocument and findDiffuseMap's map_Kd scan, each checked against
// the plain rule spelt out with the public text helpers (decode, normalise,
// split, resolve). The first byte picks the reader, the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "convert/source_document.h"
#include "convert/text.h"

namespace {

const std::string& fuzzFolder() {
    static const std::string folder = [] {
        const auto path = std::filesystem::temp_directory_path() / ("vorlan-fuzz-mtl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string() + "/";
    }();
    return folder;
}

// The last name after `keyword` on a line that starts with it, resolved against the folder.
std::string expectedName(const vorlan::LineList& lines, std::string_view keyword, bool commasAreStops) {
    std::optional<std::string> name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = vorlan::replaceAll(lines[i], "\t", " ");
        if (commasAreStops) line = vorlan::replaceAll(line, ",", ".");
        const std::string_view trimmed = vorlan::trim(line);
        if (!vorlan::startsWith(trimmed, keyword)) continue;
        const auto fields = vorlan::splitFields(trimmed);
        if (fields.size() >= 2) name = fields[1];
    }
    if (!name) return {};
    return vorlan::expandPathIn(fuzzFolder(), *name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool library = data[0] & 1;
    const std::string path = fuzzFolder() + (library ? "model.mtl" : "model.obj");
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return 0;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    vorlan::LineList decoded;
    vorlan::decodeTextLines(decoded, bytes);
    std::string found;
    std::string expected;
    if (library) {
        found = vorlan::findDiffuseMap(path);
        expected = expectedName(decoded, "map_Kd", true);
    } else {
        vorlan::LineList source;
        found = vorlan::loadSourceDocument(source, path);
        expected = expectedName(decoded, "mtllib", false);
        if (source.size() != decoded.size()) std::abort();
    }
    if (found != expected) std::abort();
    if (!found.empty() && found[0] != '/') std::abort();
    std::remove(path.c_str());
    return 0;
}
